#pragma once
// A window that shows log lines, as the log viewers see it. The desktop program supplies
// the windows; the viewers call from whichever thread logs, so an implementation takes
// the line without touching widgets on that thread.
#include <string>

class ILogWindow {
public:
    virtual ~ILogWindow() = default;
    // Appends the line at the end of the window's text; false once the window is gone
    // (the user closed it).
    virtual bool AppendLine(const std::string& line) = 0;
};
