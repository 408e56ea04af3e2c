/*
 * Runs the page download functions against a local HTTP server that records each request and
 * answers with a body, headers, status, delay or cut-off chosen per path. The tests cover the
 * bytes a GET returns and the agent it sends. They follow how the Unicode variant picks a charset
 * from the page, then the header, then Windows-1252, and converts the page to UTF-8. Further tests
 * cover form POSTs, the failures logged with the step that failed, size limits, cancellation by
 * closing the session or by a stop flag, and downloads to a file. Each fixture test gets a session
 * with its own agent name and captures the log lines it checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <chrono>
#include <thread>

#include "core/IniAppSettings.h"
#include "core/LogCapture.h"
#include "info/InternetSession.h"
#include "info/WebPageDownload.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// Builds a reply from a body and raw header lines, leaving status and every other field at the
// server's defaults.
HttpResponse Page(std::string body, std::vector<std::string> headers = {}) {
    HttpResponse r;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

class WebPageDownloadTest : public ::testing::Test {
protected:
    // This agent name is what the first test expects to see in the User-Agent header the server
    // receives.
    InternetSession session{"HarmoriaTest/1.0"};
    ScopedLogCapture log;
};

TEST_F(WebPageDownloadTest, GetReturnsBodyBytesAndSendsTheAgent) {
    // The explicit length 7 keeps the zero byte, so the check shows the body comes back as raw
    // bytes and is not cut at a NUL.
    std::string binary("\x00\x01\xFFpage", 7);
    LocalHttpServer server([&](const HttpRequest&) { return Page(binary); });
    // The page starts as "old" to show that a download replaces its content rather than appending
    // to it.
    std::string page = "old";
    ASSERT_TRUE(DownloadWebPageW(page, &session, server.Url("/a b?x=1")));
    EXPECT_EQ(page, binary);
    ASSERT_EQ(server.RequestCount(), 1u);
    const HttpRequest req = server.Requests()[0];
    EXPECT_EQ(req.method, "GET");
    // The space in the path goes out as %20, while the query string is sent as given.
    EXPECT_EQ(req.target, "/a%20b?x=1");
    EXPECT_EQ(req.Header("User-Agent"), "HarmoriaTest/1.0");
    EXPECT_TRUE(log.sink->Contains("---DownloadWebPageW: http://127.0.0.1:"));
}

TEST_F(WebPageDownloadTest, UnicodePageChoosesPageCharsetOverHeader) {
    // Header says windows-1253, the page says utf-8: the page wins and the difference is logged.
    const std::string body = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\xCE\xB1\xCE\xB2";
    LocalHttpServer server([&](const HttpRequest&) {
        return Page(body, {"Content-Type: text/html; charset=windows-1253", "ETag: \"v1\""});
    });
    std::string page;
    ASSERT_TRUE(DownloadWebPageUnicode(page, &session, server.Url()));
    // The page's own charset says UTF-8, so the body comes back byte for byte with no conversion.
    EXPECT_EQ(page, body);
    EXPECT_TRUE(log.sink->Contains("DownloadWebPage. CodePage Differs (header:1253 - page:65001)"));
    EXPECT_TRUE(log.sink->Contains("DownloadWebPage. InternetReadFile Finished"));
}

TEST_F(WebPageDownloadTest, UnicodePageFallsBackToHeaderThenTo1252) {
    LocalHttpServer server([&](const HttpRequest& req) {
        // Under the header's code page 1253, each of these two single bytes becomes a two-byte
        // UTF-8 sequence.
        if (req.Path() == "/greek") return Page("\xE1\xE2", {"Content-Type: text/html; charset=windows-1253"});
        // An ISO-8859-7 charset is honoured even in a text/plain header.
        if (req.Path() == "/latin") return Page("\xE9\xFE", {"Content-Type: text/plain; charset=ISO-8859-7"});
        return Page("caf\xE9 \x80");  // no charset anywhere
    });
    std::string page;
    ASSERT_TRUE(DownloadWebPageUnicode(page, &session, server.Url("/greek")));
    EXPECT_EQ(page, "\xCE\xB1\xCE\xB2");
    ASSERT_TRUE(DownloadWebPageUnicode(page, &session, server.Url("/latin")));
    EXPECT_EQ(page, "\xCE\xB9\xCF\x8E");
    // With no charset anywhere, the bytes are read as Windows-1252: 0xE9 becomes two UTF-8 bytes
    // and 0x80 becomes three.
    ASSERT_TRUE(DownloadWebPageUnicode(page, &session, server.Url("/plain")));
    EXPECT_EQ(page, "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(WebPageDownloadTest, UnicodePageKeepsACharacterCutBetweenReads) {
    // A UTF-8 page far longer than one read, with two-byte characters across every boundary.
    std::string body = "<meta content=\"text/html; charset=utf-8\">";
    while (body.size() < 100000) body += "x\xC3\xA9";
    LocalHttpServer server([&](const HttpRequest&) { return Page(body); });
    std::string page;
    ASSERT_TRUE(DownloadWebPageUnicode(page, &session, server.Url()));
    // Exact equality shows that no byte was lost or replaced where a read split a character.
    EXPECT_EQ(page, body);
}

TEST(WebCodePage, CharsetsOfHeadersAndPages) {
    struct Case {
        const char* text;
        int header;
        int page;
    };
    // The W function takes a charset after "; " only on a line that ends with CRLF, so a missing
    // space or a missing line end gives 0, as does an unmapped name such as koi8-r. Both functions
    // read the meta form, and both return 0 for an overlong charset name.
    const Case cases[] = {
        {"Content-Type: text/html; charset=windows-1253\r\n", 1253, 0},
        {"Content-Type: text/html; charset=ISO-8859-7\r\n", 28597, 0},
        {"Content-Type: text/html; charset=UTF-8\r\n", 65001, 0},
        {"Content-Type: text/html; charset=utf-7\r\n", 65000, 0},
        {"Content-Type: text/html; charset=koi8-r\r\n", 0, 0},
        {"Content-Type: text/html;charset=utf-8\r\n", 0, 0},
        {"Content-Type: text/html; charset=utf-8", 0, 0},
        {"<meta content=\"text/html; charset=windows-1251\">", 1251, 1251},
        {"<meta content=\"text/html; charset=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetWindowsCodePageW(c.text), c.header) << c.text;
        EXPECT_EQ(GetWindowsCodePageA(c.text), c.page) << c.text;
    }
    // Page text ends at its first zero byte.
    EXPECT_EQ(GetWindowsCodePageA(std::string("<p>\0 charset=utf-8\"", 20)), 0);
}

TEST_F(WebPageDownloadTest, PostSendsTheFormOverHttp10) {
    LocalHttpServer server([&](const HttpRequest&) { return Page("OK\n"); });
    std::string reply;
    // The brackets and the plus sign in the form body are sent unchanged, not encoded again.
    ASSERT_TRUE(DownloadWebPagePostW(reply, &session, server.Url("/protocol_1.2"), "s=abc&a[0]=x+y"));
    EXPECT_EQ(reply, "OK\n");
    const HttpRequest req = server.Requests().at(0);
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.version, "HTTP/1.0");
    EXPECT_EQ(req.target, "/protocol_1.2");
    EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.Header("Accept"), "*/*");
    EXPECT_EQ(req.body, "s=abc&a[0]=x+y");
}

