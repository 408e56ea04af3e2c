/*
 * Carries out the program's user-interface requests with Qt widgets and desktop services. Dialogs,
 * message boxes and the progress window are parented to the main window held in a QPointer, which
 * becomes null if that window is deleted. The progress window and the mini player host are made
 * lazily on first use and then kept. Desktop actions go to xdg-open, QDesktopServices and the
 * freedesktop FileManager1 D-Bus service, and a failed ShowInFileManager falls back to opening the
 * folder.
 */
#include "ui/QtUserInterface.h"

#include "app/PrgAPI.h"
#include "ui/CAlbumPropertiesDlg.h"
#include "ui/CArtistPropertiesDlg.h"
#include "ui/CAboutDlg.h"
#include "ui/CCollectionsDlg.h"
#include "ui/CHistoryDlg.h"
#include "ui/CLanguagesDlg.h"
#include "ui/CMessageDlg.h"
#include "ui/COptionsSheet.h"
#include "ui/CMultipleTrackPropertiesDlg.h"
#include "ui/CProgressWnd.h"
#include "ui/CQuizRunningDlg.h"
#include "ui/CSearchDlg.h"
#include "ui/CSkinsDlg.h"
#include "ui/CTrackPropertiesDlg.h"
#include "ui/DesktopColorScheme.h"
#include "ui/MiniPlayerHost.h"
#include "ui/UiResources.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

QtUserInterface::QtUserInterface() = default;

QtUserInterface::~QtUserInterface() {
    DestroyMiniPlayer();
    DestroyProgress();
}

void QtUserInterface::UpdateMiniPlayer(bool show) {
    // Nothing happens until PrgAPI exists. The host is made once, and its command callback reads
    // m_onAppCommand at the time of each command, so a handler set later still receives commands.
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api) return;
    if (!m_miniPlayer) {
        m_miniPlayer = std::make_unique<MiniPlayerHost>(api);
        m_miniPlayer->SetAppCommandHandler([this](int command) {
            if (m_onAppCommand) m_onAppCommand(command);
        });
    }
    // The main window counts as hidden when it is absent, not visible or minimized.
    const bool mainHidden = !m_mainWindow || !m_mainWindow->isVisible() || m_mainWindow->isMinimized();
    m_miniPlayer->Update(show, mainHidden);
}

void QtUserInterface::SaveMiniPlayerSettings() {
    if (m_miniPlayer) m_miniPlayer->SaveSettings();
}

void QtUserInterface::DestroyMiniPlayer() {
    // Destroy runs before the host is released. A second call finds no host and does nothing.
    if (m_miniPlayer) m_miniPlayer->Destroy();
    m_miniPlayer.reset();
}

int QtUserInterface::MessageBox(const std::string& text, const std::string& caption, int type) {
    // The masked bits select the buttons and the bits under 0xF0 select the icon. Types marked as
    // the program's own go to CMessageDlg, which only distinguishes Yes/No from a single button.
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
    // Types other than OK/Cancel and Yes/No/Cancel get a lone OK button.
    if (kind == PrgAPI::MB_OKCANCEL) box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else if (kind == PrgAPI::MB_YESNOCANCEL) box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    else box.setStandardButtons(QMessageBox::Ok);
    // Any other result, including closing the box, is returned as IDCANCEL.
    switch (box.exec()) {
        case QMessageBox::Ok: return PrgAPI::IDOK;
        case QMessageBox::Yes: return PrgAPI::IDYES;
        case QMessageBox::No: return PrgAPI::IDNO;
        default: return PrgAPI::IDCANCEL;
    }
}

int QtUserInterface::MessageBoxWithHelp(const std::string& text, const std::string& caption, int type,
                                        const std::string& helpTopic) {
    // A help topic only fits the program's own dialog. An empty topic or a standard message box
    // falls back to MessageBox and drops the help.
    if (helpTopic.empty() || !PrgAPI::IsOwnMessageBox(type)) return MessageBox(text, caption, type);
    CMessageDlg dlg(m_mainWindow, QString::fromStdString(text), QString::fromStdString(caption),
                    (type & PrgAPI::kTypeMask) == PrgAPI::MB_YESNO);
    dlg.SetHelpTopic(helpTopic);
    return dlg.Run();
}

void QtUserInterface::ShowProgress(const std::string& title, const std::string& text, float fraction,
                                   std::function<void()> onCancel) {
    // An empty title and empty text together mean "hide". The window is kept so the next call
    // reuses it.
    if (title.empty() && text.empty()) {
        if (m_progress) m_progress->HideProgress();
        return;
    }
    if (!m_progress) m_progress = new CProgressWnd(m_mainWindow);
    m_progress->Show(QString::fromStdString(title), QString::fromStdString(text), fraction, std::move(onCancel));
}

void QtUserInterface::DestroyProgress() {
    // Deleting through the QPointer is a no-op when the window is already gone, and afterwards the
    // pointer reads null.
    delete m_progress.data();
}

