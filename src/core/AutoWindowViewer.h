#pragma once
// Log viewer with a window of its own: the window opens when the first line arrives and
// every line is written through a WindowViewer on it. The desktop program says how a
// window is made (SetWindowFactory); without a factory, or when the factory makes none,
// the viewer is dead.
#include "core/ILogWindow.h"
#include "core/Qlog.h"
#include "core/WindowViewer.h"

#include <functional>
#include <memory>

class AutoWindowViewer : public AViewer {
public:
    using WindowFactory = std::function<std::shared_ptr<ILogWindow>()>;
    // Process-wide; may be called from any thread (and with an empty factory to remove it).
    static void SetWindowFactory(WindowFactory factory);
    static bool HasWindowFactory();

    bool Write(const std::string& line) override;
    const char* GetType() const override { return "AUW"; }
    bool HasWindow() const { return m_viewer != nullptr; }

private:
    std::unique_ptr<WindowViewer> m_viewer;
    bool m_failed = false;
};
