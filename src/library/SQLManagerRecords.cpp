// Look-ups by key and by name, adds, updates, merges and deletes of library rows.
#include <optional>

#include "core/Qlog.h"
#include "core/TextEncoding.h"
#include "library/ADODatabase.h"
#include "library/ADORecordset.h"
#include "library/RecordReader.h"
#include "library/SQLManager.h"

namespace {
const int kNameSize = 100;  // declared size of every Name column looked up here
// Stored as the name of empty albums and tracks, and given as the name of the genre with ID 1 that
// FindGenre returns for an empty name.
const char* const kUnknown = "[Unknown]";

// One row by key through a record's select text and fill function.
template <class R>
bool ReadOneByID(ADODatabase* db, const char* select, int ID, R& rec, void (*fill)(ADORecordset&, short&, R&)) {
    // The select text must end before any WHERE, since " WHERE ID=?" is appended to it.
    return RecordReader::ReadOne(db, std::string(select) + " WHERE ID=?", {ID}, rec, fill);
}

// Rewrites one row by key through an edit cursor; write fills the fields.
// Empty when there is no such row.
template <class W>
std::optional<bool> EditOneByID(ADODatabase* db, const char* select, int ID, W write) {
    ADORecordset rs(db);
    // A failed open and a missing row both give std::nullopt, kept apart from a failed write
    // (false). Callers test the optional, so "no such row" falls through to their own failure
    // path.
    if (!rs.Open(select, {ID}, 2, 2, 1) || rs.IsEOF()) return std::nullopt;
    rs.Edit();
    if (!write(rs)) {
        // A failed write cancels the pending edit, so no half-written row is saved.
        rs.CancelUpdate();
        return false;
    }
    return rs.Update();
}
}  // namespace

// ---------------------------------------------------------------- by key

bool SQLManager::GetTrackRecord(int ID, TrackRecord& rec) {
    auto lock = Lock();
    return ReadOneByID(m_pDB.get(), TrackSelect, ID, rec, &FillTrackRecord);
}

bool SQLManager::GetAlbumRecord(int ID, AlbumRecord& rec) {
    auto lock = Lock();
    return ReadOneByID(m_pDB.get(), AlbumSelect, ID, rec, &FillAlbumRecord);
}

bool SQLManager::GetArtistRecord(int ID, ArtistRecord& rec) {
    auto lock = Lock();
    return ReadOneByID(m_pDB.get(), ArtistSelect, ID, rec, &FillArtistRecord);
}

bool SQLManager::GetCollectionRecord(int ID, CollectionRecord& rec) {
    auto lock = Lock();
    if (!ReadOneByID(m_pDB.get(), CollectionSelect, ID, rec, &FillCollectionRecord)) return false;
    // A single look-up computes no track count, so -1 marks it as unknown, like the -1 column of
    // the full selects.
    rec.trackCount = -1;
    return true;
}

bool SQLManager::GetCollectionTrackPaths(int collectionID, std::vector<std::pair<int, std::string>>& out) {
    auto lock = Lock();
    if (!m_pDB) return false;
    ADORecordset rs(m_pDB.get());
    if (!rs.Open("SELECT ID, Path FROM Tracks WHERE CollectionID=?", {collectionID})) return false;
    while (!rs.IsEOF()) {
        // Pairs of track ID and path are appended to out. A failed step returns false with the
        // pairs read so far left in out.
        out.emplace_back(rs.GetInt(0), rs.GetText(1));
        if (!rs.MoveNext()) return false;
    }
    return true;
}

// ---------------------------------------------------------------- by name

