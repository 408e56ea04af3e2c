#pragma once
// The log's windows in the desktop program: the "Log Window" the menu opens (a viewer of
// the running log added while it is open), and the windows the log configuration asks
// for (viewer 3), each opened when its first line arrives.
class CLogWindow;

class LogWindows {
public:
    static constexpr const char* kMenuWindowTitle = "Log Window";
    static constexpr const char* kAutoWindowTitle = "Auto Window Viewer";

    // Lets the log open windows of its own; before the log configuration is read.
    static void InstallAutoWindowFactory();
    // Opens the menu's log window and adds it to the log's viewers; when it is open
    // already, brings it to the front.
    static CLogWindow* ShowLogWindow();
    // The menu's log window while it is open.
    static CLogWindow* MenuWindow();
    // End of the session: every log window closes, and the log opens no more of them.
    static void CloseAll();
};
