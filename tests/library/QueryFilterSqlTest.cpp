// The statements a TracksFilter turns into, with the values bound to them.
#include <gtest/gtest.h>

#include <cstring>

#include "library/ADODatabase.h"
#include "library/TracksFilterSQL.h"

namespace {

// Builds a date from year to minute. The seconds keep the default value of DbDateTime.
DbDateTime Day(int y, int m, int d, int h = 0, int mi = 0) {
    DbDateTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    return t;
}

}  // namespace

// With nothing set, the track query is exactly the bare TrackSelect, and there is no HAVING
// clause.
TEST(QueryFilterSql, EmptyFilterHasNoCondition) {
    TracksFilter f;
    QueryCondition c = TracksFilterSQL::Conditions(f);
    EXPECT_TRUE(c.Empty());
    EXPECT_EQ(c.WhereSql(), "");
    EXPECT_EQ(TracksFilterSQL::TrackQuery(f).sql, TracksFilterSQL::TrackSelect);
    EXPECT_EQ(TracksFilterSQL::HavingClause(f), "");
}

// Each case sets one field. Describe prints the statement part followed by its bound values in
// brackets, with texts in single quotes that are not escaped.
TEST(QueryFilterSql, SingleConditionsBindTheirValues) {
    struct Case {
        const char* what;
        TracksFilter filter;
        const char* runs;  // the statement part and its bound values
    };
    std::vector<Case> cases;
    {
        TracksFilter f;
        f.rating.Set(3, 2);
        // Kind 2 on a number means ">=". The rating adds a fixed Rating>=1 that binds no value.
        cases.push_back({"rating >= 3 also excludes unrated", f, " AND Tracks.Rating>=? AND Tracks.Rating>=1 [3]"});
    }
    {
        TracksFilter f;
        f.name.Set("rock 'n' roll", 2);
        // Kind 2 on a text means "contains", so the value is bound wrapped in '%'.
        cases.push_back({"name contains, apostrophes as they are", f, " AND Tracks.Name LIKE ? ['%rock 'n' roll%']"});
    }
    {
        TracksFilter f;
        f.artistName.Set("O'Brien", 1);
        cases.push_back({"artist name equal", f, " AND Artists.Name = ? ['O'Brien']"});
    }
    {
        TracksFilter f;
        // Kind 1 on a date means "later than", with the hour and minute replaced by midnight.
        f.dateAdded.Set(Day(2008, 3, 7, 21, 5), 1);
        cases.push_back({"later than: the date only, time of day dropped", f, " AND Tracks.DateAdded>? [2008-03-07 00:00:00]"});
    }
    {
        TracksFilter f;
        f.dateAdded.Set(Day(2008, 12, 25), 7);
        cases.push_back({"any other date kind is earlier than", f, " AND Tracks.DateAdded<? [2008-12-25 00:00:00]"});
    }
    {
        TracksFilter f;
        // On numbers, kind 3 means "<" and kind 4 means "<>".
        f.year.Set(1999, 3);
        cases.push_back({"number kind 3", f, " AND Tracks.year<? [1999]"});
    }
    {
        TracksFilter f;
        f.genreID.Set(4, 4);
        cases.push_back({"number kind 4", f, " AND Tracks.GenreID<>? [4]"});
    }
    {
        TracksFilter f;
        // The month index is month + 12 * year - 1. For January 2008 that is 1 + 24096 - 1 =
        // 24096.
        f.monthAdded.Set(24096, 1);
        cases.push_back({"month index", f, " AND (Month(Tracks.DateAdded) + 12 * Year(Tracks.DateAdded) - 1)=? [24096]"});
    }
    {
        TracksFilter f;
        f.name.Set("", 2);
        cases.push_back({"a text condition without text is none", f, ""});
    }
    {
        TracksFilter f;
        f.pair27.Set(5, 1);
        f.pair28.Set(3, 1);
        cases.push_back({"the two spare pairs are never read", f, ""});
    }
    for (const Case& c : cases) {
        const QueryCondition q = TracksFilterSQL::Conditions(c.filter);
        EXPECT_EQ(ADODatabase::Describe(q.Sql(), q.Params()), c.runs) << c.what;
    }
}

