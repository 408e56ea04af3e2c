// Opening, creating and upgrading the library file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>

#include "core/Qlog.h"
#include "core/FileSystem.h"
#include "library/ADODatabase.h"
#include "library/ADORecordset.h"
#include "library/AdoWrap.h"
#include "library/CADOXCatalog.h"
#include "library/SQLManager.h"

namespace {

// Up to four SQL strings for one table, run in order until the first nullptr. Artists fills all
// four slots, so its loop ends at the end of the array instead.
struct TableDef {
    const char* table;
    const char* statements[4];
};

// Schema 5, in the order of creation; each table with its indexes and default rows.
const TableDef kSchema[] = {
    {"DBInfo", {"CREATE TABLE DBInfo (version int NOT NULL)", nullptr}},
    {"Genres",
     {"CREATE TABLE Genres ( ID COUNTER PRIMARY KEY,Name varchar(100) WITH COMP NOT NULL)",
      "CREATE INDEX GenresName ON Genres (Name)", "INSERT INTO Genres (Name) VALUES ('[Unknown]')", nullptr}},
    {"Artists",
     {"CREATE TABLE Artists ( ID COUNTER PRIMARY KEY,Name varchar(100) WITH COMP NOT NULL,GenreID int NOT NULL,Rating smallint NOT NULL)",
      "CREATE INDEX ArtistsName ON Artists (Name)",
      "INSERT INTO Artists (Name, GenreID, Rating) VALUES ('[Unknown]', 1, 76)",
      "INSERT INTO Artists (Name, GenreID, Rating) VALUES ('[Various]', 1, 76)"}},
    {"Albums",
     {"CREATE TABLE Albums ( ID COUNTER PRIMARY KEY,Name varchar(100) WITH COMP NOT NULL,artID int NOT NULL,[Year] smallint NOT NULL,Rating smallint NOT NULL)",
      "CREATE INDEX AlbumsName ON Albums(Name)", nullptr}},
    {"Collections",
     {"CREATE TABLE Collections ( ID COUNTER PRIMARY KEY,Name varchar(255) WITH COMP NOT NULL,PathName varchar(255) WITH COMP NOT NULL,Serial int NOT NULL,Type smallint NOT NULL,DateAdded date NOT NULL,DateUpdated date)",
      "CREATE INDEX Name ON Collections (Name)", nullptr}},
    {"Tracks",
     {"CREATE TABLE Tracks ( ID COUNTER PRIMARY KEY,Name varchar(100) WITH COMP NOT NULL,Type smallint NOT NULL,DateAdded date NOT NULL,albID int NOT NULL,artID int NOT NULL,CollectionID int NOT NULL,genreID int NOT NULL,Path varchar(255) WITH COMP NOT NULL,Bitrate smallint,Duration int,[Size] int,TrackNo smallint,[Year] smallint NOT NULL,Rating smallint NOT NULL)",
      "CREATE INDEX TracksName ON Tracks (Name)", "CREATE INDEX TracksPath ON Tracks (Path)", nullptr}},
    {"HistArtists",
     {"CREATE TABLE HistArtists ( ID COUNTER PRIMARY KEY,Name varchar(100) WITH COMP NOT NULL)",
      "CREATE INDEX HistArtistsName ON HistArtists (Name)", "INSERT INTO HistArtists (Name) VALUES ('[Unknown]')",
      nullptr}},
    {"HistTracks",
     {"CREATE TABLE HistTracks ( ID COUNTER PRIMARY KEY,Name varchar(100) WITH COMP NOT NULL,artID int NOT NULL)",
      "CREATE INDEX HistTracksName ON HistTracks (Name)", nullptr}},
    {"HistLog",
     {"CREATE TABLE HistLog ( ID COUNTER PRIMARY KEY,actID smallint NOT NULL,DateAdded date NOT NULL,trackID int NOT NULL)",
      "CREATE INDEX HistLogTrackID ON HistLog (trackID)", nullptr}},
    {"TracksInfo",
     {"CREATE TABLE TracksInfo ( ID COUNTER PRIMARY KEY,trackID int NOT NULL,Name LONGTEXT NOT NULL,DateAdded date NOT NULL,Type smallint NOT NULL)",
      "CREATE INDEX TracksInfoTrackID ON TracksInfo (trackID)", nullptr}},
    {"AlbumsInfo",
     {"CREATE TABLE AlbumsInfo ( ID COUNTER PRIMARY KEY,albID int NOT NULL,Name LONGTEXT NOT NULL,DateAdded date NOT NULL,Type smallint NOT NULL)",
      "CREATE INDEX AlbumsInfoAlbID ON AlbumsInfo (albID)", nullptr}},
    {"ArtistsInfo",
     {"CREATE TABLE ArtistsInfo ( ID COUNTER PRIMARY KEY,artID int NOT NULL,Name LONGTEXT NOT NULL,DateAdded date NOT NULL,Type smallint NOT NULL)",
      "CREATE INDEX ArtistsInfoArtID ON ArtistsInfo (artID)", nullptr}},
    {"LocalPic",
     {"CREATE TABLE LocalPic ( parID int NOT NULL,infoType smallint NOT NULL,Path varchar(255) NOT NULL,Type smallint NOT NULL)",
      "CREATE UNIQUE INDEX LocalPicID ON LocalPic (parID, infoType)", nullptr}},
    {"InfoRecordRequest",
     {"CREATE TABLE InfoRecordRequest ( parID int NOT NULL,infoType smallint NOT NULL,result smallint NOT NULL,requestTimeStamp int NOT NULL)",
      "CREATE UNIQUE INDEX InfoRecordRequestID ON InfoRecordRequest (parID,infoType)", nullptr}},
};
// Positions within kSchema, so kSchema[kTracksInfo] is the TracksInfo entry. They must move with
// any reordering of the array, and the upgrade steps and RunTableDef rely on them.
const int kDBInfo = 0, kTracksInfo = 9, kAlbumsInfo = 10, kArtistsInfo = 11, kLocalPic = 12, kInfoRequest = 13;

// Keys the merges, deletes and scans look rows up by. Not part of the original
// layout, so they are added (if missing) to every file that is opened. Tracks by
// artist use the query indexes' (artID, albID).
const char* const kSupportIndexes[] = {
    "CREATE INDEX IF NOT EXISTS TracksAlbID ON Tracks (albID)",
    "CREATE INDEX IF NOT EXISTS TracksCollectionID ON Tracks (CollectionID, Path)",
    "CREATE INDEX IF NOT EXISTS AlbumsArtID ON Albums (artID)",
};

}  // namespace

