/*
 * Submits plays to Last.fm through the older handshake interface with a user name and a stored md5
 * password digest. QueueTrack fills a bounded queue and starts one worker thread on the first
 * play; the worker wakes every turn, hand-shakes for a session id and submission URL when it has
 * none, posts the whole queue and drops the posted plays only when the service answers OK. m_lock
 * guards the queue, the worker handle and the last reply, m_accountLock the user and digest, and
 * the atomic m_stop ends the worker and aborts its request in flight. State and last error are
 * atomics that each network step updates.
 */
#include "tracking/LastFMServices.h"

#include <cerrno>
#include <ctime>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/WebPageDownload.h"
#include "info/WebTextUtilities.h"
#include "platform/openssl/cMD5.h"

namespace {
// Longest encoded artist, title or album field, in bytes.
constexpr std::size_t kMaxFieldBytes = 1000;
// A longer handshake request fails without being sent.
constexpr std::size_t kMaxHandshakeUrl = 2000;
// Longer replies are cut in the log: a 500-character reply shows its first 300 and "...".
constexpr std::size_t kMaxLoggedReply = 300;
// Takes the place of the token and the session id in logged text.
const char* const kMasked = "********";

std::string ForLog(const std::string& text) {
    return text.size() > kMaxLoggedReply ? text.substr(0, kMaxLoggedReply) + "..." : text;
}

}  // namespace

const char* const LastFMServices::DefaultHandshakeUrl = "http://post.audioscrobbler.com/";

LastFMServices* LastFMServices::Create(InternetSession* hNet, AppSettings* settings) {
    TRACE("@2{Creating LastFM Services...}\n");
    auto* services = new LastFMServices(hNet);
    if (settings) services->LoadSettings(*settings);
    return services;
}

LastFMServices::LastFMServices(InternetSession* hNet) : LastFMServices(hNet, Config()) {}

LastFMServices::LastFMServices(InternetSession* hNet, Config config)
    : m_config(std::move(config)), m_hNet(hNet) {}

// Moves the thread out under m_lock, then joins without it: the worker takes m_lock each pass, so
// joining while holding it would deadlock.
LastFMServices::~LastFMServices() {
    m_stop.store(true);  // also cuts short a request in flight
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        worker = std::move(m_worker);
    }
    if (worker.joinable()) worker.join();
    std::lock_guard<std::mutex> lock(m_lock);
    // Plays still queued are counted in the log and then dropped.
    if (!m_queue.empty())
        TRACE("@1 LastFMServices::~LastFMServices. %zu plays not submitted\r\n", m_queue.size());
    m_queue.clear();
}

// "Pass" holds the digest, never the typed password.
void LastFMServices::LoadSettings(AppSettings& settings) {
    std::string user, digest;
    settings.ReadString("LastFM", "User", user, "");
    settings.ReadString("LastFM", "Pass", digest, "");
    SetUser(user);
    SetPassword(digest);
}

void LastFMServices::SaveSettings(AppSettings& settings) const {
    settings.WriteString("LastFM", "User", GetUser());
    settings.WriteString("LastFM", "Pass", GetPassword());
}

void LastFMServices::SetUser(const std::string& user) {
    std::lock_guard<std::mutex> lock(m_accountLock);
    m_user = user;
}

void LastFMServices::SetPassword(const std::string& digest) {
    std::lock_guard<std::mutex> lock(m_accountLock);
    m_passwordDigest = digest;
}

std::string LastFMServices::GetUser() const {
    std::lock_guard<std::mutex> lock(m_accountLock);
    return m_user;
}

std::string LastFMServices::GetPassword() const {
    std::lock_guard<std::mutex> lock(m_accountLock);
    return m_passwordDigest;
}

std::string LastFMServices::PasswordDigest(const std::string& password) { return cMD5::LowerHex(password); }

// A box starting with '*' still shows PasswordBoxText's mask, so the stored digest is kept;
// anything else is a new password and is hashed.
std::string LastFMServices::DigestFromPasswordBox(const std::string& boxText, const std::string& storedDigest) {
    // At most 29 characters, counted as characters, not bytes.
    const std::string typed = Utf8Text::Cut(boxText, 29);
    if (!typed.empty() && typed[0] == '*') return storedDigest;
    return PasswordDigest(typed);
}

