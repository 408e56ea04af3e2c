#pragma once
// The log's side of a CLogWindow: takes lines from any thread (the log calls under its
// own lock) and hands them to the window on the user-interface thread. Lines that come
// before the window exists wait for it. Once the window is closed, every line is refused,
// so the viewer writing into it is dropped.
#include "core/ILogWindow.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <mutex>

class CLogWindow;

class LogWindowSink : public ILogWindow, public std::enable_shared_from_this<LogWindowSink> {
public:
    bool AppendLine(const std::string& line) override;

    // User-interface thread: the window that shows the lines (closing it closes the sink).
    void SetWindow(CLogWindow* window);
    // User-interface thread: the lines that wait go to the window.
    void Flush();
    // The window will not come (it could not be made).
    void Close();
    bool IsClosed() const;

private:
    mutable std::mutex m_lock;
    QStringList m_pending;
    bool m_flushPosted = false;
    bool m_closed = false;
    QPointer<CLogWindow> m_window;  // user-interface thread only
};
