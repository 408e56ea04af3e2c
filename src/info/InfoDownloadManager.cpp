/*
 * Turns requests for artist, album and track information into provider jobs and stores what the
 * jobs return. A request passes the record checks, the automatic-download option, the per-session
 * hash set and the database's last failure time. Its names are then normalized, a provider is
 * chosen and opened, and the job runs at once or on a worker queue. ConsumeResult drains finished
 * jobs into ProcessFinished, which stores results, announces them on the bus and notifies the
 * user, or records a failure that holds off retries. Refused pictures and retried lyrics send the
 * same provider back for its next candidate.
 */
#include "info/InfoDownloadManager.h"

#include <cstdio>
#include <ctime>

#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "core/MessageDetails.h"
#include "core/MultiThreadJobQueue.h"
#include "core/OptionTable.h"
#include "core/Qlog.h"
#include "core/Transmitter.h"
#include "core/Utf8Text.h"
#include "info/InfoProviderFactory.h"
#include "info/InfoProviderJob.h"
#include "info/LocalPictureManager.h"
#include "info/SyncedLyrics.h"
#include "library/SQLManager.h"

namespace {
// Numbers of the texts used here, with their built-in English.
const int kStrSuccess = 441;
const int kStrFailure = 443;
const int kStrType = 108;
const int kStrTitle = 285;

// Stored information kinds.
enum { SK_ArtistBio = 1, SK_AlbumReview = 2, SK_Lyrics = 4, SK_Tablatures = 6, SK_ArtistPicture = 7,
       SK_AlbumPicture = 8 };
// Record kinds of the bus messages.
enum { RK_Artist = 2, RK_Album = 3, RK_Track = 8 };

// A name whose first character is '[' counts as a placeholder and is never sent to a provider;
// null and empty texts are not placeholders, so callers check those separately.
bool Placeholder(const char* s) { return s && *s == '['; }
bool Placeholder(const std::string& s) { return !s.empty() && s[0] == '['; }

// Measures the output with a null buffer first, then formats into a string of exactly that size; a
// negative count from snprintf gives an empty string. Example: ("%s - %s", "Abc", "Song") measures
// 10 and returns "Abc - Song".
std::string Format2(const char* format, const std::string& a, const std::string& b) {
    int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) std::snprintf(out.data(), n + 1, format, a.c_str(), b.c_str());
    return out;
}
}  // namespace

InfoDownloadManager::InfoDownloadManager(InfoProviderFactory* factory, SQLManager* sql, LocalPictureManager* pictures,
                                         Transmitter* bus, Host host)
    : m_factory(factory), m_sql(sql), m_pictures(pictures), m_bus(bus), m_host(std::move(host)) {}

InfoDownloadManager::InfoDownloadManager(InfoProviderFactory* factory, SQLManager* sql, LocalPictureManager* pictures,
                                         Transmitter* bus)
    : InfoDownloadManager(factory, sql, pictures, bus, Host()) {}

InfoDownloadManager::~InfoDownloadManager() {
    TRACE("InfoDownloadManager::~InfoDownloadManager\r\n");
    // The queue first: it stops its workers, which may still use the providers.
    m_queue.reset();
    m_tried.clear();
}

void InfoDownloadManager::SetQueueLimits(int maxJobs, int startDelayMs) {
    // At least one worker and no negative start delay. The values reach an existing queue now; a
    // queue created later by Queue picks them up there.
    m_maxJobs = maxJobs < 1 ? 1 : maxJobs;
    m_startDelayMs = startDelayMs < 0 ? 0 : startDelayMs;
    if (m_queue) {
        m_queue->SetMaxThreads(m_maxJobs);
        m_queue->SetStartDelay(m_startDelayMs);
    }
}

// ---- Small helpers ----

int InfoDownloadManager::Option(int index) const {
    // The host's option callback wins. Without it the option table's default is used, or 0 when
    // the table has no such row, which RequestInfo treats as switched off.
    if (m_host.getOption) return m_host.getOption(index);
    const OptionRow* row = OptionTable::Row(index);
    return row ? row->defaultValue : 0;
}

