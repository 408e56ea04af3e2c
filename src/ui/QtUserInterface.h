#pragma once
// PrgAPI's windows in the desktop program: message boxes, the progress window, the
// release of the shared fonts and icons, and the desktop's services (clipboard, file
// manager, default applications, file and folder choosers).
#include "core/app/AppUserInterface.h"

#include <QPointer>

class CProgressWnd;
class QWidget;

class QtUserInterface : public AppUserInterface {
public:
    ~QtUserInterface() override;
    // Parent of dialogs and the progress window (the main window, once it exists).
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

    int MessageBox(const std::string& text, const std::string& caption, int type) override;
    void ShowProgress(const std::string& title, const std::string& text, float fraction,
                      std::function<void()> onCancel) override;
    void DestroyProgress() override;
    void ReleaseFonts() override;
    void ReleaseIcons() override;

    bool SetClipboardText(const std::string& text) override;
    bool SetClipboardFiles(const std::vector<std::string>& paths) override;
    bool OpenWithDefaultApp(const std::string& path) override;
    bool ShowInFileManager(const std::string& path) override;
    bool ChooseFolder(const std::string& title, const std::string& start, std::string& folder) override;
    bool ChooseFile(bool save, const std::string& extension, const std::string& filter, std::string& path) override;

private:
    QPointer<QWidget> m_mainWindow;
    QPointer<CProgressWnd> m_progress;
};
