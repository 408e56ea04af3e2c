// The connection layer: statement translation, cursors, typed values, errors.
#include "DbTestUtil.h"
#include "library/AdoWrap.h"
#include "library/JetSqlTranslator.h"

using namespace dbtest;
using testsupport::TempDir;

// Each case pairs Jet SQL with the SQLite text expected. #m/d/yyyy# literals become quoted
// 'yyyy-mm-dd hh:mm:ss' text, at midnight when no time is given, and [bracketed] names become
// double-quoted identifiers split at the dot. Nothing inside a single-quoted string changes, even
// one with doubled quotes.
TEST(DbTranslator, JetOnlySyntaxBecomesSQLiteAndLiteralsStayUntouched) {
    struct Case {
        const char* jet;
        const char* sqlite;
    } cases[] = {
        {"SELECT * FROM Tracks WHERE Tracks.DateAdded>#3/7/2008#",
         "SELECT * FROM Tracks WHERE Tracks.DateAdded>'2008-03-07 00:00:00'"},
        {"SELECT x FROM t WHERE d<#12/31/1999 23:59:58#", "SELECT x FROM t WHERE d<'1999-12-31 23:59:58'"},
        {"SELECT [Tracks.Name],[Tracks.Size],[Year] FROM Tracks", "SELECT \"Tracks\".\"Name\",\"Tracks\".\"Size\",\"Year\" FROM Tracks"},
        {"SELECT * FROM t WHERE Name='#3/7/2008#' AND b='[Tracks.Name]'",
         "SELECT * FROM t WHERE Name='#3/7/2008#' AND b='[Tracks.Name]'"},
        {"SELECT * FROM t WHERE Name='it''s #1/1/2000# [x]' OR c=#1/2/2003#",
         "SELECT * FROM t WHERE Name='it''s #1/1/2000# [x]' OR c='2003-01-02 00:00:00'"},
        {"SELECT '#' || x || '#' FROM t", "SELECT '#' || x || '#' FROM t"},
        {"CREATE TABLE Genres ( ID COUNTER PRIMARY KEY,Name varchar(100) WITH COMP NOT NULL)",
         "CREATE TABLE Genres ( ID INTEGER PRIMARY KEY AUTOINCREMENT,Name varchar(100) COLLATE NOCASE NOT NULL)"},
        {"CREATE TABLE T ( ID COUNTER PRIMARY KEY,Path varchar(255) WITH COMP NOT NULL)",
         "CREATE TABLE T ( ID INTEGER PRIMARY KEY AUTOINCREMENT,Path varchar(255) NOT NULL)"},
        {"ALTER TABLE Tracks ALTER COLUMN Name TEXT(100)", ""},
        {"ALTER TABLE tracks DROP COLUMN comID", "ALTER TABLE tracks DROP COLUMN comID"},
        {"SELECT count(*) FROM t WHERE a=?", "SELECT count(*) FROM t WHERE a=?"},
    };
    // COUNTER becomes an autoincrement integer key. WITH COMP becomes COLLATE NOCASE on the
    // varchar(100) Name column but is simply dropped from the varchar(255) Path column. ALTER
    // COLUMN translates to an empty statement, and plain SQLite, '?' markers included, passes
    // unchanged.
    for (const Case& c : cases) EXPECT_EQ(JetSqlTranslator::Translate(c.jet), c.sqlite) << c.jet;
}

namespace {
// Each test gets a fresh database file in its own temp dir, with table T holding a WITH COMP Name
// and a plain Path, both varchar(10) NOT NULL, plus nullable int, date and smallint columns.
class DbConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.Open(dir.file("t.db"), true));
        // The Jet CREATE goes through Execute and is translated on the way. A table definition
        // affects no rows, so 0 is expected.
        ASSERT_EQ(db.Execute("CREATE TABLE T ( ID COUNTER PRIMARY KEY,Name varchar(10) WITH COMP NOT NULL,"
                             "Path varchar(10) NOT NULL,N int,D date,F smallint)"),
                  0);
    }
    // dir is declared before db, so db is destroyed first and is done with its file before dir's
    // destructor runs.
    TempDir dir;
    ADODatabase db;
};
}  // namespace

TEST_F(DbConnection, EmptyResultOpensAtEOF) {
    ADORecordset rs(&db);
    // With no rows the cursor still opens, reads EOF at once and cannot move.
    ASSERT_TRUE(rs.Open("SELECT * FROM T", 0, 1, 1));
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.MoveNext());
}