std::string InfoDownloadManager::Text(int id, const char* fallback) const {
    // Id 0 never asks the host, so the "Provider" label is always the built-in English; an empty
    // answer from the host also falls back.
    std::string s = id > 0 && m_host.getString ? m_host.getString(id) : std::string();
    return s.empty() ? std::string(fallback) : s;
}

std::string InfoDownloadManager::KindName(int storedKind) const {
    static const char* const names[] = {"", "Artist Biography", "Album review", "Comments", "Lyrics",
                                        "Personal", "Tablatures", "Artist picture", "Album picture"};
    // The host's name wins; the built-in English covers stored kinds 1 to 8, and any other kind
    // gives an empty name.
    std::string s = m_host.infoKindName ? m_host.infoKindName(storedKind) : std::string();
    if (s.empty() && storedKind >= 1 && storedKind <= 8) s = names[storedKind];
    return s;
}

std::int64_t InfoDownloadManager::Now() const {
    return m_host.now ? m_host.now() : static_cast<std::int64_t>(std::time(nullptr));
}

int InfoDownloadManager::StoredKindOf(int requestKind) {
    // Indexed by request kind. For example, request kind 2 (artist picture) maps to stored kind 7
    // and request kind 3 (album review) maps to 2; kinds outside 1..6 give 0.
    static const int kinds[] = {0, SK_ArtistBio, SK_ArtistPicture, SK_AlbumReview, SK_AlbumPicture, SK_Lyrics,
                                SK_Tablatures};
    return requestKind >= 1 && requestKind <= 6 ? kinds[requestKind] : 0;
}

const char* InfoDownloadManager::DefaultProviderOf(int requestKind) {
    static const char* const ids[] = {nullptr, "LAFM", "LAFM", "AMZN", "AMZN", "GOLY", "GOLY"};
    return requestKind >= 1 && requestKind <= 6 ? ids[requestKind] : nullptr;
}

const char* InfoDownloadManager::ProviderKey(int requestKind) {
    static const char* const keys[] = {nullptr,           "Artist Biography source", "Artist picture source",
                                       "Album review source", "Album picture source", "Lyrics source",
                                       "Tablatures source"};
    return requestKind >= 1 && requestKind <= 6 ? keys[requestKind] : nullptr;
}

std::string InfoDownloadManager::ProviderFromSettings(AppSettings& settings, int requestKind) {
    // The services that answer today serve what they can; the others keep their providers.
    static const char* const fallback[] = {nullptr, "WIKI", "WIKI", "AMZN", "MBCA", "LRCL", "GOLY"};
    // An unknown request kind has no settings key and gives an empty id; otherwise the id stored
    // under "InfoManager" is read, with the table above as its default.
    const char* key = ProviderKey(requestKind);
    if (!key) return {};
    std::string id;
    settings.ReadString("InfoManager", key, id, fallback[requestKind]);
    return id;
}

// Example: 0 gives 1, 30 stays 30 and 90 gives 60.
int InfoDownloadManager::ClampActivationDelay(int seconds) { return seconds < 1 ? 1 : seconds > 60 ? 60 : seconds; }

std::uint32_t InfoDownloadManager::TextHash(const char* text) {
    if (!text) return 0;
    // Code points weighted by their place; a byte that starts no valid sequence counts as itself.
    const std::string_view s(text);
    std::uint32_t hash = 0;
    size_t at = 0;
    // The weight i starts at 0, so the first character never counts. Example: "ab" gives 97*0 +
    // 98*1 = 98 and "ba" gives 98*0 + 97*1 = 97; a null or empty text gives 0.
    for (std::uint32_t i = 0; at < s.size(); ++i) {
        char32_t cp = 0;
        if (!Utf8Text::DecodeNext(s, at, cp)) cp = static_cast<unsigned char>(s[at++]);
        hash += static_cast<std::uint32_t>(cp) * i;
    }
    return hash;
}

std::uint32_t InfoDownloadManager::RequestHash(const InfoRequest& request) {
    // Null texts add 0, and albumHint and lengthSeconds are left out, so ForgetHash can rebuild
    // the same hash from kind, title, album and artist. The unsigned sum wraps modulo 2^32.
    return static_cast<std::uint32_t>(request.kind) + TextHash(request.album) + TextHash(request.title) +
           TextHash(request.artist);
}

