/*
 * Implements the ListenBrainz hooks of QueuedScrobbler. Prepare cleans each play's names in place
 * and rejects unusable plays; SendNowPlaying and SendPlays pick a listen type and go through
 * Submit, which builds the JSON body, posts it with the token and turns the HTTP status and
 * rate-limit headers into an outcome and an optional wait. Token, address, user agent and API root
 * sit in m_config under m_configLock because settings may change while the worker posts.
 * ValidateToken is a separate blocking check that uses no object state.
 */
#include "tracking/ListenBrainzService.h"

#include <cctype>
#include <ctime>

#include <nlohmann/json.hpp>

#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/WebApiCall.h"
#include "info/WebServiceClient.h"

namespace {
using nlohmann::json;

// Whole seconds in a header value; -1 when there is none.
long long Seconds(const std::string& value) {
    // Only leading digits count and parsing stops at the first other character, so "120, later"
    // gives 120 while "" or "soon" gives -1; the running value is capped at one year so the
    // multiplication cannot overflow.
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return -1;
    long long n = 0;
    for (char c : value) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        n = std::min<long long>(n * 10 + (c - '0'), 365LL * 24 * 3600);
    }
    return n;
}

// How long the service wants us to keep quiet: the seconds until its window resets (the
// relative form first, it does not depend on our clock), else Retry-After, else the epoch form.
long long RateLimitWait(const WebApiReply& reply, std::uint32_t now) {
    // Each header that is absent or not a number yields -1 and the next is tried; with only an
    // epoch reset of now+30 the wait is 30, a reset already past gives 0, and with no usable
    // header the result stays -1.
    long long wait = Seconds(reply.Header("X-RateLimit-Reset-In"));
    if (wait < 0) wait = Seconds(reply.Header("Retry-After"));
    if (wait < 0) {
        const long long at = Seconds(reply.Header("X-RateLimit-Reset"));
        if (at > 0) wait = std::max<long long>(at - now, 0);
    }
    return wait;
}

// The "error" text of an error reply, else its first bytes.
std::string ErrorText(const WebApiReply& reply) {
    // A body that is not JSON, or has no string "error", falls through to at most its first 200
    // bytes.
    try {
        const json doc = json::parse(reply.body);
        if (doc.is_object() && doc.contains("error") && doc["error"].is_string()) return doc["error"].get<std::string>();
    } catch (const std::exception&) {
    }
    return Utf8Text::CutBytes(reply.body, 200);
}

// Control characters (NUL above all) are refused by the service inside names.
std::string CleanText(const std::string& text) {
    // Cutting comes before control bytes become spaces and the ends are trimmed, so a name of only
    // spaces or control characters comes back empty, which Prepare refuses for artist and title.
    std::string out = Utf8Text::CutBytes(text, ListenBrainzService::MaxTextBytes);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    const size_t b = out.find_first_not_of(' ');
    const size_t e = out.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

// A root written with trailing slashes does not produce a doubled slash once "/1/..." is appended.
std::string Root(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}
}  // namespace

const char* const ListenBrainzService::DefaultApiUrl = "https://api.listenbrainz.org";

ListenBrainzService* ListenBrainzService::Create(InternetSession* hNet, AppSettings* settings,
                                                 const std::string& queuePath) {
    TRACE("@2{Creating ListenBrainz Service...}\n");
    Config config;
    config.queuePath = queuePath;
    config.userAgent = WebServiceClient::UserAgent("");
    config.clientVersion = WebServiceClient::ProgramVersion();
    auto* service = new ListenBrainzService(hNet, std::move(config));
    if (settings) service->LoadSettings(*settings);
    return service;
}

// The base is built from config before the member initializers move it into m_config, because a
// base class is initialized before any member.
ListenBrainzService::ListenBrainzService(InternetSession* hNet, Config config)
    : QueuedScrobbler("ListenBrainz", config.queuePath, MaxListensPerRequest, config.timing), m_hNet(hNet),
      m_config(std::move(config)) {
    Start();
}

// Stop runs here, in the derived destructor body, before m_config and m_configLock are destroyed.
ListenBrainzService::~ListenBrainzService() { Stop(); }

