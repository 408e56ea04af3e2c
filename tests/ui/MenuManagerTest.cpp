/*
 * Tests the menu manager owned by the program's services: the command layout of each numbered
 * menu, submenus shared between menus, texts rebuilt on a language change, and how commands are
 * routed to the application, the player and the service links. Each test gets a new program
 * instance that Menus() creates lazily, after SetUp has pointed it at a temporary home folder and
 * a recording user interface. TearDown deletes that instance. Menus are compared as flat token
 * lists built by Layout, and some also through the Qt menus built from them. Tests that touch
 * playback set HARMORIA_AUDIO_OUTPUT to "null" before the player exists and unset it at the end.
 */
#include "core/OptionTable.h"
#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "app/ServicesRegistrationSrv.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "support/TestSupport.h"
#include "platform/taglib/TagInfo.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CStatusBarChDlg.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QStyle>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A menu's layout: a command as its number, "-" a separator, ">" a submenu.
std::vector<std::string> Layout(const MenuEntries& menu) {
    std::vector<std::string> out;
    // Only kind and command count, so texts, icons and a submenu's contents never change the
    // layout; a whole submenu is one ">" token.
    for (const MenuEntry& e : menu)
        out.push_back(e.kind == MenuEntry::Separator ? "-" : e.kind == MenuEntry::Submenu ? ">" : std::to_string(e.command));
    return out;
}

// What the program's desktop would be asked to do.
class RecordingUi : public AppUserInterface {
public:
    // Every message box answers 7 at once, so code that asks the user carries on without showing
    // anything.
    int MessageBox(const std::string&, const std::string&, int) override { return 7; }
    // The progress callback is never called.
    void ShowProgress(const std::string&, const std::string&, float, std::function<void()>) override {}
    void DestroyProgress() override {}
    // Dialogs are recorded in the order asked and reported as accepted; tests clear the list
    // before a command so they can compare exactly one dialog.
    bool ShowDialog(AppDialog which) override {
        dialogs.push_back(which);
        return true;
    }
    // Each request is appended, so a test can see both how many requests came and which way each
    // went.
    void UpdateMiniPlayer(bool show) override { miniPlayer.push_back(show); }
    // Links are recorded instead of opened; the service test compares the expanded address.
    bool OpenWithDefaultApp(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<AppDialog> dialogs;
    std::vector<bool> miniPlayer;
    std::vector<std::string> opened;
};

class MenuManagerTest : public ::testing::Test {
protected:
    // App() comes first so a QApplication exists before any widget. The interface and home folder
    // are set before the instance is created in Menus(), which is why tests write files into home
    // before calling Menus().
    void SetUp() override {
        uitest::App();
        PrgAPI::SetUserInterface(&ui);
        PrgAPI::SetHomeFolder(home.path());
    }
    // Deleting the instance lets the next test start from a new one; the interface pointer is then
    // cleared because ui dies with the fixture.
    void TearDown() override {
        PrgAPI::DeleteInstance();
        PrgAPI::SetUserInterface(nullptr);
    }
    // The first call creates the program instance; api keeps it for the test body.
    MenuManager* Menus() {
        api = PrgAPI::Instance();
        return MenuManager::Get(*api);
    }

    TempDir home;
    RecordingUi ui;
    // Null until Menus() or a test calls PrgAPI::Instance().
    PrgAPI* api = nullptr;
};

}  // namespace