bool InfoDownloadManager::NormalizeText(const char* text, bool isArtist, std::string& out) {
    // Leading spaces go first so that a leading "The " can be found. The cut at the first bracket,
    // dash or angle bracket drops suffixes such as "(Live)", and the spaces left before the cut
    // are trimmed last.
    out = text ? text : "";
    size_t lead = out.find_first_not_of(' ');
    out.erase(0, lead == std::string::npos ? out.size() : lead);
    // Only "The" followed by a space, in any case, is dropped from artist names: "The Xyz" becomes
    // "Xyz", but "Theatre" stays whole.
    if (isArtist && out.size() >= 4 && (out[0] == 't' || out[0] == 'T') && (out[1] == 'h' || out[1] == 'H') &&
        (out[2] == 'e' || out[2] == 'E') && out[3] == ' ')
        out.erase(0, 4);
    size_t cut = out.find_first_of("()[]-<>");
    if (cut != std::string::npos) out.resize(cut);
    size_t last = out.find_last_not_of(' ');
    out.resize(last == std::string::npos ? 0 : last + 1);
    // Length counts code points, not bytes. Example: "  The Xyz (Live) " as an artist becomes
    // "Xyz" (3, accepted), while "AB-CD" becomes "AB" (2) and is refused.
    return Utf8Text::Length(out) >= 3;
}

// ---- Requests ----

bool InfoDownloadManager::RequestArtistInfo(const ArtistRecord& artist, const char* provider, bool force,
                                            bool synchronous) {
    TRACEST("InfoDownloadManager::RequestArtistInfo");
    // Records with a zero id, an empty or placeholder name, or no genre are refused before any
    // option or history check, so they leave no trace in the session hashes.
    if (artist.ID == 0 || artist.name.empty() || artist.genreID == 0 || Placeholder(artist.name)) return false;
    InfoRequest req;
    req.kind = IRK_ArtistInfo;
    req.artist = artist.name.c_str();
    return RequestInfo(req, artist.ID, provider, force, synchronous, OPT_IM_AutoDlArtistBio, SK_ArtistBio);
}

bool InfoDownloadManager::RequestArtistPic(const ArtistRecord& artist, const char* provider, bool force,
                                           bool synchronous) {
    TRACEST("InfoDownloadManager::RequestArtistPic");
    if (artist.ID == 0 || artist.name.empty() || artist.genreID == 0 || Placeholder(artist.name)) return false;
    InfoRequest req;
    req.kind = IRK_ArtistPicture;
    req.artist = artist.name.c_str();
    // The artist-picture switch is option 37 (stored under the key "Album picture").
    return RequestInfo(req, artist.ID, provider, force, synchronous, OPT_IM_AutoDlArtistPicture, SK_ArtistPicture);
}

bool InfoDownloadManager::RequestAlbumInfo(const AlbumRecord& album, const char* artistName, const char* provider,
                                           bool force, bool synchronous) {
    TRACEST("InfoDownloadManager::RequestAlbumInfo");
    if (album.ID == 0 || album.name.empty() || album.artID == 0 || Placeholder(album.name) || !artistName ||
        Placeholder(artistName))
        return false;
    InfoRequest req;
    req.kind = IRK_AlbumInfo;
    req.album = album.name.c_str();
    req.artist = artistName;
    return RequestInfo(req, album.ID, provider, force, synchronous, OPT_IM_AutoDlAlbumReview, SK_AlbumReview);
}

bool InfoDownloadManager::RequestAlbumPic(const AlbumRecord& album, const char* artistName, const char* provider,
                                          bool force, bool synchronous) {
    TRACEST("InfoDownloadManager::RequestAlbumPic");
    if (album.ID == 0 || album.name.empty() || album.artID == 0 || Placeholder(album.name) || !artistName ||
        Placeholder(artistName))
        return false;
    InfoRequest req;
    req.kind = IRK_AlbumPicture;
    req.album = album.name.c_str();
    req.artist = artistName;
    // The album-picture switch is option 36 (stored under the key "Artist picture").
    return RequestInfo(req, album.ID, provider, force, synchronous, OPT_IM_AutoDlAlbumPicture, SK_AlbumPicture);
}

