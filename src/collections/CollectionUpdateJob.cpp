#include "collections/CollectionUpdateJob.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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

bool PathExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Tells which of many paths exist. Tracks come back folder by folder, so each folder is
// opened once and its files are looked up relative to it: the kernel walks the long
// common prefix once per folder instead of once per file.
class ExistenceChecker {
public:
    ExistenceChecker() = default;
    ExistenceChecker(const ExistenceChecker&) = delete;
    ExistenceChecker& operator=(const ExistenceChecker&) = delete;
    ~ExistenceChecker() {
        if (m_fd >= 0) close(m_fd);
    }

    bool Exists(const std::string& path) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) return PathExists(path);
        if (!m_open || m_dir.size() != slash || path.compare(0, slash, m_dir) != 0) {
            if (m_fd >= 0) close(m_fd);
            m_dir.assign(path, 0, slash);
            m_fd = open(m_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            m_open = true;
        }
        // A folder that cannot be opened gets the plain check, which decides as before.
        if (m_fd < 0) return PathExists(path);
        struct stat st {};
        return fstatat(m_fd, path.c_str() + slash + 1, &st, 0) == 0;
    }

private:
    std::string m_dir;
    int m_fd = -1;
    bool m_open = false;
};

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
        return "the folder is on another volume than the collection's";
    return {};
}

