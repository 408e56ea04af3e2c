// The main window's reactions: the refresh while a collection is scanned, the crash log
// offered at start, changed records reloaded, the viewer following the playing media, the
// focus and media keys, and the information pane's property sheets.
#include "collections/CollectionManager.h"
#include "core/AppMessages.h"
#include "core/MessageDetails.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "support/TestSupport.h"
#include "platform/taglib/TagInfo.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CEnhTrackListWnd.h"
#include "ui/CHarmoriaPane.h"
#include "ui/CInfoCtrl.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/CPlayListListCtrl.h"
#include "ui/CPlayListPane.h"
#include "ui/MenuManager.h"
#include "ui/PlayerShortcuts.h"
#include "ui/SectionTreeNodes.h"
#include "ui/QtUserInterface.h"
#include "app/AlbumProperties.h"
#include "app/ArtistProperties.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using uitest::App;

namespace {

// Answers questions with `answer` and records what the window asks of the desktop.
struct RecordingUi : QtUserInterface {
    // Only a question containing "send crash info" gets the configured answer. Every other
    // question is still recorded but answered IDNO, so a YES set for the crash case cannot accept
    // some other prompt the window raises.
    int MessageBox(const std::string& text, const std::string&, int) override {
        questions.push_back(text);
        return text.find("send crash info") != std::string::npos ? answer : PrgAPI::IDNO;
    }
    // Reads the file's text at the moment it is opened, because the crash test later expects the
    // log to be gone. The content can still be compared through openedText.
    bool OpenWithDefaultApp(const std::string& path) override {
        opened.push_back(path);
        openedText = testsupport::ReadFile(path);
        return true;
    }
    // Records "artist " plus the sheet's header text, the form the properties test compares, and
    // returns false as a declined sheet would.
    bool EditArtistProperties(ArtistProperties& props) override {
        sheets.push_back("artist " + props.headerText);
        return false;
    }
    // Same as the artist sheet, with an "album " prefix, so the recorded order shows which sheet
    // came first.
    bool EditAlbumProperties(AlbumProperties& props) override {
        sheets.push_back("album " + props.headerText);
        return false;
    }
    // IDNO until a test sets it, so an unexpected crash question is declined.
    int answer = PrgAPI::IDNO;
    // These lists keep growing over the whole test; a test that runs several rounds clears them
    // itself, as the crash-log test does.
    std::vector<std::string> questions, opened, sheets;
    std::string openedText;
};

class MainWindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes sure the shared application object exists before any widget is built.
        App();
        // Set before the first Instance() call. Files a test writes under home, such as
        // appmon.ini, Langs and debug.crs, are then the ones the new instance sees.
        PrgAPI::SetHomeFolder(home.path());
        PrgAPI::SetUserInterface(&ui);
    }
    void TearDown() override {
        // The instance is deleted while the recording UI is still installed; only then is the UI
        // detached.
        PrgAPI::DeleteInstance();
        PrgAPI::SetUserInterface(nullptr);
    }
    // Two tracks of "Band" on "Record" in a collection at /music.
    void AddTracks() {
        // Instance() here also creates the instance when the test has not made one yet.
        SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
        CollectionRecord c;
        c.name = "Main";
        c.location = "/music";
        // Type 1 is also the type the play-list test queries with GetCollectionsByType to find
        // this collection again.
        c.type = 1;
        ASSERT_TRUE(sql->AddCollectionRecord(c));
        for (const char* title : {"One", "Two"}) {
            TagInfo tag;
            tag.Title = title;
            tag.Artist = "Band";
            tag.Album = "Record";
            // Only these three fields are flagged valid on the tag, matching the three that were
            // filled in.
            tag.ValidFields = TIF_Title | TIF_Artist | TIF_Album;
            // A return of 0 means no track was added, so each of the two titles must give a
            // nonzero result.
            ASSERT_NE(sql->AddNewTrackFromTagInfo(c.ID, std::string("/music/") + title + ".mp3", tag), 0);
        }
    }
    // Pumps Qt events and the program's posted messages in turn until the list holds the wanted
    // number of rows. It gives up silently after 5 s, so callers assert the count themselves.
    static void WaitForRows(CHarmoriaDlg& window, int rows) {
        QElapsedTimer waited;
        waited.start();
        while (window.GetTrackList()->GetItemCount() != rows && waited.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            PrgAPI::Instance()->ProcessPostedMessages();
        }
    }
    testsupport::TempDir home;
    RecordingUi ui;
};

}  // namespace

