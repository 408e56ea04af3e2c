#include "collections/CollectionUpdateJob.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "collections/TagReadAhead.h"
#include "core/ExistenceChecker.h"
#include "core/Qlog.h"
#include "library/SQLManager.h"
#include "platform/volumes/VolumeInfo.h"
#include "tagging/EnhTagLibTagger.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Phase totals of every job since the program started (the "BENCH" log lines).
struct BenchTotals {
    std::mutex lock;
    int64_t pureNs = 0, uniquenessNs = 0, notificationNs = 0, addNs = 0, updateNs = 0, readNs = 0;
    int64_t processed = 0, adds = 0, updates = 0;
};
BenchTotals& Bench() {
    static BenchTotals totals;
    return totals;
}

int Ms(int64_t ns) { return static_cast<int>(ns / 1000000); }
// Milliseconds per item; 0 when nothing was counted.
int PerItem(int64_t ns, int64_t count) { return count > 0 ? static_cast<int>(ns / 1000000 / count) : 0; }

const char* const kOtherVolume = "the folder is on another volume than the collection's";

// Trims a tag text and clears its bit when nothing is left.
void TrimField(std::string& text, unsigned int bit, unsigned int& mask) {
    text = SQLManager::TrimTagText(text);
    if (text.empty()) mask &= ~bit;
}

}  // namespace

CollectionUpdateJob::CollectionUpdateJob(const CollectionRecord& collection, SQLManager* sql, Params params)
    : m_collection(collection), m_collectionID(collection.ID), m_sql(sql), m_params(std::move(params)) {
    if (!m_params.progress) m_params.progress = std::make_shared<CollectionProgress>();
    if (!m_params.volumes) m_params.volumes = VolumeInfo::System();
    if (!m_params.tagReaders) {
        int depth = m_params.readDepth;
        m_params.tagReaders = [depth]() -> TagReader {
            auto tagger = std::make_shared<EnhTagLibTagger>();
            tagger->SetOption(0, depth);
            return [tagger](const std::string& path, TagInfo& info) { return tagger->Read(path, info); };
        };
    }
}

CollectionUpdateJob::~CollectionUpdateJob() = default;

int CollectionUpdateJob::GetMediaType(const std::string& path) { return GetMediaTypeFromPath(path); }

CollectionRecord CollectionUpdateJob::GetCollection() const {
    // Written by the job's thread only before it reports itself finished.
    return m_collection;
}

void CollectionUpdateJob::UserMessage(const char* action, const std::string& path) {
    if (m_params.userLog) m_params.userLog(std::string(action) + ": " + path);
}

std::string CollectionUpdateJob::CheckRootAvailable(const CollectionRecord& collection, VolumeInfo& volumes) {
    const std::string& root = collection.location;
    struct stat st {};
    if (root.empty() || stat(root.c_str(), &st) != 0) return "the folder is missing";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    DIR* dir = opendir(root.c_str());
    if (!dir) return "the folder cannot be read";
    bool empty = true;
    while (dirent* de = readdir(dir)) {
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        empty = false;
        break;
    }
    closedir(dir);
    if (empty) return "the folder is empty (drive not mounted?)";
    uint32_t serial = volumes.GetSerial(root);
    if (collection.serial != 0 && serial != 0 && static_cast<uint32_t>(collection.serial) != serial)
        return kOtherVolume;
    return {};
}

void CollectionUpdateJob::Execute() {
    const int64_t jobStart = NowNs();
    m_abort = false;
    m_state = JS_Running;
    CollectionProgress& progress = *m_params.progress;
    progress.Reset();

    const bool adding = m_params.addNew || m_params.updateExisting;
    int64_t start = 0;
    bool walked = false;
    CollectionFolderWalker::Counters counting;
    std::vector<CollectionFolderWalker::Entry> entries;
    auto walk = [&] {
        start = NowNs();
        progress.stage = CollectionProgress::Counting;
        progress.done = 0;
        CollectionFolderWalker().Walk(m_collection.location, m_abort, counting, entries);
        walked = true;
    };

    std::optional<KnownTracks> known;  // read once, by the removal, for the adding too
    if (m_params.removeMissing) {
        // The walk lists every media file under the root anyway: done first, it tells
        // which known tracks are still there, and only those it did not list (in a
        // folder it could not open, say) are looked at one by one. A quick update is
        // then one pass over the folders instead of that and a look at every file.
        std::unordered_set<std::string_view> seen;
        if (adding) {
            walk();
            seen.reserve(entries.size());
            for (const auto& e : entries)
                if (!e.IsFolder()) seen.insert(e.path);
        }
        progress.stage = CollectionProgress::RemovingMissing;
        m_removed = RemoveMissing(adding ? &seen : nullptr, adding ? &known : nullptr);
    }

    if (!m_abort && m_error.empty() && adding) {
        if (!walked) walk();
        progress.done = 0;
        progress.total = counting.mediaFiles;
        progress.stage = CollectionProgress::AddingAndUpdating;
        Process(entries, std::move(known));
        WriteBenchLines(NowNs() - start);
    }

    // Only the date is the job's to store: the user may have renamed the collection while
    // it ran, and the job's copy would put the old name back.
    m_collection.dateUpdated = DbDateTime::Now();
    CollectionRecord stored;
    const bool kept = m_sql && m_sql->GetCollectionRecord(m_collectionID, stored);
    if (kept) stored.dateUpdated = m_collection.dateUpdated;
    if (m_sql && !(kept && m_sql->UpdateCollectionRecord(stored)))
        TRACE("@1 CollectionUpdateJob::Execute. Cannot store the collection %d\r\n", m_collectionID);
    progress.Reset();
    m_elapsedMs = (NowNs() - jobStart) / 1000000;
    m_state = m_abort ? JS_Aborted : JS_Done;
    m_abort = false;
}

