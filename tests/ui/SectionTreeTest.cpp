// The section tree: modes, texts, grouping, sorting, relocation, commands and re-tagging
// by drop, and the widget over a real library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "core/AppMessages.h"
#include "core/OptionTable.h"
#include "core/Receiver.h"
#include "app/PrgAPI.h"
#include "library/QueryTestLibrary.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/SectionTree.h"
#include "ui/SectionTreeCommands.h"
#include "ui/SectionTreeOptions.h"
#include "ui/SectionsPane.h"
#include "UiTestSupport.h"

#include <QMenu>
#include <map>

using uitest::App;

namespace {

using querytest::TrackSpec;

// Artists: Alpha 4 tracks (two albums), Beta 3 tracks, Gamma 1 track.
class SectionTreeLibrary : public querytest::LibraryTest {
protected:
    // The first track of each artist is kept by ID for later lookups. Artist "beta" is lowercase,
    // so the expected orders below show that names sort without regard to case. The years 1999,
    // 2004, 0 and 2010 give the year groups, where 0 appears as "[Unknown]".
    void SetUp() override {
        LibraryTest::SetUp();
        const int c = AddCollection("Music", "/m");
        alpha1 = AddTrack(c, "/m/a1.mp3", {"Alpha", "First", "One", "Rock", 1999, 0, 100});
        AddTrack(c, "/m/a2.mp3", {"Alpha", "First", "Two", "Rock", 1999, 0, 100});
        AddTrack(c, "/m/a3.mp3", {"Alpha", "Second", "Three", "Rock", 2004, 0, 100});
        AddTrack(c, "/m/a4.mp3", {"Alpha", "Second", "Four", "Rock", 2004, 0, 100});
        beta1 = AddTrack(c, "/m/b1.mp3", {"beta", "Live", "Five", "Jazz", 0, 0, 100});
        AddTrack(c, "/m/b2.mp3", {"beta", "Live", "Six", "Jazz", 0, 0, 100});
        AddTrack(c, "/m/b3.mp3", {"beta", "Live", "Seven", "Jazz", 0, 0, 100});
        gamma1 = AddTrack(c, "/m/g1.mp3", {"Gamma", "Solo", "Eight", "Jazz", 2010, 0, 100});
    }
    // A failed lookup is reported with EXPECT, not ASSERT: the test goes on with an empty pointer.
    FullTrackRecordSP Track(int id) {
        FullTrackRecordSP t;
        EXPECT_TRUE(store->GetFullTrackRecord(id, t));
        return t;
    }
    // Gives the texts of the direct children in tree order, so ordering can be compared as well as
    // content.
    static std::vector<std::string> Texts(const TreeNode& parent) {
        std::vector<std::string> out;
        for (const auto& c : parent.children) out.push_back(c->GetText());
        return out;
    }
    int alpha1 = 0, beta1 = 0, gamma1 = 0;
};

// Keeps what each command sent instead of playing or writing anything. RandomTracks hands back the
// preset randomResult and returns true only when that is not empty, so a test can drive both
// outcomes.
class RecordingTreeSink : public SectionTreeCommands::Sink {
public:
    bool Play(const FullTrackRecordCollection& t) override {
        played = t;
        return true;
    }
    bool Enqueue(const FullTrackRecordCollection& t) override {
        enqueued = t;
        return true;
    }
    bool RandomTracks(FullTrackRecordCollection& out, const TracksFilter& filter, int count) override {
        randomFilter = filter;
        randomCount = count;
        out = randomResult;
        return !out.empty();
    }
    bool WriteTag(const std::string& path, const TagInfo& tag) override {
        written.emplace_back(path, tag);
        return true;
    }
    void Progress(float fraction) override { progress.push_back(fraction); }
    void TracksChanged() override { ++changed; }

    FullTrackRecordCollection played, enqueued, randomResult;
    TracksFilter randomFilter;
    int randomCount = 0;
    std::vector<std::pair<std::string, TagInfo>> written;
    std::vector<float> progress;
    int changed = 0;
};

}  // namespace

TEST(SectionTree, ModesAndChildTypes) {
    struct Case {
        int mode, type, child;
    } cases[] = {
        {1, 0, 2},  {1, 2, 3},  {1, 3, 1},  {4, 0, 4},  {4, 4, 2},   {4, 2, 3},  {9, 6, 4},  {9, 3, 1},
        {10, 0, 7}, {10, 7, 1}, {11, 0, 8}, {12, 6, 7}, {1, -2, 2},  {5, -4, 4}, {1, 5, 1},  {99, 0, 2},
        {0, 2, 3},  {6, 5, 7},
    };
    // The cases show three rules: a negative type, a "[Various]" group, has children of its
    // positive type ({1,-2,2}); unknown modes such as 0 and 99 act like mode 1; and the same type
    // can have different children in different modes.
    for (const auto& c : cases)
        EXPECT_EQ(SectionTree::GetChildType(c.mode, c.type), c.child) << c.mode << "/" << c.type;
    SectionTree tree(nullptr);
    EXPECT_EQ(tree.ModeName(1), "Artist - Album");
    EXPECT_EQ(tree.ModeName(9), "Collection - Genre - Artist - Album");
    EXPECT_EQ(tree.ModeName(11), "Month - Artist - Album");
    // An unknown mode gets the name of mode 1.
    EXPECT_EQ(tree.ModeName(42), "Artist - Album");
    // Row height for styles 1, 3 and 5.
    EXPECT_EQ(SectionTree::ItemHeight(1), 18);
    EXPECT_EQ(SectionTree::ItemHeight(3), 32);
    EXPECT_EQ(SectionTree::ItemHeight(5), 96);
}