TEST_F(MenuManagerTest, MenusHoldTheirItemsInOrder) {
    MenuManager* menus = Menus();
    ASSERT_NE(menus, nullptr);
    // A second Get on the same instance must return the same pointer.
    EXPECT_EQ(menus, MenuManager::Get(*api)) << "one instance, owned by the program's services";
    using L = std::vector<std::string>;
    // Menu 0's layout, reused below to build the expected tray and mini-player menus.
    const L playControl = {"8252", "8253", "8254", "8255", ">", "-", ">", "-", ">", "-", ">", "-", "8204"};
    struct Case {
        int menu;
        L layout;
    };
    const Case cases[] = {
        {0, playControl},
        {1, {"8220", "-", "8221", "8222", "8223", "8224", "8225", "8226"}},
        {2, {"8197", "8196", "8198"}},
        {3, {"8199", "-", "8200", "8201", "8202", "8203", "-", ">", "-", ">"}},
        {4, {"8236", "-", "8237", "8238", "8239", "8240", "8241", "8242"}},
        {10, {"8353", "8352", "8351", "8350", "8349", "-", "8348"}},
        {11, {">", ">", ">", ">", ">", "-", "8205"}},
        {12, {"8365", "8366", "8367", "8368", "8369", "8370", "8371", "8372", "8373", "8374", "8375", "8376"}},
        {13, {">", ">", ">", ">", ">", ">"}},
        {14, {"8493", "8494", "8495", "-", "8496"}},
        {15, {"8497", "8500", "8498", "8499", "-", "8501"}},
        {19, {"8511", "8512", "-", "8513"}},
        {20, {"8381", "8382", "8383", "8384"}},
        {21, {"8412", "-", "8413", "8414", "8415", "8416", "8417", "8418", "8419", "8420", "8421", "8422"}},
        {22, {"8397", "8398", "8399", "8400", "8401"}},
        {23, {"8214", "8212", "-", "8215", "8218", "8219", "-", "8216", "8217", "-", "8213", "-", "8211"}},
        {24, {"8256", "8257", "8258"}},
    };
    // The streamed index names the failing menu, since one test checks many.
    for (const Case& c : cases) EXPECT_EQ(Layout(menus->GetMenu(c.menu)), c.layout) << "menu " << c.menu;

    // The tray and mini-player menus take menu 0's items in place.
    L tray = {"8206", "8207", "8208", "8209", "8210", "-"};
    // The tray is 6 entries of its own, then menu 0's 13 entries, then 5 more, 24 in all; its
    // index 10 is menu 0's index 4, a submenu.
    tray.insert(tray.end(), playControl.begin(), playControl.end());
    tray.insert(tray.end(), {"-", "8194", "8195", "-", "8193"});
    EXPECT_EQ(Layout(menus->GetMenu(5)), tray);
    L mini = playControl;
    // The mini-player menu is menu 0's 13 entries plus 4, 17 in all.
    mini.insert(mini.end(), {"-", "8194", "-", "8193"});
    EXPECT_EQ(Layout(menus->GetMenu(6)), mini);

    // Texts in the current language, icons where the menus have them.
    const MenuEntries& main = menus->GetMenu(23);
    // Texts come from the language strings, so they are compared with api lookups rather than
    // literals; icons are compared only as numbers.
    EXPECT_EQ(main[0].text, api->GetString(149));
    EXPECT_EQ(main[0].icon, 63);
    EXPECT_EQ(main.back().icon, 68);
    // The third entry's text is string 497 followed by ": 3".
    EXPECT_EQ(menus->GetMenu(22)[2].text, api->GetString(497) + ": 3");
    EXPECT_EQ(menus->GetMenu(12)[0].text, api->GetStringForSectionType(2) + " - " + api->GetStringForSectionType(3));
    EXPECT_EQ(menus->GetMenu(15)[1].text, api->GetStringForSortOption(10));
    const MenuEntries& rating = menus->GetMenu(10);
    EXPECT_EQ(rating[0].icon, 36);
    EXPECT_EQ(rating[4].icon, 39);
    // The last rating entry has no icon, marked -1.
    EXPECT_EQ(rating.back().icon, -1);
    EXPECT_EQ(rating.back().text, api->GetString(499));
    EXPECT_EQ(menus->GetMenu(1)[2].text, api->GetStringForRelationType(1));
    // Out of range: an empty menu; with no links the service menus stay empty.
    EXPECT_TRUE(menus->GetMenu(25).empty());
    // Indexes below zero and past the last menu both give an empty menu instead of failing.
    EXPECT_TRUE(menus->GetMenu(-1).empty());
    // Home holds no services.xml here, so menus 7 to 9 have no links.
    for (int m : {7, 8, 9}) EXPECT_TRUE(menus->GetMenu(m).empty()) << m;

    // The same menu object on every call.
    EXPECT_EQ(&menus->GetMenu(3), &menus->GetMenu(3));
}

