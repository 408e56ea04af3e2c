#pragma once
// Helpers of the PrgAPI tests: a log capture and a fake user interface.
#include "app/AppUserInterface.h"
#include "support/LogCapture.h"

#include <string>
#include <vector>

namespace apptest {

using testsupport::LogCapture;

class FakeUi : public AppUserInterface {
public:
    int MessageBox(const std::string& text, const std::string& caption, int type) override {
        boxes.push_back({text, caption, type});
        return answer;
    }
    void ShowProgress(const std::string& title, const std::string& text, float fraction,
                      std::function<void()>) override {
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
