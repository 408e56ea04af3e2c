#pragma once
// The program's one internet session: what every web request shares (the user-agent
// string, the limits on what a reply may bring, and the "closing" state that makes running
// requests stop). Created once by PrgAPI::GetInternetHandle and handed to the helpers of
// WebPageDownload.h as a plain pointer; a null pointer makes every request fail at once.
#include <atomic>
#include <cstdint>
#include <string>

class AppSettings;

class InternetSession {
public:
    // The user agent sent unless the settings ask for another one.
    static const char* const DefaultAgent;

    // "General"/"ImpersonateAgent" nonzero: the agent is "General"/"FalseAgentName" (empty
    // when absent); else DefaultAgent.
    static std::string AgentFromSettings(AppSettings& settings);
    // What PrgAPI::GetInternetHandle does on its first call: agent from the settings, the
    // "@2{Internet Handle Created}" log line, a new session (the caller owns it).
    static InternetSession* Create(AppSettings* settings);

    explicit InternetSession(std::string userAgent = DefaultAgent);
    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    const std::string& GetUserAgent() const { return m_userAgent; }

    // Closing: requests running now end with the "(App Closing)" errors, later ones fail at
    // once as with a null session.
    void Close() { m_closed.store(true); }
    bool IsClosed() const { return m_closed.load(); }

    // Replies come from outside: a page read into memory and a file written to disk are
    // bounded. Defaults: 16 MiB and 256 MiB.
    void SetLimits(std::uint64_t maxPageBytes, std::uint64_t maxFileBytes) {
        m_maxPageBytes = maxPageBytes;
        m_maxFileBytes = maxFileBytes;
    }
    std::uint64_t GetMaxPageBytes() const { return m_maxPageBytes; }
    std::uint64_t GetMaxFileBytes() const { return m_maxFileBytes; }

    // A connection not made within connectMs, or a transfer silent for stallSeconds, fails
    // with ERROR_INTERNET_TIMEOUT. Defaults: 30 s and 60 s.
    void SetTimeouts(long connectMs, long stallSeconds) {
        m_connectTimeoutMs = connectMs;
        m_stallSeconds = stallSeconds;
    }
    long GetConnectTimeoutMs() const { return m_connectTimeoutMs; }
    long GetStallSeconds() const { return m_stallSeconds; }

private:
    std::string m_userAgent;
    std::atomic<bool> m_closed{false};
    std::uint64_t m_maxPageBytes = 16u << 20;
    std::uint64_t m_maxFileBytes = 256u << 20;
    long m_connectTimeoutMs = 30000;
    long m_stallSeconds = 60;
};
