// Track lists, groups, counts and searches on a small library.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "QueryTestLibrary.h"
#include "library/TracksFilter.h"

using namespace querytest;

namespace {

// Two collections, one of which never gets a track. The tuples give artist, album, title, genre,
// year, rating and duration. Two albums are named "Alpha", one by A and one by B. t maps the
// numbers 1 to 6 to the keys of the tracks.
class QueryLibrary : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        mainID = AddCollection("Main", "/music");
        emptyID = AddCollection("Empty", "/empty");
        t[1] = AddTrack(mainID, "/music/a1.mp3", {"A", "Alpha", "One", "Rock", 2001, 0, 200});
        t[2] = AddTrack(mainID, "/music/a2.mp3", {"A", "Alpha", "Two", "Rock", 2001, 150, 20});
        t[3] = AddTrack(mainID, "/music/a3.ogg", {"A", "Beta", "Three", "Jazz", 2003, 0, 60});
        t[4] = AddTrack(mainID, "/music/b1.mp3", {"B", "Gamma", "rock 'n' roll", "Jazz", 2003, 250, 300});
        t[5] = AddTrack(mainID, "/music/b2.mp3", {"B", "Alpha", "Five", "Jazz", 1999, 0, 100});
        t[6] = AddTrack(mainID, "/music/c1.flac", {"C", "Delta", "100% pure", "Rock", 2001, 0, 100});
        // The dates sit on boundaries: the last second of January 2008, the last second of March
        // 6, and exactly midnight on March 7.
        SetDateAdded(t[1], "2008-01-15 12:00:00");
        SetDateAdded(t[2], "2008-01-31 23:59:59");
        SetDateAdded(t[3], "2008-03-06 23:59:59");
        SetDateAdded(t[4], "2008-03-07 00:00:00");
        SetDateAdded(t[5], "2008-03-07 10:00:00");
        SetDateAdded(t[6], "2009-01-01 00:00:00");
    }

    // Titles are collected into a set, so the order of the rows does not matter. ok receives the
    // result of the call when it is given.
    std::set<std::string> Titles(const TracksFilter& f, bool* ok = nullptr) {
        FullTrackRecordCollection col;
        bool r = store->GetFullTrackRecordCollection(col, f);
        if (ok) *ok = r;
        std::set<std::string> out;
        for (auto& rec : col) out.insert(rec->track.name);
        return out;
    }

    int mainID = 0, emptyID = 0;
    std::map<int, int> t;
};

using Names = std::set<std::string>;

}  // namespace

// trackCount is -1 on album and artist in a plain track list.
TEST_F(QueryLibrary, EmptyFilterListsEveryTrackWithItsParts) {
    FullTrackRecordCollection col;
    ASSERT_TRUE(store->GetFullTrackRecordCollection(col, TracksFilter()));
    ASSERT_EQ(col.size(), 6u);
    auto it = std::find_if(col.begin(), col.end(), [&](auto& r) { return r->track.ID == t[4]; });
    ASSERT_NE(it, col.end());
    const FullTrackRecord& r = **it;
    EXPECT_EQ(r.track.name, "rock 'n' roll");
    EXPECT_EQ(r.album.name, "Gamma");
    EXPECT_EQ(r.artist.name, "B");
    EXPECT_EQ(r.genre.name, "Jazz");
    EXPECT_EQ(r.collection.name, "Main");
    EXPECT_EQ(r.track.rating, 250);
    EXPECT_EQ(r.album.trackCount, -1);
    EXPECT_EQ(r.artist.trackCount, -1);
}