TEST_F(MainWindowCommandsTest, TitleNamesTheVersion) {
    PrgAPI::Instance();
    CHarmoriaDlg window;
    EXPECT_TRUE(QRegularExpression("^Harmoria \\d+\\.\\d+$").match(window.windowTitle()).hasMatch())
        << window.windowTitle().toStdString();
}

TEST_F(MainWindowCommandsTest, TheTreeFillsWhileACollectionIsScanned) {
    testsupport::TempDir music;
    for (const char* name : {"a.ogg", "b.ogg"}) ASSERT_TRUE(testsupport::MakeTone(music.file(name), 440, 0.3));
    PrgAPI* api = PrgAPI::Instance();
    CHarmoriaDlg window;  // no events run: the second tick never collects the job
    // The baseline row count, taken before any collection exists.
    const int emptyRows = window.GetTree()->model()->rowCount();
    CollectionManager* collections = api->GetCollectionManager();
    ASSERT_TRUE(collections->AddCollection(music.path(), "Music"));
    // Adding a collection sends AMSG_CollectionsChanged, and the window reacts by starting the
    // refresh again.
    EXPECT_TRUE(window.IsCollectionRefreshActive()) << "restarted by AMSG_CollectionsChanged";
    SQLManager* sql = api->GetSQLManager();
    QElapsedTimer waited;
    waited.start();
    // Sleeps instead of processing events, so the window's own timer never runs. The loop waits up
    // to 20 s for both tracks to be stored and the progress to reach Idle.
    while ((sql->CountTracks(TracksFilter()) < 2 || collections->GetProgress().stage != CollectionProgress::Idle) &&
           waited.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(sql->CountTracks(TracksFilter()), 2);
    // The scan has finished, but the job stays in place until Poll() collects it.
    ASSERT_TRUE(collections->IsUpdating()) << "not collected yet";
    // The job's count of changed tracks, as a big import would have it mid-way.
    auto& progress = const_cast<CollectionProgress&>(collections->GetProgress());
    // This pair of ticks shows the threshold: 100 changed tracks leave the tree as it was, and 101
    // make it reload.
    progress.changed = 100;
    window.OnCollectionRefreshTick();
    EXPECT_EQ(window.GetTree()->model()->rowCount(), emptyRows) << "100 tracks are not enough";
    progress.changed = 101;
    window.OnCollectionRefreshTick();
    EXPECT_GT(window.GetTree()->model()->rowCount(), emptyRows) << "the tree shows what the scan added";
    EXPECT_TRUE(window.IsCollectionRefreshActive());
    progress.changed = 0;
    collections->Poll();  // the job is collected: no update runs any more
    window.OnCollectionRefreshTick();
    // With no job left, the tick turns the refresh off.
    EXPECT_FALSE(window.IsCollectionRefreshActive());
}

TEST_F(MainWindowCommandsTest, CrashLogIsOfferedAndAlwaysRemoved) {
    const struct {
        bool crashed;
        int answer;
        bool opened, removed;
    } cases[] = {
        {true, PrgAPI::IDYES, true, true},
        {true, PrgAPI::IDNO, false, true},
        {false, PrgAPI::IDYES, false, false},  // a clean end asks nothing
    };
    for (const auto& c : cases) {
        // Running=1 marks the previous session as not ended; 0 marks a clean end.
        ASSERT_TRUE(testsupport::WriteFile(home.file("appmon.ini"),
                                           std::string("[AppMon]\nRunning=") + (c.crashed ? "1" : "0") + "\n"));
        // Written again each round, because the previous round may have removed it.
        ASSERT_TRUE(testsupport::WriteFile(home.file("debug.crs"), "the crashed session\n"));
        ui.questions.clear();
        ui.opened.clear();
        ui.answer = c.answer;
        // A new instance each round reads the ini written just above.
        PrgAPI::Instance();
        {
            // The window lives only inside this block. It is destroyed before the checks and
            // before the instance is deleted at the end of the round.
            CHarmoriaDlg window;
            window.OfferCrashLog();
        }
        // The count becomes a bool, so any nonzero number of crash questions reads as asked.
        const bool asked = std::count(ui.questions.begin(), ui.questions.end(),
                                      "Harmoria seems to have crashed. Do you want to send crash info to the developer?");
        EXPECT_EQ(asked, c.crashed) << c.crashed << c.answer;
        EXPECT_EQ(!ui.opened.empty(), c.opened) << c.crashed << c.answer;
        if (c.opened) {
            EXPECT_EQ(ui.openedText, "the crashed session\n");
        }
        // In both crash cases the log is deleted whatever the answer. After a clean end it is left
        // in place.
        EXPECT_EQ(!QFileInfo::exists(QString::fromStdString(home.file("debug.crs"))), c.removed);
        PrgAPI::DeleteInstance();
    }
}

TEST_F(MainWindowCommandsTest, ChangedRecordsAreReloadedByKind) {
    AddTracks();
    PrgAPI* api = PrgAPI::Instance();
    SQLManager* sql = api->GetSQLManager();
    CHarmoriaDlg window;
    window.show();
    // The track list fills only after the window is shown and its messages are handled, hence the
    // wait before the assertion.
    WaitForRows(window, 2);
    ASSERT_EQ(window.GetTrackList()->GetItemCount(), 2);
    FullTrackRecordSP first;
    ASSERT_TRUE(window.GetTrackList()->GetItem(first, 0));
    // The effects are checked right after each call, so the details object on the stack only has
    // to live for the call.
    const auto send = [api](int msg, int kind, int id) {
        InfoChangedDetails details(kind, id);
        api->SendMessage(msg, 0, reinterpret_cast<std::intptr_t>(&details));
    };
    CInfoCtrl* info = window.GetInfoCtrl();

    // An artist renamed in the library: the pane showing it takes the new name.
    info->SetItem(first, InfoPaneModel::Artist);
    ArtistRecord artist = first->artist;
    artist.name = "Band Renamed";
    ASSERT_TRUE(sql->UpdateArtistRecord(artist, true));
    send(AMSG_InfoChanged, 2, artist.ID + 1000);  // another artist: nothing reloaded
    EXPECT_EQ(info->Model().GetItem()->artist.name, "Band");
    // Kind 2 is paired with an artist ID. Only the matching ID makes the pane fetch the stored
    // record again.
    send(AMSG_InfoChanged, 2, artist.ID);
    EXPECT_EQ(info->Model().GetItem()->artist.name, "Band Renamed");
    // The reload keeps the pane in artist mode instead of switching it.
    EXPECT_EQ(info->Model().GetMode(), InfoPaneModel::Artist);

    info->SetItem(first, InfoPaneModel::Album);
    AlbumRecord album = first->album;
    album.name = "Record Renamed";
    ASSERT_TRUE(sql->UpdateAlbumRecord(album, true));
    // An AMSG_PictureChanged message with kind 3 and the album's ID also reloads the album shown,
    // not only AMSG_InfoChanged.
    send(AMSG_PictureChanged, 3, album.ID);
    EXPECT_EQ(info->Model().GetItem()->album.name, "Record Renamed");

    // A track changed: every row of it shows the stored record.
    TrackRecord track = first->track;
    track.name = "One Renamed";
    ASSERT_TRUE(sql->UpdateTrackRecord(track));
    // Kind 8 with a track ID reaches the track list, whose first row then holds the stored name.
    send(AMSG_InfoChanged, 8, track.ID);
    FullTrackRecordSP row;
    ASSERT_TRUE(window.GetTrackList()->GetItem(row, 0));
    EXPECT_EQ(row->track.name, "One Renamed");
}

TEST_F(MainWindowCommandsTest, TheViewerFollowsThePlayingMediaKind) {
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    PrgAPI* api = PrgAPI::Instance();
    // With this option on, each new track sets the viewer mode.
    api->SetOption(OPT_VP_SyncWithPlayer, 1);
    CHarmoriaDlg window;
    MediaPlayList* list = api->GetMediaPlayer()->GetPlayList();
    const std::pair<const char*, int> cases[] = {
        {"/m/film.avi", 2}, {"http://127.0.0.1:9/stream", 3}, {"/m/song.mp3", 1}};
    for (const auto& [location, mode] : cases) {
        list->Clear();
        ASSERT_TRUE(list->InsertLocation(location, 0));
        list->SetPos(0);
        // Calls the handler directly instead of waiting for the player to start the track.
        window.OnMessage(AMSG_NewTrackStarted, 0, 0);
        EXPECT_EQ(window.GetViewerMode(), mode) << location;
    }
    // The information shows the playing track.
    ASSERT_TRUE(window.GetInfoCtrl()->Model().GetItem());
    EXPECT_EQ(window.GetInfoCtrl()->Model().GetMode(), InfoPaneModel::Track);
    EXPECT_EQ(window.GetInfoCtrl()->Model().GetItem()->track.location, "/m/song.mp3");
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST(PlayerShortcuts, MediaKeysActAsTheKeypadsOnlyWithTheFocus) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool focus, mapped;
        PlayerShortcuts::Key as;
    } cases[] = {
        {Qt::Key_MediaTogglePlayPause, Qt::NoModifier, true, true, PlayerShortcuts::Keypad5},
        {Qt::Key_MediaPlay, Qt::NoModifier, true, true, PlayerShortcuts::Keypad5},
        {Qt::Key_MediaPause, Qt::NoModifier, true, true, PlayerShortcuts::Keypad5},
        {Qt::Key_MediaStop, Qt::NoModifier, true, true, PlayerShortcuts::Keypad0},
        {Qt::Key_MediaNext, Qt::NoModifier, true, true, PlayerShortcuts::Keypad2},
        {Qt::Key_MediaPrevious, Qt::NoModifier, true, true, PlayerShortcuts::Keypad8},
        {Qt::Key_MediaNext, Qt::NoModifier, false, false, PlayerShortcuts::Keypad2},
        {Qt::Key_4, Qt::KeypadModifier, false, true, PlayerShortcuts::Keypad4},
        {Qt::Key_4, Qt::NoModifier, true, false, PlayerShortcuts::Keypad4},  // the digit row types
    };
    for (const auto& c : cases) {
        // Preset to a value no case expects. The key is compared only when the call reports a
        // mapping.
        PlayerShortcuts::Key key = PlayerShortcuts::KeypadMinus;
        // Media keys map only when the window has focus. A keypad 4 maps even without focus, while
        // the plain digit 4 is not mapped even with focus.
        EXPECT_EQ(PlayerShortcuts::FromQtKey(c.key, c.modifiers, c.focus, key), c.mapped) << c.key;
        if (c.mapped) {
            EXPECT_EQ(key, c.as) << c.key;
        }
    }
}

