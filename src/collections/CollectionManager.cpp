#include "collections/CollectionManager.h"

#include "collections/AudioCDInfo.h"
#include "collections/AudioCDLookupJob.h"

#include <sys/stat.h>

#include "core/AppMessages.h"
#include "core/MultiThreadJobQueue.h"
#include "core/Qlog.h"
#include "core/Transmitter.h"
#include "library/SQLManager.h"
#include "platform/volumes/VolumeInfo.h"

namespace {
int ValueOr(const std::function<int()>& fn, int fallback) { return fn ? fn() : fallback; }
}  // namespace

CollectionManager::CollectionManager(SQLManager* sql, Transmitter* bus)
    : CollectionManager(sql, bus, Config(), nullptr) {}

CollectionManager::CollectionManager(SQLManager* sql, Transmitter* bus, Config config,
                                     std::shared_ptr<VolumeInfo> volumes)
    : m_sql(sql), m_bus(bus), m_config(std::move(config)), m_volumes(std::move(volumes)),
      m_progress(std::make_shared<CollectionProgress>()) {
    if (!m_volumes) m_volumes = VolumeInfo::System();
}

CollectionManager::~CollectionManager() {
    // The queue aborts a running job and waits for it before anything it uses goes.
    m_queue.reset();
}

MultiThreadJobQueue& CollectionManager::Queue() {
    if (!m_queue) {
        m_queue = std::make_unique<MultiThreadJobQueue>();
        m_queue->SetMaxThreads(1);
    }
    return *m_queue;
}

int CollectionManager::ReadDepth() const { return ValueOr(m_config.autoReadDepth, 50); }

void CollectionManager::Send(int msg) {
    if (m_bus) m_bus->SendMessage(msg, 0, 0);
}

const char* CollectionManager::GetCollectionTypeLabel(int type) {
    switch (type) {
    case CT_LocalFolder: return "Local Folder";
    case CT_Media: return "Media";
    case CT_NetFolder: return "Net Folder";
    case CT_VirtualTracks: return "Virtual tracks";
    case CT_RemovableStorage: return "Removable Storage";
    case CT_AudioCD: return "Audio CD";
    default: return "[Unknown]";
    }
}

int CollectionManager::GetPathNameCollectionType(const std::string& path) {
    // A CD drive's device or a disc image: an audio CD when its table of contents has music.
    if (AudioCDInfo::IsDiscSource(path)) {
        AudioCDInfo disc;
        return AudioCDInfo::ReadDisc(path, disc) ? CT_AudioCD : CT_Media;
    }
    // A share written as "//server/share" is a network folder without asking anyone.
    if (path.size() > 2 && path[0] == '/' && path[1] == '/' && path[2] != '/') return CT_NetFolder;
    VolumeInfo::Volume volume;
    if (!m_volumes->FindVolume(path, volume)) return CT_Unknown;
    switch (volume.type) {
    case VolumeInfo::DriveFixed: return CT_LocalFolder;
    case VolumeInfo::DriveRemote: return CT_NetFolder;
    case VolumeInfo::DriveRemovable: return CT_RemovableStorage;
    case VolumeInfo::DriveOptical: return m_volumes->HasAudioCd(volume) ? CT_AudioCD : CT_Media;
    default:
        TRACE("@1CollectionManager::GetPathNameCollectionType. Unsupported Drive Type: '%s'\n", path.c_str());
        return CT_Unknown;
    }
}

int CollectionManager::GetVolumeSerial(const std::string& path) {
    return static_cast<int>(m_volumes->GetSerial(path));
}