int CollectionUpdateJob::RemoveMissing(const std::unordered_set<std::string_view>* seen,
                                       std::optional<KnownTracks>* remaining) {
    CollectionProgress& progress = *m_params.progress;
    // A collection whose drive is unplugged or unmounted looks exactly like one whose
    // files were all deleted; removing would wipe ratings and history links for good.
    std::string why = CheckRootAvailable(m_collection, *m_params.volumes);
    std::vector<std::pair<int, std::string>> tracks;
    if (why == kOtherVolume && m_sql && m_sql->GetCollectionTrackPaths(m_collectionID, tracks)) {
        // Some file systems get a new id at each boot or after a restore: a readable
        // root that still holds the collection's files is the collection's, whatever
        // the id says now. Keep the new id for the next time.
        ExistenceChecker probe;
        if (std::any_of(tracks.begin(), tracks.end(), [&](const auto& t) { return probe.Exists(t.second); })) {
            RefreshSerial();
            why.clear();
        }
    }
    if (!why.empty()) {
        m_removalSkipped = true;
        TRACE("@1 CollectionUpdateJob::RemoveMissing. Skipped for '%s': %s\r\n", m_collection.location.c_str(),
              why.c_str());
        if (m_params.userLog)
            m_params.userLog("Missing tracks of '" + m_collection.location + "' were not removed: " + why);
        return 0;
    }
    if (tracks.empty() && (!m_sql || !m_sql->GetCollectionTrackPaths(m_collectionID, tracks))) return -1;
    const int total = static_cast<int>(tracks.size());
    progress.total = total;
    int removed = 0;
    SQLManager::BatchScope batch(*m_sql);
    int pending = 0;  // removals not committed yet
    ExistenceChecker existing;
    KnownTracks kept;
    if (remaining) kept.reserve(tracks.size() * 2);
    auto keep = [&](int i) {
        if (remaining) kept.emplace(std::move(tracks[i].second), tracks[i].first);
    };
    auto commit = [&] {
        if (batch.Commit()) {
            pending = 0;
            return true;
        }
        // Rolled back: those tracks are still in the library.
        removed -= pending;
        progress.changed -= pending;
        pending = 0;
        if (m_error.empty()) SetWriteError();
        return false;
    };
    int i = 0;
    for (; i < total && !m_abort; ++i) {
        progress.done = i;
        const std::string& location = tracks[i].second;
        if ((seen && seen->count(location)) || existing.Exists(location)) {
            keep(i);
            continue;
        }
        if (!m_sql->DeleteTrackRecord(tracks[i].first)) {
            if (m_sql->LastErrorIsWriteFault()) {
                const std::string cause = m_sql->LastErrorCause();
                if (commit()) SetWriteError(cause);
                break;
            }
            keep(i);
            continue;
        }
        UserMessage("Remove", location);
        ++removed;
        ++progress.changed;
        if (++pending >= m_params.batchRows && !commit()) break;
    }
    if (m_error.empty() && pending > 0) commit();
    if (remaining && i == total && m_error.empty()) *remaining = std::move(kept);
    return removed;
}

void CollectionUpdateJob::RefreshSerial() {
    const uint32_t serial = m_params.volumes->GetSerial(m_collection.location);
    CollectionRecord stored;
    if (serial == 0 || !m_sql || !m_sql->GetCollectionRecord(m_collectionID, stored)) return;
    TRACE("@2 CollectionUpdateJob::RemoveMissing. Volume serial of '%s' is now %u\r\n",
          m_collection.location.c_str(), serial);
    stored.serial = static_cast<int>(serial);
    m_collection.serial = stored.serial;
    if (!m_sql->UpdateCollectionRecord(stored))
        TRACE("@1 CollectionUpdateJob::RemoveMissing. Cannot store the serial of %d\r\n", m_collectionID);
}

