// Creating, refusing, backing up, upgrading and compacting the library file.
#include <sys/stat.h>

#include "DbTestUtil.h"

using namespace dbtest;
using testsupport::TempDir;

namespace {

// The layout of a file written by the program before the information tables
// existed (schema 2), with one artist, album and track and their old info texts.
const char* const kSchema2 = R"SQL(
CREATE TABLE DBInfo (version int NOT NULL);
INSERT INTO DBInfo VALUES (2);
CREATE TABLE Genres (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(100) COLLATE NOCASE NOT NULL);
INSERT INTO Genres (Name) VALUES ('[Unknown]'), ('Pop');
CREATE TABLE Artists (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(100) COLLATE NOCASE NOT NULL, GenreID int NOT NULL, Rating smallint NOT NULL, infoID int);
CREATE INDEX ArtistsName ON Artists (Name);
INSERT INTO Artists (Name, GenreID, Rating, infoID) VALUES ('[Unknown]', 1, 76, 0), ('[Various]', 1, 76, 0), ('Abba', 2, 76, 1);
CREATE TABLE Albums (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(100) COLLATE NOCASE NOT NULL, artID int NOT NULL, "Year" smallint NOT NULL, Rating smallint NOT NULL, infoID int);
INSERT INTO Albums (Name, artID, "Year", Rating, infoID) VALUES ('Arrival', 3, 1976, 76, 2), ('Other', 3, 1977, 100, 0);
CREATE TABLE Collections (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(255) COLLATE NOCASE NOT NULL, PathName varchar(255) NOT NULL, Serial int NOT NULL, Type smallint NOT NULL, DateAdded date NOT NULL, DateUpdated date, status int);
INSERT INTO Collections (Name, PathName, Serial, Type, DateAdded, status) VALUES ('Music', '/music', 7, 1, '2007-05-01 10:00:00', 0);
CREATE TABLE Tracks (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(100) COLLATE NOCASE NOT NULL, Type smallint NOT NULL, DateAdded date NOT NULL, albID int NOT NULL, artID int NOT NULL, CollectionID int NOT NULL, genreID int NOT NULL, Path varchar(255) NOT NULL, Bitrate smallint, Duration int, "Size" int, TrackNo smallint, "Year" smallint NOT NULL, Rating smallint NOT NULL, comID int, lyrID int, perID int, SyncState int, WriteAbleState int);
CREATE INDEX TracksPath ON Tracks (Path);
INSERT INTO Tracks (Name, Type, DateAdded, albID, artID, CollectionID, genreID, Path, Year, Rating, comID, lyrID, perID, SyncState, WriteAbleState)
  VALUES ('Dancing Queen', 1, '2007-05-01 10:00:00', 1, 3, 1, 2, '/music/dq.mp3', 1976, 76, 3, 4, 5, 0, 0),
         ('Money', 1, '2007-05-01 10:00:00', 2, 3, 1, 2, '/music/money.mp3', 1977, 150, 0, 0, 0, 0, 0);
CREATE TABLE HistArtists (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(100) COLLATE NOCASE NOT NULL);
INSERT INTO HistArtists (Name) VALUES ('[Unknown]');
CREATE TABLE HistTracks (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(100) COLLATE NOCASE NOT NULL, artID int NOT NULL);
CREATE TABLE HistLog (ID INTEGER PRIMARY KEY AUTOINCREMENT, actID smallint NOT NULL, DateAdded date NOT NULL, trackID int NOT NULL);
CREATE TABLE Info (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name text, DateAdded date);
INSERT INTO Info (Name, DateAdded) VALUES ('Swedish pop group', '2006-01-02 03:04:05'), ('Their fourth album', '2006-01-02 03:04:06'),
  ('a comment', '2006-01-02 03:04:07'), ('the lyrics', '2006-01-02 03:04:08'), ('my notes', '2006-01-02 03:04:09');
)SQL";

