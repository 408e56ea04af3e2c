#pragma once
// One HTTP transfer over libcurl, owning its easy handle. No curl header is needed to use
// it. Peers are always verified, only http and https are spoken (redirects included; a
// request made over https follows https redirects only), the body is bounded and the caller
// can stop a transfer from another thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CurlEasy {
public:
    enum Failure {
        F_None = 0,
        F_Unavailable,   // libcurl could not be loaded
        F_BadUrl,        // malformed URL or a scheme other than http/https
        F_Resolve,       // host name not resolved
        F_Connect,       // no connection
        F_Timeout,       // connect timeout or a stalled transfer
        F_Aborted,       // the abort test said stop
        F_TooLarge,      // the body passed maxBytes
        F_HttpStatus,    // the server answered 400 or above
        F_Write,         // the data sink refused the data
        F_Other,
    };

    struct Request {
        std::string url;
        std::string userAgent;
        bool post = false;
        std::string body;                  // form data of a post
        std::vector<std::string> headers;  // extra "Name: value" lines
        bool http10 = false;
        // False: a status of 400 or above is a reply like any other (headers and body are
        // delivered and Result::httpStatus tells it), for services whose error replies say
        // when to come back.
        bool failOnHttpError = true;
        // Certificates (PEM) to trust instead of the system's store; empty: the system's.
        // Tests trust their own local server this way.
        std::string caFile;
        std::uint64_t maxBytes = 16u << 20;
        long connectTimeoutMs = 30000;
        long stallSeconds = 60;            // fail when nothing arrives for this long
        // Polled during the transfer (also while resolving and connecting); true stops it.
        std::function<bool()> shouldAbort;
        // Called once, when the final response's headers are in and before any body byte:
        // the raw header block (CR-LF lines) and the announced length (-1 unknown).
        std::function<void(const std::string& headers, std::int64_t contentLength)> onHeaders;
        // Receives the body; false stops the transfer (F_Write).
        std::function<bool(const char* data, std::size_t size)> onData;
    };

    struct Result {
        Failure failure = F_None;
        int code = 0;          // the library's own error number (0 on success)
        long httpStatus = 0;
        bool started = false;  // headers were received: a later failure is a read failure
        std::string message;   // readable cause
        bool ok() const { return failure == F_None; }
    };

    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    static bool Available(std::string* error = nullptr);

    Result Perform(const Request& request);

private:
    void* m_handle = nullptr;
};