TEST(SectionTree, SettingsSortsAndBaseFilter) {
    SectionTree tree(nullptr);
    int key;
    bool asc;
    // Defaults: level 3 sorts by key 10 ascending, and level 9, outside the sortable levels,
    // reports key 0 descending.
    tree.GetSort(3, key, asc);
    EXPECT_EQ(key, 10);
    EXPECT_TRUE(asc);
    tree.GetSort(9, key, asc);
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(asc);
    tree.SetSortOption(2, -14);
    EXPECT_EQ(tree.GetSortOption(2), -14);
    tree.SetSort(1, 5, true);  // outside 2-8: ignored
    tree.GetSort(1, key, asc);
    EXPECT_EQ(key, 0);

    // Each filter choice sets its own base condition: 2 sets the type to kind 3 with 99, 3 sets
    // the type to kind 2.
    tree.SetFilter(2);
    EXPECT_EQ(tree.GetBaseFilter().type.kind, 3);
    EXPECT_EQ(tree.GetBaseFilter().type.val, 99);
    tree.SetFilter(3);
    EXPECT_EQ(tree.GetBaseFilter().type.kind, 2);
    // Filter 4 with 10 days counts back from 11 March 2024, which gives a dateAdded condition of
    // kind 1 on 1 March. The type condition of the earlier filter is cleared.
    tree.SetFilter(4, 10, DbDateTime{2024, 3, 0, 11, 12, 0, 0, 0}.ToTimeT());
    EXPECT_EQ(tree.GetBaseFilter().type.kind, 0);
    EXPECT_EQ(tree.GetBaseFilter().dateAdded.kind, 1);
    EXPECT_EQ(tree.GetBaseFilter().dateAdded.val.day, 1);
    EXPECT_EQ(tree.GetBaseFilter().dateAdded.val.month, 3);
    // Filter 7 drops the date condition, while GetFilter still reports 7.
    tree.SetFilter(7);
    EXPECT_EQ(tree.GetBaseFilter().dateAdded.kind, 0);
    EXPECT_EQ(tree.GetFilter(), 7);
}

TEST(SectionTree, ItemTextsOfEveryKind) {
    SectionTree tree(nullptr);
    auto year0 = std::make_shared<YearRecord>(YearRecord{0, 4});
    EXPECT_EQ(YearNode(&tree, year0).GetText(), "[Unknown]");
    EXPECT_EQ(YearNode(&tree, std::make_shared<YearRecord>(YearRecord{1987, 2})).GetText(), "1987");
    // Months are counted as year*12 + month index: 24096 is 2008*12 + 0, shown as "2008 1".
    MonthAddedNode month(&tree, std::make_shared<MonthAddedRecord>(MonthAddedRecord{24096, 9}));
    EXPECT_EQ(month.GetText(), "2008 1");

    auto album = std::make_shared<FullAlbumRecord>();
    album->album = {5, "Kind", 3, 0, 1800, 5};
    AlbumNode albumNode(&tree, album);
    auto artist = std::make_shared<FullArtistRecord>();
    artist->artist = {3, "Miles", 1, 0, 12};
    artist->genre = {1, "[Unknown]", -1};
    ArtistNode artistNode(&tree, artist);
    auto coll = std::make_shared<CollectionRecord>();
    coll->name = "Disk";
    coll->location = "/media/d";
    coll->serial = 0xBEEF;
    coll->trackCount = 7;
    CollectionNode collNode(&tree, coll);
    GenreNode various(&tree, nullptr);

    // In style 1 an album shows "name | year | tracks", and the year is left out while it is 0. An
    // artist's secondary text leaves out the unknown genre and shows "Jazz | 12" once a genre is
    // known.
    tree.SetStyle(1);
    EXPECT_EQ(tree.GetItemTexts(albumNode).main, "Kind | 5");
    EXPECT_EQ(tree.GetItemTexts(artistNode).main, "Miles");
    EXPECT_EQ(tree.GetItemTexts(artistNode).secondary, "12");
    EXPECT_EQ(tree.GetItemTexts(month).main, "2008 1 | 9");
    EXPECT_EQ(tree.GetItemTexts(YearNode(&tree, year0)).main, "[Unknown] | 4");
    album->album.year = 1959;
    artist->artist.genreID = 4;
    artist->genre = {4, "Jazz", -1};
    EXPECT_EQ(tree.GetItemTexts(albumNode).main, "Kind | 1959 | 5");
    EXPECT_EQ(tree.GetItemTexts(artistNode).secondary, "Jazz | 12");

    // Style 4 labels each value ("Year:", "Tracks:", "Genre:"). A collection shows its location
    // and its serial in hex, so 0xBEEF prints as "(0xBEEF)".
    tree.SetStyle(4);
    EXPECT_EQ(tree.GetItemTexts(albumNode).secondary, "Year: 1959 | Tracks: 5");
    album->album.year = 0;
    EXPECT_EQ(tree.GetItemTexts(albumNode).main, "Kind");
    EXPECT_EQ(tree.GetItemTexts(albumNode).secondary, "Tracks: 5");
    EXPECT_EQ(tree.GetItemTexts(artistNode).secondary, "Genre: Jazz | Tracks: 12");
    EXPECT_EQ(tree.GetItemTexts(collNode).secondary, "Location: /media/d (0xBEEF) | Tracks: 7");
    EXPECT_EQ(tree.GetItemTexts(month).secondary, "Tracks: 9");
    // A genre node with no record is the "[Various]" group: the various flag is set, and its type
    // is the negative genre type.
    const auto v = tree.GetItemTexts(various);
    EXPECT_TRUE(v.various);
    EXPECT_EQ(v.main, "[Various]: Genre");
    EXPECT_EQ(various.GetType(), -4);
    EXPECT_EQ(albumNode.GetType(), 3);

    // The translator is asked for texts by number. Here number 144 supplies the unknown year's
    // text, and every other number returns an empty string.
    SectionTree translated(nullptr, [](int id) { return id == 144 ? std::string("[Inconnu]") : std::string(); });
    EXPECT_EQ(YearNode(&translated, year0).GetText(), "[Inconnu]");
}