// Rating < 200 finds only "Two" (150), because unrated tracks (0) fail the fixed Rating>=1. Year
// 2001 with duration >= 100 leaves out "Two" (20). In the path, '_' matches one character, so a1
// and a2 match but a3.ogg does not. "At most 1 track" counts albums by key: Alpha of A has two
// tracks, while Alpha of B, with "Five", has one.
TEST_F(QueryLibrary, FilterConditionsSelectTheRightTracks) {
    struct Case {
        const char* what;
        std::function<void(TracksFilter&)> fill;
        Names titles;
    };
    ArtistRecord a;
    ASSERT_TRUE(store->FindArtist("A", a));
    std::vector<Case> cases = {
        {"artist key", [&](TracksFilter& f) { f.artID.Set(a.ID, 1); }, {"One", "Two", "Three"}},
        {"artist name, equal ignores case", [](TracksFilter& f) { f.artistName.Set("b", 1); },
         {"rock 'n' roll", "Five"}},
        {"rating >= 100", [](TracksFilter& f) { f.rating.Set(100, 2); }, {"Two", "rock 'n' roll"}},
        {"rating < 200 never matches unrated", [](TracksFilter& f) { f.rating.Set(200, 3); }, {"Two"}},
        {"title with apostrophes", [](TracksFilter& f) { f.name.Set("'n'", 2); }, {"rock 'n' roll"}},
        {"album and genre names", [](TracksFilter& f) {
             f.albumName.Set("alpha", 1);
             f.genreName.Set("Jazz", 1);
         }, {"Five"}},
        {"year and duration", [](TracksFilter& f) {
             f.year.Set(2001, 1);
             f.duration.Set(100, 2);
         }, {"One", "100% pure"}},
        {"path contains, user wildcard kept", [](TracksFilter& f) { f.location.Set("/music/a_.mp3", 2); },
         {"One", "Two"}},
        {"January 2008 by month index", [](TracksFilter& f) { f.monthAdded.Set(24096, 1); }, {"One", "Two"}},
        {"injection attempt is a plain text", [](TracksFilter& f) { f.name.Set("x' OR 'a'='a", 1); }, {}},
        {"artists with more than 2 tracks", [](TracksFilter& f) { f.artistGroupCount.Set(2, 2); },
         {"One", "Two", "Three"}},
        {"albums with at most 1 track", [](TracksFilter& f) { f.albumGroupCount.Set(1, 1); },
         {"Three", "rock 'n' roll", "Five", "100% pure"}},
    };
    for (const Case& c : cases) {
        TracksFilter f;
        c.fill(f);
        bool ok = false;
        EXPECT_EQ(Titles(f, &ok), c.titles) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
}

// The condition compares with 2008-03-07 00:00:00. t[4], added at exactly that time, is neither
// later nor earlier.
TEST_F(QueryLibrary, DateConditionStandsForMidnight) {
    TracksFilter later;
    later.dateAdded.Set(At(2008, 3, 7, 18, 30), 1);  // the time of day does not count
    EXPECT_EQ(Titles(later), (Names{"Five", "100% pure"}));  // 00:00:00 itself is not later
    TracksFilter earlier;
    earlier.dateAdded.Set(At(2008, 3, 7, 18, 30), 2);
    EXPECT_EQ(Titles(earlier), (Names{"One", "Two", "Three"}));
}

// This test uses the base fixture, without the six tracks.
TEST_F(LibraryTest, AnEmptyLibraryHasNoTracksUntilOneIsAdded) {
    EXPECT_FALSE(store->HasTracks());
    AddTrack(AddCollection("Music", "/music"), "/music/one.mp3", {"A", "Alpha", "One", "Rock", 2001, 0, 200});
    EXPECT_TRUE(store->HasTracks());
}

// A has 3 tracks and B has 2, so a group count greater than 1 keeps those two artists. Albums
// grouped by key count 5, and grouped by name count 4, with "Alpha" at 2 + 1 = 3 tracks. Month
// indexes: 24096 is January 2008, 24098 is March 2008, and 24108 is January 2009.
TEST_F(QueryLibrary, ArtistAlbumGenreYearMonthGroups) {
    FullArtistRecordCollection artists;
    ASSERT_TRUE(store->GetArtistGroups(artists, TracksFilter()));
    std::map<std::string, int> counts;
    for (auto& r : artists) counts[r->artist.name] = r->artist.trackCount;
    EXPECT_EQ(counts, (std::map<std::string, int>{{"A", 3}, {"B", 2}, {"C", 1}}));
    EXPECT_EQ(artists.front()->genre.name, "Rock");

    TracksFilter moreThanOne;
    moreThanOne.groupCount.Set(1, 2);
    artists.clear();
    ASSERT_TRUE(store->GetArtistGroups(artists, moreThanOne));
    EXPECT_EQ(artists.size(), 2u);

    FullAlbumRecordCollection albums;
    ASSERT_TRUE(store->GetAlbumGroups(albums, TracksFilter()));
    EXPECT_EQ(albums.size(), 5u);  // Alpha of A and Alpha of B are two albums
    FullAlbumRecordCollection names;
    ASSERT_TRUE(store->GetAlbumNameGroups(names, TracksFilter()));
    ASSERT_EQ(names.size(), 4u);
    for (auto& r : names)
        if (r->album.name == "Alpha") {
            EXPECT_EQ(r->album.trackCount, 3);
            EXPECT_EQ(r->artist.name, "A");  // the first album stands for the group
        }

    ArtistRecord b;
    ASSERT_TRUE(store->FindArtist("B", b));
    TracksFilter ofB;
    ofB.artID.Set(b.ID, 1);
    albums.clear();
    ASSERT_TRUE(store->GetAlbumGroups(albums, ofB));
    ASSERT_EQ(albums.size(), 2u);
    for (auto& r : albums) EXPECT_EQ(r->album.trackCount, 1);

    GenreRecordCollection genres;
    ASSERT_TRUE(store->GetGenreGroups(genres, TracksFilter(), true));
    std::map<std::string, int> g;
    for (auto& r : genres) g[r->name] = r->trackCount;
    EXPECT_EQ(g, (std::map<std::string, int>{{"Jazz", 3}, {"Rock", 3}}));
    genres.clear();
    ASSERT_TRUE(store->GetGenreGroups(genres, TracksFilter(), false));
    EXPECT_EQ(genres.size(), 3u);  // with "[Unknown]", uncounted
    EXPECT_EQ(genres.front()->trackCount, -1);

    YearRecordCollection years;
    ASSERT_TRUE(store->GetYearGroups(years, TracksFilter()));
    std::map<int, int> y;
    for (auto& r : years) y[r->year] = r->trackCount;
    EXPECT_EQ(y, (std::map<int, int>{{1999, 1}, {2001, 3}, {2003, 2}}));

    MonthAddedRecordCollection months;
    ASSERT_TRUE(store->GetMonthAddedGroups(months, TracksFilter()));
    std::map<int, int> m;
    for (auto& r : months) m[r->month] = r->trackCount;
    EXPECT_EQ(m, (std::map<int, int>{{24096, 2}, {24098, 3}, {24108, 1}}));
}

// "Empty" is still listed, with zeros for its count and sums. The test expects each track size to
// be 4000, and the durations to sum to those of the fixture. Both collections are of type 1, and
// none is of type 4.
TEST_F(QueryLibrary, CollectionGroupsKeepEmptyCollectionsAtZero) {
    CollectionRecordCollection col;
    ASSERT_TRUE(store->GetCollectionGroups(col, TracksFilter(), true));
    ASSERT_EQ(col.size(), 2u);
    std::map<std::string, CollectionRecord> by;
    for (auto& r : col) by[r->name] = *r;
    EXPECT_EQ(by["Main"].trackCount, 6);
    EXPECT_EQ(by["Main"].sumSize, 6 * 4000);
    EXPECT_EQ(by["Main"].sumDuration, 200 + 20 + 60 + 300 + 100 + 100);
    EXPECT_EQ(by["Empty"].trackCount, 0);
    EXPECT_EQ(by["Empty"].sumSize, 0);
    EXPECT_EQ(by["Empty"].sumDuration, 0);

    CollectionRecordCollection byType;
    ASSERT_TRUE(store->GetCollectionsByType(byType, 1));
    EXPECT_EQ(byType.size(), 2u);
    byType.clear();
    ASSERT_TRUE(store->GetCollectionsByType(byType, 4));
    EXPECT_TRUE(byType.empty());
}

// A name condition needs the Artists table. The plain track query and the year groups fail on it,
// and they leave the collection they were given as it was. CountTracks gives 0.
TEST_F(QueryLibrary, StatementsRefuseFieldsOfTablesTheyDoNotJoin) {
    TracksFilter f;
    f.artistName.Set("A", 1);
    TrackRecordCollection tracks;
    tracks.push_back(std::make_shared<TrackRecord>());  // earlier content stays untouched
    EXPECT_FALSE(store->GetTrackRecordCollection(tracks, f));
    EXPECT_EQ(tracks.size(), 1u);
    EXPECT_EQ(store->CountTracks(f), 0);
    YearRecordCollection years;
    EXPECT_FALSE(store->GetYearGroups(years, f));
    EXPECT_TRUE(years.empty());
}

// Only "Two" and "rock 'n' roll" have a rating of at least 1. "Alpha" matches both albums of that
// name, t[1], t[2] and t[5]. Random keys contain no duplicates, and asking for 50 out of 6 returns
// all six.
TEST_F(QueryLibrary, CountsKeysAndRandomKeys) {
    EXPECT_EQ(store->CountTracks(TracksFilter()), 6);
    TracksFilter rated;
    rated.rating.Set(1, 2);
    EXPECT_EQ(store->CountTracks(rated), 2);

    TracksFilter alpha;
    alpha.albumName.Set("Alpha", 1);
    std::vector<int> ids;
    ASSERT_TRUE(store->GetTrackIDs(ids, alpha));
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), (std::set<int>{t[1], t[2], t[5]}));

    std::set<int> all;
    for (auto& [k, v] : t) all.insert(v);
    std::vector<int> pick;
    ASSERT_TRUE(store->GetRandomTrackIDs(pick, TracksFilter(), 4));
    ASSERT_EQ(pick.size(), 4u);
    EXPECT_EQ(std::set<int>(pick.begin(), pick.end()).size(), 4u);
    for (int id : pick) EXPECT_TRUE(all.count(id));
    pick.clear();
    ASSERT_TRUE(store->GetRandomTrackIDs(pick, TracksFilter(), 50));
    EXPECT_EQ(std::set<int>(pick.begin(), pick.end()), all);
}

