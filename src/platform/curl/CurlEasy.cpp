/*
 * Runs one HTTP transfer on an easy handle reached through the runtime-loaded CurlApi table.
 * Perform configures the handle from a Request, points libcurl's header, body and progress
 * callbacks at a TransferState on its stack, runs the transfer, and maps the result code to a
 * Failure. The callbacks share that state. Headers are gathered until the first body byte or the
 * end of the transfer and handed to onHeaders once. The body is counted against maxBytes and
 * passed to onData. The abort test is polled from both the body and the progress callbacks.
 */
#include "platform/curl/CurlEasy.h"

#include <cctype>
#include <memory>

#include "platform/curl/CurlApi.h"

namespace {
// Limit on one response's header block. Past it OnHeaderLine returns less than it was given, which
// makes libcurl fail the transfer.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// Shared by the three callbacks for one Perform call. The flags record why a callback stopped the
// transfer, since libcurl then reports only a generic code.
struct TransferState {
    const CurlEasy::Request* request = nullptr;
    CURL* handle = nullptr;
    std::string headers;
    bool headersDelivered = false;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool aborted = false;
    bool refused = false;

    void DeliverHeaders() {
        if (headersDelivered) return;
        headersDelivered = true;
        // Stays -1 when no length was announced or the query fails.
        curl_off_t length = -1;
        if (CurlApi::Get().curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
            length = -1;
        if (request->onHeaders) request->onHeaders(headers, static_cast<std::int64_t>(length));
    }
    bool ShouldAbort() {
        // Sticky: once the test says stop, later calls return true without polling again.
        if (!aborted && request->shouldAbort && request->shouldAbort()) aborted = true;
        return aborted;
    }
};

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* st = static_cast<TransferState*>(user);
    const size_t n = size * count;
    // A redirect or a "100 Continue" is followed by another status line: keep the last
    // response's block only.
    if (n >= 5 && std::string(data, 5) == "HTTP/") st->headers.clear();
    // Example: with 65,530 bytes held, a 10-byte line would pass 65,536 and ends the transfer.
    if (st->headers.size() + n > kMaxHeaderBytes) return 0;
    st->headers.append(data, n);
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* st = static_cast<TransferState*>(user);
    const size_t n = size * count;
    if (st->ShouldAbort()) return 0;
    st->DeliverHeaders();
    // Checked before counting or delivering, so onData never receives more than maxBytes in total.
    // This also covers bodies whose size was not announced in advance.
    if (st->received + n > st->request->maxBytes) {
        st->tooLarge = true;
        return 0;
    }
    st->received += n;
    // Empty writes skip onData.
    if (n && st->request->onData && !st->request->onData(data, n)) {
        st->refused = true;
        return 0;
    }
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TransferState*>(user)->ShouldAbort() ? 1 : 0;
}

bool IsHttps(const std::string& url) {
    static const char kScheme[] = "https://";
    // sizeof kScheme counts the terminator, so the loop compares exactly the 8 scheme characters,
    // ignoring case.
    if (url.size() < sizeof kScheme - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { CurlApi::Get().curl_slist_free_all(list); }
};
}  // namespace

CurlEasy::CurlEasy() {
    if (CurlApi::Available()) m_handle = CurlApi::Get().curl_easy_init();
}

CurlEasy::~CurlEasy() {
    if (m_handle) CurlApi::Get().curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

bool CurlEasy::Available(std::string* error) { return CurlApi::Available(error); }

CurlEasy::Result CurlEasy::Perform(const Request& request) {
    Result result;
    std::string why;
    // why stays empty when the library loaded but the constructor got no handle, hence the generic
    // message.
    if (!CurlApi::Available(&why) || !m_handle) {
        result.failure = F_Unavailable;
        result.message = why.empty() ? "the HTTP client could not be started" : why;
        return result;
    }
    const CurlApi& api = CurlApi::Get();
    CURL* h = static_cast<CURL*>(m_handle);
    TransferState st;
    st.request = &request;
    st.handle = h;
    char errorText[CURL_ERROR_SIZE] = {0};

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const std::string& line : request.headers) {
        curl_slist* grown = api.curl_slist_append(headers.get(), line.c_str());
        if (!grown) {
            result.failure = F_Other;
            result.message = "out of memory";
            return result;
        }
        // The append returns the list head, often the same pointer, so the list is released before
        // reset to keep the deleter from freeing the list just grown.
        headers.release();
        headers.reset(grown);
    }

    api.curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    api.curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Only the web: no file://, ftp://, ... neither asked for nor reached by a redirect;
    // and what was asked over https is never followed down to plain http (the check runs
    // on every hop). A library too old to take these is not used at all rather than used
    // unrestricted.
    const bool secure = IsHttps(request.url);
    if (api.curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
        api.curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") != CURLE_OK) {
        result.failure = F_Unavailable;
        result.message = "the HTTP client cannot be limited to http and https";
        api.curl_easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
        return result;
    }
    // Up to 10 hops are followed, each still held to the protocol lists set above.
    api.curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    api.curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    api.curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    api.curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) api.curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
    api.curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    api.curl_easy_setopt(h, CURLOPT_FAILONERROR, request.failOnHttpError ? 1L : 0L);
    // An empty string offers every encoding the library supports, and the body is decoded before
    // OnBody sees it.
    api.curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    api.curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    // Together with LOW_SPEED_TIME, this fails a transfer that averages under 1 byte a second for
    // stallSeconds, reported as a timeout.
    api.curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
    api.curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    if (!request.userAgent.empty()) api.curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (request.http10) api.curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    if (headers) api.curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        api.curl_easy_setopt(h, CURLOPT_POST, 1L);
        api.curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // libcurl reads the body through this pointer during the transfer, and request outlives
        // that call.
        api.curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
    } else {
        api.curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    api.curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    api.curl_easy_setopt(h, CURLOPT_HEADERDATA, &st);
    api.curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    api.curl_easy_setopt(h, CURLOPT_WRITEDATA, &st);
    // Progress calls are off by default. Turning them on lets OnProgress poll the abort test while
    // resolving and connecting, before any body arrives.
    api.curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    api.curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    api.curl_easy_setopt(h, CURLOPT_XFERINFODATA, &st);

    const CURLcode rc = api.curl_easy_perform(h);
    long status = 0;
    api.curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = status;
    result.code = static_cast<int>(rc);
    if (rc == CURLE_OK) st.DeliverHeaders();  // an empty body never reached OnBody
    result.started = st.headersDelivered;
    // Handles are reused by nobody, but leave no pointer to our stack behind.
    api.curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    api.curl_easy_setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    if (rc == CURLE_OK) return result;

    result.message = errorText[0] ? errorText : api.curl_easy_strerror(rc);
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        result.failure = F_BadUrl;
        // A URL starting with https is itself allowed, so with a secure request this code can only
        // come from a redirect to another scheme.
        if (secure && rc == CURLE_UNSUPPORTED_PROTOCOL) result.message = "refused a redirect away from https";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        result.failure = F_Resolve;
        break;
    case CURLE_COULDNT_CONNECT:
        result.failure = F_Connect;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        result.failure = F_Timeout;
        break;
    case CURLE_HTTP_RETURNED_ERROR:
        result.failure = F_HttpStatus;
        break;
    case CURLE_FILESIZE_EXCEEDED:
        result.failure = F_TooLarge;
        break;
    default:
        // Stops made by a callback come back as generic codes (a write error from OnBody, an abort
        // from OnProgress), so the flags in st tell which one it was.
        if (st.aborted || rc == CURLE_ABORTED_BY_CALLBACK) result.failure = F_Aborted;
        else if (st.tooLarge) {
            result.failure = F_TooLarge;
            // Reported with the code the library uses when it enforces the limit itself, so
            // callers see one code for both.
            result.code = static_cast<int>(CURLE_FILESIZE_EXCEEDED);
        } else if (st.refused) result.failure = F_Write;
        else result.failure = F_Other;
        break;
    }
    // Both ways of reaching the limit get the same message.
    if (result.failure == F_TooLarge)
        result.message = "the reply is larger than " + std::to_string(request.maxBytes) + " bytes";
    return result;
}