TEST(SectionTree, RatingStarsTimingAndTyping) {
    // The icon lists per rating: none for 0, one icon 39 for 40 and 50, two icons 36 for 150, four
    // for 255.
    EXPECT_TRUE(SectionTree::RatingIcons(0).empty());
    EXPECT_EQ(SectionTree::RatingIcons(40), std::vector<int>{39});
    EXPECT_EQ(SectionTree::RatingIcons(50), std::vector<int>{39});
    EXPECT_EQ(SectionTree::RatingIcons(150), (std::vector<int>{36, 36}));
    EXPECT_EQ(SectionTree::RatingIcons(255), (std::vector<int>{36, 36, 36, 36}));

    // A quiet second, then changes 100 ms and 500 ms apart.
    EXPECT_EQ(SectionTree::NoticeDelay(5000, 3000), 0);
    // Traced delays: a change 2000 ms after the last waits 0 ms, 100 ms after waits 200 ms, and
    // 500 ms or 1000 ms after waits 20 ms.
    EXPECT_EQ(SectionTree::NoticeDelay(5100, 5000), 200);
    EXPECT_EQ(SectionTree::NoticeDelay(5600, 5100), 20);
    EXPECT_EQ(SectionTree::NoticeDelay(6600, 5600), 20);

    const std::vector<std::string> texts = {"abba", "Beatles", "Björk", "björn", "Cream"};
    // The search starts after the given index, ignores case (also for Ö and ö), and wraps to the
    // start. A start of -1 begins at index 0, and -1 is returned when no other entry matches.
    EXPECT_EQ(SectionTree::FindByPrefix(texts, 0, "b"), 1);
    EXPECT_EQ(SectionTree::FindByPrefix(texts, 1, "B"), 2);
    EXPECT_EQ(SectionTree::FindByPrefix(texts, 2, "BJÖ"), 3);
    EXPECT_EQ(SectionTree::FindByPrefix(texts, 3, "bjö"), 2);  // wraps around
    EXPECT_EQ(SectionTree::FindByPrefix(texts, 4, "cream"), -1);  // never the selection itself
    EXPECT_EQ(SectionTree::FindByPrefix(texts, -1, "a"), 0);
    EXPECT_EQ(SectionTree::FindByPrefix(texts, 0, "z"), -1);
}