TEST_F(MainWindowCommandsTest, FunctionKeysFocusThePanes) {
    AddTracks();
    PrgAPI::Instance();
    CHarmoriaDlg window;
    window.show();
    // The window's start step (50 ms after it shows) may open other windows first.
    QTest::qWait(150);
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    window.GetTree()->setFocus();
    // Every case starts from the focus it reaches here, so the tree must really hold it first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.GetTree()->hasFocus(); }, 2000));
    const std::pair<int, QWidget*> cases[] = {{Qt::Key_F2, window.GetTrackList()},
                                              {Qt::Key_F4, window.GetPlayList()->GetListCtrl()},
                                              {Qt::Key_F1, window.GetTree()}};
    for (const auto& [key, target] : cases) {
        // The release is sent to whichever widget has focus. The cases chain: F2 goes to the tree,
        // F4 to the track list, and F1 to the play list.
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
        // The structured binding is copied into the capture, because a lambda cannot capture a
        // binding directly in C++17.
        EXPECT_TRUE(QTest::qWaitFor([target = target] { return target->hasFocus(); }, 1000)) << key;
    }
}

TEST_F(MainWindowCommandsTest, RestoringFromTheTrayRemovesTheIcon) {
    PrgAPI::Instance();
    CHarmoriaDlg window;
    window.show();
    window.MinimizeToTray();
    // A few event passes let the hiding of the window and the tray icon take effect before they
    // are checked.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ASSERT_NE(window.GetTrayIcon(), nullptr);
    EXPECT_TRUE(window.GetTrayIcon()->isVisible());
    EXPECT_FALSE(window.isVisible());
    window.BringToFront();  // as the bus's AMSG_ShowMainWindow and the shared menus do
    EXPECT_FALSE(window.GetTrayIcon()->isVisible());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowCommandsTest, InformationPropertiesOpenTheArtistAndAlbumSheets) {
    AddTracks();
    SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
    FullTrackRecordCollection tracks;
    TracksFilter all;
    ASSERT_TRUE(sql->GetFullTrackRecordCollection(tracks, all));
    ASSERT_FALSE(tracks.empty());
    CInfoCtrl info;
    // The pane is used without a main window; its mode alone decides which sheet ShowProperties
    // asks for.
    info.SetItem(tracks[0], InfoPaneModel::Artist);
    info.ShowProperties();
    info.SetItem(tracks[0], InfoPaneModel::Album);
    info.ShowProperties();
    info.SetItem(tracks[0], InfoPaneModel::Track);
    // Track mode opens no sheet and returns false, so only the artist and album sheets are
    // recorded, in that order.
    EXPECT_FALSE(info.ShowProperties());
    EXPECT_EQ(ui.sheets, (std::vector<std::string>{"artist Band", "album Record"}));
}