bool SQLManager::FindGenre(const std::string& name, GenreRecord& rec) {
    auto lock = Lock();
    // An empty name answers with genre 1 and kUnknown without touching the database or the cache.
    if (name.empty()) {
        rec.ID = 1;
        rec.name = kUnknown;
        rec.trackCount = -1;
        return true;
    }
    // Cut to the column size so the key compared with the cache and with the table is the same
    // text that a stored name can hold.
    std::string key = CutText(name, kNameSize);
    // A one-entry cache keyed by the cut name. An ID of 0 marks it as empty, so a cleared cache
    // never matches.
    if (m_genreCache.ID != 0 && m_genreCacheKey == key) {
        rec = m_genreCache;
        return true;
    }
    if (!RecordReader::ReadOne(m_pDB.get(), std::string(GenreSelect) + " WHERE name=?", {key}, rec, &FillGenreRecord))
        return false;
    // The cache changes only after a successful read; a failed look-up keeps the last hit.
    m_genreCache = rec;
    m_genreCacheKey = key;
    return true;
}

bool SQLManager::FindArtist(const std::string& name, ArtistRecord& rec) {
    auto lock = Lock();
    if (name.empty()) {
        // An empty name gives a default ArtistRecord with only its ID set to 1; no name is filled
        // in.
        rec = ArtistRecord();
        rec.ID = 1;
        return true;
    }
    std::string key = CutText(name, kNameSize);
    if (m_artistCache.ID != 0 && m_artistCacheKey == key) {
        rec = m_artistCache;
        return true;
    }
    if (!RecordReader::ReadOne(m_pDB.get(), std::string(ArtistSelect) + " WHERE name=?", {key}, rec, &FillArtistRecord))
        return false;
    m_artistCache = rec;
    m_artistCacheKey = key;
    return true;
}

bool SQLManager::FindAlbum(int artID, const std::string& name, AlbumRecord& rec) {
    auto lock = Lock();
    // An empty name is looked up as kUnknown, the same name AddAlbumRecord stores for an empty
    // one. That is why a second track with no album tag finds the first one's album.
    std::string key = CutText(name.empty() ? std::string(kUnknown) : name, kNameSize);
    // A hit needs the same artist as well as the same name, since album names repeat across
    // artists.
    if (m_albumCache.ID != 0 && m_albumCache.artID == artID && m_albumCacheKey == key) {
        rec = m_albumCache;
        return true;
    }
    if (!RecordReader::ReadOne(m_pDB.get(), std::string(AlbumSelect) + " WHERE name=? AND artID=?", {key, artID}, rec,
                               &FillAlbumRecord))
        return false;
    m_albumCache = rec;
    m_albumCacheKey = key;
    return true;
}

bool SQLManager::FindCollection(int serial, const std::string& path, CollectionRecord& rec) {
    auto lock = Lock();
    if (!RecordReader::ReadOne(m_pDB.get(), std::string(CollectionSelect) + " WHERE serial=? AND pathName=?",
                               {serial, path}, rec, &FillCollectionRecord))
        return false;
    // As in GetCollectionRecord, no count is computed, so it is marked -1.
    rec.trackCount = -1;
    return true;
}

bool SQLManager::FindTrack(int collectionID, const std::string& path, TrackRecord& rec) {
    auto lock = Lock();
    return RecordReader::ReadOne(m_pDB.get(), std::string(TrackSelect) + " WHERE collectionID=? AND path=?",
                                 {collectionID, path}, rec, &FillTrackRecord);
}

bool SQLManager::FindHistArtist(const std::string& name, HistArtistRecord& rec) {
    auto lock = Lock();
    if (name.empty()) return false;
    return RecordReader::ReadOne(m_pDB.get(), "SELECT ID, Name FROM HistArtists WHERE name=?",
                                 {CutText(name, kNameSize)}, rec, &FillHistArtistRecord);
}

bool SQLManager::FindHistTrack(int histArtID, const std::string& title, HistTrackRecord& rec) {
    auto lock = Lock();
    // Needs both an artist key and a title; a zero key or an empty title is not found.
    if (histArtID == 0 || title.empty()) return false;
    return RecordReader::ReadOne(m_pDB.get(), "SELECT ID, Name, artID FROM HistTracks WHERE artID=? AND name=?",
                                 {histArtID, CutText(title, kNameSize)}, rec, &FillHistTrackRecord);
}