// Uses defaultFolder when the setting is not an existing folder, and adds a trailing slash if one
// is missing. Example: an existing folder "lib" gives "lib/music.mdb". An empty fallback gives the
// bare "music.mdb", resolved against the working directory.
std::string SQLManager::ResolveDatabasePath(const std::string& settingFolder, const std::string& defaultFolder) {
    std::string folder = FileSystem::IsFolder(settingFolder) ? settingFolder : defaultFolder;
    if (folder.empty()) return "music.mdb";
    if (folder.back() != '/') folder += '/';
    return folder + "music.mdb";
}

// Puts name in the folder of m_databasePath, keeping everything up to and including the last
// slash. Without a slash, the bare name is returned. Init sets m_databasePath first, so the marker
// and backup paths depend on that order.
std::string SQLManager::SideFile(const std::string& name) const {
    size_t slash = m_databasePath.rfind('/');
    if (slash == std::string::npos) return name;
    return m_databasePath.substr(0, slash + 1) + name;
}

// Runs one table's statements; false when any of them failed.
static bool RunTableDef(ADODatabase& db, const TableDef& def, int version) {
    TRACE("@3 SQLManager::Init. Creating %s Table\r\n", def.table);
    bool ok = true;
    for (const char* sql : def.statements) {
        if (!sql) break;
        // The &= form keeps running the remaining statements after a failure, so every statement
        // is attempted and any single failure shows in the result.
        ok &= db.Execute(sql) >= 0;
    }
    // Only the DBInfo entry, recognised by its address in kSchema, gets the version row, with
    // version formatted into the SQL as an integer. Upgrade steps pass 0 with other tables, where
    // it is unused.
    if (&def == &kSchema[kDBInfo]) {
        char buf[64];
        snprintf(buf, sizeof buf, "INSERT INTO DBInfo VALUES (%d)", version);
        ok &= db.Execute(buf) >= 0;
    }
    return ok;
}