void CollectionUpdateJob::Process(const std::vector<CollectionFolderWalker::Entry>& entries,
                                  std::optional<KnownTracks> knownTracks) {
    CollectionProgress& progress = *m_params.progress;

    // Known files of the collection, in one query unless the removal read them.
    if (!knownTracks) {
        knownTracks.emplace();
        std::vector<std::pair<int, std::string>> tracks;
        if (m_sql && m_sql->GetCollectionTrackPaths(m_collectionID, tracks)) {
            knownTracks->reserve(tracks.size() * 2);
            for (auto& t : tracks) knownTracks->emplace(std::move(t.second), t.first);
        }
    }
    const KnownTracks& known = *knownTracks;

    // Which media files need their tags read, and in which order.
    std::vector<std::string> toRead;
    std::vector<int> slotOf(entries.size(), -1);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].IsFolder()) continue;
        bool isKnown = known.count(entries[i].path) != 0;
        if (isKnown ? m_params.updateExisting : m_params.addNew) {
            slotOf[i] = static_cast<int>(toRead.size());
            toRead.push_back(entries[i].path);
        }
    }
    int threads = m_params.readerThreads;
    if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    TagReadAhead readAhead(std::move(toRead), threads, m_params.tagReaders, m_abort);

    PhaseTimes times;
    {
        std::unique_ptr<SQLManager::BatchScope> batch;
        if (m_sql) batch = std::make_unique<SQLManager::BatchScope>(*m_sql);
        BatchCounts pending;
        auto lastCommit = Clock::now();
        // The first batch is small, so the first tracks of a long scan soon show in the
        // windows; the later ones are large, which costs the library far fewer writes.
        bool firstBatch = true;

        for (size_t i = 0; i < entries.size() && !m_abort && m_error.empty(); ++i) {
            const CollectionFolderWalker::Entry& e = entries[i];
            if (e.IsFolder()) {
                if (i > 0) ++m_folders;
                m_files += e.otherFiles;
                TRACE("@3 CollectionManagerJob::RecurseDirectories. Entering '%s'\r\n", e.path.c_str());
                continue;
            }
            ++m_files;
            ++m_mediaFiles;
            const int64_t pureStart = NowNs();
            ++progress.done;
            ++times.processed;
            TRACE("@3 CollectionManagerJob::RecurseDirectories. Processing '%s'\r\n", e.path.c_str());
            int64_t t0 = NowNs();
            auto found = known.find(e.path);
            const int trackID = found != known.end() ? found->second : 0;
            times.uniquenessNs += NowNs() - t0;
            const int s = slotOf[i];
            if (s < 0) {  // known without updateExisting, or new without addNew
                times.pureNs += NowNs() - pureStart;
                continue;
            }
            TagReadAhead::Result* read = readAhead.Wait(static_cast<size_t>(s));
            if (!read) break;  // aborted while the read was still running
            StoreFile(e.path, trackID, *read, pending, times);
            readAhead.Release(static_cast<size_t>(s));
            // A write the disk refused stops the scan: every further write fails alike.
            if (m_error.empty() && pending.lastFailed && m_sql && m_sql->LastErrorIsWriteFault())
                StopOnWriteError(batch.get(), pending);
            // Commit now and then, so a scan that is killed keeps what it did and the
            // user-interface thread never waits long for the connection.
            const int rowLimit = firstBatch ? std::min(m_params.batchRows, 500) : m_params.batchRows;
            const auto timeLimit = firstBatch ? std::chrono::seconds(1) : std::chrono::seconds(2);
            if (m_error.empty() && batch &&
                (pending.rows >= rowLimit || (pending.rows > 0 && Clock::now() - lastCommit > timeLimit))) {
                CommitPending(*batch, pending);
                lastCommit = Clock::now();
                firstBatch = false;
            }
            times.pureNs += NowNs() - pureStart;
        }
        if (batch && m_error.empty() && pending.rows > 0) CommitPending(*batch, pending);
    }
    AddBenchTotals(times);
}