bool CollectionManager::AddCollection(const std::string& path, const std::string& name, std::string* error) {
    TRACEST("@3 CollectionManager::AddCollection.");
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return fail("The folder '" + path + "' does not exist.");
    if (!m_sql) return fail("The library is not open.");
    // "/music/" and "/music" are one folder: keep one spelling so the library's
    // uniqueness check sees them as the same collection.
    std::string location = path;
    while (location.size() > 1 && location.back() == '/') location.pop_back();
    CollectionRecord rec;
    rec.dateAdded = DbDateTime::Now();
    rec.location = location;
    rec.name = name == path ? location : name;
    rec.serial = GetVolumeSerial(location);
    // A disc is read on the queue, not here (a drive can take seconds to spin up): it is
    // taken for an audio CD until its job finds no music on it.
    rec.type = AudioCDInfo::IsDiscSource(location) ? CT_AudioCD : GetPathNameCollectionType(location);
    if (!m_sql->AddCollectionRecord(rec)) {
        // A refusal is either the same folder known already or a library that cannot be
        // written (a full disk): the two need different answers from the user.
        std::string cause = m_sql->LastErrorIsWriteFault() ? m_sql->LastErrorCause() : std::string();
        CollectionRecord known;
        if (m_sql->FindCollection(rec.serial, rec.location, known)) return fail("Collection already exists");
        if (cause.empty()) cause = "the library could not be written";
        return fail("The folder '" + location + "' could not be added: " + cause + ".");
    }
    const bool queued = rec.type == CT_AudioCD ? QueueAudioCDLookup(rec) : QueueJob(rec, true, false, false);
    return queued || fail("The folder '" + location + "' was added, but its scan could not be started.");
}

bool CollectionManager::UpdateCollection(const CollectionRecord& collection, bool addNew, bool updateExisting,
                                         bool removeMissing) {
    if (m_updating.count(collection.ID)) return false;
    return QueueJob(collection, addNew, updateExisting, removeMissing);
}

bool CollectionManager::QueueJob(const CollectionRecord& collection, bool addNew, bool updateExisting,
                                 bool removeMissing) {
    m_updating.insert(collection.ID);
    CollectionUpdateJob::Params p;
    p.addNew = addNew;
    p.updateExisting = updateExisting;
    p.removeMissing = removeMissing;
    // The depth is taken now and handed to the job, so the options page can change
    // the setting while a scan runs.
    p.readDepth = ReadDepth();
    p.readerThreads = m_config.readerThreads;
    p.progress = m_progress;
    p.userLog = m_config.userLog;
    p.volumes = m_volumes;
    p.tagReaders = m_config.tagReaders;
    auto job = std::make_shared<CollectionUpdateJob>(collection, m_sql, std::move(p));
    Send(AMSG_CollectionsChanged);
    if (!Queue().AddJob(job)) {
        m_updating.erase(collection.ID);
        return false;
    }
    return true;
}

bool CollectionManager::QueueAudioCDLookup(const CollectionRecord& collection) {
    // The drive and the CD database answer slowly: both are asked on the queue, and Poll
    // adds the tracks once the job is done.
    m_updating.insert(collection.ID);
    auto job = std::make_shared<AudioCDLookupJob>(collection, m_config.internet ? m_config.internet() : nullptr,
                                                  m_config.cddbServer);
    Send(AMSG_CollectionsChanged);
    if (!Queue().AddJob(job)) {
        m_updating.erase(collection.ID);
        return false;
    }
    return true;
}

bool CollectionManager::RefreshLocalCollections(bool addNew, bool updateExisting, bool removeMissing) {
    if (!m_sql) return false;
    CollectionRecordCollection collections;
    if (!m_sql->GetCollectionsByType(collections, CT_LocalFolder)) return false;
    for (const CollectionRecordSP& c : collections)
        if (c) UpdateCollection(*c, addNew, updateExisting, removeMissing);
    return true;
}

bool CollectionManager::ImportFullTrackRecordCollection(int collectionID, const FullTrackRecordCollection& records) {
    if (!m_sql) return false;
    int added = 0;
    {
        SQLManager::BatchScope batch(*m_sql);
        for (const FullTrackRecordSP& r : records) {
            if (!r) continue;
            TagInfo info;
            info.Album = r->album.name;
            info.Artist = r->artist.name;
            info.Bitrate = static_cast<unsigned int>(r->track.bitrate);
            info.Genre = r->genre.name;
            info.Duration = static_cast<unsigned int>(r->track.duration);
            info.Rating = r->track.rating;
            info.Size = static_cast<unsigned int>(r->track.size);
            info.Title = r->track.name;
            info.TrackNo = r->track.trackNo;
            info.Year = r->track.year;
            info.ValidFields = 0x0FFF;
            if (m_sql->AddNewTrackFromTagInfo(collectionID, r->track.location, info) == 0)
                TRACE("CollectionManager::ImportFulltrackRecordCollection. Cannot add track\r\n");
            else
                ++added;
        }
    }
    if (added > 0) Send(AMSG_CollectionsChanged);
    return added > 0;
}

