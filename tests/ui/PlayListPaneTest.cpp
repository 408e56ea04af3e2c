/*
 * Tests the play-list pane at two levels: the PlayListPaneModel functions run against small
 * in-memory lists, and the CPlayListListCtrl and CPlayListPane widgets are driven through key,
 * mouse and command events against the shared media player. The model functions cover row layout,
 * duration text, deleting, removing, shuffling, dragging and dropping rows, and the context menu.
 * Helpers build a list of N items named /m/0.ogg to /m/N-1.ogg, print its order as the bare item
 * numbers, and wrap a list in a player whose engine accepts only .ogg files. Widget tests call
 * App() first and set a temporary home folder before PrgAPI::Instance(). They call
 * PrgAPI::DeleteInstance() only after the widgets' inner block closes, so the widgets are
 * destroyed before the API.
 */
#include "core/AppMessages.h"
#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "platform/taglib/TagInfo.h"
#include "playback/FullTracksPlayList.h"
#include "playback/HarmoriaPlayer.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/NullEngine.h"
#include "support/TestSupport.h"
#include "ui/CPlayListListCtrl.h"
#include "ui/CPlayListPane.h"
#include "ui/MenuManager.h"
#include "ui/PlayListPaneModel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <memory>

using uitest::App;

namespace {
// Item i gets location /m/i.ogg and is inserted at index i, so the list ends up in order
// 0..count-1 and Order() reads back "0 1 ... count-1".
std::unique_ptr<FullTracksPlayList> ListOf(int count) {
    auto list = std::make_unique<FullTracksPlayList>();
    for (int i = 0; i < count; ++i) list->InsertLocation("/m/" + std::to_string(i) + ".ogg", i);
    return list;
}

// The items' names in order: "0 1 2".
std::string Order(MediaPlayList& list) {
    std::string s;
    for (int i = 0; i < list.GetCount(); ++i) {
        std::string loc = list.GetLocation(i);
        // Strips the 3-character "/m/" prefix and the 4-character ".ogg" suffix (3 + 4 = 7), so
        // "/m/12.ogg" of size 9 yields substr(3, 2) = "12"; every name but the first gets a
        // leading space.
        s += (i ? " " : "") + loc.substr(3, loc.size() - 7);
    }
    return s;
}

// An engine that plays ".ogg" files only.
class OggEngine : public NullEngine {
public:
    bool CanPlay(const std::string& location) override {
        // The size check keeps the compare's start position inside the string and rejects a bare
        // ".ogg"; only the last four characters are compared.
        return location.size() > 4 && location.compare(location.size() - 4, 4, ".ogg") == 0;
    }
};

// The engine and the list are handed over by move; the DropFiles test relies on this engine's
// CanPlay to reject non-.ogg files.
std::unique_ptr<HarmoriaPlayer> PlayerWith(std::unique_ptr<MediaPlayList> list) {
    auto player = std::make_unique<HarmoriaPlayer>();
    player->SetEngine(std::make_unique<OggEngine>());
    player->SetPlayList(std::move(list));
    return player;
}
}  // namespace

