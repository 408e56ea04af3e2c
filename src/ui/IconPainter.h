#pragma once
// The program's built-in icons, drawn rather than shipped: transport buttons, stars,
// media kinds, switches and markers. Used when no icon file of that number is installed.
#include <QPixmap>

class IconPainter {
public:
    // The icon of that number at that size; a null pixmap when there is no drawing for it.
    static QPixmap Draw(int index, int size);
};