std::string LastFMServices::PasswordBoxText(const std::string& storedDigest) {
    // Six stars whatever the real length; empty when nothing is stored.
    return storedDigest.empty() ? std::string() : std::string("******");
}

bool LastFMServices::CheckAccount(InternetSession* hNet, const std::string& user, const std::string& digest) {
    return CheckAccount(hNet, user, digest, Config());
}

bool LastFMServices::CheckAccount(InternetSession* hNet, const std::string& user, const std::string& digest,
                                  Config config) {
    // An empty user or digest fails without a request.
    if (user.empty() || digest.empty()) return false;
    // A throwaway instance that only hand-shakes: QueueTrack is never called on it, so no worker
    // starts and its destructor has nothing to join.
    LastFMServices probe(hNet, std::move(config));
    probe.SetUser(user);
    probe.SetPassword(digest);
    std::string sessionId, nowPlayingUrl, submissionUrl;
    return probe.HandShake(sessionId, nowPlayingUrl, submissionUrl);
}

std::uint32_t LastFMServices::Now() const {
    // config.now, when set, replaces the system clock.
    if (m_config.now) return m_config.now();
    return static_cast<std::uint32_t>(std::time(nullptr));
}

void LastFMServices::QueueTrack(const LastFMTrack& track) {
    // Plays without artist or title, or shorter than MinLength, are dropped; a length equal to
    // MinLength is kept.
    if (track.artist.empty() || track.title.empty() || track.length < MinLength) return;
    LastFMTrack play = track;
    if (play.startTime == 0) {
        const std::uint32_t now = Now();
        // With no start time the start is estimated back from now: at now 10000 a 200 s track gets
        // 9900, and any track of 480 s or more gets 9760.
        play.startTime = play.length >= 480 ? now - 240 : now - play.length / 2;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // A full queue drops the new play without notice.
    if (m_queue.size() < MaxQueued) m_queue.push_back(std::move(play));
    // The handle stays joinable until the destructor joins it, so the worker starts at most once
    // per object; after it exits on stop, new plays only wait in the queue.
    if (!m_worker.joinable() && !m_stop.load()) m_worker = std::thread(&LastFMServices::WorkingThread, this);
}

bool LastFMServices::HandShake(std::string& sessionId, std::string& nowPlayingUrl, std::string& submissionUrl) {
    const std::uint32_t t = Now();
    const std::string user = GetUser();
    // md5 of the digest followed by the time in seconds, as lower-case hex; the same t is sent in
    // the query.
    const std::string token = cMD5::LowerHex(GetPassword() + std::to_string(t)).substr(0, 32);
    // The user name is form-encoded: a name holding "&" or "=" cannot add to the query.
    std::string query = "?hs=true&p=1.2.1&c=hmp&v=1.0&u=";
    UrlEncode(query, user);
    query += "&t=" + std::to_string(t) + "&a=";
    const std::string url = m_config.handshakeUrl + query + token;
    // The same request with the token masked, for the log.
    const std::string logUrl = m_config.handshakeUrl + query + kMasked;
    if (url.size() > kMaxHandshakeUrl) {
        TRACE("@1 LastFMServices::HandShake. fail: the request is longer than %zu characters\n", kMaxHandshakeUrl);
        m_lastError.store(ERR_CommunicationError);
        m_state.store(ST_Failed);
        return false;
    }
    TRACE("About to request: '%s'\r\n", logUrl.c_str());
    // ST_HandShaking is set only once the request is about to go; a too-long URL goes straight to
    // ST_Failed.
    m_state.store(ST_HandShaking);

    std::string reply;
    WebRequestOptions options;
    options.abort = &m_stop;
    options.logUrl = logUrl;
    if (!DownloadWebPageW(reply, m_hNet, url, options)) {
        m_lastError.store(ERR_CommunicationError);
        m_state.store(ST_Failed);
        TRACE("@4 LastFMServices::HandShake. fail: Communication Error.\n");
        return false;
    }

    std::string status;
    const int error = ParseHandshakeReply(reply, status, sessionId, nowPlayingUrl, submissionUrl);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the status line is kept, never the session id or the URLs.
        m_lastReply = status;
    }
    m_lastError.store(error);
    if (error != ERR_None) {
        TRACE("@4 LastFMServices::HandShake. fail: '%s'.\n", ForLog(status).c_str());
        m_state.store(ST_Failed);
        return false;
    }
    TRACE("@4 LastFMServices::HandShake. success.\n");
    m_state.store(ST_Succeeded);
    return true;
}