TEST(PlayListPaneModel, RowLayoutAndDuration) {
    using R = PlayListPaneModel::Rect;
    // Traced for a 300x18 row with a 100-pixel title: the icon is 16x16 at 1,1, the text area
    // starts at x=19 and is 241 wide, the artist starts at 19 + 100 + 10 = 129 and runs 131 pixels
    // to 260, the text area's end, and the duration ends at 294.
    const auto withArtist = PlayListPaneModel::ArrangeRow(300, 18, true, 100);
    EXPECT_EQ(withArtist.icon, (R{1, 1, 16, 16}));
    EXPECT_EQ(withArtist.text, (R{19, 0, 241, 18}));
    EXPECT_EQ(withArtist.title, (R{19, 0, 100, 18}));
    EXPECT_EQ(withArtist.artist, (R{129, 0, 131, 18})) << "10 pixels after the title, to the text area's end";
    EXPECT_EQ(withArtist.duration.x + withArtist.duration.width, 294);
    // A title that leaves less than 12 pixels free hides the artist.
    EXPECT_EQ(PlayListPaneModel::ArrangeRow(300, 18, true, 230).artist.width, 0);
    // A 229-pixel title leaves 241 - 229 = 12 free pixels, just enough for the artist; a 230-pixel
    // title leaves only 11.
    EXPECT_GT(PlayListPaneModel::ArrangeRow(300, 18, true, 229).artist.width, 0);
    // Without an artist the location takes the whole text area (drawn right-aligned).
    EXPECT_EQ(PlayListPaneModel::ArrangeRow(300, 18, false, 0).title, withArtist.text);
    // A 10-pixel row ends before the text area's start at x=19, so the width is clamped to zero.
    EXPECT_EQ(PlayListPaneModel::ArrangeRow(10, 18, true, 50).text.width, 0) << "never negative";

    // Durations are minutes and two-digit seconds with no hour field, so 3725 s = 62 min 5 s gives
    // "62:05"; a negative value shows as "0:00".
    const std::pair<int, const char*> durations[] = {{0, "0:00"}, {59, "0:59"}, {61, "1:01"}, {3725, "62:05"}, {-4, "0:00"}};
    for (const auto& [seconds, text] : durations) EXPECT_EQ(PlayListPaneModel::DurationText(seconds), text) << seconds;
}

TEST(PlayListPaneModel, DeleteSelectsTheRowAtTheFirstRemovedIndex) {
    struct Case {
        int count;
        std::vector<int> selected;
        std::string order;
        std::vector<int> selection;
    } cases[] = {
        {5, {4}, "0 1 2 3", {3}},          // the last row: the new last row
        {1, {0}, "", {}},                  // the only row: an empty list
        {5, {1, 2}, "0 3 4", {1}},
        {5, {0, 2, 4}, "1 3", {0}},
        {5, {3, 4}, "0 1 2", {2}},
        {3, {}, "0 1 2", {}},
    };
    // Each case gives the list size, the rows to delete, the remaining order and the selection
    // DeleteRows returns. That selection is the row at the first removed index, or the new last
    // row when that index is past the end: deleting {3, 4} of 5 leaves 3 rows, so index 3 falls
    // back to row 2.
    for (const Case& c : cases) {
        auto list = ListOf(c.count);
        EXPECT_EQ(PlayListPaneModel::DeleteRows(*list, c.selected), c.selection) << c.order;
        EXPECT_EQ(Order(*list), c.order);
    }
}

TEST(PlayListPaneModel, RemoveAndRemoveOthers) {
    auto list = ListOf(5);
    // RemoveSelected returns an empty selection after taking rows 1 and 3 out.
    EXPECT_TRUE(PlayListPaneModel::RemoveSelected(*list, {1, 3}).empty());
    EXPECT_EQ(Order(*list), "0 2 4");

    list = ListOf(4);
    EXPECT_EQ(PlayListPaneModel::RemoveOthers(*list, {0, 1, 2, 3}), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Order(*list), "0 1 2 3") << "every row selected: nothing removed";
    // Items 1 and 3 are kept and move up to indices 0 and 1, which are the indices returned.
    EXPECT_EQ(PlayListPaneModel::RemoveOthers(*list, {1, 3}), (std::vector<int>{0, 1})) << "the kept items stay selected";
    EXPECT_EQ(Order(*list), "1 3");
}