namespace {
bool IsCompleteTrack(const FullTrackRecord& t) {
    const TrackRecord& r = t.track;
    // A track is complete only with non-zero ids for itself, its album, artist, collection and
    // genre, a type from 1 to 200 and a name that is not a placeholder.
    return r.ID != 0 && !r.name.empty() && r.albID != 0 && r.artID != 0 && r.collectionID != 0 && r.genreID != 0 &&
           r.type >= 1 && r.type <= 200 && !Placeholder(r.name);
}
}  // namespace

bool InfoDownloadManager::RequestLyrics(const FullTrackRecord& track, const char* artistName, const char* provider,
                                        bool force, bool synchronous) {
    TRACEST("InfoDownloadManager::RequestLyrics");
    // The cancel-all flag is cleared before the checks, so even a refused lyrics request lifts a
    // cancel chosen in the confirmation dialog; tablature requests leave the flag as it is.
    m_cancelAll = false;
    if (!IsCompleteTrack(track) || !artistName || Placeholder(artistName)) return false;
    InfoRequest req;
    req.kind = IRK_Lyrics;
    req.title = track.track.name.c_str();
    req.artist = artistName;
    // Lyrics services tell versions apart by album and length.
    if (!Placeholder(track.album.name) && !track.album.name.empty()) req.albumHint = track.album.name.c_str();
    // A zero or negative duration is sent as 0, which the request contract reads as an unknown
    // length.
    req.lengthSeconds = track.track.duration > 0 ? track.track.duration : 0;
    return RequestInfo(req, track.track.ID, provider, force, synchronous, -1, SK_Lyrics);
}

bool InfoDownloadManager::RequestTablatures(const FullTrackRecord& track, const char* artistName,
                                            const char* provider, bool force, bool synchronous) {
    TRACEST("InfoDownloadManager::RequestTablatures");
    if (!IsCompleteTrack(track) || !artistName || Placeholder(artistName)) return false;
    InfoRequest req;
    req.kind = IRK_Tablatures;
    req.title = track.track.name.c_str();
    req.artist = artistName;
    return RequestInfo(req, track.track.ID, provider, force, synchronous, -1, SK_Tablatures);
}