TEST_F(WebPageDownloadTest, RefusedRequestsFailAtOnceWithTheirStep) {
    std::string page;
    // A null session fails before any connection is tried, and the failure is logged as an invalid
    // handle.
    EXPECT_FALSE(DownloadWebPageW(page, nullptr, "http://127.0.0.1:1/"));
    EXPECT_TRUE(log.sink->Contains("DownloadWebPage. InternetOpenUrlW Failure: '***********************ERROR_INVALID_HANDLE'"));
    // A file URL, an FTP URL, a URL without a scheme and one without a host are all refused by
    // both GET and POST.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "127.0.0.1/page", "http:///nohost"}) {
        EXPECT_FALSE(DownloadWebPageW(page, &session, url)) << url;
        EXPECT_FALSE(DownloadWebPagePostW(page, &session, url, "x=1")) << url;
    }
    // GET reports these failures at its open step and POST at its URL-parsing step, each with its
    // own code.
    EXPECT_TRUE(log.sink->Contains("DownloadWebPage. InternetOpenUrlW Failure: [12006]"));
    EXPECT_TRUE(log.sink->Contains("DownloadWebPagePostW. InternetCrackUrlW Failure: [12005]"));
    EXPECT_EQ(GetLastInternetError(), 0);  // reset by the logging

    InternetSession closed;
    closed.Close();
    // A closed session lets POST get past URL parsing, so it fails at the connect step.
    EXPECT_FALSE(DownloadWebPagePostW(page, &closed, "http://127.0.0.1:1/", "x=1"));
    EXPECT_TRUE(log.sink->Contains("DownloadWebPagePostW. InternetConnectW Failure"));
}