TEST_F(SectionTreeLibrary, LevelsLoadOnExpansionAndSort) {
    SectionTree tree(store.get());
    // Rebuild loads only the top level: the nodes are marked expandable, and their children come
    // from Expand, which reports true only the first time.
    tree.Rebuild();
    TreeNode& root = tree.Root();
    EXPECT_EQ(Texts(root), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    EXPECT_TRUE(root.children[0]->children.empty());  // not loaded before expansion
    EXPECT_TRUE(root.children[0]->expandable);
    ASSERT_TRUE(tree.Expand(root.children[0].get()));
    EXPECT_EQ(Texts(*root.children[0]), (std::vector<std::string>{"First", "Second"}));
    EXPECT_FALSE(root.children[0]->children[0]->expandable);
    EXPECT_FALSE(tree.Expand(root.children[0].get()));  // only once

    TracksFilter f;
    // The filter of an album node carries both the album and its artist; Alpha's "Second" holds
    // two tracks.
    tree.BuildFilter(root.children[0]->children[1].get(), f);
    EXPECT_EQ(f.albID.kind, 1);
    EXPECT_EQ(f.artID.kind, 1);
    EXPECT_EQ(store->CountTracks(f), 2);

    // By number of tracks, most first; then albums by year descending.
    tree.SetSort(2, 14, false);
    tree.SetSort(3, 10, false);
    tree.Rebuild();
    EXPECT_EQ(Texts(tree.Root()), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    tree.Expand(tree.Root().children[0].get());
    EXPECT_EQ(Texts(*tree.Root().children[0]), (std::vector<std::string>{"Second", "First"}));
    // Key 1 descending gives the reverse of the name order.
    tree.SetSort(2, 1, false);
    tree.Rebuild();
    EXPECT_EQ(Texts(tree.Root()), (std::vector<std::string>{"Gamma", "beta", "Alpha"}));

    // Album names straight under the root, without children.
    tree.SetMode(10);
    tree.Rebuild();
    ASSERT_EQ(tree.Root().children.size(), 4u);
    for (const auto& c : tree.Root().children) {
        EXPECT_EQ(c->GetType(), ST_AlbumByName);
        EXPECT_FALSE(c->expandable);
    }

    // Genre, then year.
    tree.SetMode(5);
    tree.Rebuild();
    EXPECT_EQ(Texts(tree.Root()), (std::vector<std::string>{"Jazz", "Rock"}));
    tree.Expand(tree.Root().children[0].get());
    EXPECT_EQ(Texts(*tree.Root().children[0]), (std::vector<std::string>{"[Unknown]", "2010"}));
}

TEST_F(SectionTreeLibrary, GroupingPutsSmallGroupsUnderVarious) {
    SectionTree tree(store.get());
    // Only artists with more than 3 tracks stay on top: beta (3) and Gamma (1) move into the
    // "[Various]" node, which comes first; Alpha (4) stays.
    tree.SetItemGrouping(true);
    tree.SetMinTracks(3);
    tree.Rebuild();
    TreeNode& root = tree.Root();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->GetType(), -ST_Artist);
    EXPECT_EQ(tree.GetItemTexts(*root.children[0]).main, "[Various]: Artist");
    EXPECT_EQ(root.children[1]->GetText(), "Alpha");  // 4 tracks: more than 3
    ASSERT_TRUE(tree.Expand(root.children[0].get()));
    EXPECT_EQ(Texts(*root.children[0]), (std::vector<std::string>{"beta", "Gamma"}));
    // Inside "[Various]" the groups still open to their albums.
    TreeNode* beta = root.children[0]->children[0].get();
    EXPECT_TRUE(beta->expandable);
    tree.Expand(beta);
    EXPECT_EQ(Texts(*beta), std::vector<std::string>{"Live"});

    // A track of a small artist is found inside "[Various]".
    tree.Rebuild();
    TreeNode* found = tree.FindSection(*Track(gamma1), ST_Album);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetText(), "Solo");
    EXPECT_EQ(found->parent->GetText(), "Gamma");
    EXPECT_EQ(found->parent->parent->GetType(), -ST_Artist);

    // Collections are never grouped.
    tree.SetMode(8);
    tree.Rebuild();
    ASSERT_EQ(tree.Root().children.size(), 1u);
    EXPECT_EQ(tree.Root().children[0]->GetType(), ST_Collection);
}

TEST_F(SectionTreeLibrary, ResetKeepsTheGroupAcrossModes) {
    SectionTree tree(store.get());
    tree.Rebuild();
    TreeNode* album = tree.FindSection(*Track(beta1), ST_Album);
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->GetText(), "Live");

    // Genre - Artist - Album: the same album, under its genre and artist.
    tree.SetMode(4);
    // Reset rebuilds the tree in the new mode and returns the node there for the same group:
    // "Live", now under beta and Jazz.
    TreeNode* again = tree.Reset(album);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetType(), ST_Album);
    EXPECT_EQ(again->GetText(), "Live");
    EXPECT_EQ(again->parent->GetText(), "beta");
    EXPECT_EQ(again->parent->parent->GetText(), "Jazz");

    // Year - Album name: no album level, so the deepest group holding the track.
    tree.SetMode(6);
    TreeNode* byName = tree.Reset(again);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->GetType(), ST_AlbumByName);
    EXPECT_EQ(byName->GetText(), "Live");

    // Nothing selected: no relocation.
    EXPECT_EQ(tree.Reset(nullptr), nullptr);
    EXPECT_FALSE(tree.Root().children.empty());
}

