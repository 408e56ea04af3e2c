// The buttons and links that open help: the skins page's "Help" and "Download", the
// message box's "Help" link, the help menu's commands; and the options that name the
// maker's online services are not offered at all.
#include "app/AppUserInterface.h"
#include "app/HelpTopics.h"
#include "app/PrgAPI.h"
#include "core/AppSettings.h"
#include "core/OptionTable.h"
#include "support/TestSupport.h"
#include "ui/CLogWindow.h"
#include "ui/CMessageDlg.h"
#include "ui/COptionsSheet.h"
#include "ui/CSkinsPage.h"
#include "ui/LogWindows.h"
#include "ui/MenuManager.h"
#include "ui/ProgramTest.h"
#include "ui/QuietUserInterface.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Records each URL instead of opening it and reports success, so the tests compare what would be
// opened.
class UrlUi : public uitest::QuietUserInterface {
public:
    std::vector<std::string> urls;
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
};

// ProgramTest supplies the ui and api members the tests use.
class HelpButtonsTest : public uitest::ProgramTest<UrlUi> {
protected:
    void TearDown() override {
        LogWindows::CloseAll();
        ProgramTest::TearDown();
    }
    // A member, so it is set when the fixture is built, before the pages look up the help guide
    // under the source tree's data folder.
    testsupport::ScopedEnv data{"HARMORIA_DATA_DIR", HARMORIA_SOURCE_DIR "/data"};
};

// The guide's file URL; help topics are appended to it as fragments.
const std::string kGuide = "file://" HARMORIA_SOURCE_DIR "/data/help/index.html";

}  // namespace

TEST_F(HelpButtonsTest, SkinsPageHelpOpensTheGuideAndDownloadNeedsAnAddress) {
    {
        CSkinsPage page;
        page.show();
        auto* download = page.findChild<QPushButton*>("downloadSkins");
        auto* help = page.findChild<QPushButton*>("skinsHelp");
        ASSERT_NE(download, nullptr);
        ASSERT_NE(help, nullptr);
        EXPECT_FALSE(download->isVisible()) << "no download page is set";
        EXPECT_EQ(help->text(), "Help");
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_EQ(ui.urls, std::vector<std::string>{kGuide + "#help-skins"});
    }
    ui.urls.clear();
    api->GetAppSettings()->WriteString("WebPages", "download-skins", "https://skins.example.org/");
    // A fresh page made after the address is written shows the download button, and clicking it
    // opens that address.
    CSkinsPage page;
    page.show();
    auto* download = page.findChild<QPushButton*>("downloadSkins");
    ASSERT_TRUE(download->isVisible());
    QTest::mouseClick(download, Qt::LeftButton);
    EXPECT_EQ(ui.urls, std::vector<std::string>{"https://skins.example.org/"});
}

TEST_F(HelpButtonsTest, MessageBoxHelpLinkOpensTheTopicAndTheBoxStays) {
    CMessageDlg dlg(nullptr, "Press OK to add media files into your collection.", "Empty Collection", false);
    dlg.SetHelpTopic(HelpTopics::kEmptyCollection);
    auto* link = dlg.findChild<QLabel*>("helpLink");
    ASSERT_NE(link, nullptr);
    int result = -1;
    // Runs inside Run's loop: clicks the link, checks the box is still up, then presses OK so Run
    // returns.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        EXPECT_TRUE(dlg.isVisible()) << "the box stays for OK";
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    result = dlg.Run();
    EXPECT_EQ(result, PrgAPI::IDOK);
    EXPECT_EQ(ui.urls, std::vector<std::string>{kGuide + "#emptycollection"});
}

TEST_F(HelpButtonsTest, HelpMenuCommandsOpenTheGuideAndTheLogWindow) {
    MenuManager menus(api);
    EXPECT_TRUE(menus.HandleAppCommand(MenuManager::CMD_UserGuide));
    EXPECT_EQ(ui.urls, std::vector<std::string>{kGuide});
    // The menu's log window does not exist until its command runs.
    EXPECT_EQ(LogWindows::MenuWindow(), nullptr);
    EXPECT_TRUE(menus.HandleAppCommand(MenuManager::CMD_LogWindow));
    ASSERT_NE(LogWindows::MenuWindow(), nullptr);
    EXPECT_TRUE(LogWindows::MenuWindow()->isVisible());
}

TEST_F(HelpButtonsTest, OptionsOfTheMakersOnlineServicesAreNotOffered) {
    COptionsSheet sheet(nullptr);
    // Options are looked up by object names of the form "opt" followed by the option number; none
    // of these four may exist.
    for (int option : {OPT_GEN_OnlineService, OPT_GEN_CheckForUpdates, OPT_GEN_DaysBetweenCheck, OPT_GEN_LastCheck})
        EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("opt%1").arg(option)), nullptr) << option;
    // Also scans every button's text, so a service or update-check option under another name is
    // caught.
    for (QAbstractButton* b : sheet.findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(b->text().contains("Online Service", Qt::CaseInsensitive)) << b->text().toStdString();
        EXPECT_FALSE(b->text().contains("update", Qt::CaseInsensitive) && b->text().contains("check", Qt::CaseInsensitive))
            << b->text().toStdString();
    }
}
