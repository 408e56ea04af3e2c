#include "ui/QtUserInterface.h"

#include "core/app/PrgAPI.h"
#include "ui/CMessageDlg.h"
#include "ui/CProgressWnd.h"
#include "ui/UiResources.h"

#include <QMessageBox>

QtUserInterface::~QtUserInterface() { DestroyProgress(); }

int QtUserInterface::MessageBox(const std::string& text, const std::string& caption, int type) {
    const int kind = type & PrgAPI::kTypeMask;
    const QString qText = QString::fromStdString(text), qCaption = QString::fromStdString(caption);
    if (PrgAPI::IsOwnMessageBox(type)) {
        CMessageDlg dlg(m_mainWindow, qText, qCaption, kind == PrgAPI::MB_YESNO);
        return dlg.Run();
    }
    QMessageBox box(m_mainWindow);
    box.setWindowTitle(qCaption);
    box.setText(qText);
    switch (type & 0xF0) {
        case PrgAPI::MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case PrgAPI::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case PrgAPI::MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case PrgAPI::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    if (kind == PrgAPI::MB_OKCANCEL) box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else if (kind == PrgAPI::MB_YESNOCANCEL) box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    else box.setStandardButtons(QMessageBox::Ok);
    switch (box.exec()) {
        case QMessageBox::Ok: return PrgAPI::IDOK;
        case QMessageBox::Yes: return PrgAPI::IDYES;
        case QMessageBox::No: return PrgAPI::IDNO;
        default: return PrgAPI::IDCANCEL;
    }
}

void QtUserInterface::ShowProgress(const std::string& title, const std::string& text, float fraction,
                                   std::function<void()> onCancel) {
    if (title.empty() && text.empty()) {
        if (m_progress) m_progress->HideProgress();
        return;
    }
    if (!m_progress) m_progress = new CProgressWnd(m_mainWindow);
    m_progress->Show(QString::fromStdString(title), QString::fromStdString(text), fraction, std::move(onCancel));
}

void QtUserInterface::DestroyProgress() {
    delete m_progress.data();
}

void QtUserInterface::ReleaseFonts() { UiResources::ReleaseFonts(); }
void QtUserInterface::ReleaseIcons() { UiResources::ReleaseIcons(); }
