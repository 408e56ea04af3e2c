/*
 * Tests the play lists: a vector list of paths, a library-backed list of full track records, and a
 * wrapper that forwards to a list it owns, plus reading and writing M3U files. FakeLibrary answers
 * look-ups from a fixed set of tracks keyed by location and hands out its pool in order for
 * auto-continue. It also counts fills and change notices. Several tests run the same checks on
 * both list kinds, showing where they agree (position tracking, out-of-range handling) and where
 * they differ (wrapping backwards in loop mode). Files are written into a temporary folder.
 */
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

#include "FakeEngine.h"
#include "playback/FullTracksPlayList.h"
#include "playback/ImplPlayList.h"
#include "playback/M3UFile.h"
#include "playback/PlayListLibrary.h"
#include "playback/VectorPlayList.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A library of a few tracks keyed by location; draws hand out `pool` in order.
class FakeLibrary : public PlayListLibrary {
public:
    // Counts every look-up, hit or miss. On a hit it overwrites the whole record with the known
    // one, so the ID changes as well as the text.
    bool FillTrack(FullTrackRecord& t) override {
        ++fills;
        for (const auto& known : tracks)
            if (known->track.location == t.track.location) {
                t = *known;
                return true;
            }
        return false;
    }
    // Logs the ID of the track it is asked from, or 0 when there is none, so tests can see which
    // track a draw related to. Returns null once the pool is empty.
    FullTrackRecordSP AutoContinueTrack(const FullTrackRecord* from) override {
        drawnFrom.push_back(from ? from->track.ID : 0);
        if (pool.empty()) return nullptr;
        auto t = pool.front();
        pool.erase(pool.begin());
        return t;
    }
    void PlayListChanged() override { ++changes; }

    std::vector<FullTrackRecordSP> tracks, pool;
    std::vector<int> drawnFrom;
    int fills = 0, changes = 0;
};

// Builds a record with only the given fields set; every other field keeps FullTrackRecord's
// default.
FullTrackRecordSP Track(int id, const std::string& location, const std::string& artist = "",
                        const std::string& title = "", int duration = 0) {
    auto t = std::make_shared<FullTrackRecord>();
    t->track.ID = id;
    t->track.location = location;
    t->artist.name = artist;
    t->track.name = title;
    t->track.duration = duration;
    return t;
}

// Appends /m/0.mp3 through /m/(n-1).mp3 in order, where index -1 means the end of the list.
void Fill(MediaPlayList& list, int n) {
    for (int i = 0; i < n; ++i) list.InsertLocation("/m/" + std::to_string(i) + ".mp3", -1);
}

}  // namespace

// Inserting or removing before the current item shifts the position by one, and a swap carries the
// position with the item. SetPos clamps to -1..count-1, so 99 becomes 3 with four items. None of
// these calls opens a file, and Clear resets the position to -1 and closes the engine once.
TEST(PlayList, PositionFollowsInsertRemoveAndSwap) {
    for (bool full : {false, true}) {
        std::unique_ptr<MediaPlayList> list;
        if (full) list = std::make_unique<FullTracksPlayList>();
        else list = std::make_unique<VectorPlayList>();
        FakeEngine engine("E", "", true);
        list->SetEngine(&engine);
        EXPECT_EQ(list->GetPos(), -1);
        Fill(*list, 4);  // 0 1 2 3
        list->SetPos(2);
        list->InsertLocation("/m/x.mp3", 0);  // before the current: it moves up
        EXPECT_EQ(list->GetPos(), 3);
        EXPECT_TRUE(list->Remove(0));  // the item before the current one
        EXPECT_EQ(list->GetPos(), 2);
        EXPECT_EQ(list->GetLocation(2), "/m/2.mp3");
        EXPECT_TRUE(list->Swap(2, 0));
        EXPECT_EQ(list->GetPos(), 0);
        EXPECT_EQ(list->GetLocation(0), "/m/2.mp3");
        EXPECT_TRUE(engine.opened.empty());
        // Out of range never faults.
        EXPECT_FALSE(list->Remove(7));
        EXPECT_FALSE(list->Swap(-1, 1));
        EXPECT_EQ(list->GetLocation(9), "");
        EXPECT_EQ(list->GetItemText(PLT_Title, 9), "");
        EXPECT_EQ(list->GetItemNumber(PLN_Size, -3), 0);
        list->SetPos(99);
        EXPECT_EQ(list->GetPos(), 3);
        list->SetPos(-7);
        EXPECT_EQ(list->GetPos(), -1);
        list->SetPos(1);
        list->Clear();
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_EQ(list->GetPos(), -1);
        EXPECT_EQ(engine.closes, 1) << full;
    }
}