int LastFMServices::ParseHandshakeReply(const std::string& reply, std::string& status, std::string& sessionId,
                                        std::string& nowPlayingUrl, std::string& submissionUrl) {
    std::vector<std::string> lines;
    // Takes at most the first four lines that end in '\n'; a last line without one is ignored, so
    // a reply of just "OK" gives no status and fails.
    for (size_t from = 0; lines.size() < 4;) {
        const size_t nl = reply.find('\n', from);
        if (nl == std::string::npos) break;
        lines.push_back(reply.substr(from, nl - from));
        from = nl + 1;
    }
    status = lines.empty() ? std::string() : lines[0];
    int error = ERR_Failed;
    // "OK\nS\nN\nU\n" gives session S, now-playing URL N and submission URL U; any status other
    // than the four known ones gives ERR_Failed, and on failure the outputs are left as they were.
    if (status == "OK") error = ERR_None;
    else if (status == "BANNED") error = ERR_Banned;
    else if (status == "BADAUTH") error = ERR_BadAuth;
    else if (status == "BADTIME") error = ERR_BadTime;
    if (error != ERR_None) return error;
    if (lines.size() > 1) sessionId = lines[1];
    if (lines.size() > 2) nowPlayingUrl = lines[2];
    if (lines.size() > 3) submissionUrl = lines[3];
    return ERR_None;
}

int LastFMServices::ParseSubmissionReply(const std::string& reply) {
    // rfind at 0 tests for a prefix: "OK\n" succeeds, "BADSESSION\n" gives ERR_BadSession,
    // anything else ERR_Failed.
    if (reply.rfind("OK", 0) == 0) return ERR_None;
    return reply.rfind("BADSESSION", 0) == 0 ? ERR_BadSession : ERR_Failed;
}

// Appends "key[index]=value&" with the value encoded one character at a time.
void LastFMServices::AppendField(std::string& body, const char* key, std::size_t index, const std::string& value) {
    body += key;
    body += '[' + std::to_string(index) + "]=";
    // Cut on a whole character so that the encoded value fits.
    std::string encoded;
    for (size_t i = 0; i < value.size();) {
        const size_t len = Utf8Text::CharLength(value, i);
        std::string one;
        UrlEncode(one, std::string_view(value).substr(i, len));
        // Each character's encoded form goes in whole or not at all, so the cut never splits a
        // character or its encoding.
        if (encoded.size() + one.size() > kMaxFieldBytes) break;
        encoded += one;
        i += len;
    }
    body += encoded;
    body += '&';
}

