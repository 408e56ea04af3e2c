// The play history: logging, lists with their filters, ranks, distributions, totals
// and similar artists.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "QueryTestLibrary.h"

using namespace querytest;

namespace {

class HistoryStore : public LibraryTest {
protected:
    void Play(const std::string& artist, const std::string& title, int times, int action = 1,
              DbDateTime when = At(2020, 5, 1, 12)) {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(store->HistoryLogTrack(artist, title, action, when));
    }
};

}  // namespace

// The second call spells the artist "NINA", yet the artist count stays at 1, so the artist row is
// found again without regard to case. The track is reused too, which leaves one HistTracks row and
// two HistLog rows.
TEST_F(HistoryStore, LoggingReusesArtistAndTrackRows) {
    EXPECT_TRUE(store->HistoryLogTrack("Nina", "Sinnerman", 1, At(2020, 1, 2, 3, 4, 5)));
    EXPECT_TRUE(store->HistoryLogTrack("NINA", "Sinnerman", 2, At(2020, 1, 3)));
    EXPECT_EQ(store->Int("SELECT count(*) FROM HistArtists WHERE Name='Nina'"), 1);
    EXPECT_EQ(store->Int("SELECT count(*) FROM HistTracks"), 1);
    EXPECT_EQ(store->Int("SELECT count(*) FROM HistLog"), 2);

    // A null date, artist and title and an action of 0 put no filter on the list. The indexes
    // below expect the rows in the order they were logged.
    FullHistLogRecordCollection log;
    ASSERT_TRUE(store->GetHistLogRecords(log, nullptr, nullptr, nullptr, nullptr, 0));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]->artist.name, "Nina");  // stored as first written
    EXPECT_EQ(log[0]->track.name, "Sinnerman");
    EXPECT_EQ(log[0]->log.dateAdded, At(2020, 1, 2, 3, 4, 5));
    EXPECT_EQ(log[1]->log.actID, 2);
}

// Action codes 3 and 0 are refused, and so are an empty artist and an empty title. The counts that
// follow show that none of these calls left a log row or a track row behind.
TEST_F(HistoryStore, RefusesBadInput) {
    EXPECT_FALSE(store->HistoryLogTrack("A", "T", 3, At(2020, 1, 1)));
    EXPECT_FALSE(store->HistoryLogTrack("A", "T", 0, At(2020, 1, 1)));
    EXPECT_FALSE(store->HistoryLogTrack("", "T", 1, At(2020, 1, 1)));
    EXPECT_FALSE(store->HistoryLogTrack("A", "", 1, At(2020, 1, 1)));
    EXPECT_EQ(store->Int("SELECT count(*) FROM HistLog"), 0);
    EXPECT_EQ(store->Int("SELECT count(*) FROM HistTracks"), 0);
    HistLogRecord r;
    r.trackID = 0;
    // A record that points at track key 0 is refused.
    EXPECT_FALSE(store->AddHistLogRecord(r));
}

// Ties share a rank, and the next rank skips past them. Here "nine" and "also nine" both have 9
// plays and rank 1, "seven" ranks 3 rather than 2, and "five" ranks 4. Only action 1 counts as a
// play. A track logged only with action 2, or never logged at all, still returns true, with rank 0
// and hits 0.
TEST_F(HistoryStore, RanksShareTiesAndSkip) {
    Play("X", "nine", 9);
    Play("X", "seven", 7);
    Play("Y", "five", 5);
    Play("Y", "also nine", 9);
    Play("Y", "started only", 4, 2);  // user starts are not plays
    struct Case {
        const char* artist;
        const char* title;
        int rank;
        int hits;
    } cases[] = {{"X", "nine", 1, 9},       {"Y", "also nine", 1, 9}, {"X", "seven", 3, 7},
                 {"Y", "five", 4, 5},       {"Y", "started only", 0, 0}, {"Z", "never", 0, 0}};
    for (const Case& c : cases) {
        TrackHistoryStats s;
        EXPECT_TRUE(store->GetTrackHistoryStats(c.artist, c.title, nullptr, nullptr, s)) << c.title;
        EXPECT_EQ(s.rank, c.rank) << c.title;
        EXPECT_EQ(s.hits, c.hits) << c.title;
    }
}

