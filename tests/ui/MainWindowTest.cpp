/*
 * Tests the program's start-up helpers and the main window's outer shell: command-line arguments,
 * the menu bar and the dialogs it opens, media handed over from arguments, and messages posted
 * from a worker thread. It also covers the message dialog, the font and icon tables, the
 * clipboard, and how chooser filter texts are split. The fixture gives each test a temporary home
 * folder and sets LANG to C before any instance is made. Only the dialogs test installs a
 * recording user interface, and it removes that itself.
 */
#include "core/AppMessages.h"
#include "core/Receiver.h"
#include "app/PrgAPI.h"
#include "ui/CHarmoriaApp.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CVisualizationWnd.h"
#include "ui/CMessageDlg.h"
#include "ui/QtUserInterface.h"
#include "ui/UiResources.h"
#include "support/TestSupport.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

using uitest::App;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        setenv("LANG", "C", 1);
        PrgAPI::SetHomeFolder(home.path());
    }
    // Only the instance is deleted here; the dialogs test detaches its own user interface.
    void TearDown() override { PrgAPI::DeleteInstance(); }
    testsupport::TempDir home;
};

}  // namespace

TEST(CHarmoriaApp, HomeOptionAndLocations) {
    // TakeHomeOption removes both "--home /h" and "--home=/k" and returns the later one, "/k". The
    // other arguments keep their order.
    QStringList args = {"--home", "/h", "a.mp3", "--home=/k", "-q", "/b.mp3"};
    EXPECT_EQ(CHarmoriaApp::TakeHomeOption(args), "/k");
    EXPECT_EQ(args, (QStringList {"a.mp3", "-q", "/b.mp3"}));
    // Only the relative "a.mp3" becomes absolute against the current folder. The option, the
    // absolute path, the URL and the backslash path pass through unchanged.
    const QStringList abs = CHarmoriaApp::AbsoluteLocations({"a.mp3", "-q", "/b.mp3", "http://x/y", "\\\\s\\x"});
    EXPECT_EQ(abs[0], QDir::current().absoluteFilePath("a.mp3"));
    EXPECT_EQ(abs.mid(1), (QStringList {"-q", "/b.mp3", "http://x/y", "\\\\s\\x"}));
}

TEST_F(MainWindowTest, TitleExitAndPostedMessages) {
    CHarmoriaDlg window;
    EXPECT_TRUE(window.windowTitle().startsWith("Harmoria "));
    QAction* exit = nullptr;
    // The exit action is found by its Ctrl+Q shortcut across all menus rather than by its
    // position.
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q)) exit = a;
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), "Exit");
    EXPECT_EQ(exit->shortcut().toString(), "Ctrl+Q");

    window.show();
    // A picture of the window is saved only when this variable names a folder.
    if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        window.grab().save(QString(dir) + "/main-window.png");
    }
    exit->trigger();
    EXPECT_FALSE(window.isVisible());

    std::vector<std::pair<QString, bool>> handed;
    QObject::connect(&window, &CHarmoriaDlg::mediaHandedOver,
                     [&handed](const QString& location, bool enqueue) { handed.emplace_back(location, enqueue); });
    // The first record of a run is handed over to play (false) and later ones are enqueued. The
    // empty record ends the run, so c starts a new one and is also handed over with false.
    window.OnArgumentRecord("/m/a.mp3", true);
    window.OnArgumentRecord("/m/b.mp3", true);
    window.OnArgumentRecord("", false);
    window.OnArgumentRecord("/m/c.mp3", true);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[0], std::make_pair(QString("/m/a.mp3"), false));
    EXPECT_EQ(handed[1], std::make_pair(QString("/m/b.mp3"), true));
    EXPECT_EQ(handed[2], std::make_pair(QString("/m/c.mp3"), false));

    // Messages posted from a worker thread reach receivers through the window's timer.
    struct Counter : Receiver {
        void OnMessage(int msg, std::intptr_t, std::intptr_t) override {
            if (msg == AMSG_TracksChanged) ++count;
        }
        int count = 0;
    } counter;
    PrgAPI::Instance()->RegisterReceiver(&counter);
    // A message sent from another thread is not delivered at once. It arrives only when the
    // window's timer runs in the event loop below, within 700 ms.
    std::thread([] { PrgAPI::Instance()->SendMessage(AMSG_TracksChanged, 0, 0); }).join();
    EXPECT_EQ(counter.count, 0);
    QEventLoop loop;
    QTimer::singleShot(700, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(PrgAPI::Instance()->HasMediaPlayer()) << "made just after the window showed";
    PrgAPI::Instance()->UnregisterReceiver(&counter);
}