void ListenBrainzService::LoadSettings(AppSettings& settings) {
    int enabled = 0;
    settings.ReadInt("ListenBrainz", "Enabled", enabled, 0);
    std::string token, url;
    settings.ReadString("ListenBrainz", "Token", token, "");
    settings.ReadString("ListenBrainz", "ApiUrl", url, DefaultApiUrl);
    std::string contact;
    // The contact is applied only when ReadString returns true; otherwise the current address and
    // user agent stay.
    if (settings.ReadString("ListenBrainz", "Contact", contact, "")) SetContact(contact);
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        m_config.apiUrl = url;
    }
    // URL and token are set before the enabled flag, so enabling finds the credentials already in
    // place.
    SetToken(token);
    SetEnabled(enabled != 0);
}

void ListenBrainzService::SaveSettings(AppSettings& settings) const {
    settings.WriteInt("ListenBrainz", "Enabled", IsEnabled() ? 1 : 0);
    settings.WriteString("ListenBrainz", "Token", GetToken());
    settings.WriteString("ListenBrainz", "Contact", GetContact());
}

void ListenBrainzService::SetContact(const std::string& contact) {
    std::lock_guard<std::mutex> lock(m_configLock);
    m_config.contact = contact;
    m_config.userAgent = WebServiceClient::UserAgent(contact);
}

std::string ListenBrainzService::GetContact() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.contact;
}

void ListenBrainzService::SetToken(const std::string& token) {
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        m_config.token = token;
    }
    // The lock is released first so that anything CredentialsChanged calls can take m_configLock
    // again without deadlocking on the non-recursive mutex.
    CredentialsChanged();
}

std::string ListenBrainzService::GetToken() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.token;
}

std::string ListenBrainzService::GetApiUrl() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.apiUrl;
}

std::string ListenBrainzService::GetUserAgent() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.userAgent;
}

bool ListenBrainzService::HasCredentials() const { return !GetToken().empty(); }

std::uint32_t ListenBrainzService::Now() const {
    return m_config.now ? m_config.now() : static_cast<std::uint32_t>(std::time(nullptr));
}

bool ListenBrainzService::Prepare(ScrobblePlay& play, std::string& why) const {
    // The cleaned names are written back into the play, so they are what is later sent.
    play.artist = CleanText(play.artist);
    play.title = CleanText(play.title);
    play.album = CleanText(play.album);
    if (play.artist.empty() || play.title.empty()) {
        why = "no artist or no title";
        return false;
    }
    const std::uint32_t now = Now();
    // With now at 1,700,000,000, a start of 1,700,003,599 passes and 1,700,003,600 does not;
    // anything before MinimumListenTime is refused too.
    if (play.startTime < MinimumListenTime || play.startTime >= now + 3600) {
        why = "its time " + std::to_string(play.startTime) + " is out of the range the service takes";
        return false;
    }
    return true;
}