void CollectionUpdateJob::StoreFile(const std::string& path, int trackID, TagReadAhead::Result& read,
                                    BatchCounts& pending, PhaseTimes& times) {
    CollectionProgress& progress = *m_params.progress;
    times.readNs += read.readNs;
    pending.lastFailed = false;
    TagInfo& info = read.info;
    unsigned int mask = read.mask;
    if (mask == 0) {
        TRACE("@1 CollectionUpdateJob::RecurseDirectories ReadTags Failure on: %s\r\n", path.c_str());
        ++m_failed;
        return;
    }
    TrimField(info.Title, TIF_Title, mask);
    TrimField(info.Album, TIF_Album, mask);
    TrimField(info.Artist, TIF_Artist, mask);
    TrimField(info.Genre, TIF_Genre, mask);
    TrimField(info.Lyrics, TIF_Lyrics, mask);
    TrimField(info.Comment, TIF_Comment, mask);
    info.ValidFields = mask;
    bool ok;
    int64_t t0 = NowNs();
    UserMessage(trackID == 0 ? "Adding" : "Update", path);
    times.notificationNs += NowNs() - t0;
    t0 = NowNs();
    if (trackID == 0) {
        ok = m_sql && m_sql->AddNewTrackFromTagInfo(m_collectionID, path, info) != 0;
        times.addNs += NowNs() - t0;
        ++times.adds;
        if (ok) {
            ++m_added;
            ++pending.added;
        }
    } else {
        ok = m_sql && m_sql->UpdateTrackFromTagInfo(trackID, m_collectionID, path, info);
        times.updateNs += NowNs() - t0;
        ++times.updates;
        if (ok) {
            ++m_updated;
            ++pending.updated;
        }
    }
    if (ok) {
        ++progress.changed;
        ++pending.rows;
    } else {
        ++m_failed;
        pending.lastFailed = true;
    }
}

bool CollectionUpdateJob::CommitPending(SQLManager::BatchScope& batch, BatchCounts& pending) {
    if (batch.Commit()) {
        pending = BatchCounts();
        return true;
    }
    // The rows of the failed commit were rolled back: they are not in the library.
    m_added -= pending.added;
    m_updated -= pending.updated;
    m_failed += pending.added + pending.updated;
    m_params.progress->changed -= pending.added + pending.updated;
    pending = BatchCounts();
    if (m_error.empty()) SetWriteError();
    return false;
}

void CollectionUpdateJob::StopOnWriteError(SQLManager::BatchScope* batch, BatchCounts& pending) {
    // Keep what the disk still takes; what it refuses is counted as failed.
    const std::string cause = m_sql->LastErrorCause();
    if (batch) CommitPending(*batch, pending);
    if (m_error.empty()) SetWriteError(cause);
}

void CollectionUpdateJob::SetWriteError(std::string cause) {
    if (cause.empty() && m_sql) cause = m_sql->LastErrorCause();
    if (cause.empty()) cause = "the library could not be written";
    m_error = "The scan of '" + m_collection.location + "' stopped: the library could not be written (" + cause +
              "). What was stored is kept; scan again when the problem is solved.";
    TRACE("@1 CollectionUpdateJob. %s\r\n", m_error.c_str());
}

void CollectionUpdateJob::AddBenchTotals(const PhaseTimes& t) {
    BenchTotals& b = Bench();
    std::lock_guard<std::mutex> lk(b.lock);
    b.pureNs += t.pureNs;
    b.uniquenessNs += t.uniquenessNs;
    b.notificationNs += t.notificationNs;
    b.addNs += t.addNs;
    b.updateNs += t.updateNs;
    b.readNs += t.readNs;
    b.processed += t.processed;
    b.adds += t.adds;
    b.updates += t.updates;
}

void CollectionUpdateJob::WriteBenchLines(int64_t totalNs) {
    BenchTotals& b = Bench();
    std::lock_guard<std::mutex> lk(b.lock);
    TRACE("BENCH: Total Time: %d (ms)\r\n", Ms(totalNs));
    TRACE("BENCH: Pure Time: %d (ms) %d (ms/track)\r\n", Ms(b.pureNs), PerItem(b.pureNs, b.processed));
    TRACE("BENCH: TrackUniqueness: %d (ms) %d (ms/track)\r\n", Ms(b.uniquenessNs),
          PerItem(b.uniquenessNs, b.processed));
    TRACE("BENCH: Notification: %d (ms) %d (ms/track)\r\n", Ms(b.notificationNs),
          PerItem(b.notificationNs, b.processed));
    TRACE("BENCH: AddNew: %d (ms) %d (ms/track)\r\n", Ms(b.addNs), PerItem(b.addNs, b.adds));
    if (b.updates > 0)
        TRACE("BENCH: Update: %d (ms) %d (ms/track)\r\n", Ms(b.updateNs), PerItem(b.updateNs, b.updates));
    TRACE("BENCH: ReadTime: %d (ms) %d (ms/track)\r\n", Ms(b.readNs), PerItem(b.readNs, b.processed));
}