TEST(PlayListPaneModel, ShuffleKeepsItemsAndThePlayingItem) {
    // A fixed seed makes every shuffle here repeatable, so the order comparisons below give the
    // same result on every run.
    std::mt19937 rng(7);
    auto list = ListOf(6);
    // With exactly two selected rows the items are exchanged: 1 and 4 trade places, giving 0 4 2 3
    // 1 5.
    PlayListPaneModel::Shuffle(*list, {1, 4}, rng);
    EXPECT_EQ(Order(*list), "0 4 2 3 1 5") << "two selected rows swap, the others stay";

    // Runs once with no selection and once with one selected row; both shuffle the whole 40-item
    // list, since the order must change either way.
    for (const std::vector<int>& selected : {std::vector<int>{}, std::vector<int>{2}}) {
        list = ListOf(40);
        // Item /m/2.ogg is the playing one; after the shuffle GetPos must point to wherever it
        // landed.
        list->SetPos(2);
        const std::string playing = list->GetLocation(2);
        const std::string before = Order(*list);
        PlayListPaneModel::Shuffle(*list, selected, rng);
        EXPECT_NE(Order(*list), before);
        EXPECT_EQ(list->GetCount(), 40);
        EXPECT_EQ(list->GetLocation(list->GetPos()), playing) << "the position follows the playing item";
        std::vector<std::string> items;
        for (int i = 0; i < 40; ++i) items.push_back(list->GetLocation(i));
        std::sort(items.begin(), items.end());
        // std::unique on the sorted copy returns end only if no two neighbours are equal, so
        // nothing was duplicated; with the count still 40, nothing was lost either.
        EXPECT_EQ(std::unique(items.begin(), items.end()), items.end()) << "every item kept once";
    }

    // Three or more selected rows shuffle among themselves.
    list = ListOf(8);
    // Only the odd rows are selected; the even rows must still hold their own items, so the
    // shuffle stays within the selected positions.
    PlayListPaneModel::Shuffle(*list, {1, 3, 5, 7}, rng);
    for (int i : {0, 2, 4, 6}) EXPECT_EQ(list->GetLocation(i), "/m/" + std::to_string(i) + ".ogg");
}

TEST(PlayListPaneModel, DraggingMovesTheSelection) {
    struct Case {
        std::vector<int> selected;
        int rows;
        std::string order;
        std::vector<int> selection;
        int lastMoved;
    } cases[] = {
        {{0, 1}, -1, "0 1 2 3 4", {0, 1}, -1},  // the first row cannot leave the list
        {{1, 2}, -1, "1 2 0 3 4", {0, 1}, 1},
        {{1, 2}, 2, "0 3 4 1 2", {3, 4}, 3},
        {{1, 4}, 1, "0 1 2 3 4", {1, 4}, -1},   // the bottom row stops the move at once
        {{0, 3}, 1, "1 0 2 4 3", {1, 4}, 1},
        {{2}, -2, "2 0 1 3 4", {0}, 0},
    };
    for (const Case& c : cases) {
        auto list = ListOf(5);
        // -2 is a value no case expects, so the check proves MoveRows writes lastMoved even when
        // it reports -1.
        int lastMoved = -2;
        // Traced: {1, 2} moved down 2 lands at 3 and 4 with lastMoved 3, and moved up 1 lands at 0
        // and 1 with lastMoved 1; a blocked move leaves the order and selection as they were and
        // reports -1.
        EXPECT_EQ(PlayListPaneModel::MoveRows(*list, c.selected, c.rows, &lastMoved), c.selection) << c.order;
        EXPECT_EQ(Order(*list), c.order);
        EXPECT_EQ(lastMoved, c.lastMoved) << c.order;
    }

    // Target rows: under the pointer; above the list the row before the first visible one;
    // below it the last visible row, or the count when the rows end above the bottom.
    EXPECT_EQ(PlayListPaneModel::DragTarget(7, false, false, 5, 20, false, 100), 7);
    // Above the list with row 5 first visible, the target is 4; with row 0 first visible it stays
    // 0 rather than -1.
    EXPECT_EQ(PlayListPaneModel::DragTarget(-1, true, false, 5, 20, false, 100), 4);
    EXPECT_EQ(PlayListPaneModel::DragTarget(-1, true, false, 0, 20, false, 100), 0);
    // Below the list the target is the last visible row, 20; when the rows end above the bottom
    // (sixth argument true) it is the count, 10, not the last visible row, 9.
    EXPECT_EQ(PlayListPaneModel::DragTarget(-1, false, true, 5, 20, false, 100), 20);
    EXPECT_EQ(PlayListPaneModel::DragTarget(-1, false, true, 0, 9, true, 10), 10);
}