// ---------------------------------------------------------------- adds

namespace {
// Appends one row through a table cursor; the new key is read from its "ID".
template <typename WriteFn>
bool AppendRow(ADODatabase* db, const char* table, int& newID, WriteFn write) {
    if (!db) return false;
    ADORecordset rs(db);
    // The table is opened as an appendable cursor and a new row begun before write fills it.
    if (!rs.Open(table, 1, 3, 2) || !rs.AddNew()) return false;
    if (!write(rs)) {
        rs.CancelUpdate();
        return false;
    }
    if (!rs.Update()) return false;
    // The key is read back only after Update has saved the row. A key of 0 counts as failure, so
    // callers set rec.ID only on a real new row.
    return rs.GetFieldValue("ID", newID) && newID != 0;
}
}  // namespace

bool SQLManager::AddGenreRecord(GenreRecord& rec) {
    auto lock = Lock();
    // Only new records are accepted: a record that already has an ID, or has no name, is refused.
    if (rec.ID != 0 || rec.name.empty()) return false;
    // The one-entry genre cache is emptied before the insert, so the next FindGenre reads from the
    // table.
    m_genreCache = GenreRecord();
    int id = 0;
    if (!AppendRow(m_pDB.get(), "genres", id, [&](ADORecordset& rs) { return rs.SetFieldValue("name", rec.name); }))
        return false;
    rec.ID = id;
    return true;
}

bool SQLManager::AddArtistRecord(ArtistRecord& rec) {
    auto lock = Lock();
    // An artist needs a genre key and a name, and must not already have an ID.
    if (rec.ID != 0 || rec.genreID == 0 || rec.name.empty()) return false;
    m_artistCache = ArtistRecord();
    int id = 0;
    if (!AppendRow(m_pDB.get(), "artists", id, [&](ADORecordset& rs) { return WriteArtistRecord(rs, rec); }))
        return false;
    rec.ID = id;
    return true;
}

bool SQLManager::AddAlbumRecord(AlbumRecord& rec) {
    auto lock = Lock();
    if (rec.ID != 0 || rec.artID == 0) return false;
    // An empty name is stored as kUnknown, the key FindAlbum uses for an empty name, so the two
    // stay matched.
    if (rec.name.empty()) rec.name = kUnknown;
    m_albumCache = AlbumRecord();
    int id = 0;
    if (!AppendRow(m_pDB.get(), "albums", id, [&](ADORecordset& rs) { return WriteAlbumRecord(rs, rec); }))
        return false;
    rec.ID = id;
    return true;
}

bool SQLManager::AddCollectionRecord(CollectionRecord& rec) {
    auto lock = Lock();
    // Only types 1 to 7 are accepted, and the location may not be empty.
    if (rec.ID != 0 || rec.location.empty() || rec.type < 1 || rec.type > 7) return false;
    CollectionRecord existing;
    // A collection with the same serial and location already present refuses the add instead of
    // making a second row.
    if (FindCollection(rec.serial, rec.location, existing)) return false;
    if (rec.name.empty()) rec.name = rec.location;
    // Both dates get the same moment, so a new collection starts out as added and updated at once.
    rec.dateAdded = rec.dateUpdated = DbDateTime::Now();
    int id = 0;
    if (!AppendRow(m_pDB.get(), "collections", id, [&](ADORecordset& rs) { return WriteCollectionRecord(rs, rec); }))
        return false;
    rec.ID = id;
    return true;
}

bool SQLManager::AddTrackRecord(TrackRecord& rec) {
    auto lock = Lock();
    // Every foreign key and the type must be set, and the record must be new.
    if (rec.ID != 0 || rec.location.empty() || rec.artID == 0 || rec.albID == 0 || rec.genreID == 0 ||
        rec.collectionID == 0 || rec.type == 0)
        return false;
    if (rec.name.empty()) rec.name = kUnknown;
    // DateAdded may not be empty: a track without one entered the library now.
    if (rec.dateAdded.IsZero()) rec.dateAdded = DbDateTime::Now();
    int id = 0;
    if (!AppendRow(m_pDB.get(), "tracks", id, [&](ADORecordset& rs) { return WriteTrackRecord(rs, rec); }))
        return false;
    rec.ID = id;
    return true;
}

