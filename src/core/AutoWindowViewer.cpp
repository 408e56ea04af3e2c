/*
 * Keeps one process-wide window factory behind a mutex. Each viewer asks it for a window only on
 * its first Write.
 */
#include "core/AutoWindowViewer.h"

#include <mutex>

namespace {
std::mutex g_factoryLock;
AutoWindowViewer::WindowFactory g_factory;
}  // namespace

void AutoWindowViewer::SetWindowFactory(WindowFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_factory = std::move(factory);
}

bool AutoWindowViewer::HasWindowFactory() {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return static_cast<bool>(g_factory);
}

bool AutoWindowViewer::Write(const std::string& line) {
    // Once the factory has made no window, every later write fails without asking again, even if a
    // factory is set afterwards.
    if (m_failed) return false;
    if (!m_viewer) {
        // Opened on demand: a log that never writes never shows an empty window.
        WindowFactory factory;
        {
            std::lock_guard<std::mutex> lock(g_factoryLock);
            // Copied under the lock and called outside it, so a slow factory never blocks
            // SetWindowFactory.
            factory = g_factory;
        }
        std::shared_ptr<ILogWindow> window = factory ? factory() : nullptr;
        if (!window) {
            m_failed = true;
            return false;
        }
        m_viewer = std::make_unique<WindowViewer>(std::move(window));
    }
    return m_viewer->Write(line);
}
