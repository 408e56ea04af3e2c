#pragma once
// Collects the log's lines for the life of a test, so it can look for what was logged.
#include "core/Qlog.h"

#include <string>
#include <vector>

namespace testsupport {

class LogCapture {
public:
    LogCapture() {
        Qlog::Instance()->Reset();
        Qlog::Instance()->AddViewer(new Viewer(&lines));
    }
    ~LogCapture() { Qlog::Instance()->Reset(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Index of the first line (from start on) containing text, -1 when none.
    int Find(const std::string& text, int start = 0) const {
        for (size_t i = static_cast<size_t>(start); i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    bool Contains(const std::string& text) const { return Find(text) >= 0; }

    std::vector<std::string> lines;

private:
    class Viewer : public AViewer {
    public:
        explicit Viewer(std::vector<std::string>* lines) : m_lines(lines) {}
        bool Write(const std::string& line) override {
            m_lines->push_back(line);
            return true;
        }
        const char* GetType() const override { return "CAP"; }

    private:
        std::vector<std::string>* m_lines;
    };
};

}  // namespace testsupport
