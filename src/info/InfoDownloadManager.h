#pragma once
// Decides whether a piece of information about an artist, album or track should be fetched
// from the web, runs a provider for it as a background job, and, on the user-interface
// thread (ConsumeResult, once a second), stores what came back: texts in the information
// store, pictures through the local picture manager, lyrics and tablatures after the user
// confirmed them. Failures are remembered so that automatic requests do not retry them for
// ten days; changes are announced on the message bus.
//
// Everything here runs on the user-interface thread except the providers' GetNextResult,
// which runs on the job queue's workers.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "info/IDownloadedInfoCheck.h"
#include "info/IInfoProvider.h"
#include "library/DataRecords.h"

class AppSettings;
class InfoProviderFactory;
class InfoProviderJob;
class LocalPictureManager;
class MultiThreadJobQueue;
class SQLManager;
class Transmitter;

class InfoDownloadManager {
public:
    // The confirmation of downloaded lyrics and tablatures.
    using Confirmation = IDownloadedInfoCheck::Question;
    using ConfirmAnswer = IDownloadedInfoCheck::Answer;

    // What the manager needs from the application (PrgAPI and the windows). Every member
    // may be empty: options then read their defaults, texts are the built-in English ones,
    // nobody is notified, nothing is tagged or sent, and without a check (and no standing
    // choice to accept) downloaded lyrics and tablatures are dropped.
    struct Host {
        std::function<int(int option)> getOption;
        std::function<std::string(int id)> getString;           // "" when there is none
        std::function<std::string(int infoKind)> infoKindName;  // name of a stored kind 1..8
        std::function<void(const std::string& text, const std::string& title, int level)> notifyUser;
        // Asks the user about downloaded lyrics and tablatures; null when nobody can be asked.
        std::function<IDownloadedInfoCheck*()> check;
        // Where the user's standing choice to accept downloaded texts unseen is kept.
        AppSettings* settings = nullptr;
        // Writes the lyrics into the track's file tag.
        std::function<bool(const FullTrackRecord& track, const std::string& lyrics)> tagLyrics;
        // Sends the track's data and lyrics to the online service.
        std::function<void(const FullTrackRecord& track, const std::string& lyrics)> sendLyrics;
        // Seconds since 1970-01-01 UTC.
        std::function<std::int64_t()> now;
        // The provider id chosen for automatic requests of a kind (1..6); empty or "" gives
        // DefaultProviderOf.
        std::function<std::string(int requestKind)> provider;
    };

    static const int RetryAfterSeconds = 864000;  // ten days
    static const int MaxJobs = 3;
    static const int JobStartDelayMs = 1000;

    // All borrowed; the bus may be null (nothing is announced).
    InfoDownloadManager(InfoProviderFactory* factory, SQLManager* sql, LocalPictureManager* pictures,
                        Transmitter* bus, Host host);
    InfoDownloadManager(InfoProviderFactory* factory, SQLManager* sql, LocalPictureManager* pictures,
                        Transmitter* bus);
    ~InfoDownloadManager();
    InfoDownloadManager(const InfoDownloadManager&) = delete;
    InfoDownloadManager& operator=(const InfoDownloadManager&) = delete;

    // Limits of the job queue, used when it is made (the first asynchronous request).
    void SetQueueLimits(int maxJobs, int startDelayMs);

    // provider: a provider id ("LAFM"...) or null for the kind's default. force: asked for
    // from a menu (no option, session or ten-day check).
    bool RequestArtistInfo(const ArtistRecord& artist, const char* provider, bool force, bool synchronous);
    bool RequestArtistPic(const ArtistRecord& artist, const char* provider, bool force, bool synchronous);
    bool RequestAlbumInfo(const AlbumRecord& album, const char* artistName, const char* provider, bool force,
                          bool synchronous);
    bool RequestAlbumPic(const AlbumRecord& album, const char* artistName, const char* provider, bool force,
                         bool synchronous);
    bool RequestLyrics(const FullTrackRecord& track, const char* artistName, const char* provider, bool force,
                       bool synchronous);
    bool RequestTablatures(const FullTrackRecord& track, const char* artistName, const char* provider, bool force,
                           bool synchronous);
    // The common path. option: the option that gates automatic requests, or -1.
    bool RequestInfo(const InfoRequest& request, int recordID, const char* provider, bool force, bool synchronous,
                     int option, int storedKind);

