#pragma once
// A log viewer for tests: keeps every line it is given. The log owns the viewer; the
// lines live in a shared list the test keeps.
#include "core/Qlog.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct CapturedLines {
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> l(lock);
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    // A line that starts with the level tag (e.g. "[ERR] ") and contains the text.
    bool Has(const std::string& tag, const std::string& part) {
        std::lock_guard<std::mutex> l(lock);
        for (const auto& line : lines)
            if (line.rfind(tag, 0) == 0 && line.find(part) != std::string::npos) return true;
        return false;
    }
    bool Contains(const std::string& part) {
        std::lock_guard<std::mutex> l(lock);
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

class CaptureViewer : public AViewer {
public:
    explicit CaptureViewer(std::shared_ptr<CapturedLines> sink, bool alive = true)
        : m_sink(std::move(sink)), m_alive(alive) {}
    bool Write(const std::string& line) override {
        std::lock_guard<std::mutex> l(m_sink->lock);
        m_sink->lines.push_back(line);
        return m_alive;
    }
    const char* GetType() const override { return "CAP"; }

private:
    std::shared_ptr<CapturedLines> m_sink;
    bool m_alive;
};

// Attaches a capturing viewer with the default settings for the test's lifetime.
class ScopedLogCapture {
public:
    ScopedLogCapture() : sink(std::make_shared<CapturedLines>()) {
        Qlog* log = Qlog::Instance();
        log->Reset();
        const int defaults[7] = {10, 3, 1, 0, 1, 0, 0};
        for (int i = 0; i < 7; ++i) log->SetParam(i, defaults[i]);
        log->AddViewer(new CaptureViewer(sink));
        sink->Take();  // the start banner
    }
    ~ScopedLogCapture() {
        Qlog* log = Qlog::Instance();
        log->Reset();
        const int defaults[7] = {10, 3, 1, 0, 1, 0, 0};
        for (int i = 0; i < 7; ++i) log->SetParam(i, defaults[i]);
    }
    std::shared_ptr<CapturedLines> sink;
};
