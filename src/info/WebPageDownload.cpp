/*
 * Downloads web pages into strings, sends form posts and downloads files through the curl wrapper,
 * after checking the session and checking and escaping the URL. Transfer failures leave a
 * per-thread error code and detail; LogInternetError writes them under a step name chosen from
 * where the transfer stopped, then clears them. Page text is decoded from the charset named in the
 * page or the headers. A file is written under a temporary name and renamed into place only when
 * complete.
 */
#include "info/WebPageDownload.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/InternetSession.h"
#include "platform/curl/CurlEasy.h"
#include "platform/iconv/CodePageText.h"

namespace {
// These are thread_local, so concurrent downloads on worker threads each read back their own
// failure through GetLastInternetError.
thread_local int t_lastError = 0;
thread_local std::string t_lastDetail;

// Where a request stopped, which decides the step name of its log line.
enum class Stage { Session, Url, Open, Read, Done };

const char* LogUrl(const std::string& url, const WebRequestOptions& options) {
    return options.logUrl.empty() ? url.c_str() : options.logUrl.c_str();
}

// http and https only, with a host; characters that may not stand in a URL are escaped
// (spaces, controls, bytes of non-ASCII text, and the few delimiters a URL never holds raw).
int CheckUrl(const std::string& url, std::string& escaped) {
    size_t hostStart = 0;
    if (Utf8Text::StartsWithNoCase(url, "http://")) hostStart = 7;
    else if (Utf8Text::StartsWithNoCase(url, "https://")) hostStart = 8;
    else return url.find("://") != std::string::npos ? IERR_UnrecognizedScheme : IERR_InvalidUrl;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    if ((hostEnd == std::string::npos ? url.size() : hostEnd) == hostStart) return IERR_InvalidUrl;
    static const char* const kHex = "0123456789ABCDEF";
    escaped.clear();
    escaped.reserve(url.size());
    for (unsigned char c : url) {
        // For example, a space becomes "%20" and the UTF-8 bytes of "é" become "%C3%A9". "%"
        // itself passes unchanged, so escapes already present are kept.
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    // Zero means accepted, so callers test the result as an error code.
    return 0;
}

struct Transfer {
    CurlEasy::Request request;
    // Left at the point reached when Run fails, so callers can name the step in the log.
    Stage stage = Stage::Session;

    bool Run(InternetSession* hNet, const std::string& url, const WebRequestOptions& options,
             std::uint64_t maxBytes) {
        // The detail of an earlier failure is dropped so it cannot be logged with this one.
        t_lastDetail.clear();
        if (!hNet || hNet->IsClosed()) {
            t_lastError = IERR_InvalidHandle;
            stage = Stage::Session;
            return false;
        }
        if (int bad = CheckUrl(url, request.url)) {
            t_lastError = bad;
            stage = Stage::Url;
            return false;
        }
        request.userAgent = hNet->GetUserAgent();
        request.maxBytes = maxBytes;
        request.connectTimeoutMs = hNet->GetConnectTimeoutMs();
        request.stallSeconds = hNet->GetStallSeconds();
        const std::atomic<bool>* abort = options.abort;
        // Polled during the transfer. Closing the session stops every running download; the flag
        // stops only this one.
        request.shouldAbort = [hNet, abort] { return hNet->IsClosed() || (abort && abort->load()); };

        CurlEasy easy;
        const CurlEasy::Result r = easy.Perform(request);
        if (r.ok()) {
            stage = Stage::Done;
            return true;
        }
        // Whether any data had started decides between the read and the open step, and, for an
        // abort, between a dropped connection and a cancelled operation.
        stage = r.started ? Stage::Read : Stage::Open;
        t_lastDetail = r.message;
        switch (r.failure) {
        case CurlEasy::F_Unavailable: t_lastError = IERR_InvalidHandle; break;
        case CurlEasy::F_BadUrl: t_lastError = IERR_InvalidUrl; break;
        case CurlEasy::F_Resolve: t_lastError = IERR_NameNotResolved; break;
        case CurlEasy::F_Connect: t_lastError = IERR_CannotConnect; break;
        case CurlEasy::F_Timeout: t_lastError = IERR_Timeout; break;
        case CurlEasy::F_Aborted:
            t_lastError = r.started ? IERR_ConnectionAborted : IERR_OperationCancelled;
            break;
        // An HTTP refusal leaves its status, for example 404, as the error code.
        case CurlEasy::F_HttpStatus: t_lastError = static_cast<int>(r.httpStatus); break;
        default: t_lastError = r.code ? r.code : -1; break;
        }
        return false;
    }
};

// The value of a charset: Windows code page number, 0 (logged) when unknown.
int CodePageOfCharset(std::string value, const char* function) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto number = [](const char* digits) {
        const long n = std::strtol(digits, nullptr, 10);
        // Digits are read up to the first non-digit. A zero, negative or too large number gives 0,
        // which callers take as unknown.
        return n > 0 && n <= INT_MAX / 2 ? static_cast<int>(n) : 0;
    };
    // rfind at position 0 tests for a prefix, so "windows-1251" gives 1251.
    if (value.rfind("windows-", 0) == 0 && value.size() > 8) return number(value.c_str() + 8);
    if (value.rfind("iso-8859-", 0) == 0 && value.size() > 9) {
        const int n = number(value.c_str() + 9);
        // For example, "iso-8859-2" gives 28592; a part of 100 or more gives 0.
        return n > 0 && n < 100 ? 28590 + n : 0;
    }
    // Only the prefix is compared, so "utf-8;" still gives 65001.
    if (value.rfind("utf-8", 0) == 0) return 65001;
    if (value.rfind("utf-7", 0) == 0) return 65000;
    TRACE("@1 %s. Unknown charset: '%s'\r\n", function, value.c_str());
    return 0;
}
}  // namespace

