/*
 * Sends GET requests to JSON web services and hands back each reply with its status, headers and
 * body. Get refuses a closed session or a non-web URL, then loops: it fails when the named pacer
 * reports a pause longer than maxRetryWait, waits out the slot the pacer reserves, and performs
 * one curl request whose callbacks fill the caller's Reply. A 503 or 429 reply passes its
 * Retry-After time to the pacer's BackOff and the loop goes round again. The static helpers read
 * headers, encode URL parts and build the User-Agent.
 */
#include "info/WebServiceClient.h"

#include <cctype>
#include <ctime>
#include <thread>

#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/InternetSession.h"
#include "info/ServicePacer.h"
#include "platform/curl/CurlEasy.h"

#ifndef HARMORIA_VERSION
// Builds that define no version still compile; the User-Agent then reads "Harmoria/0".
#define HARMORIA_VERSION "0"
#endif

namespace {
using std::chrono::milliseconds;

bool IsWebUrl(const std::string& url) {
    return Utf8Text::StartsWithNoCase(url, "https://") || Utf8Text::StartsWithNoCase(url, "http://");
}

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") as seconds since 1970; -1 if unreadable.
long long ParseHttpDate(const std::string& text) {
    std::tm tm{};
    char month[4] = {0};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int day = 0, year = 0, h = 0, m = 0, s = 0;
    // The weekday before the comma is skipped; text without a comma is read from its start, so "06
    // Nov 1994 08:49:37 GMT" also parses.
    const size_t comma = text.find(',');
    const std::string rest = comma == std::string::npos ? text : text.substr(comma + 1);
    // All six fields must be read: "Sun, 06 Nov 1994 08:49:37 GMT" gives day 6, "Nov", 1994 and
    // 8:49:37. The zone text is not read, and timegm takes the fields as UTC.
    if (std::sscanf(rest.c_str(), " %d %3s %d %d:%d:%d", &day, month, &year, &h, &m, &s) != 6) return -1;
    int mon = -1;
    for (int i = 0; i < 12; ++i)
        if (std::string(month) == months[i]) mon = i;
    if (mon < 0) return -1;
    tm.tm_mday = day;
    tm.tm_mon = mon;
    tm.tm_year = year - 1900;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return static_cast<long long>(timegm(&tm));
}
}  // namespace

WebServiceClient::WebServiceClient(InternetSession* session, Config config, const std::atomic<bool>* abort)
    : m_session(session), m_config(std::move(config)), m_abort(abort) {}

const char* WebServiceClient::ProgramVersion() { return HARMORIA_VERSION; }

std::string WebServiceClient::UserAgent(const std::string& contact) {
    std::string agent = std::string("Harmoria/") + ProgramVersion();
    if (!contact.empty()) agent += " ( " + contact + " )";
    return agent;
}

std::string WebServiceClient::Header(const std::string& headers, const std::string& name) {
    size_t lineStart = 0;
    while (lineStart < headers.size()) {
        size_t lineEnd = headers.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = headers.size();
        const std::string line = headers.substr(lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        // The colon must sit exactly at the name's length, so only the whole name matches: for
        // "Retry-After", the line "Retry-After-Extra: 5" is passed over. The first matching line
        // wins.
        if (colon == name.size() && Utf8Text::StartsWithNoCase(line, name)) {
            std::string value = line.substr(colon + 1);
            // Blanks are cut from the front, and blanks plus the CR of a CR-LF line from the end:
            // "Retry-After:  120\r" gives "120". A value of only blanks gives an empty string.
            const size_t b = value.find_first_not_of(" \t");
            const size_t e = value.find_last_not_of(" \t\r");
            return b == std::string::npos ? std::string() : value.substr(b, e - b + 1);
        }
        lineStart = lineEnd + 1;
    }
    return {};
}

milliseconds WebServiceClient::RetryAfter(const std::string& headers, milliseconds fallback) {
    const std::string value = Header(headers, "Retry-After");
    if (value.empty()) return fallback;
    // A leading digit means a count of seconds, read up to the first non-digit: "120" and "120abc"
    // both give 120000 ms.
    if (std::isdigit(static_cast<unsigned char>(value[0]))) {
        // Seconds; absurd numbers are capped rather than overflowed.
        long long seconds = 0;
        for (char c : value) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            // The cap of ten years (315,360,000 s) is applied after each digit, so the product by
            // 1000 below stays far inside long long.
            seconds = std::min<long long>(seconds * 10 + (c - '0'), 10LL * 365 * 24 * 3600);
        }
        return milliseconds(seconds * 1000);
    }
    const long long at = ParseHttpDate(value);
    if (at < 0) return fallback;
    const long long now = static_cast<long long>(std::time(nullptr));
    // A date already past gives a zero wait, not a negative one.
    return milliseconds(at > now ? (at - now) * 1000 : 0);
}