TEST_F(DbConnection, AppendEditAndTypedGetters) {
    ADORecordset rs(&db);
    // Opened by bare table name, the cursor accepts AddNew. Setting a field before AddNew or Edit
    // is refused.
    ASSERT_TRUE(rs.Open("T", 1, 3, 2));
    EXPECT_FALSE(rs.SetFieldValue("Name", "x")) << "not in edit mode";
    ASSERT_TRUE(rs.AddNew());
    // Cut to 10 characters, never inside a UTF-8 sequence; paths are kept whole.
    EXPECT_TRUE(rs.SetFieldValue("Name", "ÄÖÜäöüßéèêabc"));
    EXPECT_TRUE(rs.SetFieldValue("Path", std::string(300, 'p')));
    EXPECT_TRUE(rs.SetFieldValue("N", 42));
    EXPECT_FALSE(rs.SetFieldValue("NoSuchColumn", 1));
    // Update writes the row and makes the assigned ID readable, which is 1 for the first row of a
    // new table.
    ASSERT_TRUE(rs.Update());
    int id = 0;
    ASSERT_TRUE(rs.GetFieldValue("ID", id));
    EXPECT_EQ(id, 1);
    rs.Close();

    ASSERT_TRUE(rs.Open("SELECT ID, Name, Path, N, D, F FROM T"));
    ASSERT_FALSE(rs.IsEOF());
    // Ten of the thirteen characters survive. Each has two bytes in UTF-8, and none is cut in
    // half.
    EXPECT_EQ(rs.GetText(1), "ÄÖÜäöüßéèê");
    // Path is declared varchar(10) but keeps all 300 bytes.
    EXPECT_EQ(rs.GetText(2).size(), 300u);
    double f = 0;
    EXPECT_TRUE(rs.GetFieldValue(3, f)) << "integers read as floats too";
    EXPECT_EQ(f, 42.0);
    // year is preset to show that reading a NULL date clears every field rather than keeping old
    // values.
    DbDateTime d;
    d.year = 7;
    rs.GetFieldValue(4, d);
    EXPECT_TRUE(d.IsZero()) << "a null date reads all zero";
    EXPECT_EQ(d.year, 0);
    int n = 5;
    // F is NULL, so the getter returns false yet still writes 0 into n.
    EXPECT_FALSE(rs.GetFieldValue(5, n));
    EXPECT_EQ(n, 0) << "null integer reads 0";
    std::string s = "keep";
    // A type mismatch returns false and leaves the output string untouched.
    EXPECT_FALSE(rs.GetFieldValue(3, s)) << "a number is no text";
    EXPECT_EQ(s, "keep");
    // NULL text counts as success and empties the string.
    EXPECT_TRUE(rs.GetFieldValue(5, s)) << "null text reads empty";
    EXPECT_EQ(s, "");
    rs.Close();

    // Editing by row.
    ASSERT_TRUE(rs.Open("SELECT * FROM T WHERE ID=?", {1}, 2, 2, 1));
    ASSERT_FALSE(rs.IsEOF());
    rs.Edit();
    DbDateTime when;
    when.year = 2008;
    when.month = 3;
    when.day = 7;
    when.hour = 21;
    when.minute = 5;
    // The seconds of when stay at their default, so the value reads back as 21:05:00.
    EXPECT_TRUE(rs.SetFieldValue("D", when));
    EXPECT_TRUE(rs.SetFieldValue("F", 3));
    ASSERT_TRUE(rs.Update());
    rs.Close();
    ASSERT_TRUE(rs.Open("SELECT D, F, Month(D), Year(D) FROM T"));
    EXPECT_EQ(rs.GetDate(0).ToSqlText(), "2008-03-07 21:05:00");
    // dayOfWeek is filled in on read. The stored day is a Friday, numbered 5, so days count from 0
    // on Sunday.
    EXPECT_EQ(rs.GetDate(0).dayOfWeek, 5) << "a Friday";
    EXPECT_EQ(rs.GetInt(1), 3);
    // Month() and Year() are Jet functions, and they must work on the stored date text.
    EXPECT_EQ(rs.GetInt(2), 3);
    EXPECT_EQ(rs.GetInt(3), 2008);
}

