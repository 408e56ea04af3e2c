#pragma once
// The "Language" dialog: the options sheet with the languages page alone.
class QWidget;

class CLanguagesDlg {
public:
    // Modal; true on OK.
    static bool Show(QWidget* parent);
};