// Every table is attempted even after one fails, since &= does not short-circuit; the combined
// false is what InTransaction receives.
bool SQLManager::CreateSchema() {
    // All or nothing: a file whose creation failed is created again next time.
    return InTransaction([this] {
        bool ok = true;
        for (const TableDef& def : kSchema) ok &= RunTableDef(*m_pDB, def, SchemaVersion);
        return ok;
    });
}

// Runs only when the cdb.ins marker sits beside the database. Init writes that marker after an
// upgrade, so compaction happens on the following start. The marker is deleted before compacting,
// so a compaction that fails is not retried.
bool SQLManager::CompactOnRequest(const std::string& databasePath) {
    std::string marker = SideFile("cdb.ins");
    if (!FileSystem::Exists(marker)) return false;
    unlink(marker.c_str());
    std::string tmp = databasePath + ".tmp";
    // The compacted copy goes to databasePath.tmp. The original file is replaced only further
    // down, after the checks.
    if (!AdoWrap::CompactDatabase(databasePath, tmp, m_password)) return false;
    // A write-ahead log still beside the file belongs to the old file: another
    // process has it open. Keep the old file then.
    struct stat st {};
    // A write-ahead log of size 0 does not block the swap; only a non-empty one does.
    if (stat((databasePath + "-wal").c_str(), &st) == 0 && st.st_size > 0) {
        TRACE("@1 SQLManager::Init. Compaction skipped: the database is in use\r\n");
        unlink(tmp.c_str());
        return false;
    }
    // rename() replaces the file in one step: there is always a whole database.
    if (rename(tmp.c_str(), databasePath.c_str()) != 0) {
        TRACE("@1 SQLManager::Init. Cannot replace the database with its compacted copy\r\n");
        unlink(tmp.c_str());
        return false;
    }
    // The shared-memory file of the replaced database is removed along with it.
    unlink((databasePath + "-shm").c_str());
    return true;
}

// Returns 0 with failed still false only when sqlite_master lists no DBInfo table, with the name
// matched without case. A failed query, or a DBInfo with no row, sets failed. Example: a library
// file with no DBInfo yields 0, and Init then upgrades it starting at step 0.
int SQLManager::ReadVersion(bool& failed) {
    failed = false;
    ADORecordset rs(m_pDB.get());
    if (!rs.Open("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='DBInfo' COLLATE NOCASE")) {
        failed = true;
        return 0;
    }
    if (rs.GetInt(0) == 0) return 0;  // only a file without DBInfo is version 0
    rs.Close();
    if (!rs.Open("SELECT version FROM DBInfo") || rs.IsEOF()) {
        failed = true;
        return 0;
    }
    int version = 0;
    rs.GetFieldValue("version", version);
    return version;
}

