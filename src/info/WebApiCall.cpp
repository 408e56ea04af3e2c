/*
 * Performs one HTTP(S) exchange through the curl wrapper, with the user agent and the byte,
 * connect and stall limits taken from the session. It gathers the reply's headers and body
 * whatever the status. The session closing, the caller's abort flag or the caller's deadline can
 * each stop the call through shouldAbort. A failure leaves the reply empty, records the error and
 * logs it.
 */
#include "info/WebApiCall.h"

#include <algorithm>
#include <chrono>

#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/InternetSession.h"
#include "info/WebPageDownload.h"
#include "platform/curl/CurlEasy.h"

std::string WebApiReply::Header(const std::string& name) const {
    size_t lineStart = 0;
    while (lineStart < headers.size()) {
        size_t lineEnd = headers.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = headers.size();
        const std::string_view line(headers.data() + lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        // The colon must sit right after the name, so "Retry-After:" matches name "Retry-After"
        // while "Retry-After :" and the status line do not. The first matching line wins.
        if (colon == name.size() && Utf8Text::EqualsNoCase(line.substr(0, colon), name)) {
            const std::string_view value = line.substr(colon + 1);
            const size_t b = value.find_first_not_of(" \t");
            const size_t e = value.find_last_not_of(" \t\r");
            return b == std::string_view::npos ? std::string() : std::string(value.substr(b, e - b + 1));
        }
        lineStart = lineEnd + 1;
    }
    return {};
}

bool CallWebApi(InternetSession* hNet, const WebApiRequest& request, WebApiReply& reply) {
    // Starting from an empty reply means nothing from an earlier use of the same object survives.
    reply = WebApiReply();
    const std::string& shown = request.logUrl.empty() ? request.url : request.logUrl;
    TRACE("@3 ---CallWebApi: %s %s\r\n", request.post ? "POST" : "GET", shown.c_str());
    auto fail = [&reply](int error) {
        reply.error = error;
        SetLastInternetError(error);
        LogInternetError("CallWebApi");
        return false;
    };
    if (!hNet || hNet->IsClosed()) return fail(IERR_InvalidHandle);
    if (!Utf8Text::StartsWithNoCase(request.url, "http://") && !Utf8Text::StartsWithNoCase(request.url, "https://"))
        return fail(request.url.find("://") != std::string::npos ? IERR_UnrecognizedScheme : IERR_InvalidUrl);

    CurlEasy::Request call;
    call.url = request.url;
    call.post = request.post;
    call.body = request.body;
    call.headers = request.headers;
    // A post needs no "100 Continue" round trip.
    if (request.post) call.headers.push_back("Expect:");
    call.userAgent = request.userAgent.empty() ? hNet->GetUserAgent() : request.userAgent;
    // HTTP error statuses count as answers, so a 429 or 503 reaches the caller with its headers
    // and body.
    call.failOnHttpError = false;
    call.maxBytes = hNet->GetMaxPageBytes();
    call.connectTimeoutMs = hNet->GetConnectTimeoutMs();
    call.stallSeconds = hNet->GetStallSeconds();
    const std::atomic<bool>* abort = request.abort;
    using Clock = std::chrono::steady_clock;
    const bool limited = request.timeoutMs > 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? request.timeoutMs : 0);
    bool late = false;
    call.shouldAbort = [hNet, abort, limited, deadline, &late] {
        if (hNet->IsClosed() || (abort && abort->load())) return true;
        // Recording why the call stopped lets an abort caused by the deadline be reported as a
        // timeout rather than a cancellation.
        late = limited && Clock::now() > deadline;
        return late;
    };
    const std::uint64_t maxBytes = call.maxBytes;
    call.onHeaders = [&reply, maxBytes](const std::string& headers, std::int64_t length) {
        reply.headers = headers;
        // The announced length only sizes the buffer and is capped at the session's limit.
        if (length > 0) reply.body.reserve(static_cast<size_t>(std::min<std::uint64_t>(length, maxBytes)));
    };
    call.onData = [&reply](const char* data, size_t size) {
        reply.body.append(data, size);
        return true;
    };

    CurlEasy easy;
    const CurlEasy::Result r = easy.Perform(call);
    if (r.ok()) {
        reply.status = r.httpStatus;
        return true;
    }
    // A partial answer is dropped, so a false return never comes with half a body.
    reply.body.clear();
    reply.headers.clear();
    switch (r.failure) {
    case CurlEasy::F_Unavailable: return fail(IERR_InvalidHandle);
    case CurlEasy::F_BadUrl: return fail(IERR_InvalidUrl);
    case CurlEasy::F_Resolve: return fail(IERR_NameNotResolved);
    case CurlEasy::F_Connect: return fail(IERR_CannotConnect);
    case CurlEasy::F_Timeout: return fail(IERR_Timeout);
    case CurlEasy::F_Aborted:
        if (late) return fail(IERR_Timeout);
        return fail(r.started ? IERR_ConnectionAborted : IERR_OperationCancelled);
    // Any other failure reports the wrapper's own code when it is nonzero, else -1.
    default: return fail(r.code ? r.code : -1);
    }
}
