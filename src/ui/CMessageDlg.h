#pragma once
// The program's own message dialog: a text and either "OK" or "Yes" / "No", labelled in
// the current language. Returns PrgAPI::IDOK, IDYES, IDNO, or IDCANCEL when closed.
#include <QDialog>
#include <QString>

#include <string>

class QHBoxLayout;

class CMessageDlg : public QDialog {
    Q_OBJECT
public:
    CMessageDlg(QWidget* parent, const QString& text, const QString& caption, bool yesNo);
    int Run();
    // Adds a "Help" link that opens the user guide at the topic; the dialog stays open.
    void SetHelpTopic(const std::string& topic);

private:
    int m_result;
    QHBoxLayout* m_buttons;
};