int GetLastInternetError() { return t_lastError; }

void SetLastInternetError(int code) {
    t_lastError = code;
    t_lastDetail.clear();
}

void LogInternetError(const char* step) {
    const char* name = nullptr;
    switch (t_lastError) {
    case IERR_InvalidHandle: name = "***********************ERROR_INVALID_HANDLE"; break;
    case IERR_Timeout: name = "ERROR_INTERNET_TIMEOUT"; break;
    case IERR_NameNotResolved: name = "ERROR_INTERNET_NAME_NOT_RESOLVED"; break;
    case IERR_OperationCancelled: name = "ERROR_INTERNET_OPERATION_CANCELLED (App Closing)"; break;
    case IERR_CannotConnect: name = "ERROR_INTERNET_CANNOT_CONNECT"; break;
    case IERR_ConnectionAborted: name = "ERROR_INTERNET_CONNECTION_ABORTED (App Closing)"; break;
    default: break;
    }
    if (name) {
        TRACE("@1 %s Failure: '%s'\r\n", step, name);
    } else {
        TRACE("@1 %s Failure: [%d]\r\n", step, t_lastError);
        if (!t_lastDetail.empty()) TRACE("@4 %s Detail: %s\r\n", step, t_lastDetail.c_str());
    }
    // The error is consumed: a second log call or a later GetLastInternetError sees 0.
    t_lastError = 0;
    t_lastDetail.clear();
}

bool DownloadWebPageW(std::string& page, InternetSession* hNet, const std::string& url,
                      const WebRequestOptions& options) {
    TRACE("@3 ---DownloadWebPageW: %s\r\n", LogUrl(url, options));
    page.clear();
    // A null session makes Run fail before maxBytes is used.
    const std::uint64_t maxBytes = hNet ? hNet->GetMaxPageBytes() : 0;
    Transfer t;
    t.request.onHeaders = [&page, maxBytes](const std::string&, std::int64_t length) {
        // The announced length is used only to pre-size the page, capped at the session's page
        // limit.
        if (length > 0) page.reserve(static_cast<size_t>(std::min<std::uint64_t>(length, maxBytes)));
    };
    t.request.onData = [&page](const char* data, size_t size) {
        page.append(data, size);
        return true;
    };
    if (t.Run(hNet, url, options, maxBytes)) return true;
    LogInternetError(t.stage == Stage::Read ? "ReadInternetFile2StringW. InternetReadFile"
                                            : "DownloadWebPage. InternetOpenUrlW");
    return false;
}

