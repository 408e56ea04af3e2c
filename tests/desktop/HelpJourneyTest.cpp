// Journeys to the help the program offers: the user guide from the help menu, the skins
// page and the empty-library message, each handed to the desktop's opener (an xdg-open of
// the journey's own on PATH, which writes down what it was given); and the log window,
// which shows the lines of what the user does while it is open.
#include "DesktopJourney.h"

#include "ui/CHarmoriaDlg.h"
#include "ui/CLogWindow.h"
#include "ui/CMainListCtrl.h"
#include "ui/LogWindows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace journey {
namespace {

class HelpJourney : public DesktopJourney {
protected:
    void SetUp() override {
        DesktopJourney::SetUp();
        // The desktop's opener, as the program finds it: the first xdg-open on PATH. One for
        // the whole run (the toolkit may remember where it found it); each journey has its
        // own record of what it was given.
        static testsupport::TempDir bin;
        static const bool made = [] {
            testsupport::WriteFile(bin.file("xdg-open"),
                                   "#!/bin/sh\n[ -n \"$HARMORIA_JOURNEY_OPENED\" ] || exit 0\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$HARMORIA_JOURNEY_OPENED\"; done\n");
            chmod(bin.file("xdg-open").c_str(), 0755);
            const char* path = getenv("PATH");
            setenv("PATH", (bin.path() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
            return true;
        }();
        ASSERT_TRUE(made);
        m_opened = std::make_unique<testsupport::ScopedEnv>("HARMORIA_JOURNEY_OPENED", Opened());
    }
    void TearDown() override {
        DesktopJourney::TearDown();
        m_opened.reset();
    }
    std::string Opened() const { return m_work.file("opened"); }
    // Waits until the opener was given exactly this address.
    bool OpenerGot(const std::string& url) {
        return WaitFor([&] { return testsupport::ReadFile(Opened()) == url + "\n"; }, 5000);
    }
    static std::string Guide() { return "file://" HARMORIA_SOURCE_DIR "/data/help/index.html"; }

    std::unique_ptr<testsupport::ScopedEnv> m_opened;
};

TEST_F(HelpJourney, EmptyLibraryMessageLinksToTheGuide) {
    bool linked = false;
    OnNextModal([&](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Empty Collection");
        auto* link = box->findChild<QLabel*>("helpLink");
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text().contains("Help"), true);
        ClickCenter(link);
        linked = OpenerGot(Guide() + "#emptycollection");
        EXPECT_TRUE(box->isVisible()) << "the message stays after the link";
        Key(box, Qt::Key_Escape);  // no collection this time
    });
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return linked; }, 8000)) << "opener got: " << testsupport::ReadFile(Opened());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no folder chooser after Escape";
}

TEST_F(HelpJourney, HelpMenuOpensTheGuideAndTheLogWindowShowsWhatHappens) {
    ScanWithCli(MakeMusicFolder());
    StartProgram();
    ChooseMainMenu("Help", "User Guide...");
    EXPECT_TRUE(OpenerGot(Guide())) << "opener got: " << testsupport::ReadFile(Opened());

    ChooseMainMenu("Help", "Log Window...");
    CLogWindow* log = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (log = LogWindows::MenuWindow()) && log->isVisible(); }, 3000));
    EXPECT_EQ(log->windowTitle(), "Log Window");
    EXPECT_TRUE(WaitFor([&] { return log->Text().contains("Start Logging"); }, 3000)) << log->Text().toStdString();

    // A track double-clicked in the list: the command it runs shows up in the open window.
    CMainListCtrl* list = Window().GetTrackList();
    ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount() > 0; }, 5000));
    Window().activateWindow();
    DoubleClickIndex(list, list->model()->index(0, 0));
    EXPECT_TRUE(WaitFor([&] { return log->Text().contains(">>>IN: @3 ActionManager::"); }, 5000))
        << log->Text().toStdString();

    // Closed by the user: the menu opens a fresh one.
    log->close();
    ASSERT_TRUE(WaitFor([] { return LogWindows::MenuWindow() == nullptr; }, 2000));
    ChooseMainMenu("Help", "Log Window...");
    EXPECT_TRUE(WaitFor([] { return LogWindows::MenuWindow() && LogWindows::MenuWindow()->isVisible(); }, 3000));
}

TEST_F(HelpJourney, SkinsPageHelpOpensTheSkinsTopic) {
    ScanWithCli(MakeMusicFolder());
    StartProgram();
    bool opened = false;
    OnNextModal([&](QWidget* dlg) {
        auto* pages = dlg->findChild<QListWidget*>("pages");
        ASSERT_NE(pages, nullptr);
        const auto items = pages->findItems("Skin", Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty());
        pages->scrollToItem(items.first());
        Click(pages->viewport(), pages->visualItemRect(items.first()).center());
        auto* download = dlg->findChild<QPushButton*>("downloadSkins");
        ASSERT_NE(download, nullptr);
        EXPECT_FALSE(download->isVisible()) << "no download page is set";
        auto* help = dlg->findChild<QPushButton*>("skinsHelp");
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(WaitFor([&] { return help->isVisible(); }, 2000));
        ClickCenter(help);
        opened = OpenerGot(Guide() + "#help-skins");
        Key(dlg, Qt::Key_Escape);
    });
    ChooseMainMenu("Harmoria", "Options...");
    EXPECT_TRUE(WaitFor([&] { return opened; }, 8000)) << "opener got: " << testsupport::ReadFile(Opened());
}

}  // namespace
}  // namespace journey
