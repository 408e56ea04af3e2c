/*
 * Sends plays to Last.fm through the signed web services API as a QueuedScrobbler. HasCredentials
 * and Prepare decide whether a play may go, SendNowPlaying and SendPlays build the parameter maps,
 * and Call signs them, sends the request and parses the reply into an Answer that ToResult turns
 * into a queue outcome. The account, session key and contact live in m_config behind m_configLock,
 * taken by the setters, the getters and the send methods on each access. Each send copies what it
 * needs under the lock and talks to the network without it. The static auth functions run the
 * desktop authorisation without an instance.
 */
#include "tracking/LastFMScrobbler.h"

#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/WebApiCall.h"
#include "info/WebServiceClient.h"
#include "info/WebTextUtilities.h"
#include "platform/openssl/cMD5.h"

namespace {
using nlohmann::json;
// Longest artist, title or album that CleanText keeps, in bytes.
constexpr std::size_t kMaxTextBytes = 1000;
// auth.getToken and auth.getSession wait up to 30 s and cannot be aborted, as they pass no stop
// flag.
constexpr long kAuthTimeoutMs = 30000;

// Accepts codes as JSON numbers or numeric strings: "9" gives 9; anything else, or text atoi
// cannot read, gives 0.
int ToInt(const json& value) {
    if (value.is_number_integer()) return value.get<int>();
    if (value.is_string()) return std::atoi(value.get<std::string>().c_str());
    return 0;
}

// Numbers come back in their JSON spelling, so 12 gives "12"; objects, arrays and null give an
// empty text.
std::string ToText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// Fills the Answer from an <lfm> reply; an unparsable body or a missing root leaves ok false and
// error 0, which ToResult treats as try again later.
void ParseXml(const std::string& body, LastFMScrobbler::Answer& a) {
    pugi::xml_document doc;
    if (!doc.load_buffer(body.data(), body.size())) {
        a.message = "unreadable reply";
        return;
    }
    const pugi::xml_node lfm = doc.child("lfm");
    if (!lfm) {
        a.message = "unreadable reply";
        return;
    }
    if (const pugi::xml_node error = lfm.child("error")) {
        a.error = error.attribute("code").as_int();
        a.message = error.text().get();
    }
    // Success needs both status="ok" and no <error> child; a status "ok" beside an error still
    // fails.
    a.ok = std::string(lfm.attribute("status").value()) == "ok" && a.error == 0;
    a.token = lfm.child("token").text().get();
    if (const pugi::xml_node session = lfm.child("session")) {
        a.sessionKey = session.child("key").text().get();
        a.sessionName = session.child("name").text().get();
    }
    if (const pugi::xml_node scrobbles = lfm.child("scrobbles")) {
        // Missing attributes keep -1 for unknown, matching the JSON path.
        a.accepted = scrobbles.attribute("accepted").as_int(-1);
        a.ignored = scrobbles.attribute("ignored").as_int(-1);
        for (pugi::xml_node s : scrobbles.children("scrobble")) {
            // Scrobbles without an ignoredMessage code read as 0 and are left out, so ignoredCodes
            // holds only the ignored ones.
            const int code = s.child("ignoredMessage").attribute("code").as_int();
            if (code != 0) a.ignoredCodes.push_back(code);
        }
    }
}

// Reads the JSON form, where an "error" member marks failure and its absence means success; an
// unreadable or non-object body gives the same empty failure as ParseXml.
void ParseJson(const std::string& body, LastFMScrobbler::Answer& a) {
    json doc;
    try {
        doc = json::parse(body);
    } catch (const std::exception&) {
        a.message = "unreadable reply";
        return;
    }
    if (!doc.is_object()) {
        a.message = "unreadable reply";
        return;
    }
    if (doc.contains("error")) {
        a.error = ToInt(doc["error"]);
        if (doc.contains("message")) a.message = ToText(doc["message"]);
        // An error member whose code reads as 0, such as "error":"x", becomes -1 so ToResult
        // refuses the request instead of taking it for no answer.
        if (a.error == 0) a.error = -1;
        return;
    }
    a.ok = true;
    if (doc.contains("token")) a.token = ToText(doc["token"]);
    if (doc.contains("session") && doc["session"].is_object()) {
        a.sessionKey = ToText(doc["session"].value("key", json()));
        a.sessionName = ToText(doc["session"].value("name", json()));
    }
    if (doc.contains("scrobbles") && doc["scrobbles"].is_object()) {
        const json& s = doc["scrobbles"];
        if (s.contains("@attr") && s["@attr"].is_object()) {
            a.accepted = s["@attr"].contains("accepted") ? ToInt(s["@attr"]["accepted"]) : -1;
            a.ignored = s["@attr"].contains("ignored") ? ToInt(s["@attr"]["ignored"]) : -1;
        }
        // One scrobble is an object, several an array.
        json list = s.value("scrobble", json());
        // Wrapping the single object lets one loop handle both shapes.
        if (list.is_object()) list = json::array({list});
        if (list.is_array())
            for (const json& one : list) {
                if (!one.is_object() || !one.contains("ignoredMessage")) continue;
                const json& m = one["ignoredMessage"];
                const int code = m.is_object() && m.contains("code") ? ToInt(m["code"]) : 0;
                if (code != 0) a.ignoredCodes.push_back(code);
            }
    }
}

// Shortens the text, turns every byte below 0x20 into a space and trims spaces at both ends:
// "\tAbba \n" becomes " Abba  " and then "Abba"; text of only spaces and control bytes becomes
// empty, which Prepare rejects for artist and title.
std::string CleanText(const std::string& text) {
    std::string out = Utf8Text::CutBytes(text, kMaxTextBytes);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    const size_t b = out.find_first_not_of(' ');
    const size_t e = out.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

// One log line such as "HTTP 403, error 13: message"; the message is cut to 200 bytes and nothing
// of the request is included.
std::string ReplyForLog(const LastFMScrobbler::Answer& a) {
    if (a.status == 0) return "no answer";
    std::string text = "HTTP " + std::to_string(a.status);
    if (a.error) text += ", error " + std::to_string(a.error);
    if (!a.message.empty()) text += ": " + Utf8Text::CutBytes(a.message, 200);
    return text;
}
}  // namespace

const char* const LastFMScrobbler::DefaultApiUrl = "https://ws.audioscrobbler.com/2.0/";
const char* const LastFMScrobbler::DefaultAuthUrl = "https://www.last.fm/api/auth/";

// Chooses the parser by the first non-blank character: '{' means JSON, anything else XML; a blank
// body gives "empty reply" with error 0, so the play is tried again later.
LastFMScrobbler::Answer LastFMScrobbler::ParseAnswer(const std::string& body) {
    Answer a;
    const size_t first = body.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        a.message = "empty reply";
        return a;
    }
    if (body[first] == '{') ParseJson(body, a);
    else ParseXml(body, a);
    return a;
}