void CollectionUpdateJob::Execute() {
    const int64_t jobStart = NowNs();
    m_abort = false;
    m_state = JS_Running;
    CollectionProgress& progress = *m_params.progress;
    progress.Reset();

    if (m_params.removeMissing) {
        progress.stage = CollectionProgress::RemovingMissing;
        m_removed = RemoveMissing();
    }

    if (!m_abort && (m_params.addNew || m_params.updateExisting)) {
        const int64_t start = NowNs();
        progress.stage = CollectionProgress::Counting;
        progress.done = 0;
        CollectionFolderWalker walker;
        CollectionFolderWalker::Counters counting;
        std::vector<CollectionFolderWalker::Entry> entries;
        walker.Walk(m_collection.location, m_abort, counting, entries);
        progress.total = counting.mediaFiles;
        progress.stage = CollectionProgress::AddingAndUpdating;
        Process(entries);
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

int CollectionUpdateJob::RemoveMissing() {
    CollectionProgress& progress = *m_params.progress;
    // A collection whose drive is unplugged or unmounted looks exactly like one whose
    // files were all deleted; removing would wipe ratings and history links for good.
    std::string why = CheckRootAvailable(m_collection, *m_params.volumes);
    if (!why.empty()) {
        m_removalSkipped = true;
        TRACE("@1 CollectionUpdateJob::RemoveMissing. Skipped for '%s': %s\r\n", m_collection.location.c_str(),
              why.c_str());
        return 0;
    }
    std::vector<std::pair<int, std::string>> tracks;
    if (!m_sql || !m_sql->GetCollectionTrackPaths(m_collectionID, tracks)) return -1;
    const int total = static_cast<int>(tracks.size());
    progress.total = total;
    int removed = 0;
    SQLManager::BatchScope batch(*m_sql);
    int sinceCommit = 0;
    ExistenceChecker existing;
    for (int i = 0; i < total && !m_abort; ++i) {
        progress.done = i;
        const std::string& location = tracks[i].second;
        if (existing.Exists(location)) continue;
        if (!m_sql->DeleteTrackRecord(tracks[i].first)) continue;
        UserMessage("Remove", location);
        ++removed;
        ++progress.changed;
        if (++sinceCommit >= m_params.batchRows) {
            batch.Commit();
            sinceCommit = 0;
        }
    }
    return removed;
}

namespace {
// One file whose tags the readers fetch ahead of the writer.
struct ReadSlot {
    TagInfo info;
    unsigned int mask = 0;
    int64_t readNs = 0;
    bool ready = false;
};
}  // namespace

void CollectionUpdateJob::Process(const std::vector<CollectionFolderWalker::Entry>& entries) {
    CollectionProgress& progress = *m_params.progress;

    // Known files of the collection, in one query.
    std::unordered_map<std::string, int> known;
    {
        std::vector<std::pair<int, std::string>> tracks;
        if (m_sql && m_sql->GetCollectionTrackPaths(m_collectionID, tracks)) {
            known.reserve(tracks.size() * 2);
            for (auto& t : tracks) known.emplace(std::move(t.second), t.first);
        }
    }

    // Which media files need their tags read, and in which order.
    std::vector<size_t> toRead;  // indices into entries
    std::vector<int> slotOf(entries.size(), -1);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].IsFolder()) continue;
        bool isKnown = known.count(entries[i].path) != 0;
        if (isKnown ? m_params.updateExisting : m_params.addNew) {
            slotOf[i] = static_cast<int>(toRead.size());
            toRead.push_back(i);
        }
    }

    // Readers run ahead of the writer by at most `window` files, through a ring of
    // slots: memory stays small however large the collection.
    const size_t window = 256;
    const size_t total = toRead.size();
    std::vector<ReadSlot> ring(std::max<size_t>(std::min(window, total), 1));
    std::mutex lock;
    std::condition_variable readyCv, windowCv;
    size_t writerPos = 0;  // files the writer is done with (their slots are free again)
    size_t next = 0;       // next slot a reader takes
    bool stop = false;
    // Wake-ups only for a side that really sleeps: most of the time neither does.
    bool writerWaiting = false;
    int readersWaiting = 0;
    int threads = m_params.readerThreads;
    if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    threads = static_cast<int>(std::min<size_t>(threads, std::max<size_t>(toRead.size(), 1)));
    std::vector<std::thread> readers;
    if (!toRead.empty()) {
        for (int t = 0; t < threads; ++t) {
            readers.emplace_back([&, reader = m_params.tagReaders()]() {
                for (;;) {
                    size_t mine;
                    {
                        std::unique_lock<std::mutex> lk(lock);
                        ++readersWaiting;
                        windowCv.wait(lk, [&] { return stop || next >= total || next < writerPos + ring.size(); });
                        --readersWaiting;
                        if (stop || next >= total) return;
                        mine = next++;
                    }
                    ReadSlot& slot = ring[mine % ring.size()];
                    const int64_t t0 = NowNs();
                    slot.mask = reader ? reader(entries[toRead[mine]].path, slot.info) : 0;
                    slot.readNs = NowNs() - t0;
                    bool wake;
                    {
                        std::lock_guard<std::mutex> lk(lock);
                        slot.ready = true;
                        wake = writerWaiting;
                    }
                    if (wake) readyCv.notify_one();
                }
            });
        }
    }

    int64_t pureNs = 0, uniquenessNs = 0, notificationNs = 0, addNs = 0, updateNs = 0, readNs = 0;
    int64_t processed = 0, adds = 0, updates = 0;
    std::unique_ptr<SQLManager::BatchScope> batch;
    if (m_sql) batch = std::make_unique<SQLManager::BatchScope>(*m_sql);
    int sinceCommit = 0;
    auto lastCommit = Clock::now();

    for (size_t i = 0; i < entries.size(); ++i) {
        if (m_abort) break;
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
        ++processed;
        TRACE("@3 CollectionManagerJob::RecurseDirectories. Processing '%s'\r\n", e.path.c_str());
        int64_t t0 = NowNs();
        auto found = known.find(e.path);
        const int trackID = found != known.end() ? found->second : 0;
        uniquenessNs += NowNs() - t0;
        const int s = slotOf[i];
        if (s < 0) {  // known without updateExisting, or new without addNew
            pureNs += NowNs() - pureStart;
            continue;
        }
        ReadSlot& slot = ring[static_cast<size_t>(s) % ring.size()];
        {
            std::unique_lock<std::mutex> lk(lock);
            if (!slot.ready) {
                writerWaiting = true;
                readyCv.wait(lk, [&] { return slot.ready; });
                writerWaiting = false;
            }
        }
        readNs += slot.readNs;
        TagInfo& info = slot.info;
        unsigned int mask = slot.mask;
        if (mask == 0) {
            TRACE("@1 CollectionUpdateJob::RecurseDirectories ReadTags Failure on: %s\r\n", e.path.c_str());
            ++m_failed;
        } else {
            TrimField(info.Title, TIF_Title, mask);
            TrimField(info.Album, TIF_Album, mask);
            TrimField(info.Artist, TIF_Artist, mask);
            TrimField(info.Genre, TIF_Genre, mask);
            TrimField(info.Lyrics, TIF_Lyrics, mask);
            TrimField(info.Comment, TIF_Comment, mask);
            info.ValidFields = mask;
            if (trackID == 0) {
                t0 = NowNs();
                UserMessage("Adding", e.path);
                notificationNs += NowNs() - t0;
                t0 = NowNs();
                int id = m_sql ? m_sql->AddNewTrackFromTagInfo(m_collectionID, e.path, info) : 0;
                addNs += NowNs() - t0;
                ++adds;
                if (id != 0) {
                    ++m_added;
                    ++progress.changed;
                    ++sinceCommit;
                } else {
                    ++m_failed;
                }
            } else {
                t0 = NowNs();
                UserMessage("Update", e.path);
                notificationNs += NowNs() - t0;
                t0 = NowNs();
                bool ok = m_sql && m_sql->UpdateTrackFromTagInfo(trackID, m_collectionID, e.path, info);
                updateNs += NowNs() - t0;
                ++updates;
                if (ok) {
                    ++m_updated;
                    ++progress.changed;
                    ++sinceCommit;
                } else {
                    ++m_failed;
                }
            }
        }
        // Done with this file: its slot goes back to the readers.
        bool wakeReaders;
        {
            std::lock_guard<std::mutex> lk(lock);
            slot = ReadSlot();
            writerPos = static_cast<size_t>(s) + 1;
            wakeReaders = readersWaiting > 0;
        }
        if (wakeReaders) windowCv.notify_all();
        // Commit now and then, so a scan that is killed keeps what it did and the
        // user-interface thread never waits long for the connection.
        if (batch && (sinceCommit >= m_params.batchRows ||
                      (sinceCommit > 0 && Clock::now() - lastCommit > std::chrono::seconds(1)))) {
            batch->Commit();
            sinceCommit = 0;
            lastCommit = Clock::now();
        }
        pureNs += NowNs() - pureStart;
    }
    batch.reset();

    {
        std::lock_guard<std::mutex> lk(lock);
        stop = true;
    }
    windowCv.notify_all();
    for (auto& t : readers) t.join();

    BenchTotals& b = Bench();
    std::lock_guard<std::mutex> lk(b.lock);
    b.pureNs += pureNs;
    b.uniquenessNs += uniquenessNs;
    b.notificationNs += notificationNs;
    b.addNs += addNs;
    b.updateNs += updateNs;
    b.readNs += readNs;
    b.processed += processed;
    b.adds += adds;
    b.updates += updates;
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