// Collects every text and caption that the manager hands to its notifier, so tests can check which
// message boxes would have appeared. The callback answers 1 to its caller.
struct Notified {
    std::vector<std::pair<std::string, std::string>> boxes;
    SQLManager::Notifier Fn() {
        // The lambda captures this, so each Notified is declared before the manager that uses it
        // and is destroyed after that manager.
        return [this](const std::string& text, const std::string& caption) {
            boxes.emplace_back(text, caption);
            return 1;
        };
    }
};

}  // namespace

TEST(DbSchema, NewFileHasDefaultRowsAndVersion5) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    {
        SQLManager mgr;
        ASSERT_TRUE(mgr.Init(path));
        // Init on a manager that is already open returns false and leaves the file as it is.
        EXPECT_FALSE(mgr.Init(path)) << "a second Init changes nothing";
    }
    EXPECT_EQ(QueryInt(path, "SELECT version FROM DBInfo"), 5);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM DBInfo"), 1);
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Genres WHERE ID=1"), "[Unknown]");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Artists WHERE ID=1"), "[Unknown]");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Artists WHERE ID=2"), "[Various]");
    // A new file still gives the two default artists genre 1 and rating 76. The upgrade test below
    // turns 76 into 0 only in rows that already existed.
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM Artists WHERE GenreID=1 AND Rating=76"), 2);
    EXPECT_EQ(QueryText(path, "SELECT Name FROM HistArtists WHERE ID=1"), "[Unknown]");
    for (const char* table : {"Albums", "Collections", "Tracks", "HistTracks", "HistLog", "TracksInfo", "AlbumsInfo",
                              "ArtistsInfo", "LocalPic", "InfoRecordRequest"})
        EXPECT_EQ(QueryInt(path, std::string("SELECT count(*) FROM ") + table), 0) << table;
    // A new file gets neither a backup nor the cdb.ins compaction marker.
    EXPECT_FALSE(Exists(dir.file("music.mdb.bkp")));
    EXPECT_FALSE(Exists(dir.file("cdb.ins")));
    // Opening it again: no backup, no upgrade, no marker.
    SQLManager again;
    ASSERT_TRUE(again.Init(path));
    EXPECT_FALSE(Exists(dir.file("music.mdb.bkp")));
    EXPECT_FALSE(Exists(dir.file("cdb.ins")));
}

TEST(DbSchema, FileOfNewerProgramIsRefusedWithMessage) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    // Version 6 is higher than the 5 this program writes.
    ASSERT_TRUE(SqliteTool(path, "CREATE TABLE DBInfo (version int NOT NULL); INSERT INTO DBInfo VALUES (6);"));
    Notified n;
    SQLManager mgr;
    mgr.SetNotifier(n.Fn());
    EXPECT_FALSE(mgr.Init(path));
    ASSERT_EQ(n.boxes.size(), 1u);
    // The message names only the file, not its folder, and breaks its line with \r\n.
    EXPECT_EQ(n.boxes[0].first,
              "Database (music.mdb) is not compatible with this version of harmoria.\r\nDelete it or get the latest program version.");
    EXPECT_EQ(n.boxes[0].second, "Database Error");
    // The refused file keeps its version, and no backup is made.
    EXPECT_EQ(QueryInt(path, "SELECT version FROM DBInfo"), 6);
    EXPECT_FALSE(Exists(dir.file("music.mdb.bkp")));
}

