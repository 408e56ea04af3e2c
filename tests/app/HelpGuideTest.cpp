// The user guide that ships with the program and the help commands that open it: every
// topic the program opens has its anchor in the guide, and only the guide and web pages
// reach the desktop's browser.
#include "AppTestSupport.h"
#include "app/HelpTopics.h"
#include "app/PrgAPI.h"
#include "core/AppSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The guide is read from the data folder in the source tree, the same folder the fixture hands the
// program as its data directory.
const std::string kInstalledData = HARMORIA_SOURCE_DIR "/data";

// Collects the first capture group of every match; as a set, a repeated id or link counts once.
std::set<std::string> Matches(const std::string& text, const std::regex& re) {
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

class HelpGuideTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrgAPI::SetHomeFolder(home.path());
        PrgAPI::SetUserInterface(&ui);
        api = PrgAPI::Instance();
    }
    void TearDown() override {
        PrgAPI::DeleteInstance();
        PrgAPI::SetUserInterface(nullptr);
    }
    // Members are built before SetUp runs, so the data folder is already in the environment when
    // PrgAPI::Instance creates the program.
    ScopedEnv data{"HARMORIA_DATA_DIR", kInstalledData};
    TempDir home;
    apptest::FakeUi ui;
    PrgAPI* api = nullptr;
};

}  // namespace

// Works on the file alone, without a program: every help topic needs an id anchor, and every
// in-page link must point to an existing id.
TEST(HelpGuide, HasAnAnchorForEveryTopicAndEveryLinkLeadsSomewhere) {
    const std::string guide = ReadFile(kInstalledData + "/help/index.html");
    ASSERT_FALSE(guide.empty());
    const std::set<std::string> ids = Matches(guide, std::regex(R"re(\bid="([^"]+)")re"));
    ASSERT_FALSE(HelpTopics::kGuideTopics.empty());
    for (const char* topic : HelpTopics::kGuideTopics) EXPECT_TRUE(ids.count(topic)) << "no anchor for " << topic;
    for (const std::string& target : Matches(guide, std::regex(R"re(href="#([^"]+)")re")))
        EXPECT_TRUE(ids.count(target)) << "link to a missing anchor: " << target;
    // The guide is about this program's windows: its menus and keys are there.
    for (const char* part : {"Add Collection", "Update Local Collections", "Log Window", "Num 5", "F2", "Ctrl</kbd>+<kbd>Q",
                             "download-skins", "Create"})
        EXPECT_NE(guide.find(part), std::string::npos) << part;
}

TEST_F(HelpGuideTest, TopicsOpenTheInstalledGuideAtTheirAnchor) {
    for (const char* topic : HelpTopics::kGuideTopics) {
        ui.urls.clear();
        ASSERT_TRUE(api->OpenWebHelp(PrgAPI::HELP_Guide, topic)) << topic;
        ASSERT_EQ(ui.urls.size(), 1u);
        // Each topic becomes a file URL to the installed guide, with the topic as fragment, handed
        // once to the interface.
        EXPECT_EQ(ui.urls[0], "file://" + kInstalledData + "/help/index.html#" + topic);
    }
    ui.urls.clear();
    ASSERT_TRUE(api->OpenWebHelp(PrgAPI::HELP_Guide, ""));
    EXPECT_EQ(ui.urls, std::vector<std::string>{"file://" + kInstalledData + "/help/index.html"}) << "the guide's start";
    // An unknown help kind returns false and hands nothing to the interface, so the list still
    // holds only the previous URL.
    EXPECT_FALSE(api->OpenWebHelp(7, HelpTopics::kSkins)) << "no other kinds";
    EXPECT_EQ(ui.urls.size(), 1u);
}

TEST_F(HelpGuideTest, AGuideInTheHomeFolderComesFirstAndItsPathIsEncoded) {
    TempDir other;
    const std::string data = other.file("my data #1");
    std::filesystem::create_directories(data + "/help");
    WriteFile(data + "/help/index.html", "<p id=\"help-skins\">x</p>");
    {
        ScopedEnv moved("HARMORIA_DATA_DIR", data);
        // The space and # in the folder name are percent-encoded, so my data #1 appears as
        // my%20data%20%231 and the # cannot start the fragment early.
        EXPECT_EQ(PrgAPI::GetHelpUrl("help-skins"), "file://" + other.path() + "/my%20data%20%231/help/index.html#help-skins");
        std::filesystem::create_directories(home.file("help"));
        WriteFile(home.file("help/index.html"), "<p id=\"help-skins\">mine</p>");
        // Once the home folder holds its own guide, GetHelpFile picks it over the data folder's.
        EXPECT_EQ(PrgAPI::GetHelpFile(), home.file("help/index.html"));
    }
    // Without a guide anywhere there is nothing to open.
    ScopedEnv none("HARMORIA_DATA_DIR", other.file("nothing"));
    // With the data folder pointing nowhere and the home guide removed, no URL is built and
    // nothing opens.
    std::filesystem::remove_all(home.file("help"));
    EXPECT_EQ(PrgAPI::GetHelpUrl("help-skins"), "");
    ui.urls.clear();
    EXPECT_FALSE(api->OpenWebHelp(PrgAPI::HELP_Guide, "help-skins"));
    EXPECT_TRUE(ui.urls.empty());
}

TEST_F(HelpGuideTest, WebPagesComeFromTheSettingsAndAreOnlyWebAddresses) {
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {
        {"", false},
        {"https://skins.example.org/list?x=1", true},
        {"HTTP://skins.example.org/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"ftp://skins.example.org/", false},
        {"http:/skins", false},
    };
    // In these cases only http and https addresses with two slashes open, in any letter case of
    // the scheme; file, javascript, a plain path, ftp and a one-slash address are refused, and
    // GetWebPageAddress reports each refused one as empty.
    for (const Case& c : cases) {
        api->GetAppSettings()->WriteString("WebPages", HelpTopics::kDownloadSkins, c.address);
        ui.urls.clear();
        EXPECT_EQ(api->OpenWebHelp(PrgAPI::HELP_Navigate, HelpTopics::kDownloadSkins), c.opens) << c.address;
        EXPECT_EQ(api->GetWebPageAddress(HelpTopics::kDownloadSkins).empty(), !c.opens) << c.address;
        if (c.opens) {
            EXPECT_EQ(ui.urls, std::vector<std::string>{c.address});
        } else {
            EXPECT_TRUE(ui.urls.empty()) << c.address;
        }
    }
}

TEST_F(HelpGuideTest, AMessageBoxCanCarryAHelpTopic) {
    // The fake box returns whatever answer holds, so the IDOK set here must come back through
    // MessageBoxWithHelpById.
    ui.answer = PrgAPI::IDOK;
    EXPECT_EQ(api->MessageBoxWithHelpById(515, 255, PrgAPI::MB_OK, HelpTopics::kEmptyCollection), PrgAPI::IDOK);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Empty Collection");
    // The help topic reaches the interface's help-carrying box, together with the caption looked
    // up from the text ids.
    EXPECT_EQ(ui.helpTopics, std::vector<std::string>{"emptycollection"});
}
