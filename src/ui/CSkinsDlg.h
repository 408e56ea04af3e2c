#pragma once
// The "Skin" dialog: the options sheet with the skins page alone.
class QWidget;

class CSkinsDlg {
public:
    // Modal; true on OK.
    static bool Show(QWidget* parent);
};