TEST(PlayListPaneModel, DroppedFilesInsertThePlayableOnes) {
    auto player = PlayerWith(ListOf(3));
    // Files go in at row 1 of a three-item list; b.txt fails OggEngine::CanPlay and is skipped, so
    // a and c take the consecutive rows 1 and 2 and the count becomes 5.
    const std::vector<int> rows = PlayListPaneModel::DropFiles(*player, {"/d/a.ogg", "/d/b.txt", "/d/c.ogg"}, 1);
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    MediaPlayList& list = *player->GetPlayList();
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetLocation(1), "/d/a.ogg");
    EXPECT_EQ(list.GetLocation(2), "/d/c.ogg");
}

TEST(PlayControlMenu, ItemsChecksAndSharedPlayerCommands) {
    // The temporary home folder is set before PrgAPI::Instance(), and the inner block closes
    // before DeleteInstance, so the player built inside is destroyed while the API still exists.
    testsupport::TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    {
        MenuManager* menus = MenuManager::Get(*api);
        MenuEntries& context = menus->GetMenu(MenuManager::MENU_PlayListContext);
        // The playlist context menu has ten entries, the eighth being a submenu; Find also reaches
        // the entries checked below, which belong to that submenu.
        ASSERT_EQ(context.size(), 10u);
        EXPECT_EQ(context[0].command, MenuManager::CMD_Locate);
        EXPECT_EQ(context[7].kind, MenuEntry::Submenu);
        // The play-control submenu holds the modes, relations, files, rating and options.
        for (int c : {8252, 8255, 8220, 8226, 8196, 8197, 8198, 8353, 8348, 8204, 8236, 8242})
            EXPECT_NE(MenuManager::Find(context, c), nullptr) << c;
        EXPECT_EQ(MenuManager::Find(context, 8206), nullptr);

        auto player = PlayerWith(ListOf(3));
        player->GetPlayList()->SetMode(PLM_Loop);
        // The entry is disabled before PrepareMenu, which enables it again. PrepareMenu also sets
        // the checks from the player's Loop mode and the auto-continue option value 5, so one
        // entry of each group comes back checked.
        MenuManager::Enable(context, 8197, false);
        api->SetOption(OPT_PL_AutoContinueMode, 5);
        menus->PrepareMenu(context, player.get());
        EXPECT_TRUE(MenuManager::Find(context, 8254)->checked);
        EXPECT_FALSE(MenuManager::Find(context, 8252)->checked);
        EXPECT_TRUE(MenuManager::Find(context, 8225)->checked);
        EXPECT_TRUE(MenuManager::Find(context, 8197)->enabled);

        // The list's context menu: related insertions 8237-8241 and "Locate Album" only over
        // a row (8236 and 8242 always), removals only with a selection.
        struct MenuCase {
            int row;
            bool selection;
        };
        // Runs once over no row with no selection and once over row 1 with a selection.
        for (const MenuCase& c : {MenuCase{-1, false}, MenuCase{1, true}}) {
            MenuEntries menu = PlayListPaneModel::ContextMenu(*api, player.get(), c.row, c.selection);
            const bool overRow = c.row >= 0;
            EXPECT_EQ(MenuManager::Find(menu, 8199)->enabled, overRow);
            for (int cmd = 8237; cmd <= 8241; ++cmd) EXPECT_EQ(MenuManager::Find(menu, cmd)->enabled, overRow) << cmd;
            EXPECT_TRUE(MenuManager::Find(menu, 8236)->enabled);
            EXPECT_TRUE(MenuManager::Find(menu, 8242)->enabled);
            EXPECT_EQ(MenuManager::Find(menu, 8200)->enabled, c.selection);
            EXPECT_EQ(MenuManager::Find(menu, 8201)->enabled, c.selection);
        }

        MenuEntries& mini = menus->GetMenu(MenuManager::MENU_MiniPlayer);
        // The mini-player menu ends with Exit and also offers Show Main Window.
        EXPECT_EQ(mini.back().command, MenuManager::CMD_Exit);
        EXPECT_NE(MenuManager::Find(mini, MenuManager::CMD_ShowMainWindow), nullptr);

        // Relations switch to "Auto Continue" and remember the relation; modes set the mode.
        EXPECT_TRUE(menus->HandlePlayerCommand(player.get(), 8222, 0));
        EXPECT_EQ(player->GetPlayList()->GetMode(), PLM_AutoContinue);
        EXPECT_EQ(api->GetOption(OPT_PL_AutoContinueMode), 2);
        EXPECT_TRUE(menus->HandlePlayerCommand(player.get(), 8253, 0));
        EXPECT_EQ(player->GetPlayList()->GetMode(), PLM_Shuffle);
        // A rating over no row or a location outside the library does nothing.
        EXPECT_TRUE(menus->HandlePlayerCommand(player.get(), 8351, -1));
        EXPECT_TRUE(menus->HandlePlayerCommand(player.get(), 8351, 0));
        // Exit is not handled as a player command, so false comes back.
        EXPECT_FALSE(menus->HandlePlayerCommand(player.get(), MenuManager::CMD_Exit, 0));
    }
    // Deleting the singleton here lets the next test create a new instance on its own home folder.
    PrgAPI::DeleteInstance();
}

