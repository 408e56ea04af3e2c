#pragma once
// The program's own message dialog: a text and either "OK" or "Yes" / "No", labelled in
// the current language. Returns PrgAPI::IDOK, IDYES, IDNO, or IDCANCEL when closed.
#include <QDialog>
#include <QString>

class CMessageDlg : public QDialog {
    Q_OBJECT
public:
    CMessageDlg(QWidget* parent, const QString& text, const QString& caption, bool yesNo);
    int Run();

private:
    int m_result;
};
