#pragma once
// Adds collections (folders, shares, removable drives, imported track lists) and keeps
// them in step with the disk by running CollectionUpdateJobs on its own one-worker
// queue, so scans of different collections run one after another. Every operation
// runs on the user-interface thread; the jobs report back through the finished list,
// which Poll() harvests once a second, and the progress record.
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "collections/CollectionProgress.h"
#include "collections/CollectionUpdateJob.h"
#include "library/DataRecords.h"

class MultiThreadJobQueue;
class SQLManager;
class Transmitter;
class InternetSession;
class AudioCDInfo;
class VolumeInfo;

class CollectionManager {
public:
    enum CollectionType {
        CT_Unknown = 0,
        CT_LocalFolder = 1,
        CT_Media = 2,
        CT_NetFolder = 3,
        CT_VirtualTracks = 4,
        CT_RemovableStorage = 5,
        CT_AudioCD = 6,
    };

    // What the manager reads from the program's settings, each time it needs it.
    struct Config {
        // TagManager/Auto: read depth of scans (default 50).
        std::function<int()> autoReadDepth;
        // General/"Automatically update database after (sec)": refresh after start-up when not 0.
        std::function<int()> autoUpdate;
        // General/"Activation delay" in seconds (default 300).
        std::function<int()> activationDelay;
        // The user-message log (LogUserMessage with no title and severity 4).
        CollectionUpdateJob::UserLog userLog;
        // Tells the user (message box and user-message log) why a job stopped early,
        // from the user-interface thread when Poll harvests it.
        std::function<void(const std::string& text)> notifyUser;
        // Tag readers of the jobs (tests); empty: EnhTagLibTagger at the read depth.
        CollectionUpdateJob::TagReaderFactory tagReaders;
        // Tag reader threads per job; 0 = one per processor.
        int readerThreads = 0;
        // The application's internet session, for the CD database (null: no lookups).
        std::function<InternetSession*()> internet;
        // The CD database's address; empty: FreeDB::DefaultServer.
        std::string cddbServer;
    };

    // bus may be null (no messages). volumes null: the system's.
    CollectionManager(SQLManager* sql, Transmitter* bus);
    CollectionManager(SQLManager* sql, Transmitter* bus, Config config, std::shared_ptr<VolumeInfo> volumes = nullptr);
    // Stops the queue: a running job is aborted and waited for.
    virtual ~CollectionManager();
    CollectionManager(const CollectionManager&) = delete;
    CollectionManager& operator=(const CollectionManager&) = delete;

    // Adds the folder as a collection and queues a job that adds its files (for an audio
    // CD, one that reads the disc and looks up its names). False when the path doesn't
    // exist, it is a collection already or the library cannot be written; error, when
    // given, then says which in a sentence for the user.
    bool AddCollection(const std::string& path, const std::string& name, std::string* error = nullptr);
    // Queues a job with the three flags. False when the collection is already queued
    // or running, or the queue refuses.
    bool UpdateCollection(const CollectionRecord& collection, bool addNew, bool updateExisting, bool removeMissing);
    // UpdateCollection for every local-folder collection, in library order. False when
    // the query fails.
    bool RefreshLocalCollections(bool addNew, bool updateExisting, bool removeMissing);
    // Adds each record's track to the collection at its own location, its tags taken
    // from the record. True when at least one track was added.
    bool ImportFullTrackRecordCollection(int collectionID, const FullTrackRecordCollection& records);

    int GetPathNameCollectionType(const std::string& path);
    // Serial of the volume holding the path; 0 when unknown.
    int GetVolumeSerial(const std::string& path);
    static const char* GetCollectionTypeLabel(int type);

    bool IsUpdating() const { return !m_updating.empty(); }
    // Collections with a job queued or running.
    int GetUpdatingCount() const { return static_cast<int>(m_updating.size()); }
    bool IsCollectionUpdating(int collectionID) const { return m_updating.count(collectionID) != 0; }
    // Shared with the running job: read for display only.
    const CollectionProgress& GetProgress() const { return *m_progress; }

    // The once-a-second work: harvests finished jobs (and sends the messages), and
    // starts the after-start-up refresh when its time has come.
    void Poll();
    // Called for every harvested job, after its messages (harmoria-cli sums counters).
    void SetJobFinishedListener(std::function<void(const CollectionUpdateJob&)> listener) {
        m_jobFinished = std::move(listener);
    }

    // Arms the one refresh of local collections after start-up when the setting is on:
    // Poll runs RefreshLocalCollections(1, 0, 1) once "Activation delay" seconds have
    // passed, if the setting is still on then. False when the setting is off.
    bool ArmStartupRefresh();

    // Aborts the running job and drops the queued ones (they are harvested as usual).
    void AbortAll();

protected:
    // Adds a track "cda://<n>" per audio track of the disc, named from what the CD
    // database answered, once its look-up job is done (user-interface thread).
    virtual bool ImportAudioCD(CollectionRecord& collection, const AudioCDInfo& disc);

private:
    MultiThreadJobQueue& Queue();
    bool QueueJob(const CollectionRecord& collection, bool addNew, bool updateExisting, bool removeMissing);
    // Reads the disc and asks the CD database on the queue; Poll imports the result.
    bool QueueAudioCDLookup(const CollectionRecord& collection);
    int ReadDepth() const;
    void Send(int msg);

    SQLManager* m_sql;
    Transmitter* m_bus;
    Config m_config;
    std::shared_ptr<VolumeInfo> m_volumes;
    std::unique_ptr<MultiThreadJobQueue> m_queue;  // created on first need
    std::set<int> m_updating;                      // user-interface thread only
    std::shared_ptr<CollectionProgress> m_progress;  // shared with the running job
    std::function<void(const CollectionUpdateJob&)> m_jobFinished;
    bool m_startupArmed = false;
    std::chrono::steady_clock::time_point m_startupDue;
};