// Removing the current item closes the engine and opens the item before it without starting it;
// with 0 1 2 at position 1, /m/0.mp3 is opened. If the removed item was first, the new first item
// is opened instead. Emptying the list opens nothing and sets the position to -1.
TEST(PlayList, RemovingTheCurrentItemOpensTheOneBeforeWithoutStarting) {
    FullTracksPlayList list;
    FakeEngine engine("E", "", true);
    list.SetEngine(&engine);
    Fill(list, 3);
    list.SetPos(1);
    ASSERT_TRUE(list.Remove(1));
    EXPECT_EQ(engine.closes, 1);
    EXPECT_EQ(list.GetPos(), 0);
    ASSERT_EQ(engine.opened, std::vector<std::string>{"/m/0.mp3"});
    EXPECT_EQ(engine.starts, 0);
    // The first and only current item removed: the new first one is opened.
    list.SetPos(0);
    ASSERT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetPos(), 0);
    EXPECT_EQ(engine.opened.back(), "/m/2.mp3");
    ASSERT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetPos(), -1);
    EXPECT_EQ(engine.opened.size(), 2u);
}

// In Normal mode an empty list and both ends give -1. In loop mode both kinds wrap forward from
// the last item to the first, but only the full-track list wraps back from the first to the last.
TEST(PlayList, NextAndPreviousByMode) {
    for (bool full : {false, true}) {
        std::unique_ptr<MediaPlayList> list;
        if (full) list = std::make_unique<FullTracksPlayList>();
        else list = std::make_unique<VectorPlayList>();
        EXPECT_EQ(list->GetNextIndex(-1), -1);
        Fill(*list, 3);
        EXPECT_EQ(list->GetNextIndex(-1), 0);
        EXPECT_EQ(list->GetNextIndex(1), 2);
        EXPECT_EQ(list->GetNextIndex(2), -1);
        EXPECT_EQ(list->GetPrevIndex(0), -1);
        EXPECT_EQ(list->GetPrevIndex(2), 1);
        list->SetMode(PLM_Loop);
        EXPECT_EQ(list->GetNextIndex(2), 0);
        // Only the library list wraps backwards.
        EXPECT_EQ(list->GetPrevIndex(0), full ? 2 : -1);
    }
}

// For each start, 25 steps must visit every index once, the 26th step must return to the first,
// and GetPrevIndex must undo each step. So the shuffle is a fixed cycle rather than a new draw on
// every call.
TEST(PlayList, ShuffleVisitsEveryItemOnceBeforeRepeatingInBothDirections) {
    FullTracksPlayList list;
    list.SetMode(PLM_Shuffle);
    Fill(list, 25);
    for (int start : {-1, 0, 13, 24}) {
        std::vector<int> order;
        int i = start;
        for (int n = 0; n < 25; ++n) {
            i = list.GetNextIndex(i);
            ASSERT_GE(i, 0);
            order.push_back(i);
        }
        EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 25u) << start;
        EXPECT_EQ(list.GetNextIndex(i), order.front()) << "the order repeats";
        // Backwards retraces it.
        for (int n = 24; n > 0; --n) EXPECT_EQ(list.GetPrevIndex(order[n]), order[n - 1]);
    }
    // Equal keys are told apart by position: nothing is skipped even with a single key.
    FullTracksPlayList same;
    same.SetMode(PLM_Shuffle);
    Fill(same, 1);
    EXPECT_EQ(same.GetNextIndex(0), 0);
    EXPECT_EQ(same.GetPrevIndex(-1), 0);
}