bool SQLManager::AddHistArtistRecord(HistArtistRecord& rec) {
    auto lock = Lock();
    if (rec.ID != 0 || rec.name.empty()) return false;
    int id = 0;
    if (!AppendRow(m_pDB.get(), "histartists", id,
                   [&](ADORecordset& rs) { return rs.SetFieldValue("name", rec.name); }))
        return false;
    rec.ID = id;
    return true;
}

bool SQLManager::AddHistTrackRecord(HistTrackRecord& rec) {
    auto lock = Lock();
    // A history track needs its history artist key as well as a name.
    if (rec.ID != 0 || rec.name.empty() || rec.artID == 0) return false;
    int id = 0;
    if (!AppendRow(m_pDB.get(), "histtracks", id, [&](ADORecordset& rs) {
            return rs.SetFieldValue("name", rec.name) && rs.SetFieldValue("artID", rec.artID);
        }))
        return false;
    rec.ID = id;
    return true;
}

// ---------------------------------------------------------------- updates

bool SQLManager::UpdateTrackRecord(TrackRecord& rec) {
    auto lock = Lock();
    // The same checks as AddTrackRecord apply, except that the record must already have an ID.
    if (rec.ID == 0 || rec.location.empty() || rec.artID == 0 || rec.albID == 0 || rec.genreID == 0 ||
        rec.collectionID == 0 || rec.type == 0 || !m_pDB)
        return false;
    if (rec.name.empty()) rec.name = kUnknown;
    TrackRecord other;
    // Refuses to give this track a collection and path that another track already holds. For
    // example, track 10 moved onto the path of track 12 fails; a match with track 10 itself
    // passes.
    if (FindTrack(rec.collectionID, rec.location, other) && other.ID != rec.ID) return false;
    ADORecordset rs(m_pDB.get());
    // The row is re-read by key into an edit cursor; a missing row returns false.
    if (!rs.Open("SELECT * FROM tracks WHERE ID=?", {rec.ID}, 2, 2, 1) || rs.IsEOF()) return false;
    rs.Edit();
    if (!WriteTrackRecord(rs, rec)) {
        rs.CancelUpdate();
        return false;
    }
    return rs.Update();
}

bool SQLManager::UpdateCollectionRecord(CollectionRecord& rec) {
    auto lock = Lock();
    // No type or location check is made here, unlike AddCollectionRecord.
    if (rec.ID == 0 || !m_pDB) return false;
    if (rec.name.empty()) rec.name = rec.location;
    CollectionRecord other;
    // As with tracks, the serial and location may not clash with another collection's.
    if (FindCollection(rec.serial, rec.location, other) && other.ID != rec.ID) return false;
    ADORecordset rs(m_pDB.get());
    if (!rs.Open("SELECT * FROM collections WHERE ID=?", {rec.ID}, 2, 2, 1) || rs.IsEOF()) return false;
    rs.Edit();
    if (!WriteCollectionRecord(rs, rec)) {
        rs.CancelUpdate();
        return false;
    }
    return rs.Update();
}

bool SQLManager::UpdateAlbumRecord(AlbumRecord& rec, bool force) {
    auto lock = Lock();
    // The public form takes the lock. UpdateArtistRecord's merge calls the Locked form from inside
    // its transaction.
    return UpdateAlbumRecordLocked(rec, force);
}