TEST_F(MainWindowTest, MainMenuOpensTheProgramsDialogs) {
    struct Ui : QtUserInterface {
        bool ShowDialog(AppDialog which) override {
            shown.push_back(which);
            return true;
        }
        std::vector<AppDialog> shown;
    } ui;
    PrgAPI::SetUserInterface(&ui);
    {
        CHarmoriaDlg window;
        // The first menu of the bar; empty texts in the expected list are separators.
        QMenu* menu = window.menuBar()->actions().front()->menu();
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        EXPECT_EQ(texts, (QStringList{"Add Collection...", "Collections...", "Update Local Collections", "",
                                      "Advanced Search...", "History...", "Games...", "Visualization...", "",
                                      "Options...", "About...", "", "Exit"}));
        QAction* visualization = nullptr;
        // Triggers every "..." item except "Add Collection..." and the visualization, which is
        // kept aside. The expected list shows each item reaching ShowDialog in menu order.
        for (QAction* a : menu->actions()) {
            if (a->text() == "Visualization...") visualization = a;
            else if (a->text().endsWith("...") && !a->text().startsWith("Add")) a->trigger();
        }
        EXPECT_EQ(ui.shown, (std::vector<AppDialog>{AppDialog::Collections, AppDialog::AdvancedSearch, AppDialog::History,
                                                     AppDialog::Games, AppDialog::Options, AppDialog::About}));
        // The visualization is a window of the main window's own, made once.
        ASSERT_NE(visualization, nullptr);
        visualization->trigger();
        ASSERT_NE(window.GetVisualizationWnd(), nullptr);
        EXPECT_TRUE(window.GetVisualizationWnd()->isVisible());
        CVisualizationWnd* first = window.GetVisualizationWnd();
        // A second trigger shows the same window instead of making a new one.
        visualization->trigger();
        EXPECT_EQ(window.GetVisualizationWnd(), first);
    }
    PrgAPI::SetUserInterface(nullptr);
}

TEST_F(MainWindowTest, MessageDialogButtonsAndResults) {
    PrgAPI::Instance();
    for (bool yesNo : {false, true}) {
        CMessageDlg dlg(nullptr, "text", "caption", yesNo);
        QStringList labels;
        for (QObject* o : dlg.children())
            if (auto* b = qobject_cast<QAbstractButton*>(o)) labels << b->text();
        EXPECT_EQ(labels, yesNo ? QStringList({"Yes", "No"}) : QStringList({"OK"}));
        // A zero-delay timer fires once Run's loop is running and clicks the first button, which
        // is Yes or OK.
        QTimer::singleShot(0, &dlg, [&dlg] {
            for (QObject* o : dlg.children())
                if (auto* b = qobject_cast<QAbstractButton*>(o)) {
                    b->click();
                    return;
                }
        });
        EXPECT_EQ(dlg.Run(), yesNo ? PrgAPI::IDYES : PrgAPI::IDOK);
        // Closing through reject gives IDCANCEL in both button layouts.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.reject(); });
        EXPECT_EQ(dlg.Run(), PrgAPI::IDCANCEL);
    }
}

TEST_F(MainWindowTest, FontsAndIcons) {
    EXPECT_EQ(UiResources::GetFont(0).pixelSize(), 14);
    EXPECT_EQ(UiResources::GetFont(4).pixelSize(), 16);
    EXPECT_TRUE(UiResources::GetFont(4).bold());
    EXPECT_TRUE(UiResources::GetFont(2).italic());
    EXPECT_TRUE(UiResources::GetFont(9).fixedPitch());
    // An index with no entry gives the same 14-pixel size as index 0.
    EXPECT_EQ(UiResources::GetFont(42).pixelSize(), 14);
    const std::pair<int, int> sizes[] = {{0, 48}, {4, 24}, {8, 24}, {9, 16}, {61, 32}, {68, 32}, {30, 16}};
    for (const auto& [index, size] : sizes) {
        EXPECT_EQ(UiResources::IconSize(index), size);
        EXPECT_FALSE(UiResources::GetIcon(index).isNull());
    }
    // The image list holds 69 entries, indices 0 to 68, so index 69 gives a null icon.
    EXPECT_TRUE(UiResources::GetIcon(69).isNull());
    EXPECT_EQ(UiResources::GetImageList().size(), 69);
    EXPECT_EQ(UiResources::GetImageList()[5].size(), QSize(16, 16));
    EXPECT_EQ(UiResources::IconForMediaKind(24), 28);
    EXPECT_EQ(UiResources::IconForMediaKind(104), 29);
    EXPECT_EQ(UiResources::IconForMediaKind(200), 30);
}

TEST(QtUserInterface, ClipboardTakesTextAndFiles) {
    App();
    QtUserInterface ui;
    ASSERT_TRUE(ui.SetClipboardText("/music/a b.mp3"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/music/a b.mp3");
    // An empty file list is refused. Files go to the clipboard as URLs, and the non-ASCII name
    // comes back unchanged through toLocalFile.
    EXPECT_FALSE(ui.SetClipboardFiles({}));
    ASSERT_TRUE(ui.SetClipboardFiles({"/music/a b.mp3", "/music/ü.flac"}));
    const QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), "/music/a b.mp3");
    EXPECT_EQ(urls[1].toLocalFile(), QString::fromUtf8("/music/ü.flac"));
}

TEST(QtUserInterface, EveryFilterOfAChooserTextIsOffered) {
    const std::pair<const char*, QStringList> cases[] = {
        {"m3u Files (*.m3u)|*.m3u|", {"m3u Files (*.m3u)"}},
        {"Track Collection Files (*.xtc)|*.xtc|Xml Files (*.xml)|*.xml|All Files (*.*)|*.*||",
         {"Track Collection Files (*.xtc)", "Xml Files (*.xml)", "All Files (*.*)"}},
        {"Pictures|*.jpg;*.png||", {"Pictures (*.jpg *.png)"}},
        {"", {}},
    };
    // Text is split into name|pattern pairs, and trailing empty parts are dropped. A name without
    // parentheses gets its patterns appended with semicolons turned into spaces:
    // "Pictures|*.jpg;*.png||" becomes "Pictures (*.jpg *.png)". Empty text gives no filters.
    for (const auto& [text, filters] : cases) EXPECT_EQ(QtUserInterface::NameFilters(text), filters) << text;
}
