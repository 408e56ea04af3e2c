#pragma once
// The library store: one SQLite file ("music.mdb"), opened, created and upgraded by
// Init, and every operation that finds, adds, changes, merges, deletes and queries
// library rows. One connection shared by the user-interface thread and job threads;
// every public operation holds the store's one (recursive) lock while it runs.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "library/DbValue.h"
#include "library/HistoryRecords.h"
#include "platform/taglib/TagInfo.h"

class ADODatabase;
class ADORecordset;
class TracksFilter;

class SQLManager {
public:
    SQLManager();
    ~SQLManager();
    SQLManager(const SQLManager&) = delete;
    SQLManager& operator=(const SQLManager&) = delete;

    // ---- Opening, creation and upgrade (SQLManagerInit.cpp) ----

    // Default of the setting General/DatabasePassword. SQLite does not use it; it is
    // kept so the setting keeps its meaning. Never logged.
    static const char* const DefaultDatabasePassword;
    static const int SchemaVersion = 5;

    // "music.mdb" in the folder of the setting General/DatabasePath when that names an
    // existing folder, else in defaultFolder (the home folder).
    static std::string ResolveDatabasePath(const std::string& settingFolder, const std::string& defaultFolder);

    void SetDatabasePassword(const std::string& password);
    // Shows a message box to the user: (text, caption) -> button result. Without one
    // the text is only logged.
    using Notifier = std::function<int(const std::string& text, const std::string& caption)>;
    void SetNotifier(Notifier notifier);

    // Opens / creates / upgrades the file. True when it is open at schema version 5.
    bool Init(const std::string& databasePath);
    bool IsInitialized() const;
    // Why the last failed write failed, naming the system's cause when there is one
    // ("No space left on device"); empty when nothing failed yet.
    std::string LastErrorCause() const;
    // True when the last failure was the disk's or the file's (full, read-only, I/O
    // error): more writes would fail the same way.
    bool LastErrorIsWriteFault() const;
    const std::string& GetDatabasePath() const { return m_databasePath; }

    // ---- Transactions for many rows ----
    // The collection scanner wraps runs of adds in a batch: one transaction instead of
    // one per row. Nestable; the outermost EndBatch commits.
    bool BeginBatch();
    bool EndBatch();
    // Commits what the open batch holds so far and goes on in a new transaction.
    bool CommitBatch();
    class BatchScope {
    public:
        explicit BatchScope(SQLManager& mgr) : m_mgr(mgr), m_ok(mgr.BeginBatch()) {}
        ~BatchScope() {
            if (m_ok) m_mgr.EndBatch();
        }
        bool Commit() { return m_ok && m_mgr.CommitBatch(); }
        BatchScope(const BatchScope&) = delete;
        BatchScope& operator=(const BatchScope&) = delete;

    private:
        SQLManager& m_mgr;
        bool m_ok;
    };

    // ---- Look-ups, adds, updates, merges and deletes (SQLManagerRecords.cpp) ----

    bool GetTrackRecord(int ID, TrackRecord& rec);
    bool GetAlbumRecord(int ID, AlbumRecord& rec);
    bool GetArtistRecord(int ID, ArtistRecord& rec);
    bool GetCollectionRecord(int ID, CollectionRecord& rec);
    // Every (track key, path) of a collection, in one query (for scans).
    bool GetCollectionTrackPaths(int collectionID, std::vector<std::pair<int, std::string>>& out);

    bool FindGenre(const std::string& name, GenreRecord& rec);
    bool FindArtist(const std::string& name, ArtistRecord& rec);
    bool FindAlbum(int artID, const std::string& name, AlbumRecord& rec);
    bool FindCollection(int serial, const std::string& path, CollectionRecord& rec);
    bool FindTrack(int collectionID, const std::string& path, TrackRecord& rec);
    bool FindHistArtist(const std::string& name, HistArtistRecord& rec);
    bool FindHistTrack(int histArtID, const std::string& title, HistTrackRecord& rec);

    bool AddGenreRecord(GenreRecord& rec);
    bool AddArtistRecord(ArtistRecord& rec);
    bool AddAlbumRecord(AlbumRecord& rec);
    bool AddCollectionRecord(CollectionRecord& rec);
    bool AddTrackRecord(TrackRecord& rec);
    bool AddHistArtistRecord(HistArtistRecord& rec);
    bool AddHistTrackRecord(HistTrackRecord& rec);

