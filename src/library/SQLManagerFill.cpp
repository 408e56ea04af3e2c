// Reading records from cursor rows and writing them to table rows.
#include "core/Qlog.h"
#include "library/ADORecordset.h"
#include "library/SQLManager.h"

// The column order must match FillTrackRecord's read order: 15 columns, from ID to Rating.
const char* const SQLManager::TrackSelect =
    "SELECT Tracks.ID,[Tracks.Name],[Tracks.Type],Tracks.DateAdded,Tracks.albID,Tracks.artID,Tracks.CollectionID,Tracks.GenreID,Tracks.Path,Tracks.Bitrate,Tracks.Duration,[Tracks.Size],Tracks.TrackNo,Tracks.Year,Tracks.Rating FROM Tracks ";
const char* const SQLManager::AlbumSelect = "SELECT ID, Name, artID, Year, Rating FROM Albums ";
const char* const SQLManager::ArtistSelect = "SELECT ID, Name, GenreID, Rating FROM Artists ";
// The constant -1 fills the count column that FillGenreRecord reads, so plain genre rows carry a
// count of -1 rather than a number of tracks.
const char* const SQLManager::GenreSelect = "SELECT Genres.ID, Genres.Name , -1 FROM Genres ";
// The three zeros take the places of the track count and the size and duration sums.
// FillCollectionRecord therefore reads the same 10 columns from this select as from a counting
// query.
const char* const SQLManager::CollectionSelect =
    "SELECT Collections.ID, Collections.Name, Collections.PathName , Collections.Serial, Collections.Type , Collections.DateAdded, Collections.DateUpdated , 0, 0, 0 FROM Collections ";

// Reads the 15 columns in TrackSelect order. A call that starts at col 0 leaves col at 15, which
// is where FillFullTrackRecord's album part begins.
void SQLManager::FillTrackRecord(ADORecordset& rs, short& col, TrackRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.name = rs.GetText(col++);
    rec.type = rs.GetInt(col++);
    rec.dateAdded = rs.GetDate(col++);
    rec.albID = rs.GetInt(col++);
    rec.artID = rs.GetInt(col++);
    rec.collectionID = rs.GetInt(col++);
    rec.genreID = rs.GetInt(col++);
    rec.location = rs.GetText(col++);
    rec.bitrate = rs.GetInt(col++);
    rec.duration = rs.GetInt(col++);
    rec.size = rs.GetInt(col++);
    rec.trackNo = rs.GetInt(col++);
    rec.year = rs.GetInt(col++);
    rec.rating = rs.GetInt(col++);
}

void SQLManager::FillAlbumRecord(ADORecordset& rs, short& col, AlbumRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.name = rs.GetText(col++);
    rec.artID = rs.GetInt(col++);
    rec.year = rs.GetInt(col++);
    rec.rating = rs.GetInt(col++);
}

void SQLManager::FillArtistRecord(ADORecordset& rs, short& col, ArtistRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.name = rs.GetText(col++);
    rec.genreID = rs.GetInt(col++);
    rec.rating = rs.GetInt(col++);
}

void SQLManager::FillGenreRecord(ADORecordset& rs, short& col, GenreRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.name = rs.GetText(col++);
    rec.trackCount = rs.GetInt(col++);
}

void SQLManager::FillCollectionRecord(ADORecordset& rs, short& col, CollectionRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.name = rs.GetText(col++);
    rec.location = rs.GetText(col++);
    rec.serial = rs.GetInt(col++);
    rec.type = rs.GetInt(col++);
    rec.dateAdded = rs.GetDate(col++);
    rec.dateUpdated = rs.GetDate(col++);
    rec.trackCount = rs.GetInt(col++);
    // Sums come back as floats from some engines; read them as such and truncate.
    rec.sumSize = static_cast<int>(rs.GetDouble(col++));
    rec.sumDuration = static_cast<int>(rs.GetDouble(col++));
}

// Consumes 15 + 5 + 4 + 2 + 7 = 33 columns. Genre and collection are read inline rather than
// through their own readers, because those readers also expect count and sum columns that the full
// track select does not have.
void SQLManager::FillFullTrackRecord(ADORecordset& rs, short& col, FullTrackRecord& rec) {
    FillTrackRecord(rs, col, rec.track);
    FillAlbumRecord(rs, col, rec.album);
    FillArtistRecord(rs, col, rec.artist);
    rec.genre.ID = rs.GetInt(col++);
    rec.genre.name = rs.GetText(col++);
    CollectionRecord& c = rec.collection;
    c.ID = rs.GetInt(col++);
    c.name = rs.GetText(col++);
    c.location = rs.GetText(col++);
    c.serial = rs.GetInt(col++);
    c.type = rs.GetInt(col++);
    c.dateAdded = rs.GetDate(col++);
    c.dateUpdated = rs.GetDate(col++);
    // A count of -1 in each part marks that this select counted nothing. The collection sums are
    // set to 0 because they were never read.
    rec.album.trackCount = rec.artist.trackCount = rec.genre.trackCount = c.trackCount = -1;
    c.sumSize = c.sumDuration = 0;
}