TEST_F(DbConnection, RejectedUpdateLeavesNoPendingRow) {
    ADORecordset rs(&db);
    ASSERT_TRUE(rs.Open("T", 1, 3, 2));
    ASSERT_TRUE(rs.AddNew());
    ASSERT_TRUE(rs.SetFieldValue("Name", "no path"));
    // The rejected insert is discarded: edit mode returns to none, and its fields do not carry
    // over to the next AddNew.
    EXPECT_FALSE(rs.Update()) << "Path is NOT NULL";
    EXPECT_EQ(rs.GetEditMode(), ADORecordset::EditNone);
    ASSERT_TRUE(rs.AddNew());
    ASSERT_TRUE(rs.SetFieldValue("Path", "/p"));
    // Only Path is set this time, so the NOT NULL Name is missing and the insert fails again.
    EXPECT_FALSE(rs.Update()) << "the earlier Name is gone with the failed row";
    ASSERT_TRUE(rs.AddNew());
    ASSERT_TRUE(rs.SetFieldValue("Name", "n") && rs.SetFieldValue("Path", "/p"));
    EXPECT_TRUE(rs.Update());
    EXPECT_FALSE(rs.Update()) << "nothing pending";
}

TEST_F(DbConnection, ExecuteReportsCountsAndLogsFailuresWithTheStatement) {
    LogCapture log;
    // Execute returns the rows affected: 1 for each insert, 2 for the update over both rows, and
    // -1 on failure.
    EXPECT_EQ(db.Execute("INSERT INTO T (Name, Path) VALUES (?, ?)", {"a", "/a"}), 1);
    EXPECT_EQ(db.Execute("INSERT INTO T (Name, Path) VALUES (?, ?)", {"b", "/b"}), 1);
    EXPECT_EQ(db.Execute("UPDATE T SET N=1"), 2);
    EXPECT_EQ(db.Execute("DELETE FROM Missing WHERE ID=1"), -1);
    // The log holds the SQLite result code as eight hex digits with its meaning, the driver's
    // message, and the failing statement.
    EXPECT_TRUE(log.viewer->Contains("AdoWrap::HandleComError\r\n\tCode = 00000001\r\n\tCode meaning = SQL logic error"));
    EXPECT_TRUE(log.viewer->Contains("no such table: Missing"));
    EXPECT_TRUE(log.viewer->Contains("ADODatabase::Execute SQL:'DELETE FROM Missing WHERE ID=1'"));
    ADORecordset rs(&db);
    EXPECT_FALSE(rs.Open("SELECT nothing FROM Missing"));
    // A failed Open logs its statement too, under a different prefix from Execute.
    EXPECT_TRUE(log.viewer->Contains("FAILED SQL:'SELECT nothing FROM Missing'"));
    EXPECT_EQ(db.Execute("UPDATE T SET N=2 WHERE ID=1"), 1) << "the connection goes on after a failure";
}

TEST_F(DbConnection, NamesFoldUnicodeCaseAndLikeUsesPercentAndUnderscore) {
    // '=' on Name folds Unicode case but never drops the umlaut, while '=' on Path compares
    // exactly. LIKE folds case on both columns.
    ASSERT_EQ(db.Execute("INSERT INTO T (Name, Path) VALUES ('Ärzte', '/Ä')"), 1);
    struct Case {
        const char* where;
        int expected;
    } cases[] = {
        {"Name = 'ärzte'", 1},    {"Name = 'ÄRZTE'", 1},   {"Name = 'Arzte'", 0},   {"Path = '/ä'", 0},
        {"Path = '/Ä'", 1},       {"Name LIKE '%RZ%'", 1}, {"Name LIKE 'ä_zte'", 1}, {"Name LIKE 'ärz'", 0},
        {"Path LIKE '/ä'", 1},    {"Name LIKE '%'", 1},    {"Name LIKE 'x%'", 0},   {"Name LIKE '_____'", 1},
        {"Name LIKE '______'", 0},
    };
    for (const Case& c : cases) {
        ADORecordset rs(&db);
        ASSERT_TRUE(rs.Open(std::string("SELECT count(*) FROM T WHERE ") + c.where));
        EXPECT_EQ(rs.GetInt(0), c.expected) << c.where;
    }
}

