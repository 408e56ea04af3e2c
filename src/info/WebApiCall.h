#pragma once
// One call to a web service's API that the caller paces and retries itself (the play
// submitters keep their own queues and back-off): any of GET and POST, the caller's own
// headers and body, and the whole answer back (status, headers, body) whatever its status,
// since such services explain a refusal and say when to come back in the reply. Only http
// and https are spoken, TLS peers are verified, replies are bounded by the session's limits.
// Synchronous; for worker threads.
#include <atomic>
#include <string>
#include <vector>

class InternetSession;

struct WebApiRequest {
    bool post = false;
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent as it stands with a post
    std::string userAgent;             // empty: the session's
    // Shown in the log instead of the URL: calls carry keys and tokens, which never reach it.
    std::string logUrl;
    const std::atomic<bool>* abort = nullptr;  // set by another thread to stop the call
    // The whole call, answer included, must be over within this time (0: no limit but the
    // session's rule on silence, which an upload can keep from firing); else it fails with
    // ERROR_INTERNET_TIMEOUT.
    long timeoutMs = 0;
};

struct WebApiReply {
    long status = 0;      // 0: no answer came; error says why
    int error = 0;        // the InternetError of WebPageDownload.h when no answer came
    std::string headers;  // raw header block of the answer (CR-LF lines)
    std::string body;

    // Value of a header (name without case, blanks trimmed); empty when absent.
    std::string Header(const std::string& name) const;
};

// True when the server answered, with any status; false (logged under "CallWebApi") when no
// answer came: a closed session, a bad address, no connection, a stalled or stopped call.
bool CallWebApi(InternetSession* hNet, const WebApiRequest& request, WebApiReply& reply);