std::string LastFMScrobbler::Signature(const Params& params, const std::string& secret) {
    // std::map orders its keys byte by byte, which puts "artist[10]" before "artist[1]".
    std::string text;
    // For example {method=auth.getToken, api_key=abc} with secret s hashes
    // "api_keyabcmethodauth.getTokens".
    for (const auto& [name, value] : params) {
        // These names never take part in the signature, so signing a map that already holds
        // api_sig gives the same result.
        if (name == "format" || name == "callback" || name == "api_sig") continue;
        text += name;
        text += value;
    }
    text += secret;
    return cMD5::LowerHex(text);
}

// params is taken by value, so the caller's map does not gain api_sig; the signature is computed
// before it is inserted and then sent in its name-ordered place like any other field.
std::string LastFMScrobbler::SignedForm(Params params, const std::string& secret) {
    params["api_sig"] = Signature(params, secret);
    std::string form;
    for (const auto& [name, value] : params) {
        if (!form.empty()) form += '&';
        form += name;  // our own names: letters, "_" and "[n]"
        form += '=';
        // Only values are encoded; names go out as they are.
        UrlEncode(form, value);
    }
    return form;
}

// The User-Agent starts without a contact and LoadSettings replaces it when the settings hold one;
// the returned object is allocated with new and the caller must delete it.
LastFMScrobbler* LastFMScrobbler::Create(InternetSession* hNet, AppSettings* settings, const std::string& queuePath) {
    TRACE("@2{Creating Last.fm Scrobbler...}\n");
    Config config;
    config.queuePath = queuePath;
    // The service asks to be told who calls: never the browser-like agent of web pages.
    config.account.userAgent = WebServiceClient::UserAgent("");
    auto* scrobbler = new LastFMScrobbler(hNet, std::move(config));
    if (settings) scrobbler->LoadSettings(*settings);
    return scrobbler;
}

