#pragma once
// Submits counted plays to Last.fm with the scrobbling submissions protocol 1.2.1: a
// handshake that yields a session, then form posts of the queued plays. Plays are queued on
// the user-interface thread; one worker thread, started with the first play, does all the
// network work. The password is only ever held as its MD5 digest, and neither the digest
// nor the session id nor the handshake token is written to the log.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tracking/LastFMTrack.h"

class AppSettings;
class InternetSession;

class LastFMServices {
public:
    enum State { ST_Failed = 1, ST_Succeeded = 2, ST_NeverConnected = 3, ST_HandShaking = 4 };
    enum ErrorCode {
        ERR_None = 0,
        ERR_Banned = 1,
        ERR_BadAuth = 2,
        ERR_BadTime = 3,
        ERR_BadSession = 4,
        ERR_Failed = 5,
        ERR_CommunicationError = 7,
    };
    static constexpr std::size_t MaxQueued = 10;
    static constexpr std::uint32_t MinLength = 30;
    // The handshake endpoint; its path is "/" and the query is added to it.
    static const char* const DefaultHandshakeUrl;

    struct Config {
        std::string handshakeUrl = DefaultHandshakeUrl;
        std::chrono::milliseconds passInterval{1000};       // between two passes of the worker
        std::chrono::milliseconds handshakeInterval{30000};  // between two handshake attempts
        std::chrono::milliseconds turn{10};                  // the worker's sleep between turns
        // Current UTC time in seconds (tests give their own clock); empty: the system clock.
        std::function<std::uint32_t()> now;
    };

    // What PrgAPI::GetLastFMServices does on its first call: the "@2{Creating LastFM
    // Services...}" log line, a new object on the session, user and digest from the settings.
    static LastFMServices* Create(InternetSession* hNet, AppSettings* settings);

    explicit LastFMServices(InternetSession* hNet);
    LastFMServices(InternetSession* hNet, Config config);
    // Stops the worker (a request in flight is cut short) and waits for it. Plays still
    // queued are not kept between runs.
    ~LastFMServices();
    LastFMServices(const LastFMServices&) = delete;
    LastFMServices& operator=(const LastFMServices&) = delete;

    // "LastFM"/"User" and "LastFM"/"Pass" (the digest).
    void LoadSettings(AppSettings& settings);
    void SaveSettings(AppSettings& settings) const;

    void SetUser(const std::string& user);
    // The argument is the digest of the password (32 lower-case hexadecimal digits).
    void SetPassword(const std::string& digest);
    std::string GetUser() const;
    std::string GetPassword() const;

    // Lower-case hexadecimal MD5 of a typed password.
    static std::string PasswordDigest(const std::string& password);
    // What the account dialog stores from its password box: at most 29 characters are
    // read; a text starting with "*" (the placeholder shown for a stored digest) keeps the
    // stored digest, anything else is a new password.
    static std::string DigestFromPasswordBox(const std::string& boxText, const std::string& storedDigest);
    // The placeholder the password box shows when a digest is stored ("" when none).
    static std::string PasswordBoxText(const std::string& storedDigest);

    // The account dialog's "Check": false at once when user or digest is empty, else one
    // handshake by a temporary object on the session.
    static bool CheckAccount(InternetSession* hNet, const std::string& user, const std::string& digest);
    static bool CheckAccount(InternetSession* hNet, const std::string& user, const std::string& digest,
                             Config config);

    // UI thread. Plays without artist or title, or shorter than 30 s, are ignored; the
    // eleventh and later plays waiting at once are dropped.
    void QueueTrack(const LastFMTrack& track);

    // Blocking. On success the out arguments receive the session id, the now-playing URL
    // and the submission URL (lines the reply lacks leave them as they were).
    bool HandShake(std::string& sessionId, std::string& nowPlayingUrl, std::string& submissionUrl);
    // Blocking: posts every queued play (the plays stay queued; the worker removes them).
    bool SubmitTracks(const std::string& sessionId, const std::string& submissionUrl);

    // The handshake reply: status is its first line; on "OK" (ERR_None) the next three lines
    // go to the out arguments (lines the reply lacks leave them as they were). Only text ended
    // by "\n" is a line.
    static int ParseHandshakeReply(const std::string& reply, std::string& status, std::string& sessionId,
                                   std::string& nowPlayingUrl, std::string& submissionUrl);
    // The submission reply: ERR_None for "OK...", ERR_BadSession for "BADSESSION...", else ERR_Failed.
    static int ParseSubmissionReply(const std::string& reply);

    int GetState() const { return m_state.load(); }
    int GetLastError() const { return m_lastError.load(); }
    std::string GetLastReply() const;
    std::size_t GetQueueSize() const;
    bool IsWorkerRunning() const;

private:
    void WorkingThread();
    std::uint32_t Now() const;
    // Appends "key[i]=value&" with the value form-encoded and cut to fit 1000 bytes.
    static void AppendField(std::string& body, const char* key, std::size_t index, const std::string& value);

    Config m_config;
    mutable std::mutex m_accountLock;  // user and digest (the dialog may set them any time)
    std::string m_user;
    std::string m_passwordDigest;
    std::atomic<int> m_state{ST_NeverConnected};
    std::atomic<int> m_lastError{ERR_None};
    InternetSession* m_hNet;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;  // the queue, the worker handle and the last reply
    std::string m_lastReply;
    std::deque<LastFMTrack> m_queue;
    std::optional<std::chrono::steady_clock::time_point> m_lastHandshake;
    std::size_t m_lastSubmitted = 0;  // plays in the last post (worker only)
};