namespace {
// Answers every file chooser with one path.
class ChooserUi : public AppUserInterface {
public:
    // The path every ChooseFile call answers with; an empty string makes ChooseFile return false.
    std::string chosen;
    // Every message box is answered with OK, so no test waits on a dialog.
    int MessageBox(const std::string&, const std::string&, int) override { return PrgAPI::IDOK; }
    void ShowProgress(const std::string&, const std::string&, float, std::function<void()>) override {}
    void DestroyProgress() override {}
    // The first two string arguments are ignored; only the stored path decides the answer.
    bool ChooseFile(bool, const std::string&, const std::string&, std::string& path) override {
        path = chosen;
        return !chosen.empty();
    }
};

// Delivers one key press to the widget at once through sendEvent, with no matching release.
void Press(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&w, &press);
}
}  // namespace

TEST(CPlayListListCtrl, FollowsThePlayListAndEditsIt) {
    App();
    testsupport::TempDir home, media;
    // The environment variable selects the "null" audio output; it is removed again at the end of
    // the test.
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    ASSERT_TRUE(testsupport::MakeTone(media.file("a.ogg"), 440, 1.0));
    ASSERT_TRUE(testsupport::MakeTone(media.file("b.ogg"), 660, 1.0));
    // c.txt is not media, and list.m3u names only a.ogg, so inserting the list gives one item.
    ASSERT_TRUE(testsupport::WriteFile(media.file("c.txt"), "not media"));
    ASSERT_TRUE(testsupport::WriteFile(media.file("list.m3u"), "#EXTM3U\n#EXTINF:1,Band - One\n" + media.file("a.ogg") + "\n"));
    ChooserUi ui;
    // ui lives on this stack frame, so it is unset again after DeleteInstance at the end.
    PrgAPI::SetUserInterface(&ui);
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    {
        CPlayListPane pane;
        pane.resize(400, 300);
        CPlayListListCtrl& view = *pane.GetListCtrl();
        EXPECT_EQ(view.RowCount(), 0);
        EXPECT_EQ(view.EmptyText(), QString::fromStdString(api->GetString(393)));
        view.OnCommand(MenuManager::CMD_Remove, -1);  // no player yet: nothing happens

        MediaPlayer* player = api->GetMediaPlayer();
        MediaPlayList* list = player->GetPlayList();
        // Clearing the shared player's list makes the counts below start from zero.
        list->Clear();
        pane.SetPlayer(player);
        EXPECT_EQ(view.RowCount(), 0);

        // Three dropped files, the second unplayable: the others at consecutive rows, selected.
        view.DropFiles({media.file("a.ogg"), media.file("c.txt"), media.file("b.ogg")}, QPoint(5, 200));
        // Dropped on an empty list, the two playable files land at rows 0 and 1, with b.ogg
        // second.
        EXPECT_EQ(view.RowCount(), 2);
        EXPECT_EQ(view.SelectedRows(), (std::vector<int>{0, 1}));
        EXPECT_EQ(list->GetLocation(1), media.file("b.ogg"));

        // Ctrl+I inverts the selection, Ctrl+A selects every row.
        Press(view, Qt::Key_I, Qt::ControlModifier);
        // Inverting the full two-row selection leaves nothing selected.
        EXPECT_TRUE(view.SelectedRows().empty());
        Press(view, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(view.SelectedRows().size(), 2u);

        // Enter plays the first selected row.
        view.SetSelectedRows({1});
        // Return plays row 1, which moves the list position there and puts the engine into the
        // Playing state.
        Press(view, Qt::Key_Return);
        EXPECT_EQ(list->GetPos(), 1);
        EXPECT_EQ(player->GetEngine()->GetPlayState(), PS_Playing);

        // Delete on the last row selects the new last row; on the only row empties the list.
        Press(view, Qt::Key_Delete);
        // Deleting row 1 of two leaves row 0, which becomes the selection.
        EXPECT_EQ(view.RowCount(), 1);
        EXPECT_EQ(view.SelectedRows(), (std::vector<int>{0}));
        Press(view, Qt::Key_Delete);
        EXPECT_EQ(view.RowCount(), 0);
        EXPECT_TRUE(view.SelectedRows().empty());

        // "Insert List (m3u)" over empty space replaces the play list.
        list->InsertLocation(media.file("b.ogg"), 0);
        list->InsertLocation(media.file("b.ogg"), 0);
        view.Refresh();
        ui.chosen = media.file("list.m3u");
        // Over row -1 the insertion replaces the list, so the count goes from 2 to 1 and the only
        // item is a.ogg.
        view.OnCommand(MenuManager::CMD_InsertList, -1);
        EXPECT_EQ(list->GetCount(), 1);
        EXPECT_EQ(list->GetLocation(0), media.file("a.ogg"));
        EXPECT_EQ(view.RowCount(), 1);

        // "Remove Others" with every row selected removes nothing; "Clear List" empties.
        view.SetSelectedRows({0});
        view.OnCommand(MenuManager::CMD_RemoveOthers, 0);
        EXPECT_EQ(view.RowCount(), 1);
        view.OnCommand(MenuManager::CMD_ClearList, 0);
        EXPECT_EQ(view.RowCount(), 0);

        // The caption's turns: title, mode, current item, focus key.
        list->InsertLocation(media.file("a.ogg"), 0);
        list->SetPos(0);
        list->SetMode(PLM_AutoContinue);
        api->SetOption(OPT_PL_AutoContinueMode, 1);
        const std::vector<QString> caption = pane.CaptionTexts();
        ASSERT_EQ(caption.size(), 4u);
        EXPECT_EQ(caption[0].toStdString(), api->GetString(438));
        EXPECT_EQ(caption[1].toStdString(), api->GetString(435) + ": " + api->GetStringForPlayListMode(3) + " [" +
                                                api->GetStringForRelationType(1) + "]");
        EXPECT_EQ(caption[2].toStdString(), api->GetString(364) + ": " + media.file("a.ogg"));
        EXPECT_EQ(caption[3].toStdString(), api->GetString(531) + ": [F4]");

        // Application commands leave the view for the main window.
        int forwarded = 0;
        // The lambda records whatever command the pane emits, so the check sees the command that
        // left the view.
        QObject::connect(&pane, &CPlayListPane::appCommandRequested, [&forwarded](int c) { forwarded = c; });
        view.OnCommand(MenuManager::CMD_ShowMainWindow, 0);
        EXPECT_EQ(forwarded, MenuManager::CMD_ShowMainWindow);
        // The pane is shown and saved as an image only when the snapshot directory variable is
        // set; otherwise it stays hidden.
        if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
            pane.show();
            pane.grab().save(QString(dir) + "/play-list-pane.png");
        }
    }
    // The API is deleted before the user interface is unset, then the audio variable is removed.
    PrgAPI::DeleteInstance();
    PrgAPI::SetUserInterface(nullptr);
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST(CPlayListListCtrl, LocatesAndInsertsRelatedLibraryTracks) {
    App();
    testsupport::TempDir home, media;
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    const std::string a = media.file("a.ogg"), b = media.file("b.ogg"), c = media.file("c.ogg");
    for (const std::string& f : {a, b, c}) ASSERT_TRUE(testsupport::MakeTone(f, 440, 0.5));
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    SQLManager* sql = api->GetSQLManager();
    ASSERT_NE(sql, nullptr);
    // One collection rooted at the media folder; each track below is added to it by its ID.
    CollectionRecord col;
    col.location = media.path();
    col.type = 1;
    ASSERT_TRUE(sql->AddCollectionRecord(col));
    // Each track has only its artist and title marked valid; the returned ID is checked to be
    // positive.
    const auto add = [&](const std::string& path, const std::string& artist, const std::string& title) {
        TagInfo tag;
        tag.Artist = artist;
        tag.Title = title;
        tag.ValidFields = TIF_Artist | TIF_Title;
        return sql->AddNewTrackFromTagInfo(col.ID, path, tag);
    };
    // a and b share the artist Singer; c has the artist Band.
    const int idA = add(a, "Singer", "One");
    ASSERT_GT(idA, 0);
    ASSERT_GT(add(b, "Singer", "Two"), 0);
    ASSERT_GT(add(c, "Band", "Three"), 0);
    {
        MediaPlayer* player = api->GetMediaPlayer();
        MediaPlayList* list = player->GetPlayList();
        list->Clear();
        CPlayListListCtrl view;
        view.resize(300, 300);
        view.SetPlayer(player);

        // Without a reference row the random insertion draws from the whole library.
        view.OnCommand(MenuManager::CMD_RandomFirst + 1, -1);
        // With no reference row all three library tracks are drawn, filling the empty list.
        EXPECT_EQ(list->GetCount(), 3);
        EXPECT_EQ(view.RowCount(), 3);

        // Over a row: the other tracks of the same artist, at the first selected row.
        list->Clear();
        // The list holds c, then a; over row 1 (a, by Singer) the other Singer track b goes in at
        // selected row 0, which pushes c and a down.
        list->InsertLocation(c, 0);
        list->InsertLocation(a, 1);
        view.Refresh();
        view.SetSelectedRows({0});
        view.OnCommand(MenuManager::CMD_RandomFirst + 1, 1);
        ASSERT_EQ(list->GetCount(), 3);
        EXPECT_EQ(list->GetLocation(0), b);

        // "Locate Album" hands the row's library track on; over empty space nothing.
        FullTrackRecordSP located;
        QObject::connect(&view, &CPlayListListCtrl::locateTrackRequested,
                         [&located](const FullTrackRecordSP& t) { located = t; });
        view.OnCommand(MenuManager::CMD_Locate, -1);
        EXPECT_EQ(located, nullptr);
        // After b's insertion row 2 holds a, so the located record carries a's ID.
        view.OnCommand(MenuManager::CMD_Locate, 2);
        ASSERT_NE(located, nullptr);
        EXPECT_EQ(located->track.ID, idA);
    }
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST(CPlayListListCtrl, DraggingTheSelectionReordersThePlayList) {
    App();
    auto player = PlayerWith(ListOf(6));
    // Item 3 is playing, and the playing item must be followed through the drag.
    player->GetPlayList()->SetPos(3);
    CPlayListListCtrl view;
    view.resize(300, 400);
    view.SetPlayer(player.get());
    view.SetSelectedRows({2, 3});
    const auto mouse = [&view](QEvent::Type type, int row, Qt::MouseButtons buttons) {
        // Aims at x=20 and 5 pixels below the given row's top, using the model's fixed row height.
        const QPointF at(20, row * PlayListPaneModel::kRowHeight + 5);
        // A move event has no button of its own but reports the held buttons in its mask; press
        // and release carry the left button.
        QMouseEvent e(type, at, view.viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    };
    mouse(QEvent::MouseButtonPress, 3, Qt::LeftButton);
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{2, 3})) << "pressing on the selection keeps it";
    // Dragging from row 3 to row 1 moves the selected items 2 and 3 up two rows to the top.
    mouse(QEvent::MouseMove, 1, Qt::LeftButton);
    EXPECT_EQ(Order(*player->GetPlayList()), "2 3 0 1 4 5");
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{0, 1}));
    // Dragging on to row 5 moves them down four rows, from 0-1 to 4-5, giving 0 1 4 5 2 3.
    mouse(QEvent::MouseMove, 5, Qt::LeftButton);
    EXPECT_EQ(Order(*player->GetPlayList()), "0 1 4 5 2 3");
    mouse(QEvent::MouseButtonRelease, 5, Qt::NoButton);
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{4, 5}));
    EXPECT_EQ(player->GetPlayList()->GetLocation(player->GetPlayList()->GetPos()), "/m/3.ogg") << "the playing item followed";
}

