// Requests to the open web services: who they say they are, how they keep their pace, and
// how they obey "come back later" (503 / 429 with Retry-After), error replies, slow replies
// and an abort. Against a server of our own on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "info/InternetSession.h"
#include "info/ServicePacer.h"
#include "info/WebServiceClient.h"
#include "support/LocalHttpServer.h"

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using std::chrono::milliseconds;

namespace {

// Builds a reply with a status, a body that defaults to "{}", and any extra header lines. Any
// status other than 200 gets the reason "Other".
HttpResponse Reply(int status, std::string body = "{}", std::vector<std::string> headers = {}) {
    HttpResponse r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Other";
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

// Each test gets its own pacer: pacers are shared by service name for the whole process.
std::string UniqueService() {
    // Atomic, so tests running clients on several threads still get distinct names.
    static std::atomic<int> n{0};
    return "test service " + std::to_string(n.fetch_add(1));
}

// The interval defaults to zero, so most tests are not slowed by pacing. defaultRetryWait is the
// 100 ms pause used when a 503 reply gives no Retry-After.
WebServiceClient::Config Config(milliseconds interval = milliseconds(0)) {
    WebServiceClient::Config c;
    c.service = UniqueService();
    c.interval = interval;
    c.userAgent = WebServiceClient::UserAgent("me@example.org");
    c.defaultRetryWait = milliseconds(100);
    return c;
}

class WebServiceClientTest : public ::testing::Test {
protected:
    // The second timeout is the one the slow-server test relies on to give up after 1 s.
    void SetUp() override { session.SetTimeouts(2000, 1); }
    InternetSession session{"unused browser agent"};
};

TEST(ServicePacerTest, StartsAreKeptOneIntervalApartAndABackOffMovesThemAllLater) {
    ServicePacer pacer(milliseconds(1000));
    const auto t0 = ServicePacer::Clock::now();
    // Reserve returns how long to wait from the given time until the reserved start. The first
    // start is immediate; the next is booked at t0+1000.
    EXPECT_EQ(pacer.Reserve(t0), milliseconds(0));
    EXPECT_EQ(pacer.Reserve(t0), milliseconds(1000));
    // At t0+500 the next free slot is t0+2000, which is 1500 ms away.
    EXPECT_EQ(pacer.Reserve(t0 + milliseconds(500)), milliseconds(1500));
    // Long after the last reserved start: at once again.
    EXPECT_EQ(pacer.Reserve(t0 + milliseconds(10000)), milliseconds(0));
    // The reservation at t0+10000 booked the following slot for t0+11000, which is 1000 ms away.
    EXPECT_EQ(pacer.Pending(t0 + milliseconds(10000)), milliseconds(1000));
    // The back-off moves the next start to t0+40000.
    pacer.BackOff(t0 + milliseconds(10000), milliseconds(30000));
    EXPECT_EQ(pacer.Pending(t0 + milliseconds(10000)), milliseconds(30000));
    // A shorter back-off does not shorten the longer one.
    pacer.BackOff(t0 + milliseconds(10000), milliseconds(5));
    // The 5 ms back-off was ignored, so the next reservation still waits until t0+40000.
    EXPECT_EQ(pacer.Reserve(t0 + milliseconds(10000)), milliseconds(30000));
}

TEST(WebServiceClientText, RetryAfterEncodingAndAgent) {
    const milliseconds fallback(777);
    struct Case {
        std::string headers;
        long long expectMs;
    } cases[] = {
        {"HTTP/1.1 503 X\r\nRetry-After: 120\r\n\r\n", 120000},
        {"HTTP/1.1 429 X\r\nretry-after:3\r\n\r\n", 3000},
        {"HTTP/1.1 503 X\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n\r\n", 0},  // a date gone by
        {"HTTP/1.1 503 X\r\nRetry-After: soon\r\n\r\n", 777},
        {"HTTP/1.1 503 X\r\nX-Retry-After: 9\r\n\r\n", 777},
        {"HTTP/1.1 503 X\r\nRetry-After: 99999999999999999999\r\n\r\n", 10LL * 365 * 24 * 3600 * 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebServiceClient::RetryAfter(c.headers, fallback).count(), c.expectMs) << c.headers;

    // Unreserved characters (~ _ . -) stay as they are. A space becomes %20, not "+".
    EXPECT_EQ(WebServiceClient::Encode("AC/DC & \"Me\" ~_.-"), "AC%2FDC%20%26%20%22Me%22%20~_.-");
    // Each UTF-8 byte is encoded on its own.
    EXPECT_EQ(WebServiceClient::Encode("M\xC3\xB6tley"), "M%C3%B6tley");
    EXPECT_EQ(WebServiceClient::UpgradeToHttps("http://a/b"), "https://a/b");
    EXPECT_EQ(WebServiceClient::UpgradeToHttps("https://a/b"), "https://a/b");
    const std::string agent = WebServiceClient::UserAgent("me@example.org");
    EXPECT_EQ(agent.rfind("Harmoria/", 0), 0u);
    EXPECT_NE(agent.find(WebServiceClient::ProgramVersion()), std::string::npos);
    EXPECT_NE(agent.find("( me@example.org )"), std::string::npos);
    // With no contact given, the agent carries no parenthesised part.
    EXPECT_EQ(WebServiceClient::UserAgent("").find('('), std::string::npos);
}

TEST_F(WebServiceClientTest, NamesTheProgramAsksForJsonAndHandsBackErrorReplies) {
    LocalHttpServer server([](const HttpRequest& req) {
        if (req.Path() == "/missing") return Reply(404, "{\"code\":404,\"name\":\"TrackNotFound\"}");
        return Reply(200, "{\"ok\":true}");
    });
    WebServiceClient client(&session, Config());
    WebServiceClient::Reply reply;
    ASSERT_TRUE(client.Get(server.Url("/found"), reply));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "{\"ok\":true}");
    // An error status still counts as a reply. Get returns true and hands back the body, so the
    // caller can read the service's error.
    ASSERT_TRUE(client.Get(server.Url("/missing"), reply));
    EXPECT_EQ(reply.status, 404);
    EXPECT_NE(reply.body.find("TrackNotFound"), std::string::npos);
    for (const HttpRequest& r : server.Requests()) {
        EXPECT_EQ(r.Header("User-Agent"), WebServiceClient::UserAgent("me@example.org"));
        EXPECT_EQ(r.Header("Accept"), "application/json");
    }
    // Not a web address: refused without a request.
    EXPECT_FALSE(client.Get("file:///etc/passwd", reply));
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(WebServiceClientTest, ComeBackLaterIsObeyedThenTheRequestIsSentAgain) {
    struct Case {
        int status;
        std::vector<std::string> headers;
    } cases[] = {
        {503, {"Retry-After: 1"}},
        {429, {"Retry-After: 1"}},
        {503, {}},  // the music encyclopedia names no time: a default pause
    };
    for (const auto& c : cases) {
        std::atomic<int> calls{0};
        LocalHttpServer server([&](const HttpRequest&) {
            // Only the first call says to come back later; the retry gets a 200.
            return calls.fetch_add(1) == 0 ? Reply(c.status, "slow down", c.headers) : Reply(200, "[]");
        });
        WebServiceClient client(&session, Config());
        WebServiceClient::Reply reply;
        ASSERT_TRUE(client.Get(server.Url("/api"), reply)) << c.status;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "[]");
        // One refusal and one retry, after a 1 s wait or the 100 ms default.
        EXPECT_EQ(server.RequestCount(), 2u);
    }
}

TEST_F(WebServiceClientTest, ALongPauseFailsAtOnceAndKeepsLaterRequestsToThatServiceBack) {
    // The server answers every request with a one-hour wait.
    LocalHttpServer server([](const HttpRequest&) { return Reply(429, "too many", {"Retry-After: 3600"}); });
    const WebServiceClient::Config config = Config();
    WebServiceClient client(&session, config);
    WebServiceClient::Reply reply;
    // A pause this long is not waited out. The 429 reply itself is handed back.
    ASSERT_TRUE(client.Get(server.Url("/a"), reply));
    EXPECT_EQ(reply.status, 429);
    // Another client of the same service (another provider) does not ask before the hour.
    WebServiceClient other(&session, config);
    // The pacer is shared by service name, so this second client fails with an error that mentions
    // the wait, and sends nothing.
    EXPECT_FALSE(other.Get(server.Url("/b"), reply));
    EXPECT_NE(reply.error.find("wait"), std::string::npos);
    EXPECT_EQ(server.RequestCount(), 1u);
    // A service of another name is not held back.
    WebServiceClient unrelated(&session, Config());
    EXPECT_TRUE(unrelated.Get(server.Url("/c"), reply));
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(WebServiceClientTest, RetriesAreBounded) {
    LocalHttpServer server([](const HttpRequest&) { return Reply(503, "busy", {"Retry-After: 0"}); });
    WebServiceClient::Config config = Config();
    // Two retries allow three requests in all.
    config.maxRetries = 2;
    WebServiceClient client(&session, config);
    WebServiceClient::Reply reply;
    ASSERT_TRUE(client.Get(server.Url("/a"), reply));
    EXPECT_EQ(reply.status, 503);
    // After the retries run out, the last 503 is returned and ok() reports failure.
    EXPECT_FALSE(reply.ok());
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST_F(WebServiceClientTest, RequestsOfOneServiceStartOneIntervalApartAcrossClients) {
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    LocalHttpServer server([&](const HttpRequest&) {
        std::lock_guard<std::mutex> guard(lock);
        arrivals.push_back(std::chrono::steady_clock::now());
        return Reply(200);
    });
    // One config, and so one service name, shared by all three threads. Their starts are reserved
    // at 0, 300 and 600 ms.
    const WebServiceClient::Config config = Config(milliseconds(300));
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            WebServiceClient client(&session, config);
            WebServiceClient::Reply reply;
            EXPECT_TRUE(client.Get(server.Url("/x"), reply));
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(arrivals.size(), 3u);
    std::sort(arrivals.begin(), arrivals.end());
    // The starts are 300 ms apart; arrivals also carry each connection's own set-up time,
    // which a loaded machine stretches for one and not another. Unpaced, all three would
    // arrive within a few milliseconds.
    EXPECT_GE(arrivals[2] - arrivals[0], milliseconds(400));
}

TEST_F(WebServiceClientTest, ASilentServerAndAnAbortEndTheRequestWithoutAReply) {
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse r = Reply(200, "late");
        // The reply is held for 8 s, which is longer than either client below waits.
        r.delayMs = 8000;
        return r;
    });
    WebServiceClient::Reply reply;
    {
        WebServiceClient client(&session, Config());  // the session gives up after 1 s of silence
        EXPECT_FALSE(client.Get(server.Url("/slow"), reply));
        // Status 0 marks a request that got no reply, and the error text says why.
        EXPECT_EQ(reply.status, 0);
        EXPECT_FALSE(reply.error.empty());
    }
    {
        // A 60 s timeout, so that only the abort can end the next request early.
        session.SetTimeouts(2000, 60);
        std::atomic<bool> abort{false};
        // The client checks this flag while it waits, and stops once it turns true.
        WebServiceClient client(&session, Config(), &abort);
        std::thread stopper([&] {
            std::this_thread::sleep_for(milliseconds(200));
            abort.store(true);
        });
        // Get returns false soon after the flag is set at 200 ms, with no status.
        EXPECT_FALSE(client.Get(server.Url("/slow"), reply));
        stopper.join();
        EXPECT_EQ(reply.status, 0);
    }
}

}  // namespace
