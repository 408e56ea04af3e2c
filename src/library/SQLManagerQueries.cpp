// Track lists, groups with their counts, searches and key lists through a TracksFilter.
#include <algorithm>
#include <random>

#include "core/Qlog.h"
#include "library/ADODatabase.h"
#include "library/ADORecordset.h"
#include "library/RecordReader.h"
#include "library/SQLManager.h"
#include "library/TracksFilterSQL.h"

// Holds the manager's lock for the whole read and fills col one row at a time through
// FillTrackRecord. The 0 passed as the row limit is the value every whole-list read in this file
// passes.
bool SQLManager::GetTrackRecordCollection(TrackRecordCollection& col, const TracksFilter& filter) {
    auto lock = Lock();
    BoundQuery q = TracksFilterSQL::TrackQuery(filter);
    return RecordReader::ReadAll(DB(), q.sql, q.params, col, 0, &SQLManager::FillTrackRecord);
}

bool SQLManager::GetFullTrackRecordCollection(FullTrackRecordCollection& col, const TracksFilter& filter,
                                              int limit) {
    // Takes no lock itself: only the query text is built here, and
    // GetFullTrackRecordCollectionBySQL takes the lock for the read.
    BoundQuery q = TracksFilterSQL::FullTrackQuery(filter);
    return GetFullTrackRecordCollectionBySQL(col, q.sql, limit, q.params);
}

bool SQLManager::GetFullTrackRecordCollectionBySQL(FullTrackRecordCollection& col, const std::string& sql, int limit,
                                                   const DbParams& params) {
    auto lock = Lock();
    // Remembered before the read, so the empty-result trace below fires only when the caller
    // handed in an empty collection and the reader also reports no rows. A call that passes a
    // pre-filled collection never writes it.
    const bool callerEmpty = col.empty();
    bool wasEmpty = false;
    if (!RecordReader::ReadAll(DB(), sql, params, col, limit, &SQLManager::FillFullTrackRecord, &wasEmpty)) return false;
    if (wasEmpty && callerEmpty) TRACE("@1 SQLManager::GetFullTrackRecordCollectionBySQL. returning empty collection\r\n");
    return true;
}

bool SQLManager::ForEachFullTrackRecord(const TracksFilter& filter,
                                        const std::function<void(const FullTrackRecord&)>& visit) {
    auto lock = Lock();
    BoundQuery q = TracksFilterSQL::FullTrackQuery(filter);
    // The visiting lambda always returns true, so every matching row is visited. Each visit runs
    // while the manager's lock is still held.
    return RecordReader::ForEach<FullTrackRecord>(DB(), q.sql, q.params, &SQLManager::FillFullTrackRecord,
                                                  [&](const FullTrackRecord& r) {
                                                      visit(r);
                                                      return true;
                                                  });
}

bool SQLManager::GetArtistGroups(FullArtistRecordCollection& col, const TracksFilter& filter) {
    auto lock = Lock();
    BoundQuery q = TracksFilterSQL::ArtistGroupsQuery(filter);
    // Artist groups come back as FullArtistRecord rows, so the group query must return its columns
    // in the order FillFullArtistRecord reads them.
    return RecordReader::ReadAll(DB(), q.sql, q.params, col, 0, &SQLManager::FillFullArtistRecord);
}

bool SQLManager::GetAlbumGroups(FullAlbumRecordCollection& col, const TracksFilter& filter) {
    auto lock = Lock();
    BoundQuery q = TracksFilterSQL::AlbumGroupsQuery(filter);
    return RecordReader::ReadAll(DB(), q.sql, q.params, col, 0, &SQLManager::FillFullAlbumRecord);
}

bool SQLManager::GetAlbumNameGroups(FullAlbumRecordCollection& col, const TracksFilter& filter) {
    auto lock = Lock();
    BoundQuery q = TracksFilterSQL::AlbumNameGroupsQuery(filter);
    // Shares FillFullAlbumRecord with GetAlbumGroups; only the query differs, so both queries must
    // yield the same column layout.
    return RecordReader::ReadAll(DB(), q.sql, q.params, col, 0, &SQLManager::FillFullAlbumRecord);
}