std::string WebServiceClient::Encode(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // The c < 0x80 test keeps bytes that a locale might call letters from passing through
        // unencoded. Example: "a b/é" becomes "a%20b%2F%C3%A9".
        if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
        else if (c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string WebServiceClient::UpgradeToHttps(const std::string& url) {
    if (Utf8Text::StartsWithNoCase(url, "http://")) return "https://" + url.substr(7);
    return url;
}

bool WebServiceClient::Aborted() const {
    // A missing or closed session counts as an abort, so waits and requests also stop when the
    // session ends without an abort flag.
    return (m_abort && m_abort->load()) || !m_session || m_session->IsClosed();
}

bool WebServiceClient::Wait(milliseconds wait) {
    // In small steps, so that an abort or the program's end is not kept waiting.
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
        if (Aborted()) return false;
        // Each sleep is at most 50 ms and rounds the remainder up: a 120 ms wait sleeps 50, 50 and
        // 20 ms, and a rest under 1 ms still sleeps 1 ms instead of spinning. A zero wait skips
        // the loop and only checks for an abort.
        std::this_thread::sleep_for(std::min<milliseconds>(
            milliseconds(50), std::chrono::ceil<milliseconds>(until - std::chrono::steady_clock::now())));
    }
    return !Aborted();
}

bool WebServiceClient::Get(const std::string& url, Reply& reply) {
    reply = Reply();
    TRACE("@3 WebServiceClient::Get. %s\r\n", url.c_str());
    if (!m_session || m_session->IsClosed()) {
        reply.error = "no internet session";
        return false;
    }
    if (!IsWebUrl(url)) {
        reply.error = "not an http or https address";
        TRACE("@1 WebServiceClient::Get. Refused '%s': %s\r\n", url.c_str(), reply.error.c_str());
        return false;
    }
    ServicePacer& pacer = ServicePacer::For(m_config.service, m_config.interval);
    // Each pass sends one request. Nothing here sleeps between passes apart from the pacer's
    // Reserve, so the delay before a resend depends on what BackOff recorded.
    for (int attempt = 0;; ++attempt) {
        // A service that asked for a long pause is not asked again before its time.
        const milliseconds pending = pacer.Pending(ServicePacer::Clock::now());
        // Checked before a slot is reserved: a pause longer than maxRetryWait fails at once,
        // naming its length in whole seconds, instead of blocking the thread.
        if (pending > m_config.maxRetryWait) {
            reply.error = "the service asked to wait " + std::to_string(pending.count() / 1000) + " s";
            TRACE("@2 WebServiceClient::Get. %s: %s\r\n", m_config.service.c_str(), reply.error.c_str());
            return false;
        }
        if (!Wait(pacer.Reserve(ServicePacer::Clock::now()))) {
            reply.error = "stopped";
            return false;
        }

        CurlEasy::Request request;
        request.url = url;
        request.userAgent = m_config.userAgent;
        if (!m_config.accept.empty()) request.headers.push_back("Accept: " + m_config.accept);
        // HTTP error statuses come back as replies rather than transport failures, so both the
        // 503/429 check below and the caller can see them.
        request.failOnHttpError = false;
        request.maxBytes = m_session->GetMaxPageBytes();
        request.connectTimeoutMs = m_session->GetConnectTimeoutMs();
        request.stallSeconds = m_session->GetStallSeconds();
        InternetSession* session = m_session;
        const std::atomic<bool>* abort = m_abort;
        request.shouldAbort = [session, abort] { return session->IsClosed() || (abort && abort->load()); };
        // Reset on each pass so that a resent request does not append its body to the previous
        // reply's.
        reply = Reply();
        request.onHeaders = [&reply](const std::string& headers, std::int64_t length) {
            reply.headers = headers;
            // The body buffer is pre-sized from a positive Content-Length, never above 16 MiB
            // (16,777,216 bytes), so a large claimed length reserves nothing more.
            if (length > 0) reply.body.reserve(static_cast<size_t>(std::min<std::int64_t>(length, 16 << 20)));
        };
        request.onData = [&reply](const char* data, size_t size) {
            reply.body.append(data, size);
            return true;
        };
        CurlEasy easy;
        const CurlEasy::Result r = easy.Perform(request);
        if (!r.ok()) {
            reply.status = 0;
            // On a transport failure the partial body is dropped and status 0 marks that there is
            // no reply; any headers already received stay.
            reply.body.clear();
            reply.error = r.message.empty() ? "the request failed" : r.message;
            TRACE("@1 WebServiceClient::Get. %s Failure: %s\r\n", m_config.service.c_str(), reply.error.c_str());
            return false;
        }
        reply.status = r.httpStatus;
        reply.url = url;
        // Any status other than 503 and 429, error statuses included, ends the call with true.
        if (reply.status != 503 && reply.status != 429) return true;

        const milliseconds wait = RetryAfter(reply.headers, m_config.defaultRetryWait);
        pacer.BackOff(ServicePacer::Clock::now(), wait);
        TRACE("@2 WebServiceClient::Get. %s answered %ld, retry after %lld ms\r\n", m_config.service.c_str(),
              reply.status, static_cast<long long>(wait.count()));
        // Once the resends are used up, or the wait is too long, the last 503 or 429 reply itself
        // is returned with true, so the caller sees that status rather than a failure.
        if (attempt >= m_config.maxRetries || wait > m_config.maxRetryWait) return true;
    }
}