TEST_F(MenuManagerTest, SubmenusAreSharedWhereverInserted) {
    MenuManager* menus = Menus();
    MenuEntries& paneMenu = menus->GetMenu(0);
    MenuEntries& contextMenu = menus->GetMenu(3);
    // Index 7 of menu 3 is its first ">" token, checked as a submenu before its pointer is used.
    ASSERT_EQ(contextMenu[7].kind, MenuEntry::Submenu);
    EXPECT_EQ(contextMenu[7].submenu, menus->GetSharedMenu(0));
    EXPECT_EQ(paneMenu[4].submenu, menus->GetSharedMenu(1));
    // Index 10 of the tray is the copied menu 0 entry at index 4, so it carries the same submenu
    // pointer.
    EXPECT_EQ(menus->GetMenu(5)[10].submenu, menus->GetSharedMenu(1)) << "the tray's copy of menu 0 shares its submenus";

    // A check made through the pane's menu shows in the context menu's "Play Control".
    MenuManager::Check(paneMenu, 8253, true);
    EXPECT_TRUE(MenuManager::Find(contextMenu, 8253)->checked);
    // 8223 lies in shared menu 1, which the mini player's copy of menu 0 points to as well.
    MenuManager::Check(paneMenu, 8223, true);
    EXPECT_TRUE(MenuManager::Find(menus->GetMenu(6), 8223)->checked) << "the mini player's relation submenu too";
    // Disabling through menu 3's submenu changes the shared object, so menu 0 sees it too.
    MenuManager::Enable(*contextMenu[7].submenu, 8197, false);
    EXPECT_FALSE(MenuManager::Find(paneMenu, 8197)->enabled);

    // The options menu's sort submenus are the cached menus 14-19.
    MenuEntries& sorts = menus->GetMenu(13);
    // Entry i of menu 13 is cached menu 14 + i, for example entry 0 is menu 14 and entry 5 is menu
    // 19.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sorts[static_cast<size_t>(i)].submenu, menus->GetSharedMenu(14 + i)) << i;

    // As widgets: submenus filled, commands in the actions' data, radio items exclusive.
    QMenu qmenu;
    // One action is made per entry, separators and submenus included, which is why the counts
    // match.
    PlayControlQMenu::Fill(qmenu, paneMenu);
    ASSERT_EQ(qmenu.actions().size(), static_cast<qsizetype>(paneMenu.size()));
    // Index 1 is 8253, still checked from the Check call above.
    EXPECT_EQ(qmenu.actions()[1]->data().toInt(), 8253);
    EXPECT_TRUE(qmenu.actions()[1]->isChecked());
    // 8252 and the other modes sit in an exclusive group, so they behave as radio items.
    ASSERT_NE(qmenu.actions()[0]->actionGroup(), nullptr);
    EXPECT_TRUE(qmenu.actions()[0]->actionGroup()->isExclusive());
    ASSERT_NE(qmenu.actions()[4]->menu(), nullptr);
    // The submenu action holds shared menu 1's 8 entries.
    EXPECT_EQ(qmenu.actions()[4]->menu()->actions().size(), 8);
}