TEST(DbSchema, Version2FileIsBackedUpUpgradedAndCompactedNextStart) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    ASSERT_TRUE(SqliteTool(path, kSchema2));
    {
        SQLManager mgr;
        ASSERT_TRUE(mgr.Init(path));
        ArtistRecord a;
        // Searching for "ABBA" finds the row stored as "Abba" (ID 3), so the rebuilt tables still
        // compare names without case.
        ASSERT_TRUE(mgr.FindArtist("ABBA", a)) << "names still compare without case after the upgrade";
        EXPECT_EQ(a.ID, 3);
    }
    EXPECT_EQ(QueryInt(path, "SELECT version FROM DBInfo"), 5);
    // Ratings of 76 became 0; others stayed.
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM Artists WHERE Rating=76"), 0);
    EXPECT_EQ(QueryInt(path, "SELECT Rating FROM Albums WHERE ID=1"), 0);
    EXPECT_EQ(QueryInt(path, "SELECT Rating FROM Albums WHERE ID=2"), 100);
    EXPECT_EQ(QueryInt(path, "SELECT Rating FROM Tracks WHERE ID=1"), 0);
    EXPECT_EQ(QueryInt(path, "SELECT Rating FROM Tracks WHERE ID=2"), 150);
    // Old information texts moved with their kinds and dates.
    EXPECT_EQ(QueryText(path, "SELECT Name FROM ArtistsInfo WHERE artID=3 AND Type=1"), "Swedish pop group");
    EXPECT_EQ(QueryText(path, "SELECT DateAdded FROM ArtistsInfo WHERE artID=3"), "2006-01-02 03:04:05");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM AlbumsInfo WHERE albID=1 AND Type=2"), "Their fourth album");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM TracksInfo WHERE trackID=1 AND Type=3"), "a comment");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM TracksInfo WHERE trackID=1 AND Type=4"), "the lyrics");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM TracksInfo WHERE trackID=1 AND Type=5"), "my notes");
    // Only three rows exist because IDs of 0 (album 2, track 2) create no information rows.
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM TracksInfo"), 3);
    // Old columns and the Info table are gone; the new tables exist.
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM pragma_table_info('Tracks') WHERE name IN ('comID','lyrID','perID','SyncState','WriteAbleState')"), 0);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM pragma_table_info('Collections') WHERE name='status'"), 0);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM sqlite_master WHERE name='Info'"), 0);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM LocalPic"), 0);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM InfoRecordRequest"), 0);
    // Backup (still version 2) and marker beside the database.
    ASSERT_TRUE(Exists(dir.file("music.mdb.bkp")));
    // The backup is copied before any upgrade step runs, so it still reads version 2.
    EXPECT_EQ(QueryInt(dir.file("music.mdb.bkp"), "SELECT version FROM DBInfo"), 2);
    // cdb.ins beside the database asks the next Init to compact the file.
    EXPECT_TRUE(Exists(dir.file("cdb.ins")));

    // Next start: compacted, marker gone, not upgraded again, backup untouched.
    struct stat before {};
    stat(dir.file("music.mdb.bkp").c_str(), &before);
    {
        SQLManager mgr;
        ASSERT_TRUE(mgr.Init(path));
        TrackRecord t;
        // Reading a track proves the compacted file is still usable.
        ASSERT_TRUE(mgr.GetTrackRecord(2, t));
        EXPECT_EQ(t.name, "Money");
    }
    EXPECT_FALSE(Exists(dir.file("cdb.ins")));
    // No path + ".tmp" is left over after compaction.
    EXPECT_FALSE(Exists(path + ".tmp"));
    EXPECT_EQ(QueryInt(path, "SELECT version FROM DBInfo"), 5);
    // Compaction does not rerun the upgrade, so the three information rows are not copied a second
    // time.
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM TracksInfo"), 3);
    EXPECT_EQ(QueryInt(dir.file("music.mdb.bkp"), "SELECT version FROM DBInfo"), 2);
}

TEST(DbSchema, ExistingBackupIsNeverOverwritten) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    ASSERT_TRUE(SqliteTool(path, kSchema2));
    // The file named .bkp holds plain text, which shows its contents are kept exactly as found.
    ASSERT_TRUE(testsupport::WriteFile(dir.file("music.mdb.bkp"), "an older backup"));
    SQLManager mgr;
    ASSERT_TRUE(mgr.Init(path));
    EXPECT_EQ(testsupport::ReadFile(dir.file("music.mdb.bkp")), "an older backup");
}