bool SQLManager::UpdateAlbumRecordLocked(AlbumRecord& rec, bool force) {
    if (rec.artID == 0 || !m_pDB) return false;
    // Emptied first, since the album's name or artist may change and a cached copy would go stale.
    m_albumCache = AlbumRecord();
    if (rec.name.empty()) rec.name = kUnknown;
    AlbumRecord existing;
    // Checks whether another album of the same artist already has the target name.
    bool found = FindAlbum(rec.artID, rec.name, existing);
    // No clash, or the clash is this album itself: edit it in place. If no row has rec.ID,
    // EditOneByID returns nullopt and the code falls through to the final "do nothing" return.
    if (!found || existing.ID == rec.ID) {
        TRACE("@4 SQLManager::UpdateAlbumRecord. Updating. Existing: %d\r\n", found ? existing.ID : 0);
        if (auto edited = EditOneByID(m_pDB.get(), "SELECT * FROM albums WHERE ID=?", rec.ID,
                                      [&](ADORecordset& rs) { return WriteAlbumRecord(rs, rec); }))
            return *edited;
    } else if (force) {
        TRACE("@4 SQLManager::UpdateAlbumRecord. There is already a record that has the same name\r\n");
        int thisID = rec.ID;
        // Merge: this album's tracks are moved to the existing album, then its type-2 albumsinfo
        // rows and the album itself are deleted. For example, renaming album 40 to the name of
        // album 33 by the same artist moves album 40's tracks to 33 and deletes 40.
        bool ok = InTransaction([&] {
            return m_pDB->Execute("UPDATE tracks SET albID=? WHERE albID=?", {existing.ID, thisID}) >= 0 &&
                   m_pDB->Execute("DELETE FROM albumsinfo WHERE albID=? AND type=?", {thisID, 2}) >= 0 &&
                   m_pDB->Execute("DELETE FROM albums WHERE ID=?", {thisID}) >= 0;
        });
        if (!ok) return false;
        m_albumCache = AlbumRecord();
        // The caller's record now describes the album that survived.
        rec = existing;
        return true;
    }
    TRACE("@1 SQLManager::UpdateAlbumRecord. Not forced. Do nothing\r\n");
    // Reached when a name clash exists without force, or when the row to edit is missing.
    return false;
}

bool SQLManager::UpdateArtistRecord(ArtistRecord& rec, bool force) {
    auto lock = Lock();
    // IDs of 2 or less are never edited or merged here. A genre and a name are required.
    if (rec.ID <= 2 || rec.genreID == 0 || rec.name.empty() || !m_pDB) return false;
    m_artistCache = ArtistRecord();
    ArtistRecord existing;
    // Finds any artist with the target name. Artist names are matched across the whole table, not
    // per genre.
    bool found = FindArtist(rec.name, existing);
    if (!found || existing.ID == rec.ID) {
        TRACE("@4 SQLManager::UpdateArtistRecord. Updating. Existing: %d\r\n", found ? existing.ID : 0);
        if (auto edited = EditOneByID(m_pDB.get(), "SELECT * FROM artists WHERE ID=?", rec.ID,
                                      [&](ADORecordset& rs) { return WriteArtistRecord(rs, rec); }))
            return *edited;
    } else if (force) {
        TRACE("@4 SQLManager::UpdateArtistRecord. There is already a record that has the same name\r\n");
        int thisID = rec.ID;
        // Merge into the existing artist: tracks first, then this artist's albums, then its type-1
        // artistsinfo rows and the artist row.
        bool ok = InTransaction([&] {
            if (m_pDB->Execute("UPDATE tracks SET artID=? WHERE artID=?", {existing.ID, thisID}) < 0) return false;
            // Read the albums first: they are changed while we go through them.
            std::vector<AlbumRecord> albums;
            {
                ADORecordset rs(m_pDB.get());
                if (!rs.Open("SELECT * FROM albums WHERE artID=?", {thisID})) return false;
                while (!rs.IsEOF()) {
                    AlbumRecord a;
                    short col = 0;
                    FillAlbumRecord(rs, col, a);  // table order: ID, Name, artID, Year, Rating
                    albums.push_back(a);
                    if (!rs.MoveNext()) return false;
                }
            }
            for (AlbumRecord& a : albums) {
                a.artID = existing.ID;
                // Forced, so an album whose name the target artist already has is merged into that
                // album; any other album only changes artist.
                if (!UpdateAlbumRecordLocked(a, true)) return false;
            }
            return m_pDB->Execute("DELETE FROM artistsinfo WHERE artID=? AND type=?", {thisID, 1}) >= 0 &&
                   m_pDB->Execute("DELETE FROM artists WHERE ID=?", {thisID}) >= 0;
        });
        // Emptied whether or not the transaction succeeded, since the album and artist look-ups
        // inside it can refill the caches.
        m_artistCache = ArtistRecord();
        if (!ok) return false;
        rec = existing;
        return true;
    }
    TRACE("@1 SQLManager::UpdateArtistRecord. Not forced. Do nothing\r\n");
    return false;
}

