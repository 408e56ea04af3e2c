#pragma once
// Log viewer that appends every line to a log window. Dead once the window is gone.
#include "core/ILogWindow.h"
#include "core/Qlog.h"

#include <memory>

class WindowViewer : public AViewer {
public:
    explicit WindowViewer(std::shared_ptr<ILogWindow> window) : m_window(std::move(window)) {}
    bool Write(const std::string& line) override { return m_window && m_window->AppendLine(line); }
    const char* GetType() const override { return "WIN"; }

private:
    std::shared_ptr<ILogWindow> m_window;
};