// Reads 5 album columns, then 4 artist columns, then 1 count, which is the album's track count.
void SQLManager::FillFullAlbumRecord(ADORecordset& rs, short& col, FullAlbumRecord& rec) {
    FillAlbumRecord(rs, col, rec.album);
    FillArtistRecord(rs, col, rec.artist);
    rec.album.trackCount = rs.GetInt(col++);
}

// Reads 4 artist columns, 2 genre columns and the artist's track count: 7 columns in all.
void SQLManager::FillFullArtistRecord(ADORecordset& rs, short& col, FullArtistRecord& rec) {
    FillArtistRecord(rs, col, rec.artist);
    rec.genre.ID = rs.GetInt(col++);
    rec.genre.name = rs.GetText(col++);
    rec.artist.trackCount = rs.GetInt(col++);
}

void SQLManager::FillHistLogRecord(ADORecordset& rs, short& col, HistLogRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.actID = rs.GetInt(col++);
    rec.dateAdded = rs.GetDate(col++);
    rec.trackID = rs.GetInt(col++);
}

void SQLManager::FillHistTrackRecord(ADORecordset& rs, short& col, HistTrackRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.name = rs.GetText(col++);
    rec.artID = rs.GetInt(col++);
}

void SQLManager::FillHistArtistRecord(ADORecordset& rs, short& col, HistArtistRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.name = rs.GetText(col++);
}

void SQLManager::FillInfoRecord(ADORecordset& rs, short& col, InfoRecord& rec) {
    rec.ID = rs.GetInt(col++);
    rec.name = rs.GetText(col++);
    rec.dateAdded = rs.GetDate(col++);
}

// Writers set columns by name, so their order need not follow the selects. The && chain stops at
// the first failed set and returns false, leaving the later columns unset. An empty track name is
// stored as "[Unknown]", and the ID column is never written here.
bool SQLManager::WriteTrackRecord(ADORecordset& rs, const TrackRecord& rec) {
    return rs.SetFieldValue("name", rec.name.empty() ? std::string("[Unknown]") : rec.name) &&
           rs.SetFieldValue("type", rec.type) && rs.SetFieldValue("dateAdded", rec.dateAdded) &&
           rs.SetFieldValue("albID", rec.albID) && rs.SetFieldValue("artID", rec.artID) &&
           rs.SetFieldValue("CollectionID", rec.collectionID) && rs.SetFieldValue("genreID", rec.genreID) &&
           rs.SetFieldValue("path", rec.location) && rs.SetFieldValue("bitrate", rec.bitrate) &&
           rs.SetFieldValue("duration", rec.duration) && rs.SetFieldValue("size", rec.size) &&
           rs.SetFieldValue("trackno", rec.trackNo) && rs.SetFieldValue("year", rec.year) &&
           rs.SetFieldValue("rating", rec.rating);
}

bool SQLManager::WriteAlbumRecord(ADORecordset& rs, const AlbumRecord& rec) {
    return rs.SetFieldValue("name", rec.name.empty() ? std::string("[Unknown]") : rec.name) &&
           rs.SetFieldValue("artID", rec.artID) && rs.SetFieldValue("year", rec.year) &&
           rs.SetFieldValue("rating", rec.rating);
}

// Artist and collection names are written exactly as given, even when empty, unlike track and
// album names.
bool SQLManager::WriteArtistRecord(ADORecordset& rs, const ArtistRecord& rec) {
    return rs.SetFieldValue("name", rec.name) && rs.SetFieldValue("genreID", rec.genreID) &&
           rs.SetFieldValue("rating", rec.rating);
}

bool SQLManager::WriteCollectionRecord(ADORecordset& rs, const CollectionRecord& rec) {
    return rs.SetFieldValue("name", rec.name) && rs.SetFieldValue("pathname", rec.location) &&
           rs.SetFieldValue("serial", rec.serial) && rs.SetFieldValue("type", rec.type) &&
           rs.SetFieldValue("dateAdded", rec.dateAdded) && rs.SetFieldValue("dateUpdated", rec.dateUpdated);
}
