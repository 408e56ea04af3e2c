/*
 * Decides whether the desktop is dark: Qt's colour-scheme hint first, when it says dark or light,
 * and otherwise the lightness of the palette's active window colour.
 */
#include "ui/DesktopColorScheme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>

namespace DesktopColorScheme {

bool IsDark(const QPalette& palette) {
    // Lightness runs from 0 to 255, so 128 splits it in two: a window colour of lightness 127
    // counts as dark, and one of 128 counts as light.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

bool IsDark() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
        case Qt::ColorScheme::Dark: return true;
        case Qt::ColorScheme::Light: return false;
        default: break;
    }
#endif
    return IsDark(QGuiApplication::palette());
}

}  // namespace DesktopColorScheme