// Missing keys, including album key 0, return false. Collection 0 in a path lookup means any
// collection, while the empty collection's key finds nothing.
TEST_F(QueryLibrary, SingleRecordsByKeyAndPath) {
    FullTrackRecordSP r;
    ASSERT_TRUE(store->GetFullTrackRecord(t[3], r));
    EXPECT_EQ(r->track.name, "Three");
    EXPECT_FALSE(store->GetFullTrackRecord(99999, r));

    FullArtistRecordSP ar;
    ASSERT_TRUE(store->GetFullArtistRecord(r->artist.ID, ar));
    EXPECT_EQ(ar->artist.name, "A");
    EXPECT_EQ(ar->genre.name, "Rock");
    EXPECT_EQ(ar->artist.trackCount, -1);
    FullAlbumRecordSP al;
    ASSERT_TRUE(store->GetFullAlbumRecord(r->album.ID, al));
    EXPECT_EQ(al->album.name, "Beta");
    EXPECT_EQ(al->artist.name, "A");
    EXPECT_FALSE(store->GetFullAlbumRecord(0, al));

    FullTrackRecordSP byPath;
    ASSERT_TRUE(store->GetFullTrackRecordByLocation("/music/b1.mp3", 0, byPath));
    EXPECT_EQ(byPath->track.ID, t[4]);
    EXPECT_TRUE(store->GetFullTrackRecordByLocation("/music/b1.mp3", mainID, byPath));
    EXPECT_FALSE(store->GetFullTrackRecordByLocation("/music/b1.mp3", emptyID, byPath));
    EXPECT_FALSE(store->GetFullTrackRecordByLocation("/MUSIC/b1.mp3", 0, byPath));  // paths keep their case
    FullTrackRecordCollection same;
    ASSERT_TRUE(store->GetFullTrackRecordsByLocation(same, "/music/a1.mp3"));
    EXPECT_EQ(same.size(), 1u);
}