// ---------------------------------------------------------------- find or add

bool SQLManager::FindOrAddGenre(const std::string& name, int& genreID) {
    GenreRecord g;
    // An empty name resolves to genre 1 in FindGenre and so never reaches the add. Any other
    // failed look-up, including a read error, leads to an add attempt.
    if (!FindGenre(name, g)) {
        g = GenreRecord();
        g.name = name;
        if (!AddGenreRecord(g)) return false;
    }
    genreID = g.ID;
    return true;
}

bool SQLManager::FindOrAddArtist(const std::string& name, int genreID, int& artID) {
    ArtistRecord a;
    // An empty name resolves to artist 1 and is never added.
    if (!FindArtist(name, a)) {
        a = ArtistRecord();
        a.name = name;
        a.genreID = genreID;
        if (!AddArtistRecord(a)) return false;
    }
    artID = a.ID;
    return true;
}

bool SQLManager::FindOrAddAlbum(const std::string& name, int artID, int year, int& albID) {
    AlbumRecord al;
    // An empty name is looked up, and if needed added, as kUnknown under the given artist.
    if (!FindAlbum(artID, name, al)) {
        al = AlbumRecord();
        al.name = name;
        al.artID = artID;
        al.year = year;
        if (!AddAlbumRecord(al)) return false;
    }
    albID = al.ID;
    return true;
}

bool SQLManager::UpdateFullArtistRecord(FullArtistRecord& rec, bool force) {
    auto lock = Lock();
    int genreID = 0;
    // The genre is resolved by name. Any ID already in rec.genre is replaced by the one found or
    // added.
    if (!FindOrAddGenre(rec.genre.name, genreID)) return false;
    rec.artist.genreID = rec.genre.ID = genreID;
    return UpdateArtistRecord(rec.artist, force);
}

bool SQLManager::UpdateFullAlbumRecord(FullAlbumRecord& rec, bool force) {
    auto lock = Lock();
    // A new artist made here takes the genre of the album's present artist.
    int genreID = 1;
    AlbumRecord current;
    ArtistRecord oldArtist;
    // Genre 1 is kept unless the album, its present artist and that artist's genre can all be
    // read.
    if (GetAlbumRecord(rec.album.ID, current) && GetArtistRecord(current.artID, oldArtist) && oldArtist.genreID != 0)
        genreID = oldArtist.genreID;
    int artID = 0;
    // The artist is found or added by name, and the album is then updated with force, so it may be
    // merged into a same-named album of that artist.
    if (!FindOrAddArtist(rec.artist.name, genreID, artID)) return false;
    rec.album.artID = rec.artist.ID = artID;
    return UpdateAlbumRecord(rec.album, force);
}