bool InfoDownloadManager::RequestInfo(const InfoRequest& request, int recordID, const char* provider, bool force,
                                      bool synchronous, int option, int storedKind) {
    // A forced request skips the option switch, the session history and the stored failure time,
    // but it still goes through name normalization and provider selection.
    if (!force) {
        if (option != -1 && Option(option) == 0) return false;
        // The hash is stored here, before the names are checked and a provider is opened, so a
        // request that is later refused still counts as tried until ForgetHash removes it.
        if (!IsFirstRequestInThisSession(request)) {
            TRACE("@3 InfoDownloadManager::RequestInfo. Already Tried this request in this session. '%s'\r\n",
                  KindName(SK_ArtistPicture).c_str());
            return false;
        }
        // The row exists only while a failure is remembered: RecordFailure writes it with the
        // time, and a job that ends Done deletes it.
        if (m_sql) {
            InfoRequestRecord row;
            row.parID = recordID;
            row.infoType = storedKind;
            // A time in the future gives a huge difference: it does not block.
            if (m_sql->GetInfoRequest(row) &&
                static_cast<std::uint32_t>(Now() - row.requestTimeStamp) < static_cast<std::uint32_t>(RetryAfterSeconds)) {
                TRACE("@3 InfoDownloadManager::RequestInfo. Already Tried this request in the last 10 days. '%s'\r\n",
                      KindName(SK_ArtistPicture).c_str());
                return false;
            }
        }
    }

    std::string artist, album, title;
    // The copy points at the normalized locals. They only need to outlive OpenRequest, since a
    // provider copies the texts it keeps.
    InfoRequest req = request;
    if (request.artist) {
        if (!NormalizeText(request.artist, true, artist)) {
            TRACE("@2 InfoDownloadManager::RequestInfo. Artist Filtered Out '%s'\r\n", request.artist);
            return false;
        }
        req.artist = artist.c_str();
    }
    if (request.album) {
        if (!NormalizeText(request.album, false, album)) {
            TRACE("@2 InfoDownloadManager::RequestInfo. Album Filtered Out '%s'\r\n", request.album);
            return false;
        }
        req.album = album.c_str();
    }
    if (request.title) {
        if (!NormalizeText(request.title, false, title)) {
            TRACE("@2 InfoDownloadManager::RequestInfo. Title Filtered Out '%s'\r\n", request.title);
            return false;
        }
        req.title = title.c_str();
    }

    std::string chosen;
    // Provider choice goes in this order: the caller's id, then the host's choice for the kind,
    // then the built-in default. An empty host answer falls through to the default.
    if (!provider && m_host.provider) {
        chosen = m_host.provider(req.kind);
        if (!chosen.empty()) provider = chosen.c_str();
    }
    if (!provider) {
        provider = DefaultProviderOf(req.kind);
        if (!provider) {
            TRACE("@1 InfoDownloadManager::RequestInfo. No Default provider for %d\r\n", req.kind);
            return false;
        }
    }
    std::unique_ptr<IInfoProvider> instance;
    if (m_factory) {
        // When the chosen id cannot be created, any provider the factory has for the kind is tried
        // instead; without a factory the request fails.
        instance = m_factory->CreateProvider(provider);
        if (!instance) instance = m_factory->CreateProviderForKind(req.kind);
    }
    if (!instance || !instance->OpenRequest(&req)) {
        TRACE("@2 InfoDownloadManager::RequestInfo. Cannot create this job.\r\n");
        return false;
    }
    auto job = std::make_shared<InfoProviderJob>(std::move(instance), recordID, storedKind);
    // The job runs on the calling thread, and true is returned whatever it finds. A retry asked
    // for by its result still goes to the worker queue.
    if (synchronous) {
        job->Execute();
        // Its result is stored at once, as a queued job's would be.
        ProcessFinished(job);
        return true;
    }
    return Queue(job);
}

bool InfoDownloadManager::Queue(const std::shared_ptr<InfoProviderJob>& job) {
    if (!m_queue) {
        m_queue = std::make_unique<MultiThreadJobQueue>();
        m_queue->SetMaxThreads(m_maxJobs);
        m_queue->SetStartDelay(m_startDelayMs);
    }
    if (!m_queue->AddJob(job)) return false;
    // Counts jobs handed to the queue and not yet taken back by ConsumeResult; a re-queued retry
    // counts again.
    ++m_unconsumed;
    return true;
}

bool InfoDownloadManager::IsFirstRequestInThisSession(const InfoRequest& request) {
    std::int32_t hash = static_cast<std::int32_t>(RequestHash(request));
    TRACE("InfoDownloadManager::IsFirstRequestInThisSession Art: %s Hash: %d\r\n",
          request.artist ? request.artist : "", hash);
    // insert reports false when the hash is already present; the hash is kept as the same signed
    // 32-bit value that ForgetHash erases.
    return m_tried.insert(hash).second;
}

// ---- Results ----

void InfoDownloadManager::ConsumeResult() {
    // The flag stops a nested call, made while the lyrics dialog runs its message loop, from
    // taking jobs out from under the outer loop. Those jobs wait until the outer loop asks the
    // queue again.
    if (m_consuming) {
        TRACE("@2InfoDownloadManager::ConsumeResult. Re-entrance protection\r\n");
        return;
    }
    if (!m_queue) return;
    m_consuming = true;
    JobPtr finished;
    while (m_queue && m_queue->GetFinishedJob(finished)) {
        auto job = std::dynamic_pointer_cast<InfoProviderJob>(finished);
        // From here the job is held only through the cast pointer; finished jobs of any other type
        // are skipped without being counted.
        finished.reset();
        if (!job) continue;
        if (m_unconsumed > 0) --m_unconsumed;
        ProcessFinished(job);
    }
    m_consuming = false;
}

