#pragma once
// Helpers of the PrgAPI tests: a log capture, a fake user interface and a fixture with a
// whole program over a library of real files.
#include "app/ActionManager.h"
#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "platform/taglib/TagInfo.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// The tags in the file, read in full.
TagInfo ReadFileTags(const std::string& path);

// A fresh program in its own home folder with the null audio sink, the fake user
// interface Ui and a "Main" collection over files/. Tracks are copies of the suite's tone.
template <class Ui = FakeUi>
class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MakeSuiteTone(1.0); }
    static void MakeSuiteTone(double seconds) { ASSERT_TRUE(testsupport::MakeTone(Tone(), 440, seconds)); }
    static std::string Tone() { return media.file("tone.mp3"); }

    void SetUp() override {
        setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
        PrgAPI::SetHomeFolder(home.path());
        PrgAPI::SetUserInterface(&ui);
        api = PrgAPI::Instance();
        actions = api->GetActionManager();
        sql = api->GetSQLManager();
        ASSERT_NE(sql, nullptr);
        AddCollection("Main", files.path(), 1, collection);
    }
    void TearDown() override {
        PrgAPI::DeleteInstance();
        PrgAPI::SetUserInterface(nullptr);
        unsetenv("HARMORIA_AUDIO_OUTPUT");
    }

    void AddCollection(const std::string& name, const std::string& location, int type, int& id) {
        CollectionRecord c;
        c.name = name;
        c.location = location;
        c.type = type;
        ASSERT_TRUE(sql->AddCollectionRecord(c));
        id = c.ID;
    }
    // The library's record of a new track at path (a copy of the tone unless told not) with the tags.
    FullTrackRecordSP AddTrack(int collectionID, const std::string& path, const TagInfo& tag, bool copyTone = true) {
        if (copyTone) testsupport::WriteFile(path, testsupport::ReadFile(Tone()));
        return Stored(sql->AddNewTrackFromTagInfo(collectionID, path, tag));
    }
    FullTrackRecordSP Stored(int id) {
        FullTrackRecordSP t;
        EXPECT_TRUE(sql->GetFullTrackRecord(id, t));
        return t;
    }
    static TagInfo FileTags(const std::string& path) { return ReadFileTags(path); }

    static inline testsupport::TempDir media;
    testsupport::TempDir home, files;
    Ui ui;
    PrgAPI* api = nullptr;
    ActionManager* actions = nullptr;
    SQLManager* sql = nullptr;
    int collection = 0;
};

}  // namespace apptest