bool SQLManager::UpdateFullTrackRecord(FullTrackRecord& rec) {
    auto lock = Lock();
    int genreID = 0, artID = 0, albID = 0;
    // All look-ups, adds and the final write run in one InTransaction call. Any step that returns
    // false makes the lambda return false.
    bool ok = InTransaction([&] {
        if (!FindOrAddGenre(rec.genre.name, genreID)) return false;
        if (!FindOrAddArtist(rec.artist.name, genreID, artID)) return false;
        if (!FindOrAddAlbum(rec.album.name, artID, rec.track.year, albID)) return false;
        rec.track.genreID = rec.genre.ID = genreID;
        rec.track.artID = rec.artist.ID = artID;
        rec.track.albID = rec.album.ID = albID;
        // The nested album record is pointed at the resolved artist too, so every part of rec
        // agrees with the saved track.
        rec.album.artID = artID;
        return UpdateTrackRecord(rec.track);
    });
    return ok;
}

// ---------------------------------------------------------------- deletes

bool SQLManager::DeleteTrackRecord(int ID) {
    auto lock = Lock();
    if (!m_pDB) return false;
    bool ok = false;
    // The InTransaction result is ignored here; ok reports only the track delete.
    InTransaction([&] {
        // The track's texts go with it, its time-synced lyrics (kind 9) too.
        for (int type : {3, 4, 5, 6, 9})
            if (m_pDB->Execute("DELETE FROM tracksinfo WHERE trackID=? AND type=?", {ID, type}) < 0) break;
        ok = m_pDB->Execute("DELETE FROM Tracks WHERE id=?", {ID}) >= 0;
        return ok;
    });
    return ok;
}

bool SQLManager::DeleteCollectionRecord(int ID, bool withTracks) {
    auto lock = Lock();
    if (!m_pDB) return false;
    return InTransaction([&] {
        // Without withTracks the track rows stay in place, still carrying this collection's ID.
        if (withTracks && m_pDB->Execute("DELETE FROM Tracks WHERE collectionid=?", {ID}) < 0) return false;
        return m_pDB->Execute("DELETE FROM Collections WHERE ID=?", {ID}) >= 0;
    });
}

// ---------------------------------------------------------------- from tags

int SQLManager::AddNewTrackFromTagInfo(int collectionID, const std::string& path, const TagInfo& ti) {
    auto lock = Lock();
    if (!m_pDB) return 0;
    TrackRecord rec;
    rec.collectionID = collectionID;
    rec.location = path;
    rec.type = GetMediaTypeFromPath(path);
    // What AddTrackRecord would refuse is refused before any artist or album is made.
    if (collectionID == 0 || path.empty() || rec.type == 0) return 0;
    rec.dateAdded = DbDateTime::Now();
    // Only fields whose flag is set in ValidFields overwrite the defaults of the new record.
    const unsigned int v = ti.ValidFields;
    if (v & TIF_Bitrate) rec.bitrate = static_cast<int>(ti.Bitrate);
    if (v & TIF_Duration) rec.duration = static_cast<int>(ti.Duration);
    if (v & TIF_Title) rec.name = TextEncoding::ToValidUtf8(ti.Title);
    if (v & TIF_Rating) rec.rating = ti.Rating;
    if (v & TIF_Size) rec.size = static_cast<int>(ti.Size);
    if (v & TIF_TrackNo) rec.trackNo = ti.TrackNo;
    // Years below 1000 are stored as 0. For example, a tag year of 98 gives 0, while 1998 is kept.
    if (v & TIF_Year) rec.year = ti.Year < 1000 ? 0 : ti.Year;

    bool added = InTransaction([&] {
        // Missing tags pass empty names, which resolve to genre 1, artist 1 and an album named
        // kUnknown under artist 1.
        if (!FindOrAddGenre((v & TIF_Genre) ? TrimTagText(ti.Genre) : std::string(), rec.genreID)) return false;
        if (!FindOrAddArtist((v & TIF_Artist) ? TrimTagText(ti.Artist) : std::string(), rec.genreID, rec.artID))
            return false;
        if (!FindOrAddAlbum((v & TIF_Album) ? TrimTagText(ti.Album) : std::string(), rec.artID, rec.year, rec.albID))
            return false;
        if (!AddTrackRecord(rec)) return false;
        if (v & TIF_Comment) {
            std::string text = TrimTagText(ti.Comment);
            // A failed comment or lyrics insert is only traced; the track is still added.
            if (!text.empty() && !AddInfoRecord("tracksinfo", "trackID", rec.ID, 3, text))
                TRACE("@1 SQLManager::AddNewTrackFromTagInfo Add Comments failed\r\n");
        }
        if (v & TIF_Lyrics) {
            std::string text = TrimTagText(ti.Lyrics);
            if (!text.empty() && !AddInfoRecord("tracksinfo", "trackID", rec.ID, 4, text))
                TRACE("@1 SQLManager::AddNewTrackFromTagInfo Add Lyrics failed\r\n");
        }
        return true;
    });
    // The new key on success, or 0 when anything was refused or failed.
    return added ? rec.ID : 0;
}