void InfoDownloadManager::ProcessFinished(const std::shared_ptr<InfoProviderJob>& job) {
    int status = job->GetStatus();
    // A job that is still running has nothing to report yet and is left alone.
    if (status == InfoProviderJob::ST_Running) return;
    // Only a finished job with a result reaches HandleResult; any other status, or a finished job
    // with nothing found, goes to RecordFailure.
    if (status == InfoProviderJob::ST_Finished && job->HasResult()) {
        if (HandleResult(*job) == TryNext) {
            // The same provider instance goes on with its next candidate; a job handed back
            // unexecuted (after an abort) must not look finished with the old result.
            job->Reset();
            // A job whose provider is gone, or that the queue refuses, ends as a failure.
            if (job->GetProvider() && Queue(job)) return;
            RecordFailure(*job);
            return;
        }
        // Done clears the remembered failure for this record and kind, whether or not anything was
        // stored.
        if (m_sql) m_sql->DeleteInfoRequest(job->GetRecordID(), job->GetStoredKind());
        return;
    }
    RecordFailure(*job);
}

void InfoDownloadManager::RecordFailure(InfoProviderJob& job) {
    if (m_sql) {
        InfoRequestRecord row;
        row.parID = job.GetRecordID();
        row.infoType = job.GetStoredKind();
        row.requestTimeStamp = Now();
        // RequestInfo compares the time written here against RetryAfterSeconds to refuse
        // non-forced requests for this record and kind.
        row.result = 1;
        m_sql->SetInfoRequest(row);
    }
    std::string description;
    // The description comes from the provider's own copy of the request, so it shows the
    // normalized names. Album kinds give "artist - album", lyrics and tablatures give "artist -
    // title", and the rest give the artist alone.
    if (IInfoProvider* p = job.GetProvider()) {
        const InfoRequest& r = p->GetRequest();
        std::string artist = r.artist ? r.artist : "";
        switch (job.GetStoredKind()) {
        case SK_AlbumReview:
        case SK_AlbumPicture:
            description = Format2("%s - %s", artist, r.album ? r.album : "");
            break;
        case SK_Lyrics:
        case SK_Tablatures:
            description = Format2("%s - %s", artist, r.title ? r.title : "");
            break;
        default:
            description = artist;
        }
    }
    if (m_host.notifyUser) {
        std::string text = Text(kStrFailure, "Failure") + " | " + Text(kStrType, "Type") + ": " +
                           KindName(job.GetStoredKind()) + " | " + description;
        // Failures are sent with level 1 and successes with level 2; the second text is left empty
        // in both.
        m_host.notifyUser(text, std::string(), 1);
    }
}

void InfoDownloadManager::Announce(int msg, int recordKind, int recordID) {
    if (!m_bus) return;
    InfoChangedDetails details(recordKind, recordID);
    // details is a local whose address travels as the message parameter, so it is valid only while
    // SendMessage runs.
    m_bus->SendMessage(msg, 0, reinterpret_cast<std::intptr_t>(&details));
}

void InfoDownloadManager::NotifySuccess(const std::string& caption, const std::string& description,
                                        const std::string& provider) {
    if (!m_host.notifyUser) return;
    std::string text = Text(kStrSuccess, "Success") + " | " + Text(kStrType, "Type") + ": " + caption + " | " +
                       description + " | " + Text(0, "Provider") + ": " + provider;
    m_host.notifyUser(text, std::string(), 2);
}