    bool UpdateTrackRecord(TrackRecord& rec);
    bool UpdateCollectionRecord(CollectionRecord& rec);
    bool UpdateAlbumRecord(AlbumRecord& rec, bool force);
    bool UpdateArtistRecord(ArtistRecord& rec, bool force);
    bool UpdateFullArtistRecord(FullArtistRecord& rec, bool force);
    bool UpdateFullAlbumRecord(FullAlbumRecord& rec, bool force);
    bool UpdateFullTrackRecord(FullTrackRecord& rec);

    bool DeleteTrackRecord(int ID);
    bool DeleteCollectionRecord(int ID, bool withTracks);

    // New track key, or 0.
    int AddNewTrackFromTagInfo(int collectionID, const std::string& path, const TagInfo& tagInfo);
    bool UpdateTrackFromTagInfo(int trackID, int collectionID, const std::string& path, const TagInfo& tagInfo);

    // --- Queries, history, information store (SQLManagerQueries.cpp, SQLManagerHistory.cpp, SQLManagerInfo.cpp) ---
    // (owned by the query work; keep additions inside this block)

    // Track lists and groups through a TracksFilter. Each appends to the collection
    // passed in; false (nothing added) when the statement does not run, for example
    // because the filter names a table the statement does not join.
    bool GetTrackRecordCollection(TrackRecordCollection& col, const TracksFilter& filter);
    // At most `limit` records (0 = all).
    bool GetFullTrackRecordCollection(FullTrackRecordCollection& col, const TracksFilter& filter, int limit = 0);
    // Any statement whose columns are those of the full track select; values bound to "?".
    bool GetFullTrackRecordCollectionBySQL(FullTrackRecordCollection& col, const std::string& sql, int limit = 0,
                                           const DbParams& params = {});
    // Each full track the filter selects, read one at a time: an export of any size holds
    // one record, not the library. The connection stays locked until the walk ends.
    bool ForEachFullTrackRecord(const TracksFilter& filter, const std::function<void(const FullTrackRecord&)>& visit);
    bool GetArtistGroups(FullArtistRecordCollection& col, const TracksFilter& filter);
    bool GetAlbumGroups(FullAlbumRecordCollection& col, const TracksFilter& filter);
    // Albums of one name under several artists form one group.
    bool GetAlbumNameGroups(FullAlbumRecordCollection& col, const TracksFilter& filter);
    bool GetGenreGroups(GenreRecordCollection& col, const TracksFilter& filter, bool counted);
    // Counted: collections without tracks appear with count 0.
    bool GetCollectionGroups(CollectionRecordCollection& col, const TracksFilter& filter, bool counted);
    bool GetCollectionsByType(CollectionRecordCollection& col, int type);
    bool GetYearGroups(YearRecordCollection& col, const TracksFilter& filter);
    bool GetMonthAddedGroups(MonthAddedRecordCollection& col, const TracksFilter& filter);
    // True only when exactly one row matches.
    bool GetFullArtistRecord(int artID, FullArtistRecordSP& rec);
    bool GetFullAlbumRecord(int albID, FullAlbumRecordSP& rec);
    bool GetFullTrackRecord(int trackID, FullTrackRecordSP& rec);
    // The tracks of these IDs that exist, in no particular order (one statement).
    bool GetFullTrackRecords(const std::vector<int>& trackIDs, FullTrackRecordCollection& col);
    // The first track with exactly this path (in this collection when collectionID != 0).
    bool GetFullTrackRecordByLocation(const std::string& path, int collectionID, FullTrackRecordSP& rec);
    bool GetFullTrackRecordsByLocation(FullTrackRecordCollection& col, const std::string& path);
    // 0 when the query fails.
    int CountTracks(const TracksFilter& filter);
    // True when the library holds at least one track (a look at one row, not a count).
    bool HasTracks();
    bool GetTrackIDs(std::vector<int>& ids, const TracksFilter& filter);
    // Up to `count` distinct keys drawn at random from GetTrackIDs(filter).
    bool GetRandomTrackIDs(std::vector<int>& ids, const TracksFilter& filter, int count);
    // Title, artist, album or path contains the text; an empty text adds nothing, true.
    bool SimpleSearch(FullTrackRecordCollection& col, const std::string& text);
    // Stored texts of kind 3-6 contain the text; an empty text is false.
    bool InfoSearch(FullTrackRecordCollection& col, const std::string& text, int infoType);
    // The indexes the queries above rely on (idempotent; run after Init).
    bool EnsureQueryIndexes();