TEST(DbSchema, FileWithoutDBInfoIsVersion0AndUpgraded) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    std::string v0 = kSchema2;
    // The removed text must match kSchema2 exactly, newline included. This leaves the file with no
    // DBInfo table, which Init treats as version 0.
    v0.replace(v0.find("CREATE TABLE DBInfo"), strlen("CREATE TABLE DBInfo (version int NOT NULL);\nINSERT INTO DBInfo VALUES (2);"), "");
    ASSERT_TRUE(SqliteTool(path, v0));
    SQLManager mgr;
    ASSERT_TRUE(mgr.Init(path));
    EXPECT_EQ(QueryInt(path, "SELECT version FROM DBInfo"), 5);
    // The upgrade writes exactly one version row into the DBInfo table it creates.
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM DBInfo"), 1);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM TracksInfo"), 3);
}

TEST(DbSchema, UnreadableVersionFailsInitInsteadOfUpgrading) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    // DBInfo exists but cannot be read as expected.
    ASSERT_TRUE(SqliteTool(path, "CREATE TABLE DBInfo (ver int); CREATE TABLE Tracks (ID int);"));
    SQLManager mgr;
    EXPECT_FALSE(mgr.Init(path));
    EXPECT_FALSE(Exists(dir.file("music.mdb.bkp")));
    EXPECT_FALSE(Exists(dir.file("cdb.ins")));
}

TEST(DbSchema, NotADatabaseFailsInit) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    // 4096 bytes of 'x' have no SQLite header. The check below shows Init leaves such a file byte
    // for byte unchanged.
    ASSERT_TRUE(testsupport::WriteFile(path, std::string(4096, 'x')));
    SQLManager mgr;
    EXPECT_FALSE(mgr.Init(path));
    EXPECT_EQ(testsupport::ReadFile(path), std::string(4096, 'x'));
}

TEST(DbSchema, FailedUpgradeStepKeepsOldVersionAndIsRetriedWhole) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    ASSERT_TRUE(SqliteTool(path, kSchema2));
    // A leftover table of another shape makes moving the texts fail in step 3-->4.
    ASSERT_TRUE(SqliteTool(path, "CREATE TABLE TracksInfo (ID INTEGER PRIMARY KEY, trackID int);"));
    {
        SQLManager mgr;
        EXPECT_FALSE(mgr.Init(path));
    }
    // Each step commits on its own. 2-->3 has already zeroed the ratings and written version 3,
    // while everything 3-->4 did is undone: there is no ArtistsInfo table, all five Info rows
    // remain, and comID is still there.
    EXPECT_EQ(QueryInt(path, "SELECT version FROM DBInfo"), 3) << "2-->3 done, 3-->4 rolled back";
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM sqlite_master WHERE name='ArtistsInfo'"), 0);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM Info"), 5);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM pragma_table_info('Tracks') WHERE name='comID'"), 1);
    EXPECT_EQ(QueryInt(path, "SELECT Rating FROM Tracks WHERE ID=1"), 0);
    // Mended, the next start runs the whole step again.
    ASSERT_TRUE(SqliteTool(path, "DROP TABLE TracksInfo;"));
    SQLManager mgr;
    // Once the table is dropped, Init starts from version 3 and reaches 5 with the three rows
    // moved once.
    ASSERT_TRUE(mgr.Init(path));
    EXPECT_EQ(QueryInt(path, "SELECT version FROM DBInfo"), 5);
    EXPECT_EQ(QueryInt(path, "SELECT count(*) FROM TracksInfo"), 3);
}