InfoDownloadManager::Answer InfoDownloadManager::HandleResult(InfoProviderJob& job) {
    // Without a database nothing is stored and the job counts as Done. A record deleted meanwhile
    // also ends Done; only a picture that the picture store refuses asks for the next candidate
    // here.
    if (!m_sql) return Done;
    int id = job.GetRecordID();
    switch (job.GetResultKind()) {
    case IRK_ArtistInfo: {
        ArtistRecord artist;
        if (!m_sql->GetArtistRecord(id, artist)) return Done;
        m_sql->SetArtistInfo(id, SK_ArtistBio, job.GetResultText());
        Announce(AMSG_InfoChanged, RK_Artist, id);
        NotifySuccess(KindName(SK_ArtistBio), artist.name, job.GetResultProvider());
        return Done;
    }
    case IRK_ArtistPicture: {
        ArtistRecord artist;
        if (!m_sql->GetArtistRecord(id, artist)) return Done;
        if (!m_pictures || !m_pictures->AddArtistPicture(artist, job.GetResultText())) return TryNext;
        Announce(AMSG_PictureChanged, RK_Artist, id);
        NotifySuccess(KindName(SK_ArtistPicture), artist.name, job.GetResultProvider());
        return Done;
    }
    case IRK_AlbumInfo: {
        FullAlbumRecordSP album;
        if (!m_sql->GetFullAlbumRecord(id, album) || !album) return Done;
        m_sql->SetAlbumInfo(id, SK_AlbumReview, job.GetResultText());
        Announce(AMSG_InfoChanged, RK_Album, id);
        NotifySuccess(KindName(SK_AlbumReview), Format2("%s: %s", album->artist.name, album->album.name),
                      job.GetResultProvider());
        return Done;
    }
    case IRK_AlbumPicture: {
        FullAlbumRecordSP album;
        if (!m_sql->GetFullAlbumRecord(id, album) || !album) return Done;
        if (!m_pictures || !m_pictures->AddAlbumPicture(*album, job.GetResultText())) return TryNext;
        Announce(AMSG_PictureChanged, RK_Album, id);
        NotifySuccess(KindName(SK_AlbumPicture), Format2("%s: %s", album->artist.name, album->album.name),
                      job.GetResultProvider());
        return Done;
    }
    case IRK_Lyrics:
    case IRK_Tablatures:
        return HandleLyrics(job);
    default:
        return Done;
    }
}

InfoDownloadManager::Answer InfoDownloadManager::HandleLyrics(InfoProviderJob& job) {
    // After the user cancels with "do not ask again" set, every lyrics and tablature result is
    // dropped until the next RequestLyrics call clears the flag.
    if (m_cancelAll) return Done;
    int id = job.GetRecordID();
    FullTrackRecordSP track;
    if (!m_sql->GetFullTrackRecord(id, track) || !track) return Done;
    int storedKind = job.GetResultKind() == IRK_Lyrics ? SK_Lyrics : SK_Tablatures;
    std::string text = job.GetResultText();
    // With the standing choice on, the downloaded text is stored as it came, without asking.
    if (!GetDoNotAskAgain()) {
        IDownloadedInfoCheck* check = m_host.check ? m_host.check() : nullptr;
        if (!check) {
            // Nothing downloaded reaches the library or the user's files unseen.
            TRACE("@2 InfoDownloadManager::ConsumeResult. Nobody to confirm the %s: dropped\r\n",
                  KindName(storedKind).c_str());
            return Done;
        }
        Confirmation c;
        c.storedKind = storedKind;
        c.caption = KindName(storedKind);
        c.header = Text(kStrTitle, "Title") + ": " + track->track.name + " - " + track->artist.name + "\r\n" +
                   Text(0, "Provider") + ": " + job.GetResultProvider();
        c.text = text;
        // The dialog runs a message loop: ConsumeResult may be called meanwhile (and returns).
        ConfirmAnswer answer = check->Ask(c);
        // TryAgain sends the same provider back for its next candidate; Cancel, or any other
        // answer, drops this text.
        if (answer == IDownloadedInfoCheck::TryAgain) return TryNext;
        if (answer != IDownloadedInfoCheck::Accept) {
            // Cancel with the check box set aborts every queued job and, through m_cancelAll,
            // drops later lyrics and tablature results.
            if (c.doNotAskAgain) {
                if (m_queue) m_queue->AbortAllJobs();
                m_cancelAll = true;
            }
            return Done;
        }
        // Accept with the check box set turns the standing choice on in memory and, when the host
        // has settings, in the settings too, which is what GetDoNotAskAgain reads from then on.
        if (c.doNotAskAgain) {
            m_doNotAskAgain = true;
            if (m_host.settings) WriteStandingChoice(*m_host.settings, true);
        }
        // The user may have edited the text in the dialog, so the edited text is what gets stored,
        // tagged and sent.
        text = c.text;
    }
    m_sql->SetTrackInfo(id, storedKind, text);
    if (storedKind == SK_Lyrics) {
        // The times go with the lyrics they came with; lyrics without times leave none of
        // an older text behind.
        auto* source = dynamic_cast<SyncedLyrics::Source*>(job.GetProvider());
        const std::string synced = source ? source->GetSyncedLyrics() : std::string();
        if (!synced.empty()) m_sql->SetTrackInfo(id, SyncedLyricsKind, synced);
        else m_sql->DeleteTrackInfo(id, SyncedLyricsKind);
        // The track's file is tagged and, when the online-service option is on, the lyrics are
        // sent; both go through host callbacks that may be absent.
        if (m_host.tagLyrics) m_host.tagLyrics(*track, text);
        if (Option(OPT_GEN_OnlineService) != 0 && m_host.sendLyrics) m_host.sendLyrics(*track, text);
    }
    Announce(AMSG_InfoChanged, RK_Track, id);
    NotifySuccess(KindName(storedKind), Format2("%s: %s", track->artist.name, track->track.name),
                  job.GetResultProvider());
    return Done;
}