TEST_F(SectionTreeLibrary, CommandsOnANode) {
    SectionTree tree(store.get());
    tree.Rebuild();
    RecordingTreeSink sink;
    SectionTreeCommands cmds(tree, store.get(), sink);
    TreeNode* alpha = tree.Root().children[0].get();
    // Play takes all four of Alpha's tracks through the sink; Enqueue on Gamma sends its one
    // track.
    EXPECT_EQ(cmds.Run(SectionTreeCommands::CMD_Play, alpha), SectionTreeCommands::R_Done);
    EXPECT_EQ(sink.played.size(), 4u);
    EXPECT_EQ(cmds.Run(SectionTreeCommands::CMD_Enqueue, tree.Root().children[2].get()), SectionTreeCommands::R_Done);
    ASSERT_EQ(sink.enqueued.size(), 1u);
    EXPECT_EQ(sink.enqueued[0]->track.ID, gamma1);

    // Random tracks: five from the node's filter, enqueued only when some were drawn.
    sink.enqueued.clear();
    // The sink is asked for 5 tracks with the artist filter. Its empty result makes the command
    // fail and enqueue nothing; a one-track result is enqueued.
    EXPECT_EQ(cmds.Run(SectionTreeCommands::CMD_InsertRandom, alpha), SectionTreeCommands::R_Failed);
    EXPECT_EQ(sink.randomCount, 5);
    EXPECT_EQ(sink.randomFilter.artID.kind, 1);
    EXPECT_TRUE(sink.enqueued.empty());
    sink.randomResult = {Track(alpha1)};
    EXPECT_EQ(cmds.Run(SectionTreeCommands::CMD_InsertRandom, alpha), SectionTreeCommands::R_Done);
    EXPECT_EQ(sink.enqueued.size(), 1u);

    // Rating of an artist and an album reaches the library.
    const int artID = static_cast<ArtistNode*>(alpha)->GetRecord()->artist.ID;
    // The first run changes the stored artist rating to 150 and asks for a refresh. The same
    // command again finds nothing to change and reports R_Done.
    EXPECT_EQ(cmds.Run(8351, alpha), SectionTreeCommands::R_Refresh);
    FullArtistRecordSP art;
    ASSERT_TRUE(store->GetFullArtistRecord(artID, art));
    EXPECT_EQ(art->artist.rating, 150);
    EXPECT_EQ(cmds.Run(8351, alpha), SectionTreeCommands::R_Done);  // unchanged: nothing stored
    tree.Expand(alpha);
    TreeNode* first = alpha->children[0].get();
    // On an album node, command 8353 stores a rating of 250 for that album.
    EXPECT_EQ(cmds.Run(8353, first), SectionTreeCommands::R_Refresh);
    FullAlbumRecordSP alb;
    ASSERT_TRUE(store->GetFullAlbumRecord(static_cast<AlbumNode*>(first)->GetRecord()->album.ID, alb));
    EXPECT_EQ(alb->album.rating, 250);

    // A command the tree does not handle reports R_Unknown; two keys map to fixed command numbers.
    EXPECT_EQ(cmds.Run(4242, alpha), SectionTreeCommands::R_Unknown);
    EXPECT_EQ(SectionTreeCommands::CommandForKey(SectionTreeCommands::KeyInsert), 8210);
    EXPECT_EQ(SectionTreeCommands::CommandForKey(SectionTreeCommands::KeyBackspace), 8194);
}

TEST_F(SectionTreeLibrary, DroppedFilesTakeTheNodesGroups) {
    SectionTree tree(store.get());
    tree.SetMode(3);  // Artist, Genre
    tree.Rebuild();
    TreeNode* gamma = tree.Root().children[2].get();
    tree.Expand(gamma);
    TreeNode* genre = gamma->children[0].get();
    TagInfo tag;
    // The drop tag takes artist and genre from the node and its parents, and ValidFields marks
    // exactly those two. The root has no group, so no tag is built for it.
    ASSERT_TRUE(SectionTreeCommands::BuildDropTag(genre, tag));
    EXPECT_EQ(tag.Artist, "Gamma");
    EXPECT_EQ(tag.Genre, "Jazz");
    EXPECT_EQ(tag.ValidFields, static_cast<unsigned>(TIF_Artist | TIF_Genre));
    EXPECT_FALSE(SectionTreeCommands::BuildDropTag(&tree.Root(), tag));

    RecordingTreeSink sink;
    SectionTreeCommands cmds(tree, store.get(), sink);
    // Only the path known to the library is re-tagged, so 1 is returned. One TracksChanged
    // follows, and the last progress value is negative.
    EXPECT_EQ(cmds.RetagFiles({"/m/a1.mp3", "/nowhere.mp3"}, genre), 1);
    ASSERT_EQ(sink.written.size(), 1u);
    EXPECT_EQ(sink.written[0].first, "/m/a1.mp3");
    EXPECT_EQ(sink.changed, 1);
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_LT(sink.progress.back(), 0.0f);
    // The stored track follows the new tag: it now has Gamma's artist and genre and keeps its own
    // album.
    auto moved = Track(alpha1);
    EXPECT_EQ(moved->artist.name, "Gamma");
    EXPECT_EQ(moved->genre.name, "Jazz");
    EXPECT_EQ(moved->album.name, "First");  // the album is not the node's to change

    sink.changed = 0;
    // The root gives no tag, so no file is written and no change is announced.
    EXPECT_EQ(cmds.RetagFiles({"/m/a1.mp3"}, &tree.Root()), 0);  // nothing to do
    EXPECT_EQ(sink.changed, 0);
}