std::string ListenBrainzService::SubmissionJson(const char* listenType, const std::vector<ScrobblePlay>& plays,
                                                const std::string& clientVersion) {
    const bool withTime = std::string(listenType) != "playing_now";
    json payload = json::array();
    for (const ScrobblePlay& p : plays) {
        json info = {{"media_player", "Harmoria"},
                     {"media_player_version", clientVersion},
                     {"submission_client", "Harmoria"},
                     {"submission_client_version", clientVersion}};
        // Widening to 64 bits before multiplying keeps long durations from wrapping, as seconds
        // above about 4.29 million would overflow 32 bits in milliseconds.
        if (p.duration > 0) info["duration_ms"] = static_cast<std::uint64_t>(p.duration) * 1000;
        if (p.trackNumber > 0) info["tracknumber"] = p.trackNumber;
        json meta = {{"artist_name", p.artist}, {"track_name", p.title}};
        if (!p.album.empty()) meta["release_name"] = p.album;
        meta["additional_info"] = std::move(info);
        json listen = {{"track_metadata", std::move(meta)}};
        if (withTime) listen["listened_at"] = p.startTime;
        payload.push_back(std::move(listen));
    }
    const json doc = {{"listen_type", listenType}, {"payload", std::move(payload)}};
    // Compact output with non-ASCII kept as UTF-8; invalid UTF-8 bytes are replaced instead of
    // making dump throw.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

QueuedScrobbler::Result ListenBrainzService::Submit(const char* listenType, const std::vector<ScrobblePlay>& plays) {
    WebApiRequest request;
    std::string token;
    {
        // URL, user agent and token are copied together under the lock, so a concurrent SetToken
        // or SetContact cannot mix old and new values in one request.
        std::lock_guard<std::mutex> lock(m_configLock);
        request.url = Root(m_config.apiUrl) + "/1/submit-listens";
        request.userAgent = m_config.userAgent;
        token = m_config.token;
    }
    request.post = true;
    request.headers = {"Authorization: Token " + token, "Content-Type: application/json"};
    request.body = SubmissionJson(listenType, plays, m_config.clientVersion);
    request.abort = StopFlag();
    request.timeoutMs = static_cast<long>(m_config.timing.requestTimeout.count());

    Result result;
    WebApiReply reply;
    // A call that yields no reply at all is retried later.
    if (!CallWebApi(m_hNet, request, reply)) {
        result.outcome = SO_RetryLater;
        result.message = "no answer";
        return result;
    }
    const long long wait = RateLimitWait(reply, Now());
    if (reply.status == 200) {
        result.outcome = SO_Sent;
        // The last request of the window went through: the next one waits for the reset.
        if (reply.Header("X-RateLimit-Remaining") == "0" && wait > 0) result.wait = std::chrono::seconds(wait);
        return result;
    }
    // The message holds only status and error text; the token in the headers never reaches the
    // log.
    result.message = "HTTP " + std::to_string(reply.status) + ": " + ErrorText(reply);
    TRACE("@1 ListenBrainzService::Submit. %s of %zu listens: %s\r\n", listenType, plays.size(), result.message.c_str());
    if (reply.status == 401) {
        result.outcome = SO_NeedsAuth;
    } else if (reply.status == 429) {
        result.outcome = SO_RetryLater;
        // Without a usable reset header (wait -1) the retry carries a zero wait.
        result.wait = std::chrono::seconds(wait > 0 ? wait : 0);
    } else if (reply.status >= 400 && reply.status < 500 && reply.status != 408) {
        result.outcome = SO_Refused;  // the listen itself is wrong: sending it unchanged cannot help
    } else {
        result.outcome = SO_RetryLater;
    }
    return result;
}

QueuedScrobbler::Result ListenBrainzService::SendNowPlaying(const ScrobblePlay& play) {
    return Submit("playing_now", {play});
}

QueuedScrobbler::Result ListenBrainzService::SendPlays(const std::vector<ScrobblePlay>& plays) {
    // A play sent for the first time goes alone as "single"; one that waited goes as "import".
    const bool single = plays.size() == 1 && !plays[0].resent;
    return Submit(single ? "single" : "import", plays);
}

ListenBrainzService::TokenCheck ListenBrainzService::ValidateToken(InternetSession* hNet, const std::string& apiUrl,
                                                                   const std::string& token,
                                                                   const std::string& userAgent,
                                                                   std::string* userName) {
    // An empty token is judged invalid without any request.
    if (token.empty()) return TC_Invalid;
    WebApiRequest request;
    request.url = Root(apiUrl) + "/1/validate-token";
    request.headers = {"Authorization: Token " + token};
    request.userAgent = userAgent;
    WebApiReply reply;
    if (!CallWebApi(hNet, request, reply)) return TC_NoAnswer;
    if (reply.status == 200) {
        try {
            const json doc = json::parse(reply.body);
            // A body that is not an object makes value throw, which the catch treats as no answer;
            // a missing or false "valid" is invalid, and a missing "user_name" gives an empty
            // name.
            if (doc.value("valid", false)) {
                if (userName) *userName = doc.value("user_name", std::string());
                return TC_Valid;
            }
            return TC_Invalid;
        } catch (const std::exception&) {
            TRACE("@1 ListenBrainzService::ValidateToken. Unreadable reply\r\n");
            return TC_NoAnswer;
        }
    }
    // 400 and 401 mean the token was rejected; other statuses say nothing about it, so the result
    // is no answer.
    if (reply.status == 400 || reply.status == 401) return TC_Invalid;
    TRACE("@1 ListenBrainzService::ValidateToken. HTTP %ld\r\n", reply.status);
    return TC_NoAnswer;
}