// The lookup "x"/"T" finds "X"/"t", so matching ignores case. Both ends of the window stand for
// midnight. The January play falls before the window, and "u" at 08:00 on 2020-02-11 falls after
// the end at 00:00, so "t" ranks alone with its two plays of 2020-02-10.
TEST_F(HistoryStore, TrackStatsWithinDates) {
    Play("X", "t", 1, 1, At(2020, 1, 10, 8));
    Play("X", "t", 2, 1, At(2020, 2, 10, 8));
    Play("X", "u", 5, 1, At(2020, 2, 11, 8));
    DbDateTime from = At(2020, 2, 1, 15);  // counts from midnight of that day
    DbDateTime to = At(2020, 2, 11);
    TrackHistoryStats s;
    ASSERT_TRUE(store->GetTrackHistoryStats("x", "T", &from, &to, s));
    EXPECT_EQ(s.hits, 2);
    EXPECT_EQ(s.rank, 1);  // "u" is outside the window
    EXPECT_EQ(s.firstTime, At(2020, 2, 10, 8));
    EXPECT_EQ(s.lastTime, At(2020, 2, 10, 8));
}

// An unknown track returns true with empty stats. A statement that cannot run, here because its
// table was dropped, returns false instead.
TEST_F(HistoryStore, TrackStatsReportAFailingStatement) {
    Play("X", "t", 1);
    ASSERT_GE(store->Exec("DROP TABLE HistTracks"), 0);
    TrackHistoryStats s;
    EXPECT_FALSE(store->GetTrackHistoryStats("X", "t", nullptr, nullptr, s));
}

// Each entry gives how many tracks (or artists) share one play count, in the order of falling
// hits. Tracks a1 and a2 have 3 plays each, which gives {hits 3, count 2}, and b1 gives {1, 1}. b2
// has only action 2 entries, so it appears nowhere. Artist A has 3 + 3 = 6 plays, and B has 1.
TEST_F(HistoryStore, HitsDistributions) {
    Play("A", "a1", 3);
    Play("A", "a2", 3);
    Play("B", "b1", 1);
    Play("B", "b2", 2, 2);  // not a play
    std::vector<HitsDistributionEntry> tracks;
    ASSERT_TRUE(store->GetTrackHitsDistribution(tracks));
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].hits, 3);
    EXPECT_EQ(tracks[0].count, 2);
    EXPECT_EQ(tracks[1].hits, 1);
    EXPECT_EQ(tracks[1].count, 1);
    std::vector<HitsDistributionEntry> artists;
    ASSERT_TRUE(store->GetArtistHitsDistribution(artists));
    ASSERT_EQ(artists.size(), 2u);
    EXPECT_EQ(artists[0].hits, 6);
    EXPECT_EQ(artists[0].count, 1);
    EXPECT_EQ(artists[1].hits, 1);
}

TEST_F(HistoryStore, TotalsByActionCode) {
    // On an empty history the call still succeeds, with a zero count and a zero first date.
    HistoryTotals empty;
    ASSERT_TRUE(store->GetHistoryTotals(empty));
    EXPECT_EQ(empty.playCount, 0);
    EXPECT_TRUE(empty.firstPlay.IsZero());

    Play("A", "a", 1, 1, At(2019, 12, 31, 23, 59, 59));
    Play("A", "a", 2, 1, At(2020, 3, 1));
    Play("A", "b", 3, 2, At(2018, 1, 1));  // user starts: counted apart, dates ignored
    // playCount counts only action 1 rows (1 + 2), and userPlayCount counts the three action 2
    // rows. The first and last play dates come from action 1 rows only, so the 2018 user starts do
    // not move firstPlay.
    HistoryTotals t;
    ASSERT_TRUE(store->GetHistoryTotals(t));
    EXPECT_EQ(t.playCount, 3);
    EXPECT_EQ(t.userPlayCount, 3);
    EXPECT_EQ(t.firstPlay, At(2019, 12, 31, 23, 59, 59));
    EXPECT_EQ(t.lastPlay, At(2020, 3, 1));
}

