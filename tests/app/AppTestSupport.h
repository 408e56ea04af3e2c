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
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    int MessageBoxWithHelp(const std::string& text, const std::string& caption, int type,
                           const std::string& helpTopic) override {
        helpTopics.push_back(helpTopic);
        return MessageBox(text, caption, type);
    }
    void SaveMiniPlayerSettings() override { ++miniPlayerSaves; }
    struct Box {
        std::string text, caption;
        int type;
    };
    std::vector<Box> boxes;
    std::vector<std::string> progress;
    int destroyed = 0;
    std::vector<std::string> urls;        // addresses handed to the desktop's browser
    std::vector<std::string> helpTopics;  // topics of the boxes with a "Help" link
    int miniPlayerSaves = 0;
    int answer = 7;  // IDNO
};

}  // namespace apptest
