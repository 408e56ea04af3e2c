#pragma once
// "Downloaded Info Check": downloaded lyrics or tablatures in an editable box, to be
// accepted (maybe edited), tried again (the provider's next candidate) or cancelled.
#include <QDialog>

#include "info/IDownloadedInfoCheck.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

class CDownloadedInfoCheckDlg : public QDialog {
    Q_OBJECT
public:
    CDownloadedInfoCheckDlg(const IDownloadedInfoCheck::Question& question, QWidget* parent = nullptr);
    // Runs the dialog; the question takes back the text and the check box as left.
    IDownloadedInfoCheck::Answer Run(IDownloadedInfoCheck::Question& question);

private:
    QLabel* m_header = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_doNotAskAgain = nullptr;
    IDownloadedInfoCheck::Answer m_answer = IDownloadedInfoCheck::Cancel;
};