// Copies texts from the old shared Info table into the per-owner tables. Artists' infoID becomes
// kind 1 and albums' infoID kind 2, while tracks' comID, lyrID and perID become kinds 3, 4 and 5.
// It runs inside the 3-->4 transaction, so returning false discards the rows already moved as
// well.
bool SQLManager::MoveOldInfoTexts() {
    struct Pass {
        const char* source;
        const char* table;
        const char* owner;
        int type;
    };
    static const Pass passes[] = {
        {"SELECT artists.ID, info.name, info.dateAdded FROM artists INNER JOIN info on artists.infoID = info.ID WHERE artists.infoID > 0",
         "artistsinfo", "artID", 1},
        {"SELECT albums.ID, info.name, info.dateAdded FROM albums INNER JOIN info on albums.infoID = info.ID WHERE albums.infoID > 0",
         "albumsinfo", "albID", 2},
        {"SELECT tracks.ID, info.name, info.dateAdded FROM tracks INNER JOIN info on tracks.comID = info.ID WHERE tracks.comID > 0",
         "tracksinfo", "trackID", 3},
        {"SELECT tracks.ID, info.name, info.dateAdded FROM tracks INNER JOIN info on tracks.lyrID = info.ID WHERE tracks.lyrID > 0",
         "tracksinfo", "trackID", 4},
        {"SELECT tracks.ID, info.name, info.dateAdded FROM tracks INNER JOIN info on tracks.perID = info.ID WHERE tracks.perID > 0",
         "tracksinfo", "trackID", 5},
    };
    for (const Pass& p : passes) {
        ADORecordset src(m_pDB.get());
        if (!src.Open(p.source, 0, 1, 1)) continue;  // no old Info table: nothing to move
        ADORecordset dst(m_pDB.get());
        // The target table is opened once per pass. A failure here aborts the whole move, unlike a
        // missing source.
        if (!dst.Open(p.table, 1, 3, 2)) return false;
        while (!src.IsEOF()) {
            int owner = src.GetInt(0);
            std::string text = src.GetText(1);
            DbDateTime date = src.GetDate(2);
            if (!dst.AddNew()) return false;
            bool ok = dst.SetFieldValue(p.owner, owner) && dst.SetFieldValue("type", p.type) &&
                      dst.SetFieldValue("name", text) &&
                      dst.SetFieldValue("dateAdded", date.IsZero() ? DbValue(DbDateTime::Now()) : DbValue(date));
            if (!ok || !dst.Update()) return false;
            // A failed MoveNext aborts the move. Without advancing, the loop would read the same
            // row again.
            if (!src.MoveNext()) return false;
        }
    }
    return true;
}