bool SQLManager::GetGenreGroups(GenreRecordCollection& col, const TracksFilter& filter, bool counted) {
    auto lock = Lock();
    // counted goes only to the query builder; the same fill function reads both forms.
    BoundQuery q = TracksFilterSQL::GenreGroupsQuery(filter, counted);
    return RecordReader::ReadAll(DB(), q.sql, q.params, col, 0, &SQLManager::FillGenreRecord);
}

bool SQLManager::GetCollectionGroups(CollectionRecordCollection& col, const TracksFilter& filter, bool counted) {
    auto lock = Lock();
    BoundQuery q = TracksFilterSQL::CollectionGroupsQuery(filter, counted);
    return RecordReader::ReadAll(DB(), q.sql, q.params, col, 0, &SQLManager::FillCollectionRecord);
}

bool SQLManager::GetCollectionsByType(CollectionRecordCollection& col, int type) {
    auto lock = Lock();
    // The type is bound as a parameter rather than pasted into the text. CollectionSelect must not
    // already hold a WHERE clause.
    std::string sql = std::string(CollectionSelect) + " WHERE type=?";
    return RecordReader::ReadAll(DB(), sql, DbParams{DbValue(type)}, col, 0, &SQLManager::FillCollectionRecord);
}

bool SQLManager::GetYearGroups(YearRecordCollection& col, const TracksFilter& filter) {
    auto lock = Lock();
    BoundQuery q = TracksFilterSQL::YearGroupsQuery(filter);
    // The column cursor c moves on after each read, so the query must return the year first and
    // the track count second.
    return RecordReader::ReadAll(DB(), q.sql, q.params, col, 0, [](ADORecordset& rs, short& c, YearRecord& rec) {
        rec.year = rs.GetInt(c++);
        rec.trackCount = rs.GetInt(c++);
    });
}

bool SQLManager::GetMonthAddedGroups(MonthAddedRecordCollection& col, const TracksFilter& filter) {
    auto lock = Lock();
    BoundQuery q = TracksFilterSQL::MonthAddedGroupsQuery(filter);
    // As with years: the month column comes first and the count second.
    return RecordReader::ReadAll(DB(), q.sql, q.params, col, 0, [](ADORecordset& rs, short& c, MonthAddedRecord& rec) {
        rec.month = rs.GetInt(c++);
        rec.trackCount = rs.GetInt(c++);
    });
}

namespace {
// One record from a query that must return exactly one row.
template <class Rec, class Read>
bool ReadSingle(ADODatabase* db, const std::string& sql, const DbParams& params, std::shared_ptr<Rec>& out,
                Read read) {
    std::vector<std::shared_ptr<Rec>> col;
    // A limit of 2 is enough to see a second row, so a key that matches two rows is caught without
    // reading them all.
    if (!RecordReader::ReadAll(db, sql, params, col, 2, read)) return false;
    // Rejects both zero rows and duplicates. For example, two matching rows give a size of 2, so
    // the call returns false and out keeps its old value.
    if (col.size() != 1) return false;
    out = col.front();
    return true;
}
}  // namespace

bool SQLManager::GetFullArtistRecord(int artID, FullArtistRecordSP& rec) {
    auto lock = Lock();
    // The inner join drops an artist whose GenreID has no Genres row, so such an artist reads as
    // not found. The constant -1 column fills the count slot of FillFullArtistRecord.
    return ReadSingle(DB(),
                      "SELECT Artists.ID, Artists.Name, Artists.GenreID, Artists.Rating ,Genres.ID,Genres.Name , -1 "
                      "FROM Artists INNER JOIN Genres ON Artists.GenreID=Genres.ID  WHERE Artists.ID=?",
                      DbParams{DbValue(artID)}, rec, &SQLManager::FillFullArtistRecord);
}