bool LastFMServices::SubmitTracks(const std::string& sessionId, const std::string& submissionUrl) {
    if (sessionId.empty() || submissionUrl.empty()) return false;
    std::string fields;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Records how many plays this post covers, so the worker pops exactly these after success.
        m_lastSubmitted = m_queue.size();
        // Each play adds nine fields indexed by its queue position, each ending in '&'.
        for (size_t i = 0; i < m_queue.size(); ++i) {
            const LastFMTrack& play = m_queue[i];
            const std::string n = std::to_string(i);
            AppendField(fields, "a", i, play.artist);
            AppendField(fields, "t", i, play.title);
            fields += "i[" + n + "]=" + std::to_string(play.startTime) + "&";
            fields += "o[" + n + "]=P&";
            fields += "r[" + n + "]=&";
            fields += "l[" + n + "]=" + std::to_string(play.length) + "&";
            AppendField(fields, "b", i, play.album);
            fields += "n[" + n + "]=" + std::to_string(play.trackNumber) + "&";
            fields += "m[" + n + "]=&";
        }
    }
    std::string body = "s=";
    UrlEncode(body, sessionId);
    body += '&';
    body += fields;
    // Drops the '&' after the last field.
    body.pop_back();
    // The session id stands for the account: never logged.
    std::string logBody = std::string("s=") + kMasked + "&" + fields;
    logBody.pop_back();
    TRACE("@4 LastFMServices::SubmitTracks. postingData '%s'\n", logBody.c_str());

    std::string reply;
    WebRequestOptions options;
    options.abort = &m_stop;
    // m_stop aborts the post when the object is being destroyed.
    if (!DownloadWebPagePostW(reply, m_hNet, submissionUrl, body, options)) {
        m_state.store(ST_Failed);
        m_lastError.store(ERR_CommunicationError);
        TRACE("@4 LastFMServices::SubmitTracks. DownloadWebPage Failed\n");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Unlike the handshake, the whole submission reply is kept.
        m_lastReply = reply;
    }
    const int error = ParseSubmissionReply(reply);
    if (error == ERR_None) {
        TRACE("@4 LastFMServices::SubmitTracks. Track Succesfully submitted.\n");
        m_lastError.store(ERR_None);
        m_state.store(ST_Succeeded);
        return true;
    }
    m_state.store(ST_Failed);
    m_lastError.store(error);
    TRACE("@1 LastFMServices::SubmitTracks. Track Failed (%d):'%s'.\n", error, ForLog(reply).c_str());
    TRACE("@1 LastFMServices::SubmitTracks. postedData '%s'.\n", logBody.c_str());
    return false;
}

std::string LastFMServices::GetLastReply() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastReply;
}

std::size_t LastFMServices::GetQueueSize() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

bool LastFMServices::IsWorkerRunning() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_worker.joinable();
}

void LastFMServices::WorkingThread() {
    // Below normal: submitting plays never competes with playback.
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice + 1);

    using Clock = std::chrono::steady_clock;
    std::string sessionId, nowPlayingUrl, submissionUrl;
    int failures = 0;
    std::optional<Clock::time_point> lastPass;
    while (!m_stop.load()) {
        // Sleeping first means a fresh play waits at least one turn.
        std::this_thread::sleep_for(m_config.turn);
        if (m_stop.load()) break;
        // Passes closer together than passInterval are skipped.
        if (lastPass && Clock::now() - *lastPass <= m_config.passInterval) continue;

        std::size_t queued = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            queued = m_queue.size();
        }
        if (queued > 0) {
            // m_lastHandshake is set before the attempt, so a failed handshake also waits
            // handshakeInterval before the next one.
            if (sessionId.empty() && (!m_lastHandshake || Clock::now() - *m_lastHandshake > m_config.handshakeInterval)) {
                m_lastHandshake = Clock::now();
                // A failure leaves sessionId empty, so nothing is posted this pass.
                HandShake(sessionId, nowPlayingUrl, submissionUrl);
            }
            if (!sessionId.empty() && !m_stop.load()) {
                if (SubmitTracks(sessionId, submissionUrl)) {
                    failures = 0;
                    // Plays queued during the post were not part of it and stay.
                    std::lock_guard<std::mutex> lock(m_lock);
                    // Pops at most m_lastSubmitted plays and stops early if the queue is already
                    // empty.
                    for (std::size_t i = 0; i < m_lastSubmitted && !m_queue.empty(); ++i) m_queue.pop_front();
                } else if (++failures == 3) {
                    // Three failures in a row: the session may be gone; hand-shake again.
                    // The count starts over, so a session lost later is renewed the same way.
                    sessionId.clear();
                    failures = 0;
                }
            }
        }
        // Set even when nothing was queued, so the pass interval counts from every pass.
        lastPass = Clock::now();
    }
    TRACE("LastFM::WorkingThread. Exit\r\n");
}