    // Play history. Dates and texts given as null pointers (or empty texts) are not
    // conditions; an action code other than 1 or 2 means both actions.
    bool HistoryLogTrack(const std::string& artist, const std::string& title, int actID, const DbDateTime& when);
    bool AddHistLogRecord(HistLogRecord& rec);
    bool DeleteHistLogRecord(int ID);
    bool GetHistLogRecords(FullHistLogRecordCollection& col, const DbDateTime* from, const DbDateTime* to,
                           const std::string* artist, const std::string* title, int actID, int limit = 0);
    // The same plays in the order they were logged, from the first one after the play
    // afterID (0: from the start), at most limit of them (0: all): a long log read piece
    // by piece, each piece one short index walk.
    bool GetHistLogRecordsAfter(FullHistLogRecordCollection& col, const DbDateTime* from, const DbDateTime* to,
                                const std::string* artist, const std::string* title, int actID, int afterID,
                                int limit);
    // mostPlayedFirst orders by hits (highest first) before the limit applies.
    bool GetHistTrackStats(FullHistTrackRecordCollection& col, const DbDateTime* from, const DbDateTime* to,
                           const std::string* artist, const std::string* title, int actID, int limit = 0,
                           bool mostPlayedFirst = false);
    bool GetHistArtistStats(FullHistArtistRecordCollection& col, const DbDateTime* from, const DbDateTime* to,
                            const std::string* artist, const std::string* title, int actID, int limit = 0,
                            bool mostPlayedFirst = false);
    bool GetTrackHitsDistribution(std::vector<HitsDistributionEntry>& list);
    bool GetArtistHitsDistribution(std::vector<HitsDistributionEntry>& list);
    bool GetHistoryTotals(HistoryTotals& totals);
    // The date of the first play (action 1): one index seek, where the totals count every
    // play. False when there is none.
    bool GetFirstPlay(DbDateTime& first);
    // False when a statement fails.
    bool GetTrackHistoryStats(const std::string& artist, const std::string& title, const DbDateTime* from,
                              const DbDateTime* to, TrackHistoryStats& stats);
    bool GetSimilarArtists(std::vector<SimilarArtist>& list, int artID, int genreLimit, int artistsPerGenreLimit);

    // Information texts: kinds 3-6 per track, 2 per album, 1 per artist.
    bool GetTrackInfo(int trackID, int type, InfoRecord& rec);
    bool GetAlbumInfo(int albID, int type, InfoRecord& rec);
    bool GetArtistInfo(int artID, int type, InfoRecord& rec);
    // Stores (adds or replaces) the text; an empty text removes it.
    bool SetTrackInfo(int trackID, int type, const std::string& text);
    bool SetAlbumInfo(int albID, int type, const std::string& text);
    bool SetArtistInfo(int artID, int type, const std::string& text);
    bool DeleteTrackInfo(int trackID, int type);
    bool DeleteAlbumInfo(int albID, int type);
    bool DeleteArtistInfo(int artID, int type);
    // 0x01 always, 0x02 comments, 0x04 lyrics, 0x08 personal notes, 0x10 tablatures.
    int GetTrackInfoMask(int trackID);
    bool AddInfoRecord(const std::string& table, const std::string& ownerColumn, int ownerID, int type,
                       const std::string& text);
    // Local pictures (kinds 7 artist, 8 album), one per owner and kind.
    bool GetLocalPicture(LocalPictureRecord& rec);
    bool SetLocalPicture(const LocalPictureRecord& rec);
    bool DeleteLocalPicture(int infoType, int parID);
    // Outcome and time of the last web request per owner and kind.
    bool GetInfoRequest(InfoRequestRecord& rec);
    // Adds or replaces the row; false when nothing was stored.
    bool SetInfoRequest(const InfoRequestRecord& rec);
    // False when the statement fails.
    bool DeleteInfoRequest(int parID, int infoType);

    // --- end of the queries, history, information store block ---

public:

    // ---- Row readers (SQLManagerFill.cpp) ----
    // Each reads the current cursor row from column `col` on and advances `col` by the
    // columns it consumed; compound records call their parts in field order.
    static void FillTrackRecord(ADORecordset& rs, short& col, TrackRecord& rec);
    static void FillAlbumRecord(ADORecordset& rs, short& col, AlbumRecord& rec);          // ID, Name, artID, Year, Rating
    static void FillArtistRecord(ADORecordset& rs, short& col, ArtistRecord& rec);        // ID, Name, GenreID, Rating
    static void FillGenreRecord(ADORecordset& rs, short& col, GenreRecord& rec);          // ID, Name, count
    static void FillCollectionRecord(ADORecordset& rs, short& col, CollectionRecord& rec);  // 7 columns + count, sums
    static void FillFullTrackRecord(ADORecordset& rs, short& col, FullTrackRecord& rec);  // the 33 columns
    static void FillFullAlbumRecord(ADORecordset& rs, short& col, FullAlbumRecord& rec);  // 9 + count
    static void FillFullArtistRecord(ADORecordset& rs, short& col, FullArtistRecord& rec);  // 6 + count
    static void FillHistLogRecord(ADORecordset& rs, short& col, HistLogRecord& rec);      // ID, actID, DateAdded, trackID
    static void FillHistTrackRecord(ADORecordset& rs, short& col, HistTrackRecord& rec);  // ID, Name, artID
    static void FillHistArtistRecord(ADORecordset& rs, short& col, HistArtistRecord& rec);  // ID, Name
    static void FillInfoRecord(ADORecordset& rs, short& col, InfoRecord& rec);            // ID, name, dateadded

    // Base selects of the records.
    static const char* const TrackSelect;       // "SELECT ID, Name, ... FROM Tracks "
    static const char* const AlbumSelect;       // "SELECT ID, Name, artID, Year, Rating FROM Albums "
    static const char* const ArtistSelect;      // "SELECT ID, Name, GenreID, Rating FROM Artists "
    static const char* const GenreSelect;       // "SELECT Genres.ID, Genres.Name , -1 FROM Genres "
    static const char* const CollectionSelect;  // "SELECT Collections.ID, ... , 0, 0, 0 FROM Collections "

    // Cuts a name exactly as storing it into a column of that size cuts it (in
    // characters, never inside a UTF-8 sequence), so a look-up finds its own row.
    static std::string CutText(const std::string& text, int maxChars);
    // Blanks, tabs and line breaks off both ends (tag texts), as valid UTF-8.
    static std::string TrimTagText(const std::string& text);

protected:
    // For the store's own operations: the connection (null before Init) and the lock
    // every public operation holds. Recursive: operations call each other.
    ADODatabase* DB() const { return m_pDB.get(); }
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(m_lock); }

    // Runs fn inside one transaction (a savepoint when one is already open); rolls
    // back when fn returns false.
    bool InTransaction(const std::function<bool()>& fn);

private:
    // Init steps.
    bool CreateSchema();
    bool UpgradeStep(int fromVersion);
    bool MoveOldInfoTexts();
    bool CompactOnRequest(const std::string& databasePath);
    int ReadVersion(bool& failed);
    void Notify(const std::string& text, const std::string& caption);
    std::string SideFile(const std::string& name) const;

    // Record writers (the columns of each table, by name).
    bool WriteTrackRecord(ADORecordset& rs, const TrackRecord& rec);
    bool WriteAlbumRecord(ADORecordset& rs, const AlbumRecord& rec);
    bool WriteArtistRecord(ADORecordset& rs, const ArtistRecord& rec);
    bool WriteCollectionRecord(ADORecordset& rs, const CollectionRecord& rec);

    // Helpers behind the public look-ups/updates (lock already held).
    bool FindOrAddGenre(const std::string& name, int& genreID);
    bool FindOrAddArtist(const std::string& name, int genreID, int& artID);
    bool FindOrAddAlbum(const std::string& name, int artID, int year, int& albID);
    bool UpdateAlbumRecordLocked(AlbumRecord& rec, bool force);

    mutable std::recursive_mutex m_lock;
    std::unique_ptr<ADODatabase> m_pDB;
    std::string m_databasePath;
    std::string m_password;
    Notifier m_notifier;
    bool m_initialized = false;
    int m_batchDepth = 0;

    // Forgets the look-up caches: rows they name may have been rolled back.
    void ClearLookupCaches();

    // One-entry caches of the last name look-ups (ID 0 = empty): the row as stored,
    // under the exact text it was asked for (the name match ignores letter case).
    GenreRecord m_genreCache;
    ArtistRecord m_artistCache;
    AlbumRecord m_albumCache;
    std::string m_genreCacheKey, m_artistCacheKey, m_albumCacheKey;
};
