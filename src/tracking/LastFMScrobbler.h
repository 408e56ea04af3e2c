#pragma once
// Submits plays to Last.fm over its web services API 2.0 with the user's own API account
// (key and shared secret) and the session key that the desktop authorisation gives: a
// track.updateNowPlaying when a track starts, track.scrobble with up to 50 plays a request
// once plays count. Every call is signed (api_sig). Plays that could not be sent wait in a
// file of the user's data folder. A refused session is forgotten and sending waits for a new
// authorisation; "try again later" errors back off. Key, secret and session key are kept only
// in the settings file and never reach the log.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tracking/QueuedScrobbler.h"

class AppSettings;
class InternetSession;

class LastFMScrobbler : public QueuedScrobbler {
public:
    static const char* const DefaultApiUrl;
    static const char* const DefaultAuthUrl;
    static constexpr std::size_t MaxScrobblesPerRequest = 50;
    static constexpr std::uint32_t MinLength = 30;  // shorter tracks, and tracks of this length, never count
    static constexpr const char* QueueFileName = "lastfm-queue.json";

    // The API account and where to reach the service.
    struct Account {
        std::string apiUrl = DefaultApiUrl;
        std::string authUrl = DefaultAuthUrl;
        std::string apiKey;
        std::string secret;
        std::string userAgent;  // empty: the session's
    };
    struct Config {
        Account account;
        std::string sessionKey;
        std::string userName;
        std::string queuePath;  // empty: the queue lives in memory only
        Timing timing;
        std::string contact;  // what the User-Agent names (SetContact)
    };

    // What a reply said, in either of the service's forms (XML or JSON).
    struct Answer {
        long status = 0;  // HTTP status, 0 when no answer came
        bool ok = false;  // status "ok" and no error
        int error = 0;    // the service's error code
        std::string message;
        std::string token;                    // auth.getToken
        std::string sessionKey, sessionName;  // auth.getSession
        int accepted = -1, ignored = -1;      // track.scrobble
        std::vector<int> ignoredCodes;        // one per scrobble that was ignored
    };
    static Answer ParseAnswer(const std::string& body);

    using Params = std::map<std::string, std::string>;
    // md5 of every parameter but "format", "callback" and "api_sig", sorted by name byte by
    // byte, written as name and value without separators, followed by the secret: 32
    // lower-case hexadecimal digits.
    static std::string Signature(const Params& params, const std::string& secret);
    // Form-encoded parameters (with api_sig added) in name order.
    static std::string SignedForm(Params params, const std::string& secret);

    // Settings of section "LastFMApi": "Enabled" (0), "ApiKey", "Secret", "SessionKey",
    // "User", "ApiUrl", "AuthUrl", and "Contact" (an address of the user's for the User-Agent;
    // may be empty).
    static LastFMScrobbler* Create(InternetSession* hNet, AppSettings* settings, const std::string& queuePath);

    LastFMScrobbler(InternetSession* hNet, Config config);
    ~LastFMScrobbler() override;

    void LoadSettings(AppSettings& settings);
    void SaveSettings(AppSettings& settings) const;
    // A new key ends the session (it belongs to the key it was made with).
    void SetApiAccount(const std::string& apiKey, const std::string& secret);
    void SetSession(const std::string& sessionKey, const std::string& userName);
    Account GetAccount() const;
    std::string GetSessionKey() const;
    std::string GetUserName() const;
    // The user's address named in the User-Agent (may be empty); from the next request on.
    void SetContact(const std::string& contact);
    std::string GetContact() const;

    // ---- Desktop authorisation: a token, the user's approval in the browser, a session ----
    enum AuthStep {
        AS_Done,        // the step succeeded
        AS_NotYet,      // the user has not approved the token yet: ask again later
        AS_StartOver,   // the token is invalid or expired: get a new one
        AS_Failed,      // no answer or another error (message says which)
    };
    static AuthStep GetToken(InternetSession* hNet, const Account& account, std::string& token, std::string& message);
    // Where the user approves the token.
    static std::string AuthPageUrl(const Account& account, const std::string& token);
    static AuthStep GetSession(InternetSession* hNet, const Account& account, const std::string& token,
                               std::string& sessionKey, std::string& userName, std::string& message);

protected:
    bool HasCredentials() const override;
    bool Prepare(ScrobblePlay& play, std::string& why) const override;
    Result SendNowPlaying(const ScrobblePlay& play) override;
    Result SendPlays(const std::vector<ScrobblePlay>& plays) override;

private:
    // A signed call; method is the API method's name (logged), every other parameter is not.
    static Answer Call(InternetSession* hNet, const Account& account, Params params, bool post,
                       const std::atomic<bool>* abort, long timeoutMs);
    Result ToResult(const Answer& answer, const char* method);
    long Timeout() const { return static_cast<long>(m_config.timing.requestTimeout.count()); }

    InternetSession* m_hNet;
    mutable std::mutex m_configLock;  // the account and session (the options page may set them any time)
    Config m_config;
};
