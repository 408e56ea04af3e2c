#pragma once
// PrgAPI's windows in the desktop program: message boxes, the progress window, the
// release of the shared fonts and icons, and the desktop's services (clipboard, file
// manager, default applications, file and folder choosers).
#include "app/AppUserInterface.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class CProgressWnd;
class MiniPlayerHost;
class QWidget;

class QtUserInterface : public AppUserInterface {
public:
    QtUserInterface();
    ~QtUserInterface() override;
    // Parent of dialogs and the progress window (the main window, once it exists).
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

    int MessageBox(const std::string& text, const std::string& caption, int type) override;
    int MessageBoxWithHelp(const std::string& text, const std::string& caption, int type,
                           const std::string& helpTopic) override;
    void ShowProgress(const std::string& title, const std::string& text, float fraction,
                      std::function<void()> onCancel) override;
    void DestroyProgress() override;
    void ReleaseFonts() override;
    void ReleaseIcons() override;

    bool DesktopIsDark() const override;
    bool SetClipboardText(const std::string& text) override;
    bool SetClipboardFiles(const std::vector<std::string>& paths) override;
    bool OpenWithDefaultApp(const std::string& path) override;
    bool OpenUrl(const std::string& url) override;
    bool ShowInFileManager(const std::string& path) override;
    bool ChooseFolder(const std::string& title, const std::string& start, std::string& folder) override;
    bool ChooseFile(bool save, const std::string& extension, const std::string& filter, std::string& path) override;
    // The file chooser's filters of a "name|patterns|name|patterns||" text.
    static QStringList NameFilters(const std::string& filter);
    void UpdateMiniPlayer(bool show) override;
    void SaveMiniPlayerSettings() override;
    bool ShowDialog(AppDialog which) override;
    bool InputText(const std::string& title, const std::string& prompt, std::string& text) override;
    bool EditTrackProperties(TrackProperties& props) override;
    bool EditMultipleTrackProperties(MultipleTrackProperties& props) override;
    bool EditArtistProperties(ArtistProperties& props) override;
    bool EditAlbumProperties(AlbumProperties& props) override;
    // The mini player goes with the main window.
    void DestroyMiniPlayer();
    // Where the mini player's application commands go.
    void SetAppCommandHandler(std::function<void(int)> handler) { m_onAppCommand = std::move(handler); }

private:
    QPointer<QWidget> m_mainWindow;
    QPointer<CProgressWnd> m_progress;
    std::unique_ptr<MiniPlayerHost> m_miniPlayer;
    std::function<void(int)> m_onAppCommand;
};