void QtUserInterface::ReleaseFonts() { UiResources::ReleaseFonts(); }
void QtUserInterface::ReleaseIcons() { UiResources::ReleaseIcons(); }

bool QtUserInterface::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return true;
}

bool QtUserInterface::SetClipboardFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return false;
    // The clipboard takes ownership of the QMimeData. An empty list returns false and leaves the
    // clipboard unchanged.
    auto* data = new QMimeData();
    QList<QUrl> urls;
    for (const std::string& p : paths) urls.append(QUrl::fromLocalFile(QString::fromStdString(p)));
    data->setUrls(urls);  // text/uri-list: what file managers paste
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

bool QtUserInterface::OpenWithDefaultApp(const std::string& path) {
    // An argument list, never a shell line: the path can hold any character.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path)});
}

bool QtUserInterface::OpenUrl(const std::string& url) {
    // The desktop's handler for the address (xdg-open on most desktops) gets it as one
    // argument; no shell sees it.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

bool QtUserInterface::ShowInFileManager(const std::string& path) {
    const QString file = QString::fromStdString(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, here empty. The call blocks for at
    // most 3000 ms.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    // An error reply, including no answer within the timeout, leads to the fallback below.
    if (reply.type() != QDBusMessage::ErrorMessage) return true;
    // No file manager answers the call: open the folder instead.
    return OpenWithDefaultApp(QFileInfo(file).absolutePath().toStdString());
}

bool QtUserInterface::ChooseFolder(const std::string& title, const std::string& start, std::string& folder) {
    const QString chosen = QFileDialog::getExistingDirectory(m_mainWindow, QString::fromStdString(title),
                                                             QString::fromStdString(start));
    // An empty result means the chooser was cancelled, and folder keeps its old value.
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
}

bool QtUserInterface::InputText(const std::string& title, const std::string& prompt, std::string& text) {
    bool ok = false;
    // The current text is offered as the initial value and is overwritten only when the user
    // confirms.
    const QString entered = QInputDialog::getText(m_mainWindow, QString::fromStdString(title),
                                                  QString::fromStdString(prompt), QLineEdit::Normal,
                                                  QString::fromStdString(text), &ok);
    if (!ok) return false;
    text = entered.toStdString();
    return true;
}

bool QtUserInterface::DesktopIsDark() const { return DesktopColorScheme::IsDark(); }

bool QtUserInterface::ShowDialog(AppDialog which) {
    switch (which) {
        case AppDialog::Games: return CQuizRunningDlg::Show(m_mainWindow);
        case AppDialog::AdvancedSearch: return CSearchDlg::Show(m_mainWindow);
        case AppDialog::History: return CHistoryDlg::Show(m_mainWindow);
        case AppDialog::Collections: return CCollectionsDlg::Show(m_mainWindow);
        case AppDialog::Options: return COptionsSheet::Show(m_mainWindow);
        case AppDialog::Skins: return CSkinsDlg::Show(m_mainWindow);
        case AppDialog::Languages: return CLanguagesDlg::Show(m_mainWindow);
        case AppDialog::About: return CAboutDlg::Show(m_mainWindow);
    }
    // A value outside the listed dialogs shows nothing.
    return false;
}

QStringList QtUserInterface::NameFilters(const std::string& filter) {
    // "Name (*.a)|*.a|Other|*.b;*.c||": pairs of a shown name and its patterns.
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Example: "Audio|*.mp3;*.ogg||" splits into "Audio", "*.mp3;*.ogg", "", "". The first pair
    // gives "Audio (*.mp3 *.ogg)", and the empty name that follows ends the loop. A trailing name
    // without patterns is skipped by the i + 1 check.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        if (name.isEmpty()) break;
        // Qt reads the patterns from the parentheses of the name.
        if (name.contains(QLatin1Char('(')))
            filters << name;
        else
            filters << QStringLiteral("%1 (%2)").arg(name, QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters;
}

bool QtUserInterface::ChooseFile(bool save, const std::string& extension, const std::string& filter,
                                 std::string& path) {
    QFileDialog dialog(m_mainWindow);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // In save mode, Qt appends this suffix when the typed name has none. Only the first selected
    // file is returned.
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    dialog.setNameFilters(NameFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first().toStdString();
    return true;
}

bool QtUserInterface::EditTrackProperties(TrackProperties& props) {
    return CTrackPropertiesDlg::Edit(m_mainWindow, props);
}

bool QtUserInterface::EditMultipleTrackProperties(MultipleTrackProperties& props) {
    return CMultipleTrackPropertiesDlg::Edit(m_mainWindow, props);
}

bool QtUserInterface::EditArtistProperties(ArtistProperties& props) {
    return CArtistPropertiesDlg::Edit(m_mainWindow, props);
}

bool QtUserInterface::EditAlbumProperties(AlbumProperties& props) {
    return CAlbumPropertiesDlg::Edit(m_mainWindow, props);
}