TEST_F(WebPageDownloadTest, UnreachableServerGivesOneNamedFailure) {
    // Nothing listens on the port UnusedPort returns, so the connection is refused.
    const int port = LocalHttpServer::UnusedPort();
    std::string page;
    // Take drains the lines logged so far, so only lines from this one call are counted below.
    log.sink->Take();
    EXPECT_FALSE(DownloadWebPageW(page, &session, "http://127.0.0.1:" + std::to_string(port) + "/"));
    int named = 0;
    for (const std::string& line : log.sink->Take())
        if (line.find("Failure") != std::string::npos) {
            ++named;
            EXPECT_NE(line.find("DownloadWebPage. InternetOpenUrlW Failure: 'ERROR_INTERNET_CANNOT_CONNECT'"),
                      std::string::npos) << line;
        }
    EXPECT_EQ(named, 1);
}

TEST_F(WebPageDownloadTest, BadRepliesFailWithoutHarm) {
    // Both limits are 64 KiB, well under the 200 KiB bodies served on the huge paths.
    session.SetLimits(64 * 1024, 64 * 1024);
    LocalHttpServer server([&](const HttpRequest& req) {
        HttpResponse r;
        if (req.Path() == "/missing") {
            r.status = 404;
            r.reason = "Not Found";
            r.body = "no such page";
        } else if (req.Path() == "/huge") {
            r.body = std::string(200 * 1024, 'h');
        } else if (req.Path() == "/huge-unannounced") {
            r.body = std::string(200 * 1024, 'h');
            // Without a Content-Length header, the size limit has to stop the read itself instead
            // of rejecting the announced size.
            r.contentLength = false;
        } else if (req.Path() == "/cut") {
            r.body = std::string(30000, 'c');
            // The reply stops after 20000 of its 30000 body bytes, so the read fails partway.
            r.truncateAt = 20000;
        } else if (req.Path() == "/garbage") {
            // Sends raw bytes in place of a status line; the explicit length keeps all 25 of them.
            r.raw = std::string("\x16\x03\x01 not http at all\r\n\r\n\xFF\xFE", 25);
        } else if (req.Path() == "/to-file") {
            r.status = 302;
            r.reason = "Found";
            r.headers = {"Location: file:///etc/passwd"};
        }
        return r;
    });
    std::string page;
    EXPECT_FALSE(DownloadWebPageW(page, &session, server.Url("/missing")));
    EXPECT_TRUE(log.sink->Contains("DownloadWebPage. InternetOpenUrlW Failure: [404]"));
    EXPECT_FALSE(DownloadWebPageW(page, &session, server.Url("/huge")));
    EXPECT_FALSE(DownloadWebPageW(page, &session, server.Url("/huge-unannounced")));
    // Even when the size is not announced, the page never holds more than the limit.
    EXPECT_LE(page.size(), 64u * 1024);
    EXPECT_FALSE(DownloadWebPageW(page, &session, server.Url("/cut")));
    EXPECT_TRUE(log.sink->Contains("ReadInternetFile2StringW. InternetReadFile Failure"));
    EXPECT_LE(page.size(), 20000u);  // what was read stays
    EXPECT_FALSE(DownloadWebPageUnicode(page, &session, server.Url("/garbage")));
    EXPECT_FALSE(DownloadWebPageW(page, &session, server.Url("/to-file")));
    // The redirect to a file URL is not followed, so nothing from the local file reaches the page.
    EXPECT_EQ(page.find("root:"), std::string::npos);
}