bool DownloadWebPageUnicode(std::string& page, InternetSession* hNet, const std::string& url,
                            const WebRequestOptions& options) {
    TRACE("@3 ---DownloadWebPageUnicode: %s\r\n", LogUrl(url, options));
    page.clear();
    const std::uint64_t maxBytes = hNet ? hNet->GetMaxPageBytes() : 0;
    std::string raw;
    int headerCodePage = 0;
    Transfer t;
    t.request.onHeaders = [&](const std::string& headers, std::int64_t length) {
        headerCodePage = GetWindowsCodePageW(headers);
        std::uint64_t room = 50000;
        // At least 50000 bytes are reserved, more when the announced length is larger, up to the
        // session limit.
        if (length > 0) room = std::max<std::uint64_t>(room, std::min<std::uint64_t>(length, maxBytes));
        raw.reserve(static_cast<size_t>(room));
    };
    t.request.onData = [&raw](const char* data, size_t size) {
        raw.append(data, size);
        return true;
    };
    const bool ok = t.Run(hNet, url, options, maxBytes);
    // A failed transfer still decodes what arrived, so page can hold partial text while the
    // function returns false.
    if (!raw.empty()) {
        // The page's own statement wins: servers often send a default charset that the page
        // corrects. The whole body is decoded at once, so a character cut between two reads
        // of the network comes out whole.
        const int pageCodePage = GetWindowsCodePageA(raw.substr(0, 8192));
        if (headerCodePage != pageCodePage)
            TRACE("@3 DownloadWebPage. CodePage Differs (header:%d - page:%d)\r\n", headerCodePage, pageCodePage);
        // For example, headers naming iso-8859-1 (28591) and a page naming utf-8 give 65001. When
        // neither charset is known, 1252 is the fallback.
        const int codePage = pageCodePage > 0 ? pageCodePage : headerCodePage > 0 ? headerCodePage : 1252;
        CodePageText::Decode(raw, codePage, page);
    }
    if (!ok) {
        LogInternetError(t.stage == Stage::Read ? "DownloadWebPageUnicode. InternetReadFile"
                                                : "DownloadWebPageUnicode. InternetOpenUrl");
        return false;
    }
    TRACE("@3 DownloadWebPage. InternetReadFile Finished\r\n");
    return true;
}

bool DownloadWebPagePostW(std::string& page, InternetSession* hNet, const std::string& url,
                          const std::string& body, const WebRequestOptions& options) {
    TRACE("@3 DownloadWebPagePostW\r\n");
    page.clear();
    const std::uint64_t maxBytes = hNet ? hNet->GetMaxPageBytes() : 0;
    Transfer t;
    t.request.post = true;
    t.request.body = body;
    t.request.http10 = true;
    // "Expect:" keeps the client from waiting for a "100 Continue" that HTTP/1.0 lacks.
    t.request.headers = {"Accept: */*", "Content-Type: application/x-www-form-urlencoded", "Expect:"};
    t.request.onData = [&page](const char* data, size_t size) {
        page.append(data, size);
        return true;
    };
    if (t.Run(hNet, url, options, maxBytes)) return true;
    // Each stage has its own step name in the log; a failure after data started falls to the read
    // step.
    switch (t.stage) {
    case Stage::Session: LogInternetError("DownloadWebPagePostW. InternetConnectW"); break;
    case Stage::Url: LogInternetError("DownloadWebPagePostW. InternetCrackUrlW"); break;
    case Stage::Open: LogInternetError("DownloadWebPagePostW. HttpSendRequestW"); break;
    default: LogInternetError("ReadInternetFile2StringW. InternetReadFile"); break;
    }
    return false;
}

