// Information texts, local pictures and the log of web requests.
#include "core/Qlog.h"
#include "library/ADODatabase.h"
#include "library/ADORecordset.h"
#include "library/RecordReader.h"
#include "library/SQLManager.h"

namespace {

// The three text tables, each with its owner column and the kinds it accepts.
struct InfoTable {
    // Spliced straight into the SQL text rather than bound as a parameter, as is ownerColumn; only
    // the three constants below supply these values.
    const char* table;
    const char* ownerColumn;
    int minType;
    int maxType;
    int extraType;  // one more kind outside the range (0: none)
};
// Tracks also keep their time-synced lyrics (kind 9) beside the lyrics.
const InfoTable TrackTable{"tracksinfo", "trackID", 3, 6, 9};
// Albums accept only kind 2 and artists only kind 1. With TrackTable's 3..6 and 9, no kind is
// accepted by two tables.
const InfoTable AlbumTable{"albumsinfo", "albID", 2, 2, 0};
const InfoTable ArtistTable{"artistsinfo", "artID", 1, 1, 0};

// An owner ID of 0 is refused whatever the kind. Example: TrackTable gives false for type 7 and
// true for 9; ArtistTable has extraType 0, so its second test is skipped and only type 1 passes.
bool Accepts(const InfoTable& t, int ownerID, int type) {
    return ownerID != 0 && ((type >= t.minType && type <= t.maxType) || (t.extraType != 0 && type == t.extraType));
}

// Reads at most one row for (owner, kind) through RecordReader::ReadOne, with
// SQLManager::FillInfoRecord filling rec. A refused owner or kind returns false before any query.
// It takes no lock itself; the public callers hold it.
bool GetInfo(ADODatabase* db, const InfoTable& t, int ownerID, int type, InfoRecord& rec) {
    if (!Accepts(t, ownerID, type)) return false;
    std::string sql = std::string("SELECT ID, name, dateadded FROM ") + t.table + " WHERE " + t.ownerColumn +
                      "=? AND Type=?";
    return RecordReader::ReadOne(db, sql, DbParams{DbValue(ownerID), DbValue(type)}, rec, &SQLManager::FillInfoRecord);
}

// Success means the statement ran, because Execute did not return a negative value. Deleting a
// text that does not exist still returns true.
bool DeleteInfo(ADODatabase* db, const InfoTable& t, int ownerID, int type) {
    if (!db || !Accepts(t, ownerID, type)) return false;
    std::string sql = std::string("DELETE FROM ") + t.table + " WHERE " + t.ownerColumn + "=? AND type=?";
    return db->Execute(sql, DbParams{DbValue(ownerID), DbValue(type)}) >= 0;
}

}  // namespace

// Each public accessor takes the manager lock and then hands its table to the shared helper.
bool SQLManager::GetTrackInfo(int trackID, int type, InfoRecord& rec) {
    auto lock = Lock();
    return GetInfo(DB(), TrackTable, trackID, type, rec);
}

bool SQLManager::GetAlbumInfo(int albID, int type, InfoRecord& rec) {
    auto lock = Lock();
    return GetInfo(DB(), AlbumTable, albID, type, rec);
}

bool SQLManager::GetArtistInfo(int artID, int type, InfoRecord& rec) {
    auto lock = Lock();
    return GetInfo(DB(), ArtistTable, artID, type, rec);
}

namespace {
// Find; add when missing; replace the text (keeping the first date) when present;
// an empty text removes the row.
bool SetInfo(SQLManager& mgr, ADODatabase* db, const InfoTable& t, int ownerID, int type, const std::string& text) {
    // A null database or a refused owner or kind fails before any lookup.
    if (!db || !Accepts(t, ownerID, type)) return false;
    InfoRecord existing;
    // No row yet: an empty text has nothing to remove and reports false. AddInfoRecord takes the
    // manager lock again while the caller's lock is still held.
    if (!GetInfo(db, t, ownerID, type, existing)) {
        if (text.empty()) return false;
        return mgr.AddInfoRecord(t.table, t.ownerColumn, ownerID, type, text);
    }
    // An existing row given an empty text is removed rather than stored empty.
    if (text.empty()) return DeleteInfo(db, t, ownerID, type);
    ADORecordset rs(db);
    std::string sql = std::string("SELECT * FROM ") + t.table + " WHERE " + t.ownerColumn + "=? AND type=?";
    // The row is read again through an editable recordset. If it vanished since GetInfo, the
    // result is false.
    if (!rs.Open(sql, DbParams{DbValue(ownerID), DbValue(type)}, 2, 2, 1) || rs.IsEOF()) return false;
    rs.Edit();
    // Only name changes, so dateAdded keeps its first value. A failed field set cancels the
    // pending edit before returning.
    if (!rs.SetFieldValue("name", DbValue(text))) {
        rs.CancelUpdate();
        return false;
    }
    return rs.Update();
}
}  // namespace