// The row at exactly 00:00:00 on July 1 is neither later nor earlier than that midnight, so no
// date bound alone returns it. Artist and title filters match a part of the text without regard to
// case, so "an" finds "Ann" and "MOR" finds "Morning". A text full of quotes matches as plain text
// and finds nothing. Action 0 means every action.
TEST_F(HistoryStore, ListsFilterByDatesTextsAndAction) {
    Play("Ann", "Early", 1, 1, At(2021, 6, 30, 23, 59, 59));
    Play("Ann", "Midnight", 1, 1, At(2021, 7, 1, 0, 0, 0));
    Play("Ann", "Morning", 1, 1, At(2021, 7, 1, 9));
    Play("Bob", "Late", 1, 2, At(2021, 7, 2, 9));
    auto titles = [&](const DbDateTime* from, const DbDateTime* to, const std::string* artist,
                      const std::string* title, int action) {
        FullHistLogRecordCollection col;
        EXPECT_TRUE(store->GetHistLogRecords(col, from, to, artist, title, action));
        std::set<std::string> out;
        for (auto& r : col) out.insert(r->track.name);
        return out;
    };
    using S = std::set<std::string>;
    DbDateTime july1 = At(2021, 7, 1, 12);  // the date stands for its midnight
    DbDateTime july2 = At(2021, 7, 2);
    EXPECT_EQ(titles(&july1, nullptr, nullptr, nullptr, 0), (S{"Morning", "Late"}));  // later than 00:00:00
    EXPECT_EQ(titles(nullptr, &july1, nullptr, nullptr, 0), (S{"Early"}));          // earlier than 00:00:00
    EXPECT_EQ(titles(&july1, &july2, nullptr, nullptr, 0), (S{"Morning"}));
    std::string ann = "an", mor = "MOR", quote = "x' OR 'a'='a";
    EXPECT_EQ(titles(nullptr, nullptr, &ann, nullptr, 0), (S{"Early", "Midnight", "Morning"}));
    EXPECT_EQ(titles(nullptr, nullptr, &ann, &mor, 0), (S{"Morning"}));
    EXPECT_EQ(titles(nullptr, nullptr, &quote, nullptr, 0), S{});
    EXPECT_EQ(titles(nullptr, nullptr, nullptr, nullptr, 2), (S{"Late"}));
    EXPECT_EQ(titles(nullptr, nullptr, nullptr, nullptr, 1).size(), 3u);

    FullHistLogRecordCollection limited;
    // The last argument limits the number of rows returned.
    ASSERT_TRUE(store->GetHistLogRecords(limited, nullptr, nullptr, nullptr, nullptr, 0, 2));
    EXPECT_EQ(limited.size(), 2u);
}

// A has "one" 5 times and "two" once, as plays. B has "three" 2 times as plays and 7 times as user
// starts.
TEST_F(HistoryStore, TrackAndArtistStats) {
    Play("A", "one", 4, 1, At(2020, 1, 1));
    Play("A", "one", 1, 1, At(2020, 2, 1));
    Play("A", "two", 1, 1, At(2020, 1, 5));
    Play("B", "three", 2, 1, At(2020, 1, 3));
    Play("B", "three", 7, 2, At(2020, 1, 3));

    FullHistTrackRecordCollection tracks;
    // With action 1 and a limit of 0, all three tracks come back. The test expects them by falling
    // hits: one (5), three (2), two (1).
    ASSERT_TRUE(store->GetHistTrackStats(tracks, nullptr, nullptr, nullptr, nullptr, 1, 0, true));
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0]->track.name, "one");
    EXPECT_EQ(tracks[0]->artist.name, "A");
    EXPECT_EQ(tracks[0]->hits, 5);
    EXPECT_EQ(tracks[0]->firstTime, At(2020, 1, 1));
    EXPECT_EQ(tracks[0]->lastTime, At(2020, 2, 1));
    EXPECT_EQ(tracks[1]->track.name, "three");
    EXPECT_EQ(tracks[1]->hits, 2);

    tracks.clear();
    // Action 0 adds the user starts, which gives "three" 2 + 7 = 9. A limit of 1 keeps only the
    // top row.
    ASSERT_TRUE(store->GetHistTrackStats(tracks, nullptr, nullptr, nullptr, nullptr, 0, 1, true));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]->track.name, "three");  // both actions: 9
    EXPECT_EQ(tracks[0]->hits, 9);

    std::string b = "b";
    tracks.clear();
    // The artist filter "b" matches B by part of its name, so only "three" remains.
    ASSERT_TRUE(store->GetHistTrackStats(tracks, nullptr, nullptr, &b, nullptr, 1));
    ASSERT_EQ(tracks.size(), 1u);

    FullHistArtistRecordCollection artists;
    ASSERT_TRUE(store->GetHistArtistStats(artists, nullptr, nullptr, nullptr, nullptr, 1, 0, true));
    ASSERT_EQ(artists.size(), 2u);
    EXPECT_EQ(artists[0]->artist.name, "A");
    EXPECT_EQ(artists[0]->hits, 6);
    EXPECT_EQ(artists[0]->firstTime, At(2020, 1, 1));
    EXPECT_EQ(artists[0]->lastTime, At(2020, 2, 1));

    std::string two = "TWO";
    artists.clear();
    // The title filter matches "two" without regard to case, so A is counted with that one play
    // only.
    ASSERT_TRUE(store->GetHistArtistStats(artists, nullptr, nullptr, nullptr, &two, 1));
    ASSERT_EQ(artists.size(), 1u);
    EXPECT_EQ(artists[0]->hits, 1);

    DbDateTime from = At(2020, 1, 2);
    artists.clear();
    // From 2020-01-02, A keeps one February play of "one" plus "two" on January 5, and B keeps its
    // two plays of January 3. Each artist then has 2 hits.
    ASSERT_TRUE(store->GetHistArtistStats(artists, &from, nullptr, nullptr, nullptr, 1, 0, true));
    ASSERT_EQ(artists.size(), 2u);
    EXPECT_EQ(artists[0]->hits, 2);  // A: "one" in February and "two"; B: 2
}