LastFMScrobbler::LastFMScrobbler(InternetSession* hNet, Config config)
    : QueuedScrobbler("Last.fm", config.queuePath, MaxScrobblesPerRequest, config.timing), m_hNet(hNet),
      m_config(std::move(config)) {
    // Start() runs in the body, after m_hNet and m_config are built; the base class is constructed
    // before these members exist.
    Start();
}

// Stop() runs in the body, before m_config and m_configLock are destroyed.
LastFMScrobbler::~LastFMScrobbler() { Stop(); }

// Reads into a fresh Config so the members change together under one lock; ApiUrl and AuthUrl fall
// back to the defaults.
void LastFMScrobbler::LoadSettings(AppSettings& settings) {
    int enabled = 0;
    settings.ReadInt("LastFMApi", "Enabled", enabled, 0);
    Config c;
    settings.ReadString("LastFMApi", "ApiKey", c.account.apiKey, "");
    settings.ReadString("LastFMApi", "Secret", c.account.secret, "");
    settings.ReadString("LastFMApi", "SessionKey", c.sessionKey, "");
    settings.ReadString("LastFMApi", "User", c.userName, "");
    settings.ReadString("LastFMApi", "ApiUrl", c.account.apiUrl, DefaultApiUrl);
    settings.ReadString("LastFMApi", "AuthUrl", c.account.authUrl, DefaultAuthUrl);
    std::string contact;
    // SetContact takes m_configLock itself, so it must run before the block below; calling it
    // while holding the std::mutex would deadlock.
    if (settings.ReadString("LastFMApi", "Contact", contact, "")) SetContact(contact);
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        // The User-Agent is not a setting: the one SetContact or Create made is kept, since
        // assigning c.account would otherwise overwrite it.
        c.account.userAgent = m_config.account.userAgent;
        m_config.account = c.account;
        m_config.sessionKey = c.sessionKey;
        m_config.userName = c.userName;
    }
    // Runs after the lock is released; SetEnabled then applies "Enabled", 0 by default.
    CredentialsChanged();
    SetEnabled(enabled != 0);
}

void LastFMScrobbler::SaveSettings(AppSettings& settings) const {
    const Account account = GetAccount();
    settings.WriteInt("LastFMApi", "Enabled", IsEnabled() ? 1 : 0);
    settings.WriteString("LastFMApi", "ApiKey", account.apiKey);
    settings.WriteString("LastFMApi", "Secret", account.secret);
    settings.WriteString("LastFMApi", "SessionKey", GetSessionKey());
    settings.WriteString("LastFMApi", "User", GetUserName());
    settings.WriteString("LastFMApi", "Contact", GetContact());
}

void LastFMScrobbler::SetContact(const std::string& contact) {
    std::lock_guard<std::mutex> lock(m_configLock);
    m_config.contact = contact;
    m_config.account.userAgent = WebServiceClient::UserAgent(contact);
}

std::string LastFMScrobbler::GetContact() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.contact;
}

void LastFMScrobbler::SetApiAccount(const std::string& apiKey, const std::string& secret) {
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        // The session belongs to the key it was made with, so only a different key drops it; a new
        // secret alone keeps the session.
        if (apiKey != m_config.account.apiKey) {
            m_config.sessionKey.clear();
            m_config.userName.clear();
        }
        m_config.account.apiKey = apiKey;
        m_config.account.secret = secret;
    }
    CredentialsChanged();
}

void LastFMScrobbler::SetSession(const std::string& sessionKey, const std::string& userName) {
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        m_config.sessionKey = sessionKey;
        m_config.userName = userName;
    }
    CredentialsChanged();
}

LastFMScrobbler::Account LastFMScrobbler::GetAccount() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.account;
}

std::string LastFMScrobbler::GetSessionKey() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.sessionKey;
}

std::string LastFMScrobbler::GetUserName() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return m_config.userName;
}