// Applies one step, from to from+1, in its own transaction; Init calls it for each version below
// SchemaVersion in turn. Unknown versions return false. setVersion holds the UPDATE for from+1 and
// is used by steps 1, 3 and 4.
bool SQLManager::UpgradeStep(int from) {
    ADODatabase& db = *m_pDB;
    char buf[80];
    snprintf(buf, sizeof buf, "UPDATE DBInfo SET version = %d", from + 1);
    const std::string setVersion = buf;
    switch (from) {
    // Version 0 has no DBInfo yet, so this step creates it and inserts 1 instead of updating. The
    // ALTER results are ignored; success rests on the insert reporting exactly one row.
    case 0:
        TRACE("@1 SQLManager::Init. Applying 0-->1 DBPatch\r\n");
        return InTransaction([&] {
            db.Execute("ALTER TABLE Tracks ALTER COLUMN Name TEXT(100)");
            db.Execute("ALTER TABLE Artists ALTER COLUMN Name TEXT(100)");
            db.Execute("ALTER TABLE Albums ALTER COLUMN Name TEXT(100)");
            db.Execute("ALTER TABLE Genres ALTER COLUMN Name TEXT(100)");
            db.Execute("ALTER TABLE HistTracks ALTER COLUMN Name TEXT(100)");
            db.Execute("CREATE TABLE DBInfo (version int NOT NULL)");
            snprintf(buf, sizeof buf, "INSERT INTO DBInfo VALUES (%d)", 1);
            return db.Execute(buf) == 1;
        });
    case 1:
        TRACE("@1 SQLManager::Init. Applying 1-->2 DBPatch\r\n");
        return InTransaction([&] {
            db.Execute("ALTER TABLE HistArtists ALTER COLUMN Name TEXT(100)");
            return db.Execute(setVersion) >= 0;
        });
    case 2:
        TRACE("@1 SQLManager::Init. Applying 2-->3 DBPatch START\r\n");
        return InTransaction([&] {
            // Ratings of 76, the value the schema gives its default artists, are reset to 0 in the
            // three tables. n only sums the counts for the log.
            int n = db.Execute("UPDATE Albums Set Rating = 0 WHERE Rating=76");
            n += db.Execute("UPDATE Artists Set Rating = 0 WHERE Rating=76");
            n += db.Execute("UPDATE Tracks Set Rating = 0 WHERE Rating=76");
            // Writes 3 directly, the same value setVersion holds here. Only this statement's
            // result decides success.
            int v = db.Execute("UPDATE DBInfo SET version=3");
            n += v;
            TRACE("@1 SQLManager::Init. Applying 2-->3. Updated Records: %d\r\n", n);
            return v >= 0;
        });
    case 3:
        TRACE("@1 SQLManager::Init. Applying 3-->4 DBPatch START\r\n");
        return InTransaction([&] {
            // Creates the three info tables and ignores RunTableDef's results, so a table that
            // already exists does not stop the step. MoveOldInfoTexts decides instead.
            RunTableDef(db, kSchema[kTracksInfo], 0);
            RunTableDef(db, kSchema[kAlbumsInfo], 0);
            RunTableDef(db, kSchema[kArtistsInfo], 0);
            if (!MoveOldInfoTexts()) return false;
            // Old columns and the Info table are dropped only after their texts were moved. Drop
            // failures are ignored.
            db.Execute("ALTER TABLE artists DROP COLUMN infoID");
            db.Execute("ALTER TABLE albums DROP COLUMN infoID");
            db.Execute("ALTER TABLE tracks DROP COLUMN comID");
            db.Execute("ALTER TABLE tracks DROP COLUMN lyrID");
            db.Execute("ALTER TABLE tracks DROP COLUMN perID");
            db.Execute("ALTER TABLE tracks DROP COLUMN SyncState");
            db.Execute("ALTER TABLE tracks DROP COLUMN WriteAbleState");
            db.Execute("DROP TABLE Info");
            db.Execute("ALTER TABLE collections DROP COLUMN status");
            return db.Execute(setVersion) >= 0;
        });
    case 4:
        return InTransaction([&] {
            // Adds the request log and local picture tables with their unique (parID, infoType)
            // indexes. SetInfoRequest's ON CONFLICT clause depends on that index.
            RunTableDef(db, kSchema[kInfoRequest], 0);
            RunTableDef(db, kSchema[kLocalPic], 0);
            // Indexes built by another program's idea of NOCASE are rebuilt with ours.
            db.Execute("REINDEX");
            return db.Execute(setVersion) >= 0;
        });
    default:
        return false;
    }
}

