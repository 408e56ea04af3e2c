/*
 * Shows the downloaded-info dialog modally, parented to whichever window is currently active.
 */
#include "ui/QtDownloadedInfoCheck.h"

#include <QApplication>

#include "ui/CDownloadedInfoCheckDlg.h"

IDownloadedInfoCheck::Answer QtDownloadedInfoCheck::Ask(Question& question) {
    CDownloadedInfoCheckDlg dialog(question, QApplication::activeWindow());
    return dialog.Run(question);
}