bool SQLManager::GetFullAlbumRecord(int albID, FullAlbumRecordSP& rec) {
    auto lock = Lock();
    // An album whose artID has no Artists row returns no row here and reads as not found. The -1
    // column fills the count slot.
    return ReadSingle(DB(),
                      "SELECT Albums.ID, Albums.Name, Albums.artID, Albums.Year, Albums.Rating , Artists.ID, "
                      "Artists.Name, Artists.GenreID, Artists.Rating , -1 FROM Albums INNER JOIN Artists ON "
                      "Albums.artID=Artists.ID  WHERE Albums.ID=?",
                      DbParams{DbValue(albID)}, rec, &SQLManager::FillFullAlbumRecord);
}

bool SQLManager::GetFullTrackRecord(int trackID, FullTrackRecordSP& rec) {
    // The filter and query are built before the lock is taken; only the read runs under the lock.
    TracksFilter f;
    f.trackID.Set(trackID, 1);
    BoundQuery q = TracksFilterSQL::FullTrackQuery(f);
    auto lock = Lock();
    return ReadSingle(DB(), q.sql, q.params, rec, &SQLManager::FillFullTrackRecord);
}

bool SQLManager::GetFullTrackRecords(const std::vector<int>& trackIDs, FullTrackRecordCollection& col) {
    // An empty key list returns success and leaves col as it was, rather than building an empty IN
    // list.
    if (trackIDs.empty()) return true;
    std::string sql = std::string(TracksFilterSQL::FullTrackSelect) + " WHERE Tracks.ID IN (";
    DbParams params;
    for (size_t i = 0; i < trackIDs.size(); ++i) {
        // Adds one placeholder per key. For example, {4,7,9} gives "IN (?,?,?)" with three bound
        // values. No ORDER BY is appended, so the rows need not follow the order of the keys, and
        // a repeated key still yields its row once.
        sql += i ? ",?" : "?";
        params.push_back(DbValue(trackIDs[i]));
    }
    sql += ")";
    return GetFullTrackRecordCollectionBySQL(col, sql, 0, params);
}

bool SQLManager::GetFullTrackRecordByLocation(const std::string& path, int collectionID, FullTrackRecordSP& rec) {
    TracksFilter f;
    f.location.Set(path, 1);
    // A collection ID of 0 leaves the collection out of the filter, so the path is matched in
    // every collection.
    if (collectionID != 0) f.collectionID.Set(collectionID, 1);
    FullTrackRecordCollection col;
    // The limit of 1 makes the first matching row the answer. No match, or a failed read, returns
    // false and leaves rec untouched.
    if (!GetFullTrackRecordCollection(col, f, 1) || col.empty()) return false;
    rec = col.front();
    return true;
}

bool SQLManager::GetFullTrackRecordsByLocation(FullTrackRecordCollection& col, const std::string& path) {
    TracksFilter f;
    f.location.Set(path, 1);
    return GetFullTrackRecordCollection(col, f);
}

int SQLManager::CountTracks(const TracksFilter& filter) {
    auto lock = Lock();
    if (!DB()) return 0;
    BoundQuery q = TracksFilterSQL::CountTracksQuery(filter);
    ADORecordset rs(DB());
    // A missing database, a failed open and an empty result all return 0, so a count of 0 cannot
    // tell an error from an empty library.
    if (!rs.Open(q.sql, q.params, 0, 1, 1) || rs.IsEOF()) return 0;
    return rs.GetInt(0);
}

bool SQLManager::HasTracks() {
    auto lock = Lock();
    if (!DB()) return false;
    ADORecordset rs(DB());
    // LIMIT 1 stops at the first row. True means only that the Tracks table holds at least one
    // row.
    return rs.Open("SELECT ID FROM Tracks LIMIT 1") && !rs.IsEOF();
}

bool SQLManager::GetTrackIDs(std::vector<int>& ids, const TracksFilter& filter) {
    auto lock = Lock();
    if (!DB()) return false;
    BoundQuery q = TracksFilterSQL::TrackIDsQuery(filter);
    ADORecordset rs(DB());
    if (!rs.Open(q.sql, q.params, 0, 1, 1)) return false;
    while (!rs.IsEOF()) {
        // IDs are appended to whatever ids already holds.
        ids.push_back(rs.GetInt(0));
        // A failed step at end of data ends the loop normally. A failed step before the end
        // returns false, with the IDs read so far already in ids.
        if (!rs.MoveNext() && !rs.IsEOF()) return false;
    }
    return true;
}