TEST_F(MenuManagerTest, PrepareMenuMarksThePlayersState) {
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    MenuManager* menus = Menus();
    MediaPlayer* player = api->GetMediaPlayer();
    // Loop mode and auto-continue option 4 set the state that PrepareMenu is expected to show.
    player->GetPlayList()->SetMode(PLM_Loop);
    api->SetOption(OPT_PL_AutoContinueMode, 4);
    MenuEntries& context = menus->GetMenu(3);
    // These stale checks and disabled items prove that PrepareMenu overwrites earlier marks
    // instead of adding to them.
    for (int c : {8252, 8220, 8226}) MenuManager::Check(context, c, true);
    for (int c : {8197, 8236, 8239, 8242}) MenuManager::Enable(context, c, false);
    menus->PrepareMenu(context, player);
    // Auto-continue option 4 checks 8220 + 4 = 8224 and nothing else in 8220 to 8226.
    for (int c = 8220; c <= 8226; ++c) EXPECT_EQ(MenuManager::Find(context, c)->checked, c == 8224) << c;
    for (int c = 8252; c <= 8255; ++c) EXPECT_EQ(MenuManager::Find(context, c)->checked, c == 8254) << c;
    for (int c : {8197, 8236, 8239, 8242}) EXPECT_TRUE(MenuManager::Find(context, c)->enabled) << c;
    // The gain mode: off by default; choosing "Album gain" sets the engine and shows checked.
    for (int c = 8256; c <= 8258; ++c) EXPECT_EQ(MenuManager::Find(context, c)->checked, c == 8256) << c;
    EXPECT_TRUE(menus->HandlePlayerCommand(player, 8258, 0));
    EXPECT_EQ(player->GetEngine()->GetConfig(MECO_ReplayGainMode), 2);
    menus->PrepareMenu(context, player);
    for (int c = 8256; c <= 8258; ++c) EXPECT_EQ(MenuManager::Find(context, c)->checked, c == 8258) << c;
    // Without a player no mode is checked.
    menus->PrepareMenu(context, nullptr);
    for (int c = 8252; c <= 8258; ++c) EXPECT_FALSE(MenuManager::Find(context, c)->checked) << c;
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST_F(MenuManagerTest, LanguageChangeRebuildsEveryMenu) {
    std::filesystem::create_directories(home.file("Langs"));
    // A language file holds id=text lines; only these three strings change, and the others fall
    // back to the default texts.
    ASSERT_TRUE(WriteFile(home.file("Langs/German.lng"), "147=Abspielen\r\n153=Info\r\n201=Hervorragend\r\n"));
    MenuManager* menus = Menus();
    const std::string englishPlay = menus->GetMenu(5)[0].text;
    ASSERT_FALSE(englishPlay.empty());
    // The shared_ptr keeps the old menu alive so the test can inspect it after the rebuild.
    std::shared_ptr<MenuEntries> before = menus->GetSharedMenu(10);
    const std::string englishOutstanding = (*before)[0].text;
    ASSERT_TRUE(api->SetLanguage("German"));
    EXPECT_EQ(menus->GetMenu(5)[0].text, "Abspielen");
    EXPECT_EQ(menus->GetMenu(23).back().text, "Info");
    // Found through menu 0's submenu, so submenus are rebuilt too.
    EXPECT_EQ(MenuManager::Find(menus->GetMenu(0), 8353)->text, "Hervorragend") << "submenus too";
    EXPECT_NE(menus->GetSharedMenu(10), before) << "a new menu object";
    EXPECT_EQ((*before)[0].text, englishOutstanding) << "a window still holding the old menu keeps it as it was";
    // An empty name returns to the default language, compared with the text captured before.
    ASSERT_TRUE(api->SetLanguage(""));
    EXPECT_EQ(menus->GetMenu(5)[0].text, englishPlay);
}

TEST_F(MenuManagerTest, ApplicationCommands) {
    MenuManager* menus = Menus();
    // Without a main window its own commands are left to the caller.
    for (int c : {8193, 8194, 8204, 8205}) EXPECT_FALSE(menus->HandleAppCommand(c)) << c;
    int quits = 0, shows = 0;
    std::vector<int> windowCommands;
    // The callbacks capture locals by reference; the empty SetMainWindow further down removes them
    // before those locals go away.
    menus->SetMainWindow({[&] { ++quits; }, [&] { ++shows; }, [&](int c) { windowCommands.push_back(c); }});
    EXPECT_TRUE(menus->HandleAppCommand(8193));
    EXPECT_TRUE(menus->HandleAppCommand(8194));
    EXPECT_TRUE(menus->HandleAppCommand(8204));
    EXPECT_TRUE(menus->HandleAppCommand(8205));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(shows, 1);
    // One quit and one show; the other two commands both reach the window as 1015.
    EXPECT_EQ(windowCommands, (std::vector<int>{1015, 1015}));

    struct DialogCase {
        int command;
        AppDialog dialog;
    };
    const DialogCase dialogs[] = {{8211, AppDialog::About},        {8212, AppDialog::History},
                                  {8213, AppDialog::Games},        {8214, AppDialog::AdvancedSearch},
                                  {8215, AppDialog::Options},      {8216, AppDialog::Collections},
                                  {8218, AppDialog::Skins},        {8219, AppDialog::Languages}};
    for (const DialogCase& c : dialogs) {
        ui.dialogs.clear();
        // The list is cleared on each pass, so each command must open exactly its own dialog.
        EXPECT_TRUE(menus->HandleAppCommand(c.command)) << c.command;
        EXPECT_EQ(ui.dialogs, (std::vector<AppDialog>{c.dialog})) << c.command;
    }
    EXPECT_TRUE(menus->HandleAppCommand(8195));
    // 8195 asks the interface to show the mini player once.
    EXPECT_EQ(ui.miniPlayer, (std::vector<bool>{true}));
    EXPECT_TRUE(menus->HandleAppCommand(8217));
    // Player commands and others are not the application's.
    for (int c : {8206, 8252, 8348, 8268, 1015, 0}) EXPECT_FALSE(menus->HandleAppCommand(c)) << c;
    menus->SetMainWindow({});

    // The control bar's "Start" button shows the main menu with its icons at 32 pixels and
    // hands the other commands to the application handler.
    CStatusBarChDlg bar;
    // The caller owns the built menu, so unique_ptr deletes it.
    std::unique_ptr<QMenu> main(bar.BuildMainMenu());
    ASSERT_NE(main, nullptr);
    // The first action carries 8214, the first entry of menu 23.
    EXPECT_EQ(main->actions()[0]->data().toInt(), 8214);
    EXPECT_EQ(main->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, main.get()), 32);
    // Snapshots are taken only when the directory variable is set; the popup and event processing
    // lay the menu out before it is grabbed.
    if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
        main->popup(QPoint(0, 0));
        QApplication::processEvents();
        main->grab().save(QString(dir) + "/main-menu.png");
        main->hide();
    }
    ui.dialogs.clear();
    EXPECT_TRUE(bar.OnCommand(8212));
    EXPECT_EQ(ui.dialogs, (std::vector<AppDialog>{AppDialog::History}));
    // 8206 is a player command, which the bar does not handle as an application command.
    EXPECT_FALSE(bar.OnCommand(8206));
}

