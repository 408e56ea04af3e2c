#pragma once
// Every web request of the program goes through these helpers: a page as bytes or as
// decoded text, a form post, a URL saved to a file. They are synchronous (callers run them
// on worker threads), re-entrant, and report failure by a false result and a log line named
// after the failed step. Only http and https URLs are accepted, TLS peers are always
// verified, and replies are bounded by the session's limits.
#include <atomic>
#include <string>

class InternetSession;

struct WebRequestOptions {
    // Set by another thread to stop this request (it then fails like a closing session).
    const std::atomic<bool>* abort = nullptr;
    // Shown in the log instead of the URL when the URL carries a secret.
    std::string logUrl;
};

// Error numbers of the last failed request of this thread (0 = none). The named ones:
enum InternetError {
    IERR_InvalidHandle = 6,                 // null or closed session
    IERR_Timeout = 12002,
    IERR_InvalidUrl = 12005,                // not a URL we can use
    IERR_UnrecognizedScheme = 12006,        // a scheme other than http or https
    IERR_NameNotResolved = 12007,
    IERR_OperationCancelled = 12017,        // stopped before the reply began
    IERR_CannotConnect = 12029,
    IERR_ConnectionAborted = 12030,         // stopped while the reply was being read
};
// Any other number is an HTTP status (400-599) or the HTTP client's own error number.
int GetLastInternetError();
void SetLastInternetError(int code);

// Logs the thread's last error under the name of the failed step ("@1 %s Failure: '%s'" for
// the named errors, "@1 %s Failure: [%d]" for others), then resets it to 0.
void LogInternetError(const char* step);

// GET the URL; page = the body bytes (what was read stays there on a failed read).
bool DownloadWebPageW(std::string& page, InternetSession* hNet, const std::string& url,
                      const WebRequestOptions& options = {});
// GET the URL; page = the body decoded to UTF-8 from the code page named by the page, else
// by the HTTP headers, else 1252.
bool DownloadWebPageUnicode(std::string& page, InternetSession* hNet, const std::string& url,
                            const WebRequestOptions& options = {});
// POST body (already form-encoded) as application/x-www-form-urlencoded over HTTP/1.0;
// page = the reply body.
bool DownloadWebPagePostW(std::string& page, InternetSession* hNet, const std::string& url,
                          const std::string& body, const WebRequestOptions& options = {});
// GET the URL into a file. The body goes to a temporary file in the same folder, renamed
// over the target only when the whole body arrived: a failure leaves the old file as it was.
bool DownloadToFile(const std::string& path, InternetSession* hNet, const std::string& url,
                    const WebRequestOptions& options = {});

// Code page named by the " charset=" of a raw HTTP header block (CR-LF lines); 0 if none.
int GetWindowsCodePageW(const std::string& headers);
// Code page named by the " charset=" of page text (up to its first zero byte); 0 if none.
int GetWindowsCodePageA(const std::string& page);
