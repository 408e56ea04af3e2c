/*
 * Queues log lines under a mutex and moves them to the window through at most one pending queued
 * call on the application's thread. Flush swaps the queue out under the lock and appends outside
 * it. Closing, either through Close or through the window's destruction, discards the waiting
 * lines and makes AppendLine return false.
 */
#include "ui/LogWindowSink.h"

#include "ui/CLogWindow.h"

#include <QCoreApplication>

bool LogWindowSink::AppendLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application instance there is no thread to deliver to, so the line is refused.
    if (m_closed || !app) return false;
    m_pending.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    if (!m_flushPosted) {
        // One posted flush carries every line that comes until it runs.
        m_flushPosted = true;
        std::weak_ptr<LogWindowSink> self = weak_from_this();
        QMetaObject::invokeMethod(
            app,
            [self] {
                // The weak pointer lets the call skip a sink that was destroyed before it ran.
                if (auto sink = self.lock()) sink->Flush();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void LogWindowSink::SetWindow(CLogWindow* window) {
    m_window = window;
    if (!window) return;
    std::weak_ptr<LogWindowSink> self = weak_from_this();
    QObject::connect(window, &QObject::destroyed, [self] {
        if (auto sink = self.lock()) sink->Close();
    });
    // Delivers the lines that came before the window existed.
    Flush();
}

void LogWindowSink::Flush() {
    QStringList lines;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Cleared even when there is no window yet, so the next line posts a new flush.
        m_flushPosted = false;
        if (!m_window) return;  // not there yet: the lines wait
        lines.swap(m_pending);
    }
    if (!lines.isEmpty()) m_window->AppendLines(lines);
}

void LogWindowSink::Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    m_pending.clear();
}

bool LogWindowSink::IsClosed() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_closed;
}