TEST_F(MenuManagerTest, PlayerCommands) {
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    TempDir media;
    const std::string a = media.file("a.ogg"), b = media.file("b.ogg");
    // Two 2-second tones, but only a is added to the library below, so b has no track record.
    for (const std::string& f : {a, b}) ASSERT_TRUE(testsupport::MakeTone(f, 440, 2.0));
    MenuManager* menus = Menus();
    SQLManager* sql = api->GetSQLManager();
    ASSERT_NE(sql, nullptr);
    CollectionRecord col;
    col.location = media.path();
    col.type = 1;
    ASSERT_TRUE(sql->AddCollectionRecord(col));
    TagInfo tag;
    tag.Artist = "Singer";
    tag.Title = "One";
    tag.ValidFields = TIF_Artist | TIF_Title;
    const int idA = sql->AddNewTrackFromTagInfo(col.ID, a, tag);
    ASSERT_GT(idA, 0);
    {
        MediaPlayer* player = api->GetMediaPlayer();
        MediaPlayList* list = player->GetPlayList();
        MediaPlayerEngine* engine = player->GetEngine();
        list->Clear();
        // Positions 0 and 1 hold a and b in that order.
        list->InsertLocation(a, 0);
        list->InsertLocation(b, 1);

        // "Play" with no current item opens nothing.
        list->SetPos(-1);
        // The command counts as handled even though there is nothing to open.
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8206, 0));
        EXPECT_NE(engine->GetPlayState(), PS_Playing);

        // Stopped: the current item is opened and started.
        list->SetPos(0);
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8206, 0));
        EXPECT_EQ(engine->GetPlayState(), PS_Playing);
        EXPECT_EQ(engine->GetLocation(), a);
        // Paused: resumed, not reopened (even though the current item moved on).
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8207, 0));
        EXPECT_EQ(engine->GetPlayState(), PS_Paused);
        list->SetPos(1);
        // While paused, Play resumes a instead of opening the new current item b.
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8206, 0));
        EXPECT_EQ(engine->GetPlayState(), PS_Playing);
        EXPECT_EQ(engine->GetLocation(), a);
        // "Pause" twice pauses and resumes; "Stop" stops; "Play" then reopens the current item.
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8207, 0));
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8207, 0));
        EXPECT_EQ(engine->GetPlayState(), PS_Playing);
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8208, 0));
        EXPECT_NE(engine->GetPlayState(), PS_Playing);
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8206, 0));
        // After Stop, Play opens the current item, which is b at position 1.
        EXPECT_EQ(engine->GetLocation(), b);
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8210, 0));  // Previous
        EXPECT_EQ(list->GetPos(), 0);
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8209, 0));  // Next
        EXPECT_EQ(list->GetPos(), 1);
        // Stops playback before the mode tests; the result is not checked.
        menus->HandlePlayerCommand(player, 8208, 0);

        // Modes and auto-continue relations.
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8253, 0));
        EXPECT_EQ(list->GetMode(), PLM_Shuffle);
        // 8225 selects auto-continue and stores option 8225 - 8220 = 5.
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8225, 0));
        EXPECT_EQ(list->GetMode(), PLM_AutoContinue);
        EXPECT_EQ(api->GetOption(OPT_PL_AutoContinueMode), 5);
        EXPECT_TRUE(menus->HandlePlayerCommand(player, 8252, 0));

        // A rating applies to the library track of the row given.
        struct RatingCase {
            int command, row, rating;
        };
        // Each case reads a's record afterwards: row 0 is a, so 8352 gives 200; row -1 and row 1
        // (b, not in the library) leave 200; then row 0 gives 50 and 0.
        const RatingCase ratings[] = {{8352, 0, 200}, {8351, -1, 200}, {8353, 1, 200}, {8349, 0, 50}, {8348, 0, 0}};
        for (const RatingCase& c : ratings) {
            EXPECT_TRUE(menus->HandlePlayerCommand(player, c.command, c.row)) << c.command;
            TrackRecord rec;
            ASSERT_TRUE(sql->GetTrackRecord(idA, rec));
            EXPECT_EQ(rec.rating, c.rating) << c.command << " row " << c.row;
        }

        // Not the player's: application commands; nor anything without a player.
        for (int c : {8193, 8211, 8205, 8268}) EXPECT_FALSE(menus->HandlePlayerCommand(player, c, 0)) << c;
        EXPECT_FALSE(menus->HandlePlayerCommand(nullptr, 8206, 0));
    }
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST_F(MenuManagerTest, ServiceMenusListTheLinksThatApply) {
    // Three links whose appliesto patterns decide which of menus 7 to 9 list them: Track only in
    // 7, Both in 8 and 9, Artist only in 9.
    ASSERT_TRUE(WriteFile(home.file("services.xml"),
                          "<services>"
                          "<service name=\"Track\" action=\"web:https://t.example/$t\" appliesto=\"$t\"/>"
                          "<service name=\"Both\" action=\"web:https://b.example/$a/$l\" appliesto=\"$a$l\"/>"
                          "<service name=\"Artist\" action=\"web:https://a.example/$a\" appliesto=\"$a\"/>"
                          "</services>"));
    std::filesystem::create_directories(home.file("serviceicons"));
    // Only Artist has a picture; just its path is compared, not its contents.
    ASSERT_TRUE(WriteFile(home.file("serviceicons/Artist.bmp"), "BM"));
    MenuManager* menus = Menus();
    EXPECT_EQ(Layout(menus->GetMenu(7)), (std::vector<std::string>{"8268"}));
    EXPECT_EQ(Layout(menus->GetMenu(8)), (std::vector<std::string>{"8269"}));
    EXPECT_EQ(Layout(menus->GetMenu(9)), (std::vector<std::string>{"8269", "8270"}));
    EXPECT_EQ(menus->GetMenu(9)[1].text, "Artist");
    EXPECT_EQ(menus->GetMenu(9)[1].iconFile, home.file("serviceicons/Artist.bmp"));
    EXPECT_EQ(menus->GetMenu(9)[0].iconFile, "") << "no picture, no icon";
    // The command runs link (command - 8268).
    EXPECT_TRUE(api->GetServicesRegistrationSrv()->Execute(8269 - 8268, "A&B", "Live", ""));
    EXPECT_EQ(ui.opened, (std::vector<std::string>{"https://b.example/A%26B/Live"}));
}