// ---- The standing choice ----

const char* const InfoDownloadManager::StandingChoiceKey = "Accept downloaded texts";

bool InfoDownloadManager::ReadStandingChoice(AppSettings& settings) {
    int value = 0;
    // A missing key reads as 0, so texts are confirmed until the user accepts with the check box
    // set.
    settings.ReadInt("InfoManager", StandingChoiceKey, value, 0);
    return value != 0;
}

void InfoDownloadManager::WriteStandingChoice(AppSettings& settings, bool acceptUnseen) {
    settings.WriteInt("InfoManager", StandingChoiceKey, acceptUnseen ? 1 : 0);
}

bool InfoDownloadManager::GetDoNotAskAgain() const {
    // With settings they alone decide: the options page can take the choice back.
    return m_host.settings ? ReadStandingChoice(*m_host.settings) : m_doNotAskAgain;
}

// ---- Forgetting ----

void InfoDownloadManager::ForgetHash(int kind, const char* title, const char* album, const char* artist) {
    InfoRequest req;
    req.kind = kind;
    req.title = title;
    req.album = album;
    req.artist = artist;
    // The hash is rebuilt from the names as given, just as IsFirstRequestInThisSession built it
    // from the request before normalization, so each name must match the one that was requested.
    m_tried.erase(static_cast<std::int32_t>(RequestHash(req)));
}

void InfoDownloadManager::ResetArtistRequests(const ArtistRecord& artist) {
    ForgetHash(IRK_ArtistInfo, nullptr, nullptr, artist.name.c_str());
    ForgetHash(IRK_ArtistPicture, nullptr, nullptr, artist.name.c_str());
    if (!m_sql) return;
    // Without a database only the session hashes are forgotten. With one, the remembered failures
    // for both kinds are deleted too, so the next non-forced request goes ahead.
    m_sql->DeleteInfoRequest(artist.ID, SK_ArtistPicture);
    m_sql->DeleteInfoRequest(artist.ID, SK_ArtistBio);
}

void InfoDownloadManager::ResetAlbumRequests(const AlbumRecord& album, const char* artistName) {
    ForgetHash(IRK_AlbumInfo, nullptr, album.name.c_str(), artistName);
    ForgetHash(IRK_AlbumPicture, nullptr, album.name.c_str(), artistName);
    if (!m_sql) return;
    m_sql->DeleteInfoRequest(album.ID, SK_AlbumPicture);
    m_sql->DeleteInfoRequest(album.ID, SK_AlbumReview);
}

void InfoDownloadManager::ResetTrackRequests(const TrackRecord& track, const char* artistName) {
    ForgetHash(IRK_Lyrics, track.name.c_str(), nullptr, artistName);
    ForgetHash(IRK_Tablatures, track.name.c_str(), nullptr, artistName);
    if (!m_sql) return;
    m_sql->DeleteInfoRequest(track.ID, SK_Lyrics);
    m_sql->DeleteInfoRequest(track.ID, SK_Tablatures);
}

int InfoDownloadManager::GetActiveJobCount() {
    if (!m_queue) return 0;
    MultiThreadJobQueue::Stats s = m_queue->GetStats();
    // Finished jobs that ConsumeResult has not yet taken are not counted.
    return s.pending + s.running;
}