// The quick search binds "%text%" once and runs it over every row: the folded pattern is
// kept between rows and plain ASCII text is matched byte by byte; each path must agree.
TEST_F(DbConnection, OneBoundLikePatternMatchesEveryRowAlike) {
    // The rows cover ASCII, mixed case, two-byte letters, a three-byte sign, and a literal '%'.
    for (const char* n : {"Heart of Gold", "HEARTBEAT", "Die \xC3\x84rzte heart", "\xE2\x84\xAAing", "Bar 100%",
                          "none", "\xC3\xA4rger"})
        ASSERT_EQ(db.Execute("INSERT INTO T (Name, Path) VALUES (?, '/')", {n}), 1);
    struct Case {
        const char* pattern;
        int expected;
    } cases[] = {
        {"%heart%", 3},           {"%HeArT%", 3},  {"%h_art%", 3},  {"%king%", 1} /* the Kelvin sign folds to k */,
        {"%\xC3\xA4r%", 2},       {"%\xC3\x84RZ%", 1},  {"%%", 7},         {"%100%%", 1},
        {"heart%", 2},            {"%gold", 1},    {"%zzz%", 0},     {"%", 7},
    };
    for (const Case& c : cases) {
        ADORecordset rs(&db);
        // The pattern is bound as a parameter, so one statement matches it against all seven rows.
        ASSERT_TRUE(rs.Open("SELECT count(*) FROM T WHERE Name LIKE ?", DbParams{DbValue(std::string(c.pattern))}));
        EXPECT_EQ(rs.GetInt(0), c.expected) << c.pattern;
    }
    // An escape character makes "%" literal.
    ADORecordset rs(&db);
    // '!%' stands for a literal percent sign, so only the row ending in "0%" matches.
    ASSERT_TRUE(rs.Open("SELECT count(*) FROM T WHERE Name LIKE ? ESCAPE '!'", DbParams{DbValue(std::string("%0!%"))}));
    EXPECT_EQ(rs.GetInt(0), 1);
}

TEST_F(DbConnection, FirstTakesTheGroupsFirstRow) {
    for (const char* n : {"b", "a", "c"}) db.Execute("INSERT INTO T (Name, Path, N) VALUES (?, '/', 1)", {n});
    ADORecordset rs(&db);
    // first() is a Jet aggregate. Ordering the subquery by ID makes 'b', the first row inserted,
    // the first row of the group.
    ASSERT_TRUE(rs.Open("SELECT first(Name), count(*), Sum(N) FROM (SELECT * FROM T ORDER BY ID) GROUP BY N"));
    EXPECT_EQ(rs.GetText(0), "b");
    EXPECT_EQ(rs.GetInt(1), 3);
    EXPECT_EQ(rs.GetDouble(2), 3.0);
}

TEST_F(DbConnection, TransactionsNestAndRollBack) {
    // The inner begin nests in the outer one. Rolling it back drops only the second insert, and
    // the outer commit keeps the first, as reading the file by path shows.
    ASSERT_TRUE(db.BeginTransaction());
    db.Execute("INSERT INTO T (Name, Path) VALUES ('kept', '/')");
    ASSERT_TRUE(db.BeginTransaction());
    db.Execute("INSERT INTO T (Name, Path) VALUES ('dropped', '/')");
    ASSERT_TRUE(db.RollbackTransaction());
    ASSERT_TRUE(db.CommitTransaction());
    EXPECT_EQ(QueryInt(dir.file("t.db"), "SELECT count(*) FROM T"), 1);
    EXPECT_EQ(QueryText(dir.file("t.db"), "SELECT Name FROM T"), "kept");
}

TEST(DbCompact, CompactsIntoANewFileAndRefusesAMissingSource) {
    TempDir dir;
    ASSERT_TRUE(SqliteTool(dir.file("a.db"), "CREATE TABLE x (v text); INSERT INTO x VALUES ('one');"));
    // The source is compacted into the named target file, whose table then reads back the same
    // data.
    EXPECT_TRUE(AdoWrap::CompactDatabase(dir.file("a.db"), dir.file("b.db"), "pw"));
    EXPECT_EQ(QueryText(dir.file("b.db"), "SELECT v FROM x"), "one");
    // A stale target from an interrupted run is replaced.
    EXPECT_TRUE(AdoWrap::CompactDatabase(dir.file("a.db"), dir.file("b.db"), "pw"));
    LogCapture log;
    // A missing source fails, is logged, and leaves no target file behind.
    EXPECT_FALSE(AdoWrap::CompactDatabase(dir.file("missing.db"), dir.file("c.db"), "pw"));
    EXPECT_TRUE(log.viewer->Contains("AdoWrap::CompactDatabase. Error:"));
    EXPECT_FALSE(Exists(dir.file("c.db")));
}
