#pragma once
// Brings the library in line with the files under one collection's root folder:
// removes tracks whose files are gone, adds new files, re-reads known ones. Runs on
// the collection manager's one-worker queue.
//
// Tags are read ahead by a few reader threads (TagReadAhead) while this job's own
// thread stays the only writer to the library, in walk order, in transactions of many
// rows; counts, log lines and user messages come out as if read one by one. A write
// the library's disk refuses stops the job with GetError().
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "collections/CollectionFolderWalker.h"
#include "collections/CollectionProgress.h"
#include "collections/TagReadAhead.h"
#include "core/Job.h"
#include "library/DataRecords.h"
#include "library/SQLManager.h"
#include "platform/taglib/TagInfo.h"

class VolumeInfo;

class CollectionUpdateJob : public Job {
public:
    enum State { JS_New = 0, JS_Running = 1, JS_Aborted = 2, JS_Done = 3 };

    // Reads one file's tags into info and returns the mask of fields found.
    using TagReader = TagReadAhead::TagReader;
    // Makes one reader per reader thread (a tagger is never shared between threads).
    using TagReaderFactory = TagReadAhead::TagReaderFactory;
    // The user-message log ("Adding: ...", "Update: ...", "Remove: ...").
    using UserLog = std::function<void(const std::string& text)>;

    struct Params {
        bool addNew = true;
        bool updateExisting = false;
        bool removeMissing = false;
        // Read depth of the taggers, taken when the job was queued.
        int readDepth = 50;
        // Tag reader threads; 0 = one per processor, at most 4.
        int readerThreads = 0;
        std::shared_ptr<CollectionProgress> progress;  // null: the job's own
        UserLog userLog;
        std::shared_ptr<VolumeInfo> volumes;  // null: the system's
        TagReaderFactory tagReaders;          // empty: EnhTagLibTagger at readDepth
        // Rows per transaction: each commit rewrites every index page the batch touched,
        // so few large batches cost far less than many small ones in a large library.
        int batchRows = 4000;
    };

    CollectionUpdateJob(const CollectionRecord& collection, SQLManager* sql, Params params);
    ~CollectionUpdateJob() override;

    int GetStatus() const override { return m_state.load(); }
    void Execute() override;
    void Abort() override { m_abort = true; }

    // The collection as the job left it (DateUpdated written at the end).
    CollectionRecord GetCollection() const;
    int GetCollectionID() const { return m_collectionID; }
    bool AddNew() const { return m_params.addNew; }
    bool UpdateExisting() const { return m_params.updateExisting; }
    bool RemoveMissing() const { return m_params.removeMissing; }

    // Counters, final once the job has finished.
    int32_t GetFolders() const { return m_folders; }
    int32_t GetFiles() const { return m_files; }
    int32_t GetMediaFiles() const { return m_mediaFiles; }
    int32_t GetAdded() const { return m_added; }
    int32_t GetUpdated() const { return m_updated; }
    int32_t GetRemoved() const { return m_removed; }
    int32_t GetFailed() const { return m_failed; }
    // True when the removal of missing tracks was skipped because the collection's
    // root was not reachable (not mounted, missing, empty or another volume).
    bool RemovalSkipped() const { return m_removalSkipped; }
    // Why the job stopped early: the library could not be written (a full disk, a
    // read-only file system, an I/O error), with the system's cause. Empty otherwise.
    // Counts then hold only what was stored.
    const std::string& GetError() const { return m_error; }
    // Wall time of the whole job in milliseconds.
    int64_t GetElapsedMs() const { return m_elapsedMs; }

    // "a.mp3" -> 1, "d.xm" -> 8, ... (the library's media kind of a path).
    static int GetMediaType(const std::string& path);

    // Why the root of a collection can't be trusted for the removal step; empty when
    // it can (exists, is a folder with entries, on the volume its serial names).
    static std::string CheckRootAvailable(const CollectionRecord& collection, VolumeInfo& volumes);

private:
    // Rows stored since the last commit, taken back when the commit fails.
    struct BatchCounts {
        int rows = 0, added = 0, updated = 0;
        bool lastFailed = false;  // the last file's write failed
    };
    // Phase times of one job, added to the "BENCH" totals at its end.
    struct PhaseTimes {
        int64_t pureNs = 0, uniquenessNs = 0, notificationNs = 0, addNs = 0, updateNs = 0, readNs = 0;
        int64_t processed = 0, adds = 0, updates = 0;
    };

    // The collection's tracks by path.
    using KnownTracks = std::unordered_map<std::string, int>;
    // Tracks whose file is gone. A track whose path is in `seen` (what a walk of the root
    // has just listed) exists without a look of its own. When `remaining` is given and
    // every track was looked at, it receives those still in the library.
    int RemoveMissing(const std::unordered_set<std::string_view>* seen, std::optional<KnownTracks>* remaining);
    void RefreshSerial();
    // `known`: the collection's tracks when the caller has them already (else read here).
    void Process(const std::vector<CollectionFolderWalker::Entry>& entries, std::optional<KnownTracks> known);
    void StoreFile(const std::string& path, int trackID, TagReadAhead::Result& read, BatchCounts& pending,
                   PhaseTimes& times);
    bool CommitPending(SQLManager::BatchScope& batch, BatchCounts& pending);
    void StopOnWriteError(SQLManager::BatchScope* batch, BatchCounts& pending);
    void SetWriteError(std::string cause = {});
    static void AddBenchTotals(const PhaseTimes& times);
    void WriteBenchLines(int64_t totalTicks);
    void UserMessage(const char* action, const std::string& path);

    CollectionRecord m_collection;
    int m_collectionID = 0;
    SQLManager* m_sql;
    Params m_params;
    std::atomic<int> m_state{JS_New};
    std::atomic<bool> m_abort{false};
    std::atomic<int32_t> m_folders{0}, m_files{0}, m_mediaFiles{0}, m_added{0}, m_updated{0}, m_removed{0},
        m_failed{0};
    std::atomic<bool> m_removalSkipped{false};
    std::string m_error;  // written by the job's thread before it reports itself finished
    std::atomic<int64_t> m_elapsedMs{0};
};