// All three must be non-empty; ToResult clearing the session key on error 9 therefore makes this
// false until SetSession gives a new one.
bool LastFMScrobbler::HasCredentials() const {
    std::lock_guard<std::mutex> lock(m_configLock);
    return !m_config.account.apiKey.empty() && !m_config.account.secret.empty() && !m_config.sessionKey.empty();
}

// Cleans the texts in place before checking them, so later sends use the cleaned values. A
// duration of 30 is refused, 31 passes.
bool LastFMScrobbler::Prepare(ScrobblePlay& play, std::string& why) const {
    play.artist = CleanText(play.artist);
    play.title = CleanText(play.title);
    play.album = CleanText(play.album);
    if (play.artist.empty() || play.title.empty()) {
        why = "no artist or no title";
        return false;
    }
    if (play.duration <= MinLength) {
        why = "the track is not longer than 30 s";
        return false;
    }
    return true;
}

LastFMScrobbler::Answer LastFMScrobbler::Call(InternetSession* hNet, const Account& account, Params params,
                                              bool post, const std::atomic<bool>* abort, long timeoutMs) {
    // Read before params is moved, for the log line.
    const std::string method = params["method"];
    // Added before signing, so the signature covers api_key.
    params["api_key"] = account.apiKey;
    const std::string form = SignedForm(std::move(params), account.secret);
    WebApiRequest request;
    request.post = post;
    request.userAgent = account.userAgent;
    request.abort = abort;
    request.timeoutMs = timeoutMs;
    if (post) {
        request.url = account.apiUrl;
        request.body = form;
        request.headers = {"Content-Type: application/x-www-form-urlencoded"};
    } else {
        // GET puts the form in the query, joining with "&" when the URL already holds a "?".
        request.url = account.apiUrl + (account.apiUrl.find('?') == std::string::npos ? "?" : "&") + form;
    }
    // Key, session key and signature stay out of the log: only the method is shown.
    request.logUrl = account.apiUrl + " (" + method + ")";
    WebApiReply reply;
    Answer answer;
    // A failed transfer leaves status 0 and error 0: logged as "no answer" and treated by ToResult
    // as try again later.
    if (!CallWebApi(hNet, request, reply)) {
        answer.message = "no answer";
        return answer;
    }
    answer = ParseAnswer(reply.body);
    // Set after parsing, since ParseAnswer returns a fresh Answer with status 0.
    answer.status = reply.status;
    // Errors may come with HTTP 200 and success only with it.
    if (reply.status != 200) answer.ok = false;
    if (!answer.ok) TRACE("@1 LastFMScrobbler::Call. %s: %s\r\n", method.c_str(), ReplyForLog(answer).c_str());
    return answer;
}

// Maps an Answer to a queue outcome: ok gives SO_Sent, the listed codes need authorisation or a
// retry, and any other nonzero code, including the -1 of unreadable JSON errors, refuses the
// request.
QueuedScrobbler::Result LastFMScrobbler::ToResult(const Answer& answer, const char* method) {
    Result r;
    r.message = ReplyForLog(answer);
    if (answer.ok) {
        r.outcome = SO_Sent;
        return r;
    }
    switch (answer.error) {
    case 9:  // the session was revoked: a new authorisation is needed; the plays wait
        {
            std::lock_guard<std::mutex> lock(m_configLock);
            m_config.sessionKey.clear();
        }
        r.outcome = SO_NeedsAuth;
        TRACE("@1 LastFMScrobbler. %s: the session is no longer valid; authorise again in the options\r\n", method);
        break;
    case 4:   // authentication failed
    case 10:  // invalid API key
    case 13:  // invalid signature: the secret does not match the key
    case 26:  // suspended API key
        r.outcome = SO_NeedsAuth;
        break;
    case 8:   // operation failed
    case 11:  // service offline
    case 16:  // temporary error
    case 29:  // rate limit exceeded
        r.outcome = SO_RetryLater;
        break;
    case 0:  // no answer, or one that could not be read
        r.outcome = SO_RetryLater;
        break;
    default:  // invalid parameters, method, resource...: the request itself is wrong
        r.outcome = SO_Refused;
        break;
    }
    return r;
}