// Works once per manager: any later call returns false while m_initialized or m_pDB is set. The
// order is pending compaction, creating a missing file, connecting, creating or upgrading the
// schema, then indexes. Every abort after connecting resets m_pDB, except the too-new-file case.
bool SQLManager::Init(const std::string& databasePath) {
    auto lock = Lock();
    if (m_initialized || m_pDB) return false;
    TRACE("@3 SQLManager::Init. DatabasePath: %s\r\n", databasePath.c_str());
    m_databasePath = databasePath;

    // Compaction runs before any connection is opened. Its result is ignored, so Init continues
    // with whichever file is in place.
    CompactOnRequest(databasePath);

    // Whether the file exists decides creation here. An existing but empty file is caught after
    // connecting.
    bool isNew = !FileSystem::Exists(databasePath);
    if (isNew) {
        TRACE("@2 SQLManager::Init. Creating Database\r\n");
        CADOXCatalog catalog;
        if (!catalog.Init()) {
            TRACE("@0 SQLManager::Init. ADOXCatalog failed to initialize. Aborting\r\n");
            return false;
        }
        TRACE("@3 SQLManager::Init. ADOXCatalog-CreateDatabase\r\n");
        if (!catalog.CreateDatabase(databasePath)) {
            TRACE("@0 SQLManager::Init. ADOXCatalog-CreateDatabase FAILED. Aborting\r\n");
            return false;
        }
    }
    TRACE("@3 SQLManager::Init. Connecting to Database\r\n");
    m_pDB = std::make_unique<ADODatabase>();
    if (!m_pDB->Open(databasePath, false)) {
        TRACE("@0 SQLManager::Init. DB Connection Failed. Aborting.\r\n");
        m_pDB.reset();
        return false;
    }
    TRACE("@3 SQLManager::Init. DB Connection Succeeded\r\n");

    if (!isNew) {
        // A file left empty by a creation that failed is created again.
        ADORecordset rs(m_pDB.get());
        // An empty sqlite_master means no tables, indexes or views at all, so the file gets the
        // whole schema.
        if (rs.Open("SELECT count(*) FROM sqlite_master") && rs.GetInt(0) == 0) isNew = true;
    }

    if (isNew) {
        if (!CreateSchema()) {
            TRACE("@0 SQLManager::Init. Creating the schema failed. Aborting\r\n");
            m_pDB.reset();
            return false;
        }
    } else {
        bool failed = false;
        int version = ReadVersion(failed);
        if (failed) {
            TRACE("@0 SQLManager::Init. Cannot read the database version. Aborting\r\n");
            m_pDB.reset();
            return false;
        }
        // A newer file is left untouched and m_initialized stays false.
        if (version > SchemaVersion) {
            Notify("Database (music.mdb) is not compatible with this version of harmoria.\r\nDelete it or get the latest program version.",
                   "Database Error");
            return false;  // the connection stays open until the manager goes
        }
        if (version < SchemaVersion) {
            // The backup is made only once. When music.mdb.bkp remains from an earlier upgrade, it
            // is kept and this upgrade runs without a fresh copy.
            std::string backup = SideFile("music.mdb.bkp");
            if (!FileSystem::Exists(backup)) {
                // A consistent copy, write-ahead log included; never over an existing backup.
                if (m_pDB->Execute("VACUUM INTO ?", {backup}) < 0) {
                    TRACE("@0 SQLManager::Init. Cannot back up the database before upgrading. Aborting\r\n");
                    m_pDB.reset();
                    return false;
                }
            }
            // Steps run one at a time from the stored version, and each commits on its own. A
            // failure at step v leaves the file at version v, to be continued from there on the
            // next start. Example: with SchemaVersion 5, version 2 runs steps 2, 3 and 4.
            for (int v = version; v < SchemaVersion; ++v) {
                if (!UpgradeStep(v)) {
                    TRACE("@0 SQLManager::Init. Upgrade %d-->%d failed. Aborting\r\n", v, v + 1);
                    m_pDB.reset();
                    return false;
                }
            }
            // Creates the empty cdb.ins marker so the next Init compacts the upgraded file. If
            // open fails, only that compaction is lost.
            int fd = open(SideFile("cdb.ins").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) close(fd);
            TRACE("@1 SQLManager::Init. Update DB Version\r\n");
            char buf[64];
            snprintf(buf, sizeof buf, "UPDATE DBInfo SET version = %d", SchemaVersion);
            // Writes the final version once more after all steps; its result is not checked.
            m_pDB->Execute(buf);
            TRACE("@1 SQLManager::Init. Upgrade Finished\r\n");
        }
    }
    // Runs on every open, whether the file is new, upgraded or current. IF NOT EXISTS turns
    // repeats into no-ops, and the results are ignored.
    for (const char* sql : kSupportIndexes) m_pDB->Execute(sql);
    EnsureQueryIndexes();
    // Set only after full success, so every other path leaves the manager uninitialized.
    m_initialized = true;
    return true;
}