TEST_F(SectionTreeLibrary, WidgetLoadsSelectsAndAnnounces) {
    App();
    CMainTreeCtrl ctrl(store.get(), nullptr);
    ctrl.resize(300, 400);
    int changed = 0;
    QObject::connect(&ctrl, &CMainTreeCtrl::sectionChanged, [&] { ++changed; });
    ctrl.Reset();
    QAbstractItemModel* model = ctrl.model();
    // Three artist rows. Alpha reports children before it has loaded any, and expanding it loads
    // its two albums.
    ASSERT_EQ(model->rowCount(), 3);
    const QModelIndex alpha = model->index(0, 0);
    EXPECT_TRUE(model->hasChildren(alpha));
    EXPECT_EQ(model->rowCount(alpha), 0);
    ctrl.expand(alpha);
    EXPECT_EQ(model->rowCount(alpha), 2);
    EXPECT_EQ(model->index(1, 0, alpha).data().toString(), "Second");

    // With nothing selected, the selected type is ST_Tracks.
    EXPECT_EQ(ctrl.GetSelectedType(), ST_Tracks);
    ctrl.setCurrentIndex(alpha);
    // The first change comes after a quiet start, so sectionChanged is emitted inside
    // setCurrentIndex.
    EXPECT_EQ(changed, 1);  // after a quiet start: at once
    FullArtistRecordSP art;
    EXPECT_TRUE(ctrl.GetSelectedArtist(art));
    EXPECT_EQ(art->artist.name, "Alpha");
    FullAlbumRecordSP alb;
    EXPECT_FALSE(ctrl.GetSelectedAlbum(alb));

    // A change soon after another waits for the quiet time.
    ctrl.setCurrentIndex(model->index(1, 0));
    EXPECT_EQ(changed, 1);
    QElapsedTimer waited;
    waited.start();
    while (changed == 1 && waited.elapsed() < 2000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(changed, 2);
    EXPECT_GE(waited.elapsed(), 100);
    // A section chosen by the program is announced at once: its caller acts on it next.
    ASSERT_TRUE(ctrl.SelectSection(*Track(beta1), ST_Album));
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(ctrl.GetSelectedType(), ST_Album);
    TracksFilter f;
    ctrl.GetSelectedFilter(f);
    EXPECT_EQ(store->CountTracks(f), 3);

    // A reset keeps the selected group.
    ctrl.SetMode(4);
    ctrl.Reset();
    EXPECT_TRUE(ctrl.GetSelectedAlbum(alb));
    EXPECT_EQ(alb->album.name, "Live");
    EXPECT_EQ(ctrl.SelectedNode()->parent->parent->GetText(), "Jazz");

    // Every display style draws.
    for (int style = 1; style <= 5; ++style) {
        ctrl.SetStyle(style);
        EXPECT_FALSE(ctrl.grab().isNull());
    }
    ctrl.SetItemGrouping(true);
    ctrl.SetMode(1);
    ctrl.Reset();
    EXPECT_FALSE(ctrl.grab().isNull());

    // Commands go through the sink.
    RecordingTreeSink sink;
    // Play goes to the given sink and sends the three tracks of the selection kept through the
    // resets.
    ctrl.SetCommandSink(&sink);
    EXPECT_EQ(ctrl.RunCommand(SectionTreeCommands::CMD_Play), SectionTreeCommands::R_Done);
    EXPECT_EQ(sink.played.size(), 3u);
}

// A mouse click and the keyboard both announce the node they select, and whoever hears
// the notice finds that node selected (a press moves the current item before it selects).
TEST_F(SectionTreeLibrary, ClicksAndKeysAnnounceTheNodeShown) {
    // The window is shown and exposed, so clicks land on the real row positions. Each notice
    // records the artist selected at that moment, or "[Various]" when there is none.
    App();
    CMainTreeCtrl ctrl(store.get(), nullptr);
    ctrl.resize(300, 400);
    ctrl.Reset();
    ctrl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl));
    std::vector<std::string> heard;
    QObject::connect(&ctrl, &CMainTreeCtrl::sectionChanged, [&] {
        FullArtistRecordSP art;
        heard.push_back(ctrl.GetSelectedArtist(art) && art ? art->artist.name : "[Various]");
    });
    const auto click = [&](int row) {
        const QModelIndex idx = ctrl.model()->index(row, 0);
        QTest::mouseClick(ctrl.viewport(), Qt::LeftButton, {}, ctrl.visualRect(idx).center());
    };
    const auto heardAfter = [&](size_t before) {
        return QTest::qWaitFor([&] { return heard.size() > before; }, 2000);
    };
    // After a quiet time the notice goes out at once, from inside the press.
    click(1);
    // The click comes after a quiet time, so the notice arrives before mouseClick returns, with
    // beta already selected.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), "beta");
    EXPECT_EQ(ctrl.GetSelectedType(), ST_Artist);
    TracksFilter filter;
    ctrl.GetSelectedFilter(filter);
    EXPECT_EQ(store->CountTracks(filter), 3);
    // Quick changes are announced after the delay, each with its own node.
    const struct {
        const char* how;
        int row;  // -1: the Down key
        const char* expected;
    } steps[] = {{"key", -1, "Gamma"}, {"click", 0, "Alpha"}, {"click", 2, "Gamma"}};
    // Each step waits up to 2 s for a new notice and checks that it names the row just chosen;
    // Down from beta moves to Gamma.
    for (const auto& step : steps) {
        const size_t before = heard.size();
        if (step.row < 0) QTest::keyClick(&ctrl, Qt::Key_Down);
        else click(step.row);
        ASSERT_TRUE(heardAfter(before)) << step.how;
        EXPECT_EQ(heard.back(), step.expected) << step.how;
    }
}