// Optional fields are sent only when known: an empty album, a zero duration or a zero track number
// is left out.
QueuedScrobbler::Result LastFMScrobbler::SendNowPlaying(const ScrobblePlay& play) {
    Params params{{"method", "track.updateNowPlaying"}, {"artist", play.artist}, {"track", play.title}};
    if (!play.album.empty()) params["album"] = play.album;
    if (play.duration > 0) params["duration"] = std::to_string(play.duration);
    if (play.trackNumber > 0) params["trackNumber"] = std::to_string(play.trackNumber);
    Account account;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        account = m_config.account;
        // Account and session key are copied under one lock so a concurrent SetApiAccount cannot
        // pair a new key with an old session.
        params["sk"] = m_config.sessionKey;
    }
    return ToResult(Call(m_hNet, account, std::move(params), true, StopFlag(), Timeout()), "track.updateNowPlaying");
}

QueuedScrobbler::Result LastFMScrobbler::SendPlays(const std::vector<ScrobblePlay>& plays) {
    Params params{{"method", "track.scrobble"}};
    for (size_t i = 0; i < plays.size(); ++i) {
        const ScrobblePlay& p = plays[i];
        // The i-th play's fields carry "[i]": two plays give artist[0] and artist[1].
        const std::string n = "[" + std::to_string(i) + "]";
        params["artist" + n] = p.artist;
        params["track" + n] = p.title;
        params["timestamp" + n] = std::to_string(p.startTime);
        if (!p.album.empty()) params["album" + n] = p.album;
        if (p.duration > 0) params["duration" + n] = std::to_string(p.duration);
        if (p.trackNumber > 0) params["trackNumber" + n] = std::to_string(p.trackNumber);
    }
    Account account;
    {
        std::lock_guard<std::mutex> lock(m_configLock);
        account = m_config.account;
        params["sk"] = m_config.sessionKey;
    }
    const Answer answer = Call(m_hNet, account, std::move(params), true, StopFlag(), Timeout());
    Result r = ToResult(answer, "track.scrobble");
    // Plays the service ignored (too old, filtered, over the daily limit) are not sent again.
    if (answer.ok && !answer.ignoredCodes.empty()) {
        std::string codes;
        // Codes are joined by commas, e.g. "1,5".
        for (int c : answer.ignoredCodes) codes += (codes.empty() ? "" : ",") + std::to_string(c);
        TRACE("@1 LastFMScrobbler::SendPlays. %zu of %zu plays ignored by the service (codes %s)\r\n",
              answer.ignoredCodes.size(), plays.size(), codes.c_str());
    }
    return r;
}

LastFMScrobbler::AuthStep LastFMScrobbler::GetToken(InternetSession* hNet, const Account& account, std::string& token,
                                                    std::string& message) {
    // A GET with no abort flag; the token may come back in either reply form.
    const Answer a = Call(hNet, account, {{"method", "auth.getToken"}}, false, nullptr, kAuthTimeoutMs);
    message = ReplyForLog(a);
    if (a.ok && !a.token.empty()) {
        token = a.token;
        return AS_Done;
    }
    return AS_Failed;
}

std::string LastFMScrobbler::AuthPageUrl(const Account& account, const std::string& token) {
    // Joins with "&" if authUrl already holds a query; key and token are encoded.
    std::string url = account.authUrl + (account.authUrl.find('?') == std::string::npos ? "?" : "&") + "api_key=";
    UrlEncode(url, account.apiKey);
    url += "&token=";
    UrlEncode(url, token);
    return url;
}

LastFMScrobbler::AuthStep LastFMScrobbler::GetSession(InternetSession* hNet, const Account& account,
                                                      const std::string& token, std::string& sessionKey,
                                                      std::string& userName, std::string& message) {
    const Answer a = Call(hNet, account, {{"method", "auth.getSession"}, {"token", token}}, false, nullptr, kAuthTimeoutMs);
    message = ReplyForLog(a);
    if (a.ok && !a.sessionKey.empty()) {
        sessionKey = a.sessionKey;
        userName = a.sessionName;
        return AS_Done;
    }
    // Error 14 gives AS_NotYet, so the caller asks again with the same token.
    if (a.error == 14) return AS_NotYet;
    // Errors 4 and 15 end this token: a new GetToken is needed.
    if (a.error == 4 || a.error == 15) return AS_StartOver;
    return AS_Failed;
}