bool SQLManager::GetRandomTrackIDs(std::vector<int>& ids, const TracksFilter& filter, int count) {
    std::vector<int> all;
    // Every matching ID is read first, so the cost grows with the size of the filtered set, not
    // with count.
    if (!GetTrackIDs(all, filter)) return false;
    // Seeded once per thread, and thread_local so threads never share a generator.
    static thread_local std::mt19937 rng{std::random_device{}()};
    // Partial Fisher-Yates: the first `count` places end up a random sample.
    size_t n = std::min(all.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i) {
        // Not reached when n is 0, so all.size() - 1 is never taken on an empty list.
        std::uniform_int_distribution<size_t> pick(i, all.size() - 1);
        std::swap(all[i], all[pick(rng)]);
        ids.push_back(all[i]);
    }
    return true;
}

bool SQLManager::SimpleSearch(FullTrackRecordCollection& col, const std::string& text) {
    // An empty search text returns success with nothing added.
    if (text.empty()) return true;
    // One bound value used four times; '%' and '_' typed by the user keep their meaning. The
    // matching IDs come from one pass over Tracks (artists and albums matched once each),
    // so only the matches are joined, whichever plan the statistics suggest.
    std::string sql = std::string(TracksFilterSQL::FullTrackSelect) +
                      " WHERE Tracks.ID IN (SELECT ID FROM Tracks WHERE Name LIKE ?1 OR Path LIKE ?1 OR artID IN "
                      "(SELECT ID FROM Artists WHERE Name LIKE ?1) OR albID IN (SELECT ID FROM Albums WHERE Name LIKE "
                      "?1))";
    // The text is wrapped in '%' on both sides. For example, "ab" becomes "%ab%", which matches
    // any name or path containing ab.
    return GetFullTrackRecordCollectionBySQL(col, sql, 0, DbParams{DbValue("%" + text + "%")});
}

bool SQLManager::InfoSearch(FullTrackRecordCollection& col, const std::string& text, int infoType) {
    // Unlike SimpleSearch, an empty text returns false here.
    if (text.empty()) return false;
    std::string sql = std::string(TracksFilterSQL::FullTrackSelect) +
                      " INNER JOIN tracksinfo ON TracksInfo.trackid=Tracks.ID WHERE tracksinfo.Name LIKE ? AND "
                      "tracksinfo.type=?";
    // The wrapped text binds to the LIKE and infoType binds to the type test, in that order.
    return GetFullTrackRecordCollectionBySQL(col, sql, 0, DbParams{DbValue("%" + text + "%"), DbValue(infoType)});
}

bool SQLManager::EnsureQueryIndexes() {
    auto lock = Lock();
    if (!DB()) return false;
    // Each one turns a full scan of a browsing or history query into an index walk.
    static const char* const statements[] = {
        "CREATE INDEX IF NOT EXISTS TracksArtAlb ON Tracks (artID, albID)",
        "CREATE INDEX IF NOT EXISTS TracksAlbID ON Tracks (albID)",
        "CREATE INDEX IF NOT EXISTS TracksGenreID ON Tracks (genreID)",
        "CREATE INDEX IF NOT EXISTS TracksCollectionID ON Tracks (CollectionID)",
        "CREATE INDEX IF NOT EXISTS TracksYear ON Tracks ([Year])",
        "CREATE INDEX IF NOT EXISTS AlbumsArtID ON Albums (artID)",
        "CREATE INDEX IF NOT EXISTS HistTracksArtID ON HistTracks (artID)",
        "CREATE INDEX IF NOT EXISTS HistLogActTrack ON HistLog (actID, trackID, DateAdded)",
        "CREATE INDEX IF NOT EXISTS HistLogActDate ON HistLog (actID, DateAdded)",
        "CREATE INDEX IF NOT EXISTS TracksInfoTrackType ON TracksInfo (trackID, Type)",
    };
    bool ok = true;
    // "&=" lets every statement run even after one fails. The result is false if any Execute
    // returned a negative value. IF NOT EXISTS makes a second run create nothing.
    for (const char* s : statements) ok &= DB()->Execute(s) >= 0;
    return ok;
}