// The key of one listed row deletes exactly that row and leaves the other play of the same track.
TEST_F(HistoryStore, DeleteLogRow) {
    Play("A", "a", 2);
    FullHistLogRecordCollection col;
    ASSERT_TRUE(store->GetHistLogRecords(col, nullptr, nullptr, nullptr, nullptr, 0));
    ASSERT_EQ(col.size(), 2u);
    EXPECT_TRUE(store->DeleteHistLogRecord(col[0]->log.ID));
    EXPECT_EQ(store->Int("SELECT count(*) FROM HistLog"), 1);
}

// Me has Rock twice and Jazz once. Other shares both genres, and Third shares only Rock, since Pop
// is not one of Me's genres. genreMatches counts the shared genres.
TEST_F(HistoryStore, SimilarArtistsThroughSharedGenres) {
    int c = AddCollection("Main", "/m");
    AddTrack(c, "/m/1.mp3", {"Me", "x", "1", "Rock"});
    AddTrack(c, "/m/2.mp3", {"Me", "x", "2", "Rock"});
    AddTrack(c, "/m/3.mp3", {"Me", "x", "3", "Jazz"});
    AddTrack(c, "/m/4.mp3", {"Other", "y", "4", "Rock"});
    AddTrack(c, "/m/5.mp3", {"Other", "y", "5", "Jazz"});
    AddTrack(c, "/m/6.mp3", {"Third", "z", "6", "Rock"});
    AddTrack(c, "/m/7.mp3", {"Third", "z", "7", "Pop"});
    AddTrack(c, "/m/8.mp3", {"Third", "z", "8", "Pop"});
    AddTrack(c, "/m/9.mp3", {"Nobody", "w", "9", ""});
    ArtistRecord me, other, third, nobody;
    ASSERT_TRUE(store->FindArtist("Me", me));
    ASSERT_TRUE(store->FindArtist("Other", other));
    ASSERT_TRUE(store->FindArtist("Third", third));
    ASSERT_TRUE(store->FindArtist("Nobody", nobody));

    std::vector<SimilarArtist> list;
    ASSERT_TRUE(store->GetSimilarArtists(list, me.ID, 5, 5));
    ASSERT_EQ(list.size(), 2u);
    // Other: Rock 1*2/2 + Jazz 1*1/2 = 1.5 over two genres; Third: Rock 1*2/3.
    EXPECT_EQ(list[0].artID, other.ID);
    EXPECT_DOUBLE_EQ(list[0].score, 1.5);
    EXPECT_EQ(list[0].genreMatches, 2);
    EXPECT_EQ(list[1].artID, third.ID);
    EXPECT_NEAR(list[1].score, 2.0 / 3.0, 1e-12);
    EXPECT_EQ(list[1].genreMatches, 1);

    list.clear();
    // The last two arguments narrow the search, so a single artist comes back.
    ASSERT_TRUE(store->GetSimilarArtists(list, me.ID, 1, 1));  // only Rock, only its first artist
    ASSERT_EQ(list.size(), 1u);

    list.clear();
    // Nobody's tracks have an empty genre, and the search finds no artist through it.
    ASSERT_TRUE(store->GetSimilarArtists(list, nobody.ID, 5, 5));  // genre 1 only
    EXPECT_TRUE(list.empty());
}