// The third argument limits the list to 2 of the 6 tracks.
TEST_F(QueryLibrary, LimitStopsEarly) {
    FullTrackRecordCollection col;
    ASSERT_TRUE(store->GetFullTrackRecordCollection(col, TracksFilter(), 2));
    EXPECT_EQ(col.size(), 2u);
}

// An empty search text succeeds and returns no rows. The text is matched, without regard to case,
// against the title, artist, album and path. "0%p" matches "100% pure" through the wildcard.
TEST_F(QueryLibrary, SimpleSearch) {
    FullTrackRecordCollection col;
    EXPECT_TRUE(store->SimpleSearch(col, ""));
    EXPECT_TRUE(col.empty());

    auto titles = [&](const std::string& text) {
        FullTrackRecordCollection c;
        EXPECT_TRUE(store->SimpleSearch(c, text));
        Names n;
        for (auto& r : c) n.insert(r->track.name);
        return n;
    };
    EXPECT_EQ(titles("ROCK"), (Names{"rock 'n' roll"}));
    EXPECT_EQ(titles("gamm"), (Names{"rock 'n' roll"}));      // album
    EXPECT_EQ(titles("b"), (Names{"rock 'n' roll", "Five", "Three"}));  // artist, path or album
    EXPECT_EQ(titles("flac"), (Names{"100% pure"}));         // path
    EXPECT_EQ(titles("'n'"), (Names{"rock 'n' roll"}));
    EXPECT_EQ(titles("x' OR '1'='1"), Names{});
    EXPECT_EQ(titles("0%p"), (Names{"100% pure"}));  // '%' keeps its LIKE meaning
}

// An empty text is refused. The search looks only in texts of the given kind, so the kind 3
// comment on t[3] is not found. Matching ignores case.
TEST_F(QueryLibrary, InfoSearch) {
    FullTrackRecordCollection col;
    EXPECT_FALSE(store->InfoSearch(col, "", 4));
    ASSERT_TRUE(store->SetTrackInfo(t[2], 4, "Hello darkness, my old friend"));
    ASSERT_TRUE(store->SetTrackInfo(t[3], 3, "my old friend in a comment"));
    ASSERT_TRUE(store->InfoSearch(col, "OLD FRIEND", 4));
    ASSERT_EQ(col.size(), 1u);
    EXPECT_EQ(col[0]->track.ID, t[2]);
    col.clear();
    ASSERT_TRUE(store->InfoSearch(col, "nothing like it", 4));
    EXPECT_TRUE(col.empty());
}