// Names from tags reach the tree's tool tips as plain text, never as markup.
TEST_F(SectionTreeLibrary, ToolTipsShowTagTextsAsPlainText) {
    App();
    const int c = AddCollection("Other", "/o");
    // Artist, album and genre hold markup-like text. The artist row is found by its literal text,
    // and the genre must show up escaped in its tool tip.
    AddTrack(c, "/o/x.mp3", {"<b>Bold</b>", "<img src=\"/x.png\">", "T", "<i>g</i>", 2000, 0, 100});
    CMainTreeCtrl ctrl(store.get(), nullptr);
    ctrl.Reset();
    QAbstractItemModel* model = ctrl.model();
    QModelIndex bold;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == "<b>Bold</b>") bold = model->index(row, 0);
    ASSERT_TRUE(bold.isValid());
    const QString tip = bold.data(Qt::ToolTipRole).toString();
    EXPECT_NE(tip.indexOf("&lt;i&gt;g&lt;/i&gt;"), -1) << tip.toStdString();
    EXPECT_EQ(tip.indexOf("<i>"), -1) << tip.toStdString();
}

TEST(SectionTreeOptions, MarksAndCommands) {
    SectionTree tree(nullptr);
    auto has = [&](int cmd) {
        // CheckedItems lists the command numbers shown as checked for the tree's current settings.
        const auto c = SectionTreeOptions::CheckedItems(tree);
        return std::find(c.begin(), c.end(), cmd) != c.end();
    };
    // Defaults: mode 1, style 3, filter 1, 3 tracks, no grouping, albums by year.
    for (int cmd : {8365, 8399, 8381, 8415, 8493, 8500, 8502, 8505, 8508, 8511}) EXPECT_TRUE(has(cmd)) << cmd;
    for (int cmd : {8412, 8496, 8497, 8501}) EXPECT_FALSE(has(cmd)) << cmd;

    struct Case {
        int command;
        bool reset;
    } cases[] = {{8370, true}, {8383, true}, {8412, true}, {8417, true}, {8400, false}, {8495, true}, {8501, true}};
    for (const auto& c : cases) {
        // Each flag starts opposite to the expected value, so Apply must set it both ways. Every
        // command here is handled; only 8400 needs no reset.
        bool reset = !c.reset;
        EXPECT_TRUE(SectionTreeOptions::Apply(c.command, tree, reset)) << c.command;
        EXPECT_EQ(reset, c.reset) << c.command;
    }
    // The state after the commands: mode 6, filter 3, grouping on with at least 5 tracks, style 4,
    // and descending artist and album sorts.
    EXPECT_EQ(tree.GetMode(), 6);
    EXPECT_EQ(tree.GetFilter(), 3);
    EXPECT_TRUE(tree.GetItemGrouping());
    EXPECT_EQ(tree.GetMinTracks(), 5);
    EXPECT_EQ(tree.GetStyle(), 4);
    EXPECT_EQ(tree.GetSortOption(2), -14);
    EXPECT_EQ(tree.GetSortOption(3), -10);  // "Descending" keeps the key, flips the direction
    for (int cmd : {8370, 8383, 8412, 8417, 8400, 8495, 8496, 8500, 8501}) EXPECT_TRUE(has(cmd)) << cmd;
    EXPECT_FALSE(has(8493));
    bool reset = true;
    // An unhandled command returns false and clears the reset flag.
    EXPECT_FALSE(SectionTreeOptions::Apply(8300, tree, reset));
    EXPECT_FALSE(reset);
}

