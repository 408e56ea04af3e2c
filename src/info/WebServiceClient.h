#pragma once
// Requests to the open web services that answer in JSON (music identifiers, cover pictures,
// encyclopedia summaries, lyrics). Unlike the page helpers of WebPageDownload.h, a service
// is told who is asking (a User-Agent naming the program, its version and a contact), is
// paced as it asks, and its "come back later" replies (503, 429 with Retry-After) are obeyed:
// a short wait is waited and the request sent again, a long one fails the request and keeps
// every later request to that service back until then. Error replies are replies: the
// caller sees their status. Synchronous; for worker threads.
#include <atomic>
#include <chrono>
#include <string>

class InternetSession;

class WebServiceClient {
public:
    struct Config {
        std::string service;                // the pacer's name ("musicbrainz"...)
        std::chrono::milliseconds interval{0};  // least time between two starts
        std::string userAgent;
        std::string accept = "application/json";
        int maxRetries = 2;                 // resends after "come back later"
        std::chrono::milliseconds maxRetryWait{15000};  // longer waits fail the request
        std::chrono::milliseconds defaultRetryWait{1000};  // a 503 that names no time
    };
    struct Reply {
        long status = 0;       // 0: no reply (see error)
        std::string headers;   // raw header block of the final response
        std::string body;
        std::string url;       // where the reply came from (after redirects)
        std::string error;     // why there was no usable reply
        bool ok() const { return status >= 200 && status < 300; }
    };

    WebServiceClient(InternetSession* session, Config config, const std::atomic<bool>* abort = nullptr);

    // GET the URL (http or https; redirects are followed, never from https down to http).
    // False when no reply came (network failure, refused redirect, closed session, abort,
    // a back-off too long to wait); true with any status otherwise.
    bool Get(const std::string& url, Reply& reply);

    // "Harmoria/<version> ( <contact> )"; the contact is left out when empty.
    static std::string UserAgent(const std::string& contact);
    static const char* ProgramVersion();
    // Milliseconds named by a Retry-After header (seconds or an HTTP date); fallback when
    // there is none or it cannot be read.
    static std::chrono::milliseconds RetryAfter(const std::string& headers, std::chrono::milliseconds fallback);
    // Value of a header of a raw block (name without case), empty when absent.
    static std::string Header(const std::string& headers, const std::string& name);
    // Percent-encodes UTF-8 text for a URL path segment or query value: only the unreserved
    // characters of URLs (letters, digits, "-", ".", "_", "~") stay as they are.
    static std::string Encode(const std::string& text);
    // "https://x/y" stays; "http://x/y" becomes "https://x/y" (services list their own links
    // over http); anything else is returned unchanged.
    static std::string UpgradeToHttps(const std::string& url);

private:
    bool Wait(std::chrono::milliseconds wait);
    bool Aborted() const;

    InternetSession* m_session;
    Config m_config;
    const std::atomic<bool>* m_abort;
};