// Each draw appends the library's track, and PlayListChanged is called once per draw. An empty
// list draws with no source, logged as 0; past the end, the current last track is the source.
TEST(PlayList, AutoContinueAppendsARelatedLibraryTrack) {
    FakeLibrary library;
    library.tracks = {Track(7, "/m/0.mp3", "A", "T")};
    library.pool = {Track(40, "/lib/a.mp3"), Track(41, "/lib/b.mp3")};
    FullTracksPlayList list(&library);
    list.SetMode(PLM_AutoContinue);
    // An empty list draws from the whole library.
    EXPECT_EQ(list.GetNextIndex(-1), 0);
    EXPECT_EQ(list.GetLocation(0), "/lib/a.mp3");
    EXPECT_EQ(library.drawnFrom, std::vector<int>{0});
    EXPECT_EQ(library.changes, 1);
    // A track added by path is filled from the library before the relation is built.
    list.InsertLocation("/m/0.mp3", -1);
    EXPECT_EQ(list.GetNextIndex(1), 2);
    // The draw reports 7, the ID the look-up filled in, rather than the -1 an unknown path keeps.
    EXPECT_EQ(library.drawnFrom.back(), 7);
    EXPECT_EQ(list.GetLocation(2), "/lib/b.mp3");
    EXPECT_EQ(list.GetNextIndex(2), -1);  // the library has nothing more
    EXPECT_EQ(library.changes, 2);
    // Auto-continue draws only forwards; GetPrevIndex from the first item still gives -1.
    EXPECT_EQ(list.GetPrevIndex(0), -1);
}

// Track data is looked up the first time an item's fields are asked for, and once per item whether
// the look-up succeeds or not, so two items give two fills. An unknown path keeps ID -1 and its
// location, and its text fields are empty.
TEST(PlayList, TrackDataIsFilledOnceOnDemand) {
    FakeLibrary library;
    library.tracks = {Track(3, "/m/known.mp3", "Artist", "Title", 215)};
    library.tracks[0]->track.size = 1000;
    FullTracksPlayList list(&library);
    list.InsertLocation("/m/known.mp3", -1);
    list.InsertLocation("/m/stranger.mp3", -1);
    EXPECT_EQ(list.GetItemText(PLT_Artist, 0), "Artist");
    EXPECT_EQ(list.GetItemNumber(PLN_Duration, 0), 215);
    EXPECT_EQ(list.GetItemNumber(PLN_Rating, 0), 0);  // filled already: not asked again
    EXPECT_EQ(library.fills, 1);
    EXPECT_EQ(list.GetItemText(PLT_Title, 1), "");
    EXPECT_EQ(list.GetItemText(PLT_Album, 1), "");
    EXPECT_EQ(library.fills, 2);  // a failed look-up is not tried again
    EXPECT_EQ(list.GetFullTrack(1)->track.ID, -1);
    EXPECT_EQ(list.GetLocation(1), "/m/stranger.mp3");
}

// Saving an empty list returns 1 but writes no file. Each entry becomes an #EXTINF line with the
// duration and "artist - title", line breaks turned into spaces, followed by the path. A path-only
// list writes 0 and " - ". Loading at index 0 inserts before the existing items and returns the
// number added; a missing file gives -1.
TEST(PlayList, M3USaveAndLoad) {
    TempDir dir;
    const std::string a = dir.file("a b.mp3"), c = dir.file("c.ogg");
    WriteFile(a, "x");
    WriteFile(c, "x");
    FullTracksPlayList list;
    const std::string out = dir.file("list.m3u");
    EXPECT_EQ(list.SaveM3U(out), 1);
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "an empty list leaves no file";
    list.InsertFullTrack(Track(1, a, "A", "T", 215), -1);
    list.InsertFullTrack(Track(2, c, "Ünï", "Ti\ntle", 0), -1);
    ASSERT_EQ(list.SaveM3U(out), 1);
    EXPECT_EQ(ReadFile(out), "#EXTM3U\n#EXTINF:215,A - T\n" + a + "\n#EXTINF:0,Ünï - Ti tle\n" + c + "\n");

    FullTracksPlayList back;
    back.InsertLocation("/m/first.mp3", -1);
    ASSERT_EQ(back.LoadM3U(out, 0), 2);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetLocation(0), a);
    EXPECT_EQ(back.GetItemText(PLT_Artist, 0), "A");
    EXPECT_EQ(back.GetItemNumber(PLN_Duration, 0), 215);
    EXPECT_EQ(back.GetItemText(PLT_Title, 1), "Ti tle");
    EXPECT_EQ(back.GetLocation(2), "/m/first.mp3");

    VectorPlayList paths;
    EXPECT_EQ(paths.LoadM3U(out, -1), 2);
    EXPECT_EQ(paths.GetLocation(1), c);
    EXPECT_EQ(paths.LoadM3U(dir.file("missing.m3u"), 0), -1);
    ASSERT_EQ(paths.SaveM3U(out), 1);
    EXPECT_EQ(ReadFile(out), "#EXTM3U\n#EXTINF:0, - \n" + a + "\n#EXTINF:0, - \n" + c + "\n");
}

