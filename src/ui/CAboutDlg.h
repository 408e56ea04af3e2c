#pragma once
// The about box: the program's name, version and build number, a short description, and
// the folders it uses (the home folder with the user's data, the installed data folder).
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    // Modal; true when closed with OK.
    static bool Show(QWidget* parent);

    // The texts shown, in order (tests read them).
    QStringList Lines() const { return m_lines; }

private:
    QStringList m_lines;
};