TEST_F(SectionTreeLibrary, PaneMenuChangesTheTree) {
    App();
    auto* ctrl = new CMainTreeCtrl(store.get(), nullptr);
    SectionsPane pane(ctrl, nullptr, "Sections");
    ctrl->Reset();
    // Caption 1 shows the filter and caption 2 the mode.
    EXPECT_EQ(pane.CaptionTexts()[1].toStdString(), "Filter: All");
    EXPECT_EQ(pane.CaptionTexts()[2].toStdString(), "Mode: Artist - Album");
    std::unique_ptr<QMenu> menu(pane.BuildOptionsMenu());
    int checked = 0;
    // Walks sub-menus as well, counting every checked action.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu()) walk(a->menu());
            if (a->isChecked()) ++checked;
        }
    };
    walk(menu.get());
    EXPECT_EQ(checked, 10);  // mode, six sorts, filter, style, track count
    // The command switches to Genre - Year, rebuilds the tree to Jazz and Rock, and updates the
    // mode caption.
    EXPECT_TRUE(pane.RunOptionsCommand(8364 + 5));  // Genre - Year
    EXPECT_EQ(ctrl->model()->rowCount(), 2);
    EXPECT_EQ(ctrl->model()->index(0, 0).data().toString(), "Jazz");
    EXPECT_EQ(pane.CaptionTexts()[2].toStdString(), "Mode: Genre - Year");
    EXPECT_FALSE(pane.RunOptionsCommand(42));
}

// With the program's services: options in and out, bus messages, the list's locate.
TEST(SectionTreeWithApp, OptionsMessagesAndLocate) {
    App();
    testsupport::TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    SQLManager* sql = api->GetSQLManager();
    ASSERT_NE(sql, nullptr);
    CollectionRecord c;
    c.name = "Music";
    c.location = "/m";
    c.serial = 1;
    c.type = 1;
    ASSERT_TRUE(sql->AddCollectionRecord(c));
    int last = 0;
    // Two tracks share Band and Record; Three is alone under Other and Else. last keeps Three's
    // ID.
    for (const char* title : {"One", "Two", "Three"}) {
        TagInfo tag;
        tag.Artist = std::string(title) == "Three" ? "Other" : "Band";
        tag.Album = std::string(title) == "Three" ? "Else" : "Record";
        tag.Title = title;
        tag.ValidFields = TIF_Artist | TIF_Album | TIF_Title;
        last = sql->AddNewTrackFromTagInfo(c.ID, std::string("/m/") + title + ".mp3", tag);
        ASSERT_NE(last, 0);
    }

    // Counts each bus message by its number, so a test can check how many times a message arrived.
    struct Counter : Receiver {
        void OnMessage(int msg, std::intptr_t, std::intptr_t) override { ++counts[msg]; }
        std::map<int, int> counts;
    } counter;
    api->RegisterReceiver(&counter);
    {
        // The options are stored before the widget exists, and LoadOptions reads them; -14 for
        // albums becomes key 14 descending at level 3.
        api->SetOption(OPT_TREE_Mode, 4);
        api->SetOption(OPT_TREE_Style, 1);
        api->SetOption(OPT_TREE_AlbumSort, -14);
        auto* tree = new CMainTreeCtrl(sql, api);
        tree->LoadOptions(*api);
        EXPECT_EQ(tree->GetMode(), 4);
        EXPECT_EQ(tree->GetStyle(), 1);
        int key;
        bool asc;
        tree->GetSort(3, key, asc);
        EXPECT_EQ(key, 14);
        EXPECT_FALSE(asc);
        tree->SetMode(1);
        // SaveOptions writes key 5 descending as -5.
        tree->SetSort(2, 5, false);
        tree->SaveOptions(*api);
        EXPECT_EQ(api->GetOption(OPT_TREE_Mode), 1);
        EXPECT_EQ(api->GetOption(OPT_TREE_ArtistSort), -5);
        tree->Reset();
        tree->setCurrentIndex(tree->model()->index(0, 0));
        // Selecting a node sends AMSG_SectionChanged once, and it has arrived by the time
        // setCurrentIndex returns.
        EXPECT_EQ(counter.counts[AMSG_SectionChanged], 1);
        EXPECT_FALSE(tree->grab().isNull());

        // "Locate Album" in the list selects the album in the tree and the track in the list.
        CMainListCtrl list(sql, api, api->GetAppSettings());
        // The list is linked to the tree, so its locate command can select there.
        list.SetSectionViewer(tree);
        TracksFilter all;
        list.SetFilter(all);
        list.SetMode(2);
        list.Refresh();
        ASSERT_EQ(list.GetItemCount(), 3);
        ASSERT_TRUE(list.SelectTrack(last));
        // The track selection message is counted only after ProcessPostedMessages runs.
        api->ProcessPostedMessages();
        EXPECT_EQ(counter.counts[AMSG_TrackSelectionChanged], 1);
        // Locating the album of the selected track selects "Else" in the tree.
        EXPECT_EQ(list.RunCommand(TrackListCommands::CMD_LocateAlbum), TrackListCommands::R_Done);
        FullAlbumRecordSP alb;
        ASSERT_TRUE(tree->GetSelectedAlbum(alb));
        EXPECT_EQ(alb->album.name, "Else");
        // The tree is deleted before the receiver is unregistered and before the services are
        // deleted.
        delete tree;
    }
    api->UnregisterReceiver(&counter);
    PrgAPI::DeleteInstance();
}