// A line with a NUL names no file, though the part before the NUL may be one.
TEST(PlayList, M3ULineWithANulIsNoFile) {
    TempDir dir;
    WriteFile(dir.file("one.mp3"), "x");
    // The explicit length 14 keeps the embedded NUL. The single line "one.mp3\0other" must yield
    // no entry even though one.mp3 exists.
    WriteFile(dir.file("list.m3u"), std::string("one.mp3\0other\n", 14));
    std::vector<M3UFile::Entry> entries;
    ASSERT_TRUE(M3UFile::Read(dir.file("list.m3u"), entries));
    EXPECT_TRUE(entries.empty());
}

TEST(PlayList, M3UFromOtherProgramsKeepsPendingInfoAcrossMissingFiles) {
    TempDir dir;
    WriteFile(dir.file("one.mp3"), "x");
    WriteFile(dir.file("two.mp3"), "x");
    // UTF-16 LE with CRLF lines, a relative path, a missing file between the info and its file.
    const std::string text =
        "#EXTM3U\r\n#EXTINF:100,AC-DC - Song\r\n/nowhere/gone.mp3\r\none.mp3\r\n\r\n# comment\r\n" + dir.file("two.mp3") +
        "\r\n";
    // A byte-order mark FF FE followed by each ASCII byte and a zero byte forms UTF-16
    // little-endian text.
    std::string utf16 = "\xFF\xFE";
    for (char ch : text) utf16 += std::string{ch, '\0'};
    WriteFile(dir.file("list.m3u"), utf16);
    std::vector<M3UFile::Entry> entries;
    ASSERT_TRUE(M3UFile::Read(dir.file("list.m3u"), entries));
    // The missing file is dropped, but its #EXTINF info carries over to one.mp3, which resolves
    // against the list's folder. Blank and # comment lines are skipped, and two.mp3 has no info.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, dir.file("one.mp3"));
    EXPECT_EQ(entries[0].duration, 100);
    EXPECT_EQ(entries[0].artist, "AC");
    EXPECT_EQ(entries[0].title, "DC - Song");
    EXPECT_FALSE(entries[1].hasInfo);

    // The expected results show the split happens at the first '-', not at " - ", which is why
    // "AC-DC - Song" gave the artist "AC". Both parts are trimmed, and text without a dash goes to
    // the artist. A negative duration reads as 0, and a line without a comma leaves both fields
    // empty.
    const struct {
        const char* line;
        int duration;
        const char* artist;
        const char* title;
    } cases[] = {
        {"#EXTINF:-1,Just A Title", 0, "Just A Title", ""},
        {"#EXTINF:42,  Band  -  Name  ", 42, "Band", "Name"},
        {"#EXTINF:7", 7, "", ""},
    };
    for (const auto& c : cases) {
        M3UFile::Entry e;
        ASSERT_TRUE(M3UFile::ParseExtInf(c.line, e)) << c.line;
        EXPECT_EQ(e.duration, c.duration) << c.line;
        EXPECT_EQ(e.artist, c.artist) << c.line;
        EXPECT_EQ(e.title, c.title) << c.line;
    }
    M3UFile::Entry e;
    EXPECT_FALSE(M3UFile::ParseExtInf("#EXTM3U", e));
    // A 300-character artist comes back cut to 259 characters.
    M3UFile::ParseExtInf("#EXTINF:1," + std::string(300, 'x') + " - t", e);
    EXPECT_EQ(e.artist.size(), 259u);
}

// Each call on the wrapper reaches the owned FullTracksPlayList: mode, the auto-continue draw from
// the library, full-track insertion at 0, and position.
TEST(PlayList, ImplPlayListForwardsToTheListItOwns) {
    FakeLibrary library;
    library.pool = {Track(9, "/lib/z.mp3")};
    ImplPlayList list(std::make_unique<FullTracksPlayList>(&library));
    list.SetMode(PLM_AutoContinue);
    EXPECT_EQ(list.GetMode(), PLM_AutoContinue);
    EXPECT_EQ(list.GetNextIndex(-1), 0);
    EXPECT_EQ(list.GetFullTrack(0)->track.ID, 9);
    EXPECT_TRUE(list.InsertFullTrack(Track(10, "/lib/y.mp3"), 0));
    list.SetPos(1);
    EXPECT_EQ(list.GetPos(), 1);
    EXPECT_EQ(list.GetLocation(0), "/lib/y.mp3");
}