bool SQLManager::SetTrackInfo(int trackID, int type, const std::string& text) {
    auto lock = Lock();
    return SetInfo(*this, DB(), TrackTable, trackID, type, text);
}

bool SQLManager::SetAlbumInfo(int albID, int type, const std::string& text) {
    auto lock = Lock();
    return SetInfo(*this, DB(), AlbumTable, albID, type, text);
}

bool SQLManager::SetArtistInfo(int artID, int type, const std::string& text) {
    auto lock = Lock();
    return SetInfo(*this, DB(), ArtistTable, artID, type, text);
}

bool SQLManager::DeleteTrackInfo(int trackID, int type) {
    auto lock = Lock();
    return DeleteInfo(DB(), TrackTable, trackID, type);
}

bool SQLManager::DeleteAlbumInfo(int albID, int type) {
    auto lock = Lock();
    return DeleteInfo(DB(), AlbumTable, albID, type);
}

bool SQLManager::DeleteArtistInfo(int artID, int type) {
    auto lock = Lock();
    return DeleteInfo(DB(), ArtistTable, artID, type);
}

// Bit 0 is always set, even when the database is missing or the query fails, so the result is at
// least 1. Kind 9 and any kind outside 3..6 add no bit. Example: rows of kind 3 and 5 give
// 1|0x02|0x08 = 0x0B.
int SQLManager::GetTrackInfoMask(int trackID) {
    auto lock = Lock();
    int mask = 1;
    if (!DB()) return mask;
    ADORecordset rs(DB());
    if (!rs.Open("SELECT type FROM tracksinfo WHERE trackID=?", DbParams{DbValue(trackID)}, 0, 1, 1)) return mask;
    while (!rs.IsEOF()) {
        int type = rs.GetInt(0);
        // Kind 3 -> 0x02, 4 -> 0x04, 5 -> 0x08, 6 -> 0x10.
        if (type >= 3 && type <= 6) mask |= 1 << (type - 2);
        // A failed MoveNext ends the scan, and the bits gathered so far are returned.
        if (!rs.MoveNext()) break;
    }
    return mask;
}

// Inserts without looking for an existing (owner, kind) row; SetInfo does that check before
// calling it. The empty-text test runs before the lock is taken.
bool SQLManager::AddInfoRecord(const std::string& table, const std::string& ownerColumn, int ownerID, int type,
                               const std::string& text) {
    if (text.empty()) return false;
    auto lock = Lock();
    if (!DB()) return false;
    ADORecordset rs(DB());
    if (!rs.Open(table, 1, 3, 2) || !rs.AddNew()) return false;
    bool ok = rs.SetFieldValue(ownerColumn, DbValue(ownerID));
    ok = ok && rs.SetFieldValue("type", DbValue(type));
    ok = ok && rs.SetFieldValue("name", DbValue(text));
    // The current time is stored here. Later replacements through SetInfo keep this date.
    ok = ok && rs.SetFieldValue("dateAdded", DbValue(DbDateTime::Now()));
    if (!ok) {
        rs.CancelUpdate();
        return false;
    }
    return rs.Update();
}

// rec is in and out: parID and infoType pick the row, and path and type are filled only on
// success. parID 0 is refused before locking. The unique (parID, infoType) index allows at most
// one match.
bool SQLManager::GetLocalPicture(LocalPictureRecord& rec) {
    if (rec.parID == 0) return false;
    auto lock = Lock();
    if (!DB()) return false;
    ADORecordset rs(DB());
    if (!rs.Open("SELECT path,type FROM localpic WHERE parID=? AND infoType=?",
                 DbParams{DbValue(rec.parID), DbValue(rec.infoType)}, 0, 1, 1) ||
        rs.IsEOF())
        return false;
    rec.path = rs.GetText(0);
    rec.type = rs.GetInt(1);
    return true;
}