bool SQLManager::UpdateTrackFromTagInfo(int trackID, int collectionID, const std::string& path, const TagInfo& ti) {
    auto lock = Lock();
    if (!m_pDB) return false;
    TrackRecord rec;
    // The stored row is the base, so fields missing from the tag keep their stored values.
    if (!GetTrackRecord(trackID, rec)) return false;
    rec.collectionID = collectionID;
    rec.location = path;
    rec.type = GetMediaTypeFromPath(path);
    const unsigned int v = ti.ValidFields;
    if (v & TIF_Bitrate) rec.bitrate = static_cast<int>(ti.Bitrate);
    if (v & TIF_Duration) rec.duration = static_cast<int>(ti.Duration);
    if (v & TIF_Title) rec.name = TextEncoding::ToValidUtf8(ti.Title);
    if (v & TIF_Rating) rec.rating = ti.Rating;
    if (v & TIF_Size) rec.size = static_cast<int>(ti.Size);
    if (v & TIF_TrackNo) rec.trackNo = ti.TrackNo;
    // The year is copied as is, without the below-1000 rule used when adding.
    if (v & TIF_Year) rec.year = ti.Year;

    return InTransaction([&] {
        if ((v & TIF_Genre) && !FindOrAddGenre(TrimTagText(ti.Genre), rec.genreID)) return false;
        if (v & TIF_Artist) {
            if (!FindOrAddArtist(TrimTagText(ti.Artist), rec.genreID, rec.artID)) return false;
            if (!(v & TIF_Album)) {
                // Keep the album, but under the new artist.
                AlbumRecord old;
                if (!GetAlbumRecord(rec.albID, old)) {
                    TRACE("@1 SQLManager::UpdateTrackFromTagInfo. DB Inconsistent albID not found\r\n");
                    return false;
                }
                // The album stays only if it already belongs to the new artist; otherwise one with
                // the same name and year is found or added under the new artist. For example,
                // album "Live" of artist 5 becomes album "Live" of artist 9.
                if (old.artID != rec.artID && !FindOrAddAlbum(old.name, rec.artID, old.year, rec.albID)) return false;
            }
        }
        // An album tag is resolved under the artist now in rec, which is the new one if the artist
        // tag was also set.
        if ((v & TIF_Album) && !FindOrAddAlbum(TrimTagText(ti.Album), rec.artID, rec.year, rec.albID)) return false;
        // Replaced, added or removed; an empty text with nothing stored is nothing to do.
        const auto setText = [&](int type, const std::string& text) {
            InfoRecord stored;
            // Success means the text was set, or the text is empty and nothing is stored. For
            // example, an empty comment with no stored comment passes even if SetTrackInfo fails.
            return SetTrackInfo(rec.ID, type, text) || (text.empty() && !GetTrackInfo(rec.ID, type, stored));
        };
        if ((v & TIF_Comment) && !setText(3, TrimTagText(ti.Comment))) return false;
        if ((v & TIF_Lyrics) && !setText(4, TrimTagText(ti.Lyrics))) return false;
        // Last, so the path-clash check and the key checks of UpdateTrackRecord still decide
        // whether the row is written.
        return UpdateTrackRecord(rec);
    });
}