// "Locate Album" reaches the real window: the Home key on a play-list row (and the menu's
// item) shows the row's album in the tree and selects the track in the track list.
TEST_F(MainWindowCommandsTest, PlayListLocatesTheAlbumInTheWindow) {
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    AddTracks();
    SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
    TagInfo tag;
    tag.Title = "Three";
    tag.Artist = "Other";
    tag.Album = "Else";
    tag.ValidFields = TIF_Title | TIF_Artist | TIF_Album;
    CollectionRecordCollection collections;
    // Finds the collection AddTracks made, so the third track, under another artist and album,
    // joins the same collection.
    ASSERT_TRUE(sql->GetCollectionsByType(collections, 1) && !collections.empty());
    ASSERT_NE(sql->AddNewTrackFromTagInfo(collections[0]->ID, "/music/Three.mp3", tag), 0);
    CHarmoriaDlg window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CPlayListListCtrl* rows = window.GetPlayList()->GetListCtrl();
    // The play list receives its player only after the window starts up, which can take up to 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->GetPlayer() != nullptr; }, 5000));
    MediaPlayList* list = rows->GetPlayer()->GetPlayList();
    list->Clear();
    ASSERT_TRUE(list->InsertLocation("/music/Two.mp3", 0));
    ASSERT_TRUE(list->InsertLocation("/music/Three.mp3", 1));
    // Refresh makes the rows show the two locations just inserted.
    rows->Refresh();
    const struct {
        int row;
        bool menu;
        const char* album;
        const char* title;
    } cases[] = {{1, false, "Else", "Three"}, {0, false, "Record", "Two"}, {1, true, "Else", "Three"}};
    for (const auto& c : cases) {
        const QRect at = rows->visualRect(rows->model()->index(c.row, 0));
        // The click selects the row the Home key then works on.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at.center());
        if (c.menu) rows->OnCommand(MenuManager::CMD_Locate, c.row);  // what the menu's item runs
        else QTest::keyClick(rows, Qt::Key_Home);
        FullAlbumRecordSP album;
        ASSERT_TRUE(window.GetTree()->GetSelectedAlbum(album) && album) << c.title;
        EXPECT_EQ(album->album.name, c.album);
        // The track list shows the located album's tracks: Record holds One and Two, while Else
        // holds only Three.
        EXPECT_EQ(window.GetTrackList()->GetItemCount(), c.row == 0 ? 2 : 1);
        FullTrackRecordCollection selected;
        window.GetTrackList()->GetSelectedTracks(selected);
        ASSERT_EQ(selected.size(), 1u) << c.title;
        EXPECT_EQ(selected[0]->track.name, c.title);
    }
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

// The information pane's mode follows the selected section's type; with nothing selected
// it shows nothing (mode 1), a collection gets the collection's kind (7).
TEST(CHarmoriaDlg, InformationModeOfEachSectionType) {
    // Sections that group albums another way, by name or by month added, still give album mode,
    // and ST_Tracks gives the same mode 1 as an empty selection.
    const std::pair<int, int> cases[] = {
        {ST_Artist, InfoPaneModel::Artist}, {ST_Album, InfoPaneModel::Album}, {ST_Genre, InfoPaneModel::Genre},
        {ST_Year, InfoPaneModel::Year},     {ST_Collection, 7},               {ST_AlbumByName, InfoPaneModel::Album},
        {ST_MonthAdded, InfoPaneModel::Album}, {ST_Tracks, 1}};
    for (const auto& [type, mode] : cases) EXPECT_EQ(CHarmoriaDlg::InfoModeForSection(type), mode) << type;
}

TEST_F(MainWindowCommandsTest, NothingSelectedInTheTreeShowsNoInformation) {
    AddTracks();
    CHarmoriaDlg window;
    window.GetTree()->clearSelection();
    // The message is sent directly after clearing, so the window reads the empty selection.
    window.OnMessage(AMSG_SectionChanged, 0, 0);
    // The track list still shows both tracks while the information pane shows nothing.
    EXPECT_EQ(window.GetTrackList()->GetItemCount(), 2);
    EXPECT_EQ(window.GetInfoCtrl()->Model().GetMode(), 1);
}

// A language change relabels every window at once: the panes' captions, the tree's options
// button and items, the track list's title line and header, the information pane.
TEST_F(MainWindowCommandsTest, ALanguageChangeRelabelsEveryWindow) {
    AddTracks();
    SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
    FullTrackRecordCollection tracks;
    TracksFilter all;
    ASSERT_TRUE(sql->GetFullTrackRecordCollection(tracks, all) && !tracks.empty());
    // Gives the first artist a biography, so the information pane has a titled text to relabel.
    ASSERT_TRUE(sql->SetArtistInfo(tracks[0]->artist.ID, 1, "A band."));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.file("Langs"))));
    // Each line is an id=text pair ending in CRLF. The file must exist under home before
    // SetLanguage("German") looks for it.
    ASSERT_TRUE(testsupport::WriteFile(home.file("Langs/German.lng"),
                                       "439=Titelliste\r\n531=Fokus\r\n435=Modus\r\n286=Kuenstler\r\n219=Titel\r\n"
                                       "236=Biografie\r\n192=[Verschiedene]\r\n"));
    PrgAPI* api = PrgAPI::Instance();
    CHarmoriaDlg window;
    window.show();
    auto* options = window.findChild<QToolButton*>("SectionsPaneOptions");
    auto* trackWnd = window.findChild<CEnhTrackListWnd*>();
    ASSERT_NE(options, nullptr);
    ASSERT_NE(trackWnd, nullptr);
    EXPECT_EQ(window.GetTrackListPane()->CaptionText(), "Track List");
    EXPECT_NE(trackWnd->TitleHtml().indexOf("Artist"), -1) << trackWnd->TitleHtml().toStdString();
    EXPECT_EQ(window.GetInfoCtrl()->TitleText(), "Band (Artist Biography)");
    // The spies are attached before the switch, so only signals caused by the language change are
    // counted.
    QSignalSpy header(window.GetTrackList()->model(), &QAbstractItemModel::headerDataChanged);
    QSignalSpy items(window.GetTree()->model(), &QAbstractItemModel::dataChanged);

    // The checks follow at once, so the switch relabels the windows before it returns.
    ASSERT_TRUE(api->SetLanguage("German"));
    EXPECT_EQ(window.GetTrackListPane()->CaptionText(), "Titelliste");
    EXPECT_EQ(options->text(), "Modus");
    EXPECT_NE(trackWnd->TitleHtml().indexOf("Kuenstler"), -1) << trackWnd->TitleHtml().toStdString();
    EXPECT_NE(trackWnd->TitleHtml().indexOf("Titel"), -1);
    EXPECT_EQ(window.GetInfoCtrl()->TitleText(), "Band (Biografie)");
    EXPECT_GE(header.count(), 1) << "the header asks for its titles again";
    EXPECT_GE(items.count(), 1) << "the tree's items are drawn again";
    // Moves the caption to its next text, which combines the translated word with the pane's key.
    window.GetTrackListPane()->NextCaption();
    EXPECT_EQ(window.GetTrackListPane()->CaptionText(), "Fokus: [F2]");
    // An empty name returns the windows to the built-in English texts.
    ASSERT_TRUE(api->SetLanguage(""));
    EXPECT_EQ(options->text(), "Mode");
    EXPECT_NE(trackWnd->TitleHtml().indexOf("Artist"), -1);
}