    // True the first time a request (by its hash) is seen in this run.
    bool IsFirstRequestInThisSession(const InfoRequest& request);

    // Stores the results of the finished jobs; once a second from the application's timer.
    void ConsumeResult();

    // Forget earlier attempts for a record (after the user edited it).
    void ResetArtistRequests(const ArtistRecord& artist);
    void ResetAlbumRequests(const AlbumRecord& album, const char* artistName);
    void ResetTrackRequests(const TrackRecord& track, const char* artistName);

    // Waiting plus running jobs; 0 before the queue exists.
    int GetActiveJobCount();
    // Jobs handed to the queue whose results ConsumeResult has not taken yet (waiting,
    // running or finished).
    int GetUnconsumedJobCount() const { return m_unconsumed; }

    // The hash of a request: kind + h(album) + h(title) + h(artist), where h(s) is the sum of
    // each character times its index (null: 0), in 32-bit arithmetic.
    static std::uint32_t TextHash(const char* text);
    static std::uint32_t RequestHash(const InfoRequest& request);
    // A request text made fit for a search: leading and trailing spaces, a leading "the "
    // (artists only) and everything from the first of ( ) [ ] - < > removed. False when fewer
    // than 3 characters remain.
    static bool NormalizeText(const char* text, bool isArtist, std::string& out);
    // Time-synced lyrics ("[mm:ss.xx] text" lines) are kept beside the lyrics of a track
    // under this stored kind.
    static const int SyncedLyricsKind = 9;
    // The stored kind of a request kind 1..6 (0 for others), and the default provider.
    static int StoredKindOf(int requestKind);
    static const char* DefaultProviderOf(int requestKind);
    // The provider chosen for automatic requests of a kind 1..6: section "InfoManager", key
    // ProviderKey(kind); when absent, the open services ("WIKI" for artists, "MBCA" for album
    // covers, "LRCL" for lyrics), else DefaultProviderOf. "" for other kinds.
    static std::string ProviderFromSettings(AppSettings& settings, int requestKind);
    static const char* ProviderKey(int requestKind);
    // The activation delay as used: 1..60 seconds.
    static int ClampActivationDelay(int seconds);

    // "Do not ask again" with Accept: downloaded texts are kept unseen. Kept in the settings
    // (section "InfoManager", key StandingChoiceKey) when the host gives them, so the choice
    // lasts until the user turns it off on the options page.
    bool GetDoNotAskAgain() const;
    static const char* const StandingChoiceKey;
    static bool ReadStandingChoice(AppSettings& settings);
    static void WriteStandingChoice(AppSettings& settings, bool acceptUnseen);
    bool GetCancelAll() const { return m_cancelAll; }

private:
    enum Answer { Done, TryNext };
    Answer HandleResult(InfoProviderJob& job);
    Answer HandleLyrics(InfoProviderJob& job);
    void RecordFailure(InfoProviderJob& job);
    void ProcessFinished(const std::shared_ptr<InfoProviderJob>& job);
    bool Queue(const std::shared_ptr<InfoProviderJob>& job);
    void Announce(int msg, int recordKind, int recordID);
    void NotifySuccess(const std::string& caption, const std::string& description, const std::string& provider);
    int Option(int index) const;
    std::string Text(int id, const char* fallback) const;
    std::string KindName(int storedKind) const;
    std::int64_t Now() const;
    void ForgetHash(int kind, const char* title, const char* album, const char* artist);

    InfoProviderFactory* m_factory;
    SQLManager* m_sql;
    LocalPictureManager* m_pictures;
    Transmitter* m_bus;
    Host m_host;
    std::unique_ptr<MultiThreadJobQueue> m_queue;
    int m_maxJobs = MaxJobs;
    int m_startDelayMs = JobStartDelayMs;
    bool m_doNotAskAgain = false;
    bool m_cancelAll = false;
    bool m_consuming = false;
    int m_unconsumed = 0;
    std::set<std::int32_t> m_tried;
};
