#pragma once
// PrgAPI's windows in the desktop program: message boxes, the progress window, and the
// release of the shared fonts and icons.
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

private:
    QPointer<QWidget> m_mainWindow;
    QPointer<CProgressWnd> m_progress;
};