bool DownloadToFile(const std::string& path, InternetSession* hNet, const std::string& url,
                    const WebRequestOptions& options) {
    TRACE("@3 ---DownloadToFile: %s\r\n", LogUrl(url, options));
    std::string checked;
    // Checking before the temporary file is made leaves no stray file behind for a refused call.
    const int refused = !hNet || hNet->IsClosed() ? static_cast<int>(IERR_InvalidHandle) : CheckUrl(url, checked);
    if (refused) {
        SetLastInternetError(refused);
        LogInternetError("DownloadToFile. InternetOpenUrl");
        return false;
    }

    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file gets a hidden name in the destination's folder, so the final rename stays
    // within one folder. For example, "/music/a.jpg" gives "/music/.a.jpg.XXXXXX" and "a.jpg"
    // gives "./.a.jpg.XXXXXX".
    std::string temp = folder + (folder == "/" ? "." : "/.") + name + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        const int err = errno;
        TRACE("@1 DownloadToFile. Cannot create '%s': %s\r\n", path.c_str(), std::strerror(err));
        return false;
    }
    // mkstemp creates the file readable by its owner only; the final file gets 0644.
    fchmod(fd, 0644);

    int writeError = 0;
    Transfer t;
    t.request.onData = [fd, &writeError](const char* data, size_t size) {
        while (size > 0) {
            // write may take only part of the data or be interrupted, so the loop goes on until
            // everything is written. A real write error records errno and returns false.
            const ssize_t n = write(fd, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                writeError = errno;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    };
    // Files are bounded by the session's file limit rather than its page limit.
    bool ok = t.Run(hNet, url, options, hNet->GetMaxFileBytes());
    // The data reaches the disk before the rename makes it visible under the final name.
    if (ok && fsync(fd) != 0) writeError = errno;
    if (close(fd) != 0 && ok && !writeError) writeError = errno;
    // rename replaces any existing file at path in one step, so a reader sees either the old file
    // or the complete new one.
    if (ok && !writeError && rename(temp.c_str(), path.c_str()) != 0) writeError = errno;
    if (ok && !writeError) {
        TRACE("@3 DownloadToFile. InternetReadFile Finished\r\n");
        return true;
    }
    // Any failure removes the temporary file and leaves path as it was.
    unlink(temp.c_str());
    if (writeError) {
        // A write error takes precedence: the transfer's own error code is dropped and errno is
        // logged instead.
        SetLastInternetError(0);
        TRACE("@1 DownloadToFile. Cannot write '%s': %s\r\n", path.c_str(), std::strerror(writeError));
    } else {
        LogInternetError(t.stage == Stage::Read ? "DownloadToFile. InternetReadFile" : "DownloadToFile. InternetOpenUrl");
    }
    return false;
}

int GetWindowsCodePageW(const std::string& headers) {
    // The match is case-sensitive and needs a blank before "charset=". For example, "Content-Type:
    // text/html; charset=utf-8\r\n" gives the value "utf-8".
    const size_t at = headers.find(" charset=");
    if (at == std::string::npos) {
        TRACE("@1 GetWindowsCodePageW. Can't find charset\r\n");
        return 0;
    }
    const size_t start = at + 9;
    // The value ends at a double quote or at the end of its header line, whichever comes
    // first (a quote further down belongs to another header).
    const size_t end = std::min(headers.find('"', start), headers.find('\r', start));
    // No end found, or a value of 30 characters or more, gives 0.
    if (end == std::string::npos || end - start >= 30) {
        TRACE("@1 GetWindowsCodePageW. Can't find END charset\r\n");
        return 0;
    }
    return CodePageOfCharset(headers.substr(start, end - start), "GetWindowsCodePageW");
}

int GetWindowsCodePageA(const std::string& page) {
    const std::string text(page.c_str());  // up to the first zero byte
    const size_t at = text.find(" charset=");
    if (at == std::string::npos) {
        TRACE("@1 GetWindowsCodePageA. Can't find charset\r\n");
        return 0;
    }
    const size_t start = at + 9;
    // The closing quote is searched from one past the value's first character; if nothing follows
    // "charset=", no end is found.
    const size_t end = start < text.size() ? text.find('"', start + 1) : std::string::npos;
    if (end == std::string::npos || end - start >= 30) {
        TRACE("@1 GetWindowsCodePageA. Can't find END charset\r\n");
        return 0;
    }
    return CodePageOfCharset(text.substr(start, end - start), "GetWindowsCodePageA");
}
