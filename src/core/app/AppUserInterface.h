#pragma once
// What PrgAPI needs from the desktop program: message boxes and the progress window.
// The core runs without one (tests, the command-line program): questions then get
// their default answer and progress is only logged.
#include <functional>
#include <string>

class AppUserInterface {
public:
    virtual ~AppUserInterface() = default;
    // type and result: the PrgAPI::MB_* and PrgAPI::ID* values.
    virtual int MessageBox(const std::string& text, const std::string& caption, int type) = 0;
    // With an empty title and text the window hides. fraction 0..1. onCancel (may be
    // empty) is called when the user cancels.
    virtual void ShowProgress(const std::string& title, const std::string& text, float fraction,
                              std::function<void()> onCancel) = 0;
    virtual void DestroyProgress() = 0;
    // Release the shared fonts and icons (shut-down).
    virtual void ReleaseFonts() {}
    virtual void ReleaseIcons() {}
};