TEST_F(MenuManagerTest, MainWindowTrayAndCommands) {
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    // The window is built from the instance, so it is created here instead of through Menus().
    api = PrgAPI::Instance();
    MediaPlayer* player = api->GetMediaPlayer();
    {
        // The block ends the window's life before the last check.
        CHarmoriaDlg window;
        MenuManager* menus = MenuManager::Get(*api);
        // The tray menu, prepared for the player.
        player->GetPlayList()->SetMode(PLM_Shuffle);
        std::unique_ptr<QMenu> tray(window.BuildTrayMenu());
        ASSERT_NE(tray, nullptr);
        EXPECT_EQ(tray->actions()[0]->data().toInt(), 8206);
        // Index 7 is 8253: after 6 tray entries, menu 0 starts with 8252 at index 6.
        EXPECT_TRUE(tray->actions()[7]->isChecked()) << "8253 Shuffle";
        EXPECT_EQ(tray->actions().back()->data().toInt(), 8193);
        if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
            tray->popup(QPoint(0, 0));
            QApplication::processEvents();
            tray->grab().save(QString(dir) + "/tray-menu.png");
            tray->hide();
        }

        // The window's commands 8193-8514: the application's first, then the player's (row 0).
        window.OnAppCommand(8255);
        EXPECT_EQ(player->GetPlayList()->GetMode(), PLM_AutoContinue);
        window.OnAppCommand(8204);  // "Options": the window's own options command
        EXPECT_EQ(ui.dialogs, (std::vector<AppDialog>{AppDialog::Options}));
        // While it lives, the window registers itself as the manager's main window.
        EXPECT_TRUE(menus->HandleAppCommand(8194)) << "the window answers for itself while it lives";
        window.show();
        EXPECT_TRUE(menus->HandleAppCommand(8193));
        EXPECT_TRUE(window.isVisible()) << "the quit is posted";
        QApplication::processEvents();
        // The window hides only once the posted quit is processed.
        EXPECT_FALSE(window.isVisible());
    }
    // Once the window is destroyed, it is no longer registered.
    EXPECT_FALSE(MenuManager::Get(*api)->HandleAppCommand(8194)) << "and no longer once it is gone";
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}