TEST(DbSchema, MarkerAndBackupLiveBesideTheDatabaseNotInCurrentFolder) {
    TempDir dir, cwd;
    std::string path = dir.file("music.mdb");
    ASSERT_TRUE(SqliteTool(path, kSchema2));
    // The buffer holds the current folder so it can be restored after Init.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    SQLManager mgr;
    bool ok = mgr.Init(path);
    // The folder is restored before ok is checked, so a failing Init does not leave the test
    // process in the temporary folder.
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(Exists(dir.file("cdb.ins")));
    EXPECT_TRUE(Exists(dir.file("music.mdb.bkp")));
    EXPECT_FALSE(Exists(cwd.file("cdb.ins")));
    EXPECT_FALSE(Exists(cwd.file("music.mdb.bkp")));
}

TEST(DbSchema, ResolveDatabasePath) {
    TempDir dir;
    // An existing folder, with or without a trailing slash, gets music.mdb appended to it.
    EXPECT_EQ(SQLManager::ResolveDatabasePath(dir.path(), "/home/x"), dir.path() + "/music.mdb");
    EXPECT_EQ(SQLManager::ResolveDatabasePath(dir.path() + "/", "/home/x"), dir.path() + "/music.mdb");
    // A folder that does not exist, or an empty one, falls back to the second argument; its
    // trailing slash is not doubled.
    EXPECT_EQ(SQLManager::ResolveDatabasePath(dir.file("missing"), "/home/x"), "/home/x/music.mdb");
    EXPECT_EQ(SQLManager::ResolveDatabasePath("", "/home/x/"), "/home/x/music.mdb");
}

TEST(DbSchema, PasswordIsNeverLogged) {
    LogCapture log;
    TempDir dir;
    SQLManager mgr;
    mgr.SetDatabasePassword("S3cretPw");
    // A marker written before the database exists does not stop Init from creating a new file.
    ASSERT_TRUE(testsupport::WriteFile(dir.file("cdb.ins"), ""));
    ASSERT_TRUE(mgr.Init(dir.file("music.mdb")));
    EXPECT_TRUE(log.viewer->Contains("SQLManager::Init. DatabasePath:"));
    // The log names the database path but must never contain the password that was set.
    EXPECT_FALSE(log.viewer->Contains("S3cretPw"));
    EXPECT_STREQ(SQLManager::DefaultDatabasePassword, "LeaveAloneThis");
}

// Names are added, the next Init is made to compact via a hand-written cdb.ins, and each name is
// then looked up with its case flipped. SQLite's built-in NOCASE folds only ASCII letters, so the
// non-ASCII matches show that a wider case fold survives the rebuild.
TEST(DbSchema, CompactionKeepsUnicodeNameLookUpsWorking) {
    TempDir dir;
    std::string path = dir.file("music.mdb");
    // The list pairs accented and plain forms (Äb and ab, éa and Éb, Ба and бб). Comparing a.name
    // afterwards checks that each lookup returns its own row, not a near neighbour.
    const std::vector<std::string> names = {"Ölmann", "Émile", "zed", "Äb", "ab", "Ñu", "Øre", "Zoë", "Бах", "Ωmega", "éa", "Éb", "öa", "Öb", "Ба", "бб"};
    {
        SQLManager mgr;
        ASSERT_TRUE(mgr.Init(path));
        for (const std::string& n : names) {
            ArtistRecord a;
            a.name = n;
            a.genreID = 1;
            ASSERT_TRUE(mgr.AddArtistRecord(a));
        }
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.file("cdb.ins"), ""));
    SQLManager mgr;
    ASSERT_TRUE(mgr.Init(path));
    EXPECT_FALSE(Exists(dir.file("cdb.ins")));
    // folded[i] is names[i] with the case of its letters swapped, covering Latin, Greek and
    // Cyrillic.
    const std::vector<std::string> folded = {"ölmann", "émile", "ZED", "äb", "AB", "ñu", "øre", "ZOË", "бах", "ωMEGA", "ÉA", "éB", "ÖA", "öB", "ба", "ББ"};
    for (size_t i = 0; i < names.size(); ++i) {
        ArtistRecord a;
        ASSERT_TRUE(mgr.FindArtist(folded[i], a)) << folded[i];
        EXPECT_EQ(a.name, names[i]);
    }
}
