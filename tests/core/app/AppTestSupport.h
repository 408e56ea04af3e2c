/*
 * LogCapture routes the Qlog singleton's output into its own lines vector through a CaptureViewer.
 * FakeUi stands in for the user interface: it records each message box and progress update and
 * answers every box with a preset value.
 */
#pragma once
// Helpers of the PrgAPI tests: a log capture and a fake user interface.
#include "core/Qlog.h"
#include "core/app/AppUserInterface.h"

#include <string>
#include <vector>

namespace apptest {

class CaptureViewer : public AViewer {
public:
    explicit CaptureViewer(std::vector<std::string>* lines) : m_lines(lines) {}
    bool Write(const std::string& line) override {
        m_lines->push_back(line);
        return true;
    }
    const char* GetType() const override { return "CAP"; }

private:
    // Not owned: it points at the lines of the LogCapture that made the viewer.
    std::vector<std::string>* m_lines;
};

class LogCapture {
public:
    LogCapture() {
        // The log is reset before the viewer is added, so lines holds only what is logged while
        // this capture lives.
        Qlog::Instance()->Reset();
        Qlog::Instance()->AddViewer(new CaptureViewer(&lines));
    }
    ~LogCapture() { Qlog::Instance()->Reset(); }
    // Index of the first line (from start on) containing text, -1 when none.
    int Find(const std::string& text, int start = 0) const {
        // A negative start turns into a huge index here, so the loop never runs and -1 comes back.
        for (size_t i = static_cast<size_t>(start); i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    bool Contains(const std::string& text) const { return Find(text) >= 0; }
    std::vector<std::string> lines;
};

class FakeUi : public AppUserInterface {
public:
    int MessageBox(const std::string& text, const std::string& caption, int type) override {
        boxes.push_back({text, caption, type});
        return answer;
    }
    void ShowProgress(const std::string& title, const std::string& text, float fraction,
                      std::function<void()>) override {
        // Each call is recorded as title|text|fraction, with std::to_string writing the fraction
        // to six decimals, 0.5 as 0.500000; the callback is dropped.
        progress.push_back(title + "|" + text + "|" + std::to_string(fraction));
    }
    void DestroyProgress() override { ++destroyed; }
    struct Box {
        std::string text, caption;
        int type;
    };
    std::vector<Box> boxes;
    std::vector<std::string> progress;
    int destroyed = 0;
    int answer = 7;  // IDNO
};

}  // namespace apptest
