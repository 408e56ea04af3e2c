// Media kinds, ratings, month indexes and dates of the library records.
#include <gtest/gtest.h>

#include "library/DataRecords.h"
#include "library/SQLManager.h"

TEST(DbRecords, MediaKindFromPath) {
    struct Case {
        const char* path;
        int kind;
    } cases[] = {
        {"/m/a.mp3", 1},   {"/m/a.MP2", 2},     {"/m/a.wma", 3},    {"/m/a.cda", 4},    {"/m/a.ogg", 5},
        {"/m/a.mp1", 6},   {"/m/a.aiff", 7},    {"/m/a.XM", 8},     {"/m/a.it", 9},     {"/m/a.s3m", 10},
        {"/m/a.mod", 11},  {"/m/a.mtm", 12},    {"/m/a.umx", 13},   {"/m/a.mo3", 14},   {"/m/a.mpc", 15},
        {"/m/a.FLAC", 16}, {"/m/a.flac", 16},   {"/m/a.mid", 17},   {"/m/a.midi", 18},  {"/m/a.ac3", 19},
        {"/m/a.mp4", 20},  {"/m/a.aac", 21},    {"/m/a.ape", 22},   {"/m/a.m4a", 23},   {"/m/a.WAV", 24},
        // Appended later; the first 24 never move (stored libraries hold them).
        {"/m/a.m4b", 25},  {"/m/a.M4P", 26},    {"/m/a.m4r", 27},   {"/m/a.3g2", 28},   {"/m/a.opus", 29},
        {"/m/a.spx", 30},  {"/m/a.oga", 31},    {"/m/a.wv", 32},    {"/m/a.WV", 32},    {"/m/a.tta", 33},
        {"/m/a.aif", 34},  {"/m/a.aifc", 35},   {"/m/a.eac3", 36},  {"/m/a.dsf", 37},   {"/m/a.dff", 38},
        {"/m/a.tak", 39},  {"/m/a.shn", 40},    {"/m/a.pus", 0},    {"/m/awv", 0},      {"/m/a.wv.txt", 0},
        {"/m/a.mpg", 100}, {"/m/a.mpeg", 101},  {"/m/a.avi", 102},  {"/m/a.wmv", 103},  {"/m/a.ogm", 104},
        {"http://radio.example/stream", 200},   {"http://x", 200},  {"/m/a.txt", 0},    {"/m/noext", 0},
        {"a.mp", 0},       {".mp3", 0},         {"", 0},            {"/m/a.xm.txt", 0}, {"/m/song.mp3.", 0},
    };
    // Streaming c.path into the expectation names the failing path, since one loop checks every
    // case.
    for (const Case& c : cases) EXPECT_EQ(GetMediaTypeFromPath(c.path), c.kind) << c.path;
}

TEST(DbRecords, RatingsAndMonthIndex) {
    EXPECT_EQ(RatingFromStars(0), 0);
    // Each star is worth 50 rating points, so 3.5 stars trace to 3.5 * 50 = 175.
    EXPECT_EQ(RatingFromStars(1), 50);
    EXPECT_EQ(RatingFromStars(3.5), 175);
    EXPECT_EQ(RatingFromStars(5), 250);
    // Stars outside 0-5 count as the nearest end: never more than five stars' worth.
    EXPECT_EQ(RatingFromStars(7), 250);
    EXPECT_EQ(RatingFromStars(-1), 0);
    EXPECT_DOUBLE_EQ(StarsFromRating(175), 3.5);
    // A stored 255 reads back as 5.0, not 5.1, so readings above 250 are held at five stars.
    EXPECT_DOUBLE_EQ(StarsFromRating(255), 5.0);
    EXPECT_DOUBLE_EQ(StarsFromRating(0), 0.0);
    DbDateTime jan2008;
    jan2008.year = 2008;
    jan2008.month = 1;
    jan2008.day = 15;
    // The expected value is 2008 * 12 + (1 - 1) = 24096: years count twelve months each and
    // January counts as month 0.
    EXPECT_EQ(GetMonthIndex(jan2008), 24096);
}

TEST(DbRecords, DatesAndTextHelpers) {
    DbDateTime d;
    ASSERT_TRUE(DbDateTime::FromSqlText("2008-03-07 21:05:09", d));
    EXPECT_EQ(d.ToSqlText(), "2008-03-07 21:05:09");
    // The text form survives a round trip through time_t unchanged.
    EXPECT_EQ(DbDateTime::FromTimeT(d.ToTimeT()).ToSqlText(), "2008-03-07 21:05:09");
    // A text that is not in "YYYY-MM-DD HH:MM:SS" form is refused. The next check shows the
    // refused parse leaves d all zero rather than holding the earlier date.
    EXPECT_FALSE(DbDateTime::FromSqlText("7/3/2008", d));
    EXPECT_TRUE(d.IsZero());
    // An all-zero date prints as an empty string rather than a zero timestamp.
    EXPECT_EQ(DbDateTime().ToSqlText(), "");
    EXPECT_EQ(SQLManager::CutText("abc", 2), "ab");
    // CutText counts characters, not bytes: two of the two-byte umlauts are kept whole, and so is
    // the three-byte euro sign with a limit of 1.
    EXPECT_EQ(SQLManager::CutText("äöü", 2), "äö");
    EXPECT_EQ(SQLManager::CutText("€uro", 1), "€");
    EXPECT_EQ(SQLManager::CutText("ab", 5), "ab");
    EXPECT_EQ(SQLManager::TrimTagText(" \t Abba\r\n"), "Abba");
    EXPECT_EQ(SQLManager::TrimTagText(" \r\n"), "");
    FullTrackRecord full;
    // The nested album, artist and genre records start with trackCount -1 rather than 0.
    EXPECT_EQ(full.album.trackCount, -1);
    EXPECT_EQ(full.artist.trackCount, -1);
    EXPECT_EQ(full.genre.trackCount, -1);
    EXPECT_EQ(HistLogRecord().actID, 1);
}