namespace {
// "Artist / Album" and "Artist / Title": split at the first "/", both sides kept as they are.
bool SplitAtSlash(const std::string& text, std::string& before, std::string& after) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    before = text.substr(0, slash);
    after = text.substr(slash + 1);
    return true;
}
}  // namespace

bool CollectionManager::ImportAudioCD(CollectionRecord& collection, const AudioCDInfo& disc) {
    TagInfo album;
    if (!SplitAtSlash(disc.title, album.Artist, album.Album)) album.Album = disc.title;
    album.Genre = disc.genre;
    album.Year = disc.year;
    album.Bitrate = 1378;
    album.ValidFields = 0x0FFF;
    int added = 0;
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        const AudioCDInfo::Track& t = disc.tracks[i];
        if (!t.audio) continue;  // the data session of an enhanced CD is not music
        // Every track starts from the disc's names: one track's artist never leaks to the next.
        TagInfo tag = album;
        if (!SplitAtSlash(t.title, tag.Artist, tag.Title)) tag.Title = t.title;
        tag.Duration = static_cast<unsigned>(t.length / AudioCDInfo::kFramesPerSecond);
        tag.Size = tag.Duration * 1378 / 8;
        tag.TrackNo = static_cast<int>(i + 1);
        if (m_sql->AddNewTrackFromTagInfo(collection.ID, "cda://" + std::to_string(i + 1), tag)) ++added;
    }
    if (!disc.title.empty()) {
        collection.name = disc.title;
        m_sql->UpdateCollectionRecord(collection);
    }
    Send(AMSG_CollectionsChanged);
    if (added > 0) Send(AMSG_TracksChanged);
    return true;
}

bool CollectionManager::ArmStartupRefresh() {
    if (ValueOr(m_config.autoUpdate, 0) == 0) return false;
    m_startupArmed = true;
    m_startupDue = std::chrono::steady_clock::now() + std::chrono::seconds(ValueOr(m_config.activationDelay, 300));
    return true;
}

void CollectionManager::AbortAll() {
    if (m_queue) m_queue->AbortAllJobs();
}

void CollectionManager::Poll() {
    if (m_queue) {
        JobPtr job;
        while (m_queue->GetFinishedJob(job)) {
            if (auto cd = std::dynamic_pointer_cast<AudioCDLookupJob>(job)) {
                m_updating.erase(cd->GetCollectionID());
                if (cd->GetStatus() == AudioCDLookupJob::JS_Done && cd->DiscRead()) {
                    ImportAudioCD(cd->GetCollection(), cd->GetDisc());
                } else if (cd->GetStatus() == AudioCDLookupJob::JS_Done) {
                    // No music on it: a disc of files, scanned like any other medium.
                    CollectionRecord media = cd->GetCollection();
                    media.type = CT_Media;
                    m_sql->UpdateCollectionRecord(media);
                    if (!QueueJob(media, true, false, false)) Send(AMSG_CollectionsChanged);
                } else {
                    Send(AMSG_CollectionsChanged);
                }
                continue;
            }
            auto update = std::dynamic_pointer_cast<CollectionUpdateJob>(job);
            if (!update) continue;
            m_updating.erase(update->GetCollectionID());
            if (!update->GetError().empty() && m_config.notifyUser) m_config.notifyUser(update->GetError());
            Send(AMSG_CollectionsChanged);
            if (update->GetAdded() != 0 || update->GetUpdated() != 0 || update->GetRemoved() != 0)
                Send(AMSG_TracksChanged);
            if (m_jobFinished) m_jobFinished(*update);
        }
    }
    if (m_startupArmed && std::chrono::steady_clock::now() >= m_startupDue) {
        m_startupArmed = false;
        if (ValueOr(m_config.autoUpdate, 0) != 0) RefreshLocalCollections(true, false, true);
    }
}