TEST_F(WebPageDownloadTest, ClosingTheSessionStopsARunningRequest) {
    LocalHttpServer server([&](const HttpRequest&) {
        HttpResponse r = Page("late");
        // The reply is held back for 20 s. The other thread closes the session after 200 ms, and
        // the 10 s bound below shows that the close, not the reply, ended the request.
        r.delayMs = 20000;
        return r;
    });
    std::string page;
    const auto started = std::chrono::steady_clock::now();
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        session.Close();
    });
    EXPECT_FALSE(DownloadWebPageW(page, &session, server.Url()));
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(log.sink->Contains("ERROR_INTERNET_OPERATION_CANCELLED (App Closing)"));

    // A caller's own stop flag does the same to its request only.
    InternetSession other;
    // The flag is already set before the call, so the request on this separate session fails
    // without any session being closed.
    std::atomic<bool> stop{true};
    WebRequestOptions options;
    options.abort = &stop;
    EXPECT_FALSE(DownloadWebPageW(page, &other, server.Url(), options));
}

TEST_F(WebPageDownloadTest, DownloadToFileReplacesOnlyOnSuccess) {
    testsupport::TempDir dir;
    const std::string target = dir.file("cover.jpg");
    ASSERT_TRUE(testsupport::WriteFile(target, "old picture"));
    LocalHttpServer server([&](const HttpRequest& req) {
        HttpResponse r = Page(std::string(50000, 'p'));
        if (req.Path() == "/cut") r.truncateAt = 10000;
        if (req.Path() == "/missing") r.status = 404;
        return r;
    });
    // The cut-off and 404 downloads each fail with their step logged, and the target keeps its old
    // content.
    EXPECT_FALSE(DownloadToFile(target, &session, server.Url("/cut")));
    EXPECT_TRUE(log.sink->Contains("DownloadToFile. InternetReadFile Failure"));
    EXPECT_FALSE(DownloadToFile(target, &session, server.Url("/missing")));
    EXPECT_TRUE(log.sink->Contains("DownloadToFile. InternetOpenUrl Failure: [404]"));
    EXPECT_EQ(testsupport::ReadFile(target), "old picture");

    // Only a complete download replaces the file.
    ASSERT_TRUE(DownloadToFile(target, &session, server.Url("/full")));
    EXPECT_EQ(testsupport::ReadFile(target), std::string(50000, 'p'));
    EXPECT_TRUE(log.sink->Contains("DownloadToFile. InternetReadFile Finished"));

    // A target in a folder that does not exist fails.
    EXPECT_FALSE(DownloadToFile(dir.file("no/such/folder/x.jpg"), &session, server.Url("/full")));
    // No temporary file is left behind.
    int entries = 0;
    // Only cover.jpg may remain, so none of the failed or successful downloads left a temporary
    // file behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "cover.jpg");
    }
    EXPECT_EQ(entries, 1);
}

TEST(InternetSessionTest, AgentComesFromTheSettings) {
    testsupport::TempDir dir;
    IniAppSettings settings;
    ASSERT_TRUE(settings.Open(dir.file("harmoria.ini")));
    // Without any setting, a fixed browser-style agent string is used.
    EXPECT_EQ(InternetSession::AgentFromSettings(settings),
              "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.9) Gecko/2008052906 Firefox/3.0");
    settings.WriteString("General", "FalseAgentName", "Custom/2.0");
    // FalseAgentName is ignored until ImpersonateAgent is set to 1.
    EXPECT_NE(InternetSession::AgentFromSettings(settings), "Custom/2.0");
    settings.WriteInt("General", "ImpersonateAgent", 1);
    EXPECT_EQ(InternetSession::AgentFromSettings(settings), "Custom/2.0");
    // Create reads the agent from the same settings.
    std::unique_ptr<InternetSession> session(InternetSession::Create(&settings));
    EXPECT_EQ(session->GetUserAgent(), "Custom/2.0");
}

}  // namespace
