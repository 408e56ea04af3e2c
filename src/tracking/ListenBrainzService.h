#pragma once
// Submits plays to ListenBrainz: a "playing_now" notice when a track starts and a listen
// when its play counts, as JSON posts with the user's token. Listens that could not be sent
// wait in a file of the user's data folder and go later as imports, up to 1000 a request;
// the rate-limit headers are obeyed. The token is kept only in the settings file and never
// reaches the log.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tracking/QueuedScrobbler.h"

class AppSettings;
class InternetSession;

class ListenBrainzService : public QueuedScrobbler {
public:
    static const char* const DefaultApiUrl;
    static constexpr std::size_t MaxListensPerRequest = 1000;
    static constexpr std::uint32_t MinimumListenTime = 1033430400;  // 2002-10-01, the oldest listen taken
    static constexpr std::size_t MaxTextBytes = 1000;  // per name: a listen stays far below 10240 bytes
    static constexpr const char* QueueFileName = "listenbrainz-queue.json";

    struct Config {
        std::string apiUrl = DefaultApiUrl;  // the root; "/1/..." is added
        std::string token;
        std::string userAgent;  // empty: the session's
        std::string clientVersion = "0";
        std::string queuePath;  // empty: the queue lives in memory only
        Timing timing;
        std::function<std::uint32_t()> now;  // seconds since 1970 UTC; empty: the system clock
        std::string contact;                 // what the User-Agent names (SetContact)
    };

    // Settings of section "ListenBrainz": "Enabled" (0), "Token", "ApiUrl", and "Contact" (an
    // address of the user's for the User-Agent the service asks for; may be empty).
    static ListenBrainzService* Create(InternetSession* hNet, AppSettings* settings, const std::string& queuePath);

    ListenBrainzService(InternetSession* hNet, Config config);
    ~ListenBrainzService() override;

    void LoadSettings(AppSettings& settings);
    void SaveSettings(AppSettings& settings) const;
    void SetToken(const std::string& token);
    std::string GetToken() const;
    std::string GetApiUrl() const;
    std::string GetUserAgent() const;
    // The user's address named in the User-Agent (may be empty); from the next request on.
    void SetContact(const std::string& contact);
    std::string GetContact() const;

    enum TokenCheck { TC_Valid, TC_Invalid, TC_NoAnswer };
    // Asks the service whether the token is good; on TC_Valid userName gets the account's name.
    // Blocking.
    static TokenCheck ValidateToken(InternetSession* hNet, const std::string& apiUrl, const std::string& token,
                                    const std::string& userAgent, std::string* userName);

    // The body of a submission: listen_type "playing_now" (one listen, no time), "single" (one
    // listen) or "import".
    static std::string SubmissionJson(const char* listenType, const std::vector<ScrobblePlay>& plays,
                                      const std::string& clientVersion);

protected:
    bool HasCredentials() const override;
    bool Prepare(ScrobblePlay& play, std::string& why) const override;
    Result SendNowPlaying(const ScrobblePlay& play) override;
    Result SendPlays(const std::vector<ScrobblePlay>& plays) override;

private:
    Result Submit(const char* listenType, const std::vector<ScrobblePlay>& plays);
    std::uint32_t Now() const;

    InternetSession* m_hNet;
    Config m_config;
    mutable std::mutex m_configLock;  // token and address (the options page may set them any time)
};