// Edits the matching row in place, or reopens the same recordset on the table and adds a row with
// its key columns. Either way, path and type are written afterwards and committed by Update.
bool SQLManager::SetLocalPicture(const LocalPictureRecord& rec) {
    if (rec.parID == 0) return false;
    auto lock = Lock();
    if (!DB()) return false;
    ADORecordset rs(DB());
    bool exists = rs.Open("SELECT * FROM LocalPic WHERE parID=? AND infoType=?",
                          DbParams{DbValue(rec.parID), DbValue(rec.infoType)}, 2, 2, 1) &&
                  !rs.IsEOF();
    if (exists) {
        rs.Edit();
    } else {
        // Key columns are set only on a new row; an existing row already has them.
        if (!rs.Open("LocalPic", 1, 3, 2) || !rs.AddNew()) return false;
        if (!rs.SetFieldValue("parID", DbValue(rec.parID)) || !rs.SetFieldValue("infoType", DbValue(rec.infoType))) {
            rs.CancelUpdate();
            return false;
        }
    }
    if (!rs.SetFieldValue("path", DbValue(rec.path)) || !rs.SetFieldValue("type", DbValue(rec.type))) {
        rs.CancelUpdate();
        return false;
    }
    return rs.Update();
}

// Takes (infoType, parID), the reverse of the statement's column order. There is no parID 0 check
// here, and true means only that the statement ran.
bool SQLManager::DeleteLocalPicture(int infoType, int parID) {
    auto lock = Lock();
    if (!DB()) return false;
    return DB()->Execute("DELETE FROM LocalPic WHERE parID=? AND infoType=?",
                         DbParams{DbValue(parID), DbValue(infoType)}) >= 0;
}

// Follows the same lookup shape as GetLocalPicture. result and the stamp are filled only when a
// row is found.
bool SQLManager::GetInfoRequest(InfoRequestRecord& rec) {
    if (rec.parID == 0) return false;
    auto lock = Lock();
    if (!DB()) return false;
    ADORecordset rs(DB());
    if (!rs.Open("SELECT result, requestTimeStamp FROM InfoRecordRequest WHERE parID=? AND infoType=?",
                 DbParams{DbValue(rec.parID), DbValue(rec.infoType)}, 0, 1, 1) ||
        rs.IsEOF())
        return false;
    rec.result = rs.GetInt(0);
    int64_t stamp = 0;
    // Read into a 64-bit value by column index, then stored into rec.requestTimeStamp.
    rs.GetFieldValue(short(1), stamp);
    rec.requestTimeStamp = stamp;
    return true;
}

bool SQLManager::SetInfoRequest(const InfoRequestRecord& rec) {
    if (rec.parID == 0) return false;
    auto lock = Lock();
    if (!DB()) return false;
    // One statement on the unique (parID, infoType) index: no failing INSERT in the
    // log, and a result that says whether a row was really stored.
    int changed = DB()->Execute(
        "INSERT INTO InfoRecordRequest (parID,infoType,requestTimeStamp,result) VALUES (?,?,?,?) "
        "ON CONFLICT (parID,infoType) DO UPDATE SET requestTimeStamp=excluded.requestTimeStamp, "
        "result=excluded.result",
        DbParams{DbValue(rec.parID), DbValue(rec.infoType), DbValue(static_cast<long long>(rec.requestTimeStamp)),
                 DbValue(rec.result)});
    // changed is the row count Execute reports. Both 0 and a negative failure give false.
    return changed > 0;
}

// Unlike the getter and setter, parID 0 is not refused here. Any non-negative Execute result
// counts as success, even when no row matched.
bool SQLManager::DeleteInfoRequest(int parID, int infoType) {
    auto lock = Lock();
    if (!DB()) return false;
    return DB()->Execute("DELETE FROM InfoRecordRequest WHERE parID=? AND infoType=?",
                         DbParams{DbValue(parID), DbValue(infoType)}) >= 0;
}