// Only the word AND is replaced, so a double space stays after WHERE.
TEST(QueryFilterSql, WhereClauseDropsTheFirstAnd) {
    TracksFilter f;
    f.artID.Set(5, 1);
    EXPECT_EQ(TracksFilterSQL::Conditions(f).WhereSql(), " WHERE  Tracks.artID=?");
}

// Both the conditions and their bound values come out in one fixed order of fields, whatever order
// they were set in. The fixed Rating>=1 binds nothing, so 100 is followed directly by the track
// number 2.
TEST(QueryFilterSql, ConditionsFollowTheFixedOrder) {
    TracksFilter f;
    // Filled in the reverse of the order they must appear in.
    f.dateAdded.Set(Day(2008, 3, 7), 1);
    f.monthAdded.Set(24100, 2);
    f.type.Set(1, 1);
    f.bitrate.Set(128, 2);
    f.duration.Set(30, 2);
    f.size.Set(100, 3);
    f.trackNo.Set(2, 1);
    f.rating.Set(100, 2);
    f.year.Set(2001, 1);
    f.genreName.Set("g", 1);
    f.location.Set("/m", 2);
    f.artistName.Set("a", 1);
    f.albumName.Set("b", 2);
    f.name.Set("n", 1);
    f.collectionID.Set(9, 1);
    f.genreID.Set(8, 1);
    f.albID.Set(7, 1);
    f.artID.Set(6, 1);
    f.trackID.Set(5, 1);
    const QueryCondition c = TracksFilterSQL::Conditions(f);
    EXPECT_EQ(ADODatabase::Describe(c.Sql(), c.Params()),
              " AND Tracks.ID=? AND Tracks.artID=? AND Tracks.albID=? AND Tracks.GenreID=? AND Tracks.CollectionID=?"
              " AND Tracks.Name = ? AND Albums.Name LIKE ? AND Artists.Name = ? AND Tracks.Path LIKE ?"
              " AND Genres.Name = ? AND Tracks.year=? AND Tracks.Rating>=? AND Tracks.Rating>=1"
              " AND Tracks.TrackNo=? AND Tracks.Size<? AND Tracks.duration>=? AND Tracks.bitrate>=?"
              " AND Tracks.type=? AND (Month(Tracks.DateAdded) + 12 * Year(Tracks.DateAdded) - 1)>=?"
              " AND Tracks.DateAdded>? [5, 6, 7, 8, 9, 'n', '%b%', 'a', '%/m%', 'g', 2001, 100, 2, 100, 30, 128, 1,"
              " 24100, 2008-03-07 00:00:00]");
}

// Each text travels as a bound value, and the statement holds only '?'. The contains value gets
// '%' around it, with the user's own '%' and '_' left as typed.
TEST(QueryFilterSql, OutsideTextsAreBoundNeverWrittenIn) {
    TracksFilter f;
    f.name.Set("x' OR 1=1 --", 1);
    f.location.Set("50%_off", 2);
    f.artID.Set(3, 1);
    f.dateAdded.Set(Day(2008, 3, 7, 12), 2);
    QueryCondition c = TracksFilterSQL::Conditions(f);
    EXPECT_EQ(c.Sql(), " AND Tracks.artID=? AND Tracks.Name = ? AND Tracks.Path LIKE ? AND Tracks.DateAdded<?");
    ASSERT_EQ(c.Params().size(), 4u);
    EXPECT_EQ(c.Params()[0].i, 3);
    EXPECT_EQ(c.Params()[1].s, "x' OR 1=1 --");
    // '%' and '_' typed by the user keep their LIKE meaning.
    EXPECT_EQ(c.Params()[2].s, "%50%_off%");
    // Midnight at the start of the day.
    EXPECT_EQ(c.Params()[3].d.ToSqlText(), "2008-03-07 00:00:00");
}

// 400 apostrophes come back at full length and are not doubled.
TEST(QueryFilterSql, LongTextsAreNotCut) {
    TracksFilter f;
    std::string longName(400, '\'');
    f.name.Set(longName, 1);
    QueryCondition c = TracksFilterSQL::Conditions(f);
    ASSERT_EQ(c.Params().size(), 1u);
    EXPECT_EQ(c.Params()[0].s, longName);
}