TEST(CPlayListListCtrl, ALongListIsOnlyACount) {
    App();
    // A 100000-item list checks that select-all and delete still work and that the view's row
    // count equals the list's count.
    auto player = PlayerWith(ListOf(100000));
    CPlayListListCtrl view;
    view.resize(300, 400);
    view.SetPlayer(player.get());
    EXPECT_EQ(view.RowCount(), 100000);
    Press(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.SelectedRows().size(), 100000u);
    // Delete with every row selected empties both the list and the view.
    Press(view, Qt::Key_Delete);
    EXPECT_EQ(player->GetPlayList()->GetCount(), 0);
    EXPECT_EQ(view.RowCount(), 0);
}

// A short title beside an artist shows whole: its box is the title's real width rounded
// up, never rounded down ("Noon" drawn as "No...").
TEST(CPlayListListCtrl, ShortTitlesAreNotCut) {
    App();
    const char* titles[] = {"Noon", "Ill", "Minimum", "WWW", "a", "Tea for Two", "Édith", "fi fl"};
    // Three font families at sizes 7 to 14 in half-point steps give many fractional advances,
    // where rounding a width down would clip a title.
    for (const char* family : {"Sans", "Serif", "Monospace"}) {
        for (double size = 7.0; size <= 14.0; size += 0.5) {
            QFont font(family);
            font.setPointSizeF(size);
            const QFontMetricsF metrics(font);
            for (const char* t : titles) {
                const QString title = QString::fromUtf8(t);
                // The title box must be at least the real advance, and with 600 pixels of room
                // ShownTitle returns the title whole.
                EXPECT_GE(CPlayListListCtrl::TitleWidth(metrics, title), metrics.horizontalAdvance(title)) << t;
                EXPECT_EQ(CPlayListListCtrl::ShownTitle(metrics, title, 600), title) << t << " " << family << " " << size;
            }
        }
    }
    // A title wider than the row is still cut.
    const QFontMetricsF metrics(QFont("Sans"));
    // 200 W's cannot fit in 300 pixels, so the shown text ends with the ellipsis character U+2026.
    EXPECT_TRUE(CPlayListListCtrl::ShownTitle(metrics, QString(200, 'W'), 300).endsWith(QChar(0x2026)));
}