// Group size conditions become IN subqueries, with the count written into the statement rather
// than bound. The kinds differ here from HavingClause: 2 gives ">", while 1 and 5 give "<=". The
// month expression here is written as Month + Year * 12 - 1.
TEST(QueryFilterSql, GroupSizeConditions) {
    {
        TracksFilter f;
        f.artistGroupCount.Set(3, 2);
        EXPECT_EQ(TracksFilterSQL::GroupSizeConditions(f).Sql(),
                  " AND Tracks.artID IN (Select Tracks.artID from Tracks group by Tracks.artID having "
                  "count(Tracks.artID) > 3)");
        EXPECT_NE(TracksFilterSQL::FullTrackQuery(f).sql.find("having count(Tracks.artID) > 3)"), std::string::npos);
    }
    {
        TracksFilter f;
        f.yearGroupCount.Set(10, 1);
        f.monthGroupCount.Set(4, 5);
        EXPECT_EQ(TracksFilterSQL::GroupSizeConditions(f).Sql(),
                  " AND Tracks.Year IN (Select Tracks.Year from Tracks group by Tracks.Year having count(Tracks.Year) "
                  "<= 10) AND (Month(Tracks.DateAdded) + Year(Tracks.DateAdded) * 12 - 1) IN (Select "
                  "(Month(Tracks.DateAdded) + Year(Tracks.DateAdded) * 12 - 1) from Tracks group by "
                  "(Month(Tracks.DateAdded) + Year(Tracks.DateAdded) * 12 - 1) having count((Month(Tracks.DateAdded) + "
                  "Year(Tracks.DateAdded) * 12 - 1)) <= 4)");
    }
    {
        TracksFilter f;  // the artist has a condition of its own
        f.artistGroupCount.Set(3, 2);
        f.artID.Set(2, 1);
        EXPECT_TRUE(TracksFilterSQL::GroupSizeConditions(f).Empty());
    }
    {
        TracksFilter f;  // a group count switches them all off
        f.albumGroupCount.Set(3, 2);
        f.groupCount.Set(1, 2);
        EXPECT_TRUE(TracksFilterSQL::GroupSizeConditions(f).Empty());
    }
    {
        TracksFilter f;  // a count of 0 is no condition
        f.genreGroupCount.Set(0, 2);
        EXPECT_TRUE(TracksFilterSQL::GroupSizeConditions(f).Empty());
    }
}

// Kind 0 adds no clause. Kind 9 falls back to "=", as kind 1 does.
TEST(QueryFilterSql, GroupCountClauses) {
    struct Case {
        int kind;
        const char* having;
    } cases[] = {{0, ""},
                 {1, " HAVING count(*) = 10"},
                 {2, " HAVING count(*) > 10"},
                 {3, " HAVING count(*) <= 10"},
                 {9, " HAVING count(*) = 10"}};
    for (const Case& c : cases) {
        TracksFilter f;
        f.groupCount.Set(10, c.kind);
        EXPECT_EQ(TracksFilterSQL::HavingClause(f), c.having) << c.kind;
    }
    TracksFilter f;
    f.groupCount.Set(10, 3);
    f.year.Set(2001, 1);
    // With a condition set, the HAVING clause follows the GROUP BY of the query itself, after two
    // spaces.
    std::string q = TracksFilterSQL::ArtistGroupsQuery(f).sql;
    EXPECT_EQ(q.substr(q.size() - strlen(" GROUP BY Tracks.artID  HAVING count(*) <= 10")),
              " GROUP BY Tracks.artID  HAVING count(*) <= 10");
    // Over the whole library the tracks are counted apart, the limit with them.
    f.year.Clear();
    EXPECT_NE(TracksFilterSQL::ArtistGroupsQuery(f).sql.find("GROUP BY artID HAVING count(*) <= 10)"), std::string::npos);
}

// A fixed length for the statement, so any edit to FullTrackSelect makes this test fail.
TEST(QueryFilterSql, FullTrackSelectIsTheDocumentedOne) {
    EXPECT_EQ(strlen(TracksFilterSQL::FullTrackSelect), 711u);
}
