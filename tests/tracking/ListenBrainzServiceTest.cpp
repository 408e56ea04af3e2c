/*
 * Drives a ListenBrainzService against the scripted local server from ServiceTest and checks each
 * request that goes out and each play that stays queued. Every test builds a Config aimed at that
 * server, with fast retry timings and a fixed clock. It then polls with WaitFor until the queue
 * size, the request count or the last outcome reaches a state, and only then reads
 * server.Requests(). The tests cover the JSON form of submissions, which plays are refused before
 * queueing, name cleaning, the saved queue across restarts, reply-driven keep/drop/auth decisions,
 * rate-limit waits, timeouts, shutdown, token validation and settings round-trips.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "core/IniAppSettings.h"
#include "tracking/ListenBrainzService.h"
#include "tracking/ScrobbleTestSupport.h"

using namespace scrobbletest;
using nlohmann::json;

namespace {

// Fixed clock handed to Config().now, so listened_at values and the accepted range of start times
// are exact offsets from this number.
constexpr std::uint32_t kNow = 1700000000;
// Listed in secrets, so ServiceTest's destructor fails the test if any captured log line contains
// it.
const std::string kToken = "0f1e2d3c-token-4b5a";

class ListenBrainzTest : public ServiceTest {
protected:
    ListenBrainzTest() { secrets = {kToken}; }
    // An empty queue path is passed through unchanged; tests that check persistence pass a file
    // from QueueFile instead.
    ListenBrainzService::Config Config(const std::string& queue = "") {
        ListenBrainzService::Config c;
        c.apiUrl = server.Url("/");
        c.token = kToken;
        c.userAgent = "Harmoria/7 ( https://example.invalid/contact )";
        c.clientVersion = "7";
        c.queuePath = queue;
        // FastTiming shrinks the back-off to 40–160 ms and the request timeout to 2.5 s, so
        // retries finish well inside WaitFor's 10 s default.
        c.timing = FastTiming();
        // A constant clock keeps the minimum-time and future-time checks from drifting while a
        // test runs.
        c.now = [] { return kNow; };
        return c;
    }
    // SetEnabled runs after construction; tests pass false to fill or read the queue while nothing
    // is sent that could drain it.
    std::unique_ptr<ListenBrainzService> Make(ListenBrainzService::Config c, bool enabled = true) {
        auto s = std::make_unique<ListenBrainzService>(&session, std::move(c));
        s->SetEnabled(enabled);
        return s;
    }
    // Parses the body as JSON; a non-JSON body throws, which fails the test.
    static json Body(const HttpRequest& r) { return json::parse(r.body); }
};

TEST_F(ListenBrainzTest, NowPlayingAndAListenHaveTheDocumentedForm) {
    auto lb = Make(Config());
    // The quote and the two-byte accented character check that names are JSON-escaped and that
    // UTF-8 passes through intact.
    lb->NowPlaying(Play("Artist \"A\"", "Caf\xC3\xA9", kNow - 10, 222, "The Album"));
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }));
    // Started 300 s before the clock, so the expected listened_at is 1700000000 - 300 =
    // 1699999700; a duration of 222 s becomes duration_ms 222000.
    lb->Queue(Play("Artist \"A\"", "Caf\xC3\xA9", kNow - 300, 222));
    // Waiting for both the second request and an empty queue shows the listen was accepted, not
    // merely sent.
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 2 && lb->GetQueueSize() == 0; }));

    const auto requests = server.Requests();
    for (const HttpRequest& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.Path(), "/1/submit-listens");
        EXPECT_EQ(r.Header("Authorization"), "Token " + kToken);
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
        EXPECT_EQ(r.Header("User-Agent"), "Harmoria/7 ( https://example.invalid/contact )");
    }
    // additional_info is shared by both expected bodies; comparing parsed JSON makes key order and
    // spacing irrelevant.
    const json info = {{"duration_ms", 222000},
                       {"media_player", "Harmoria"},
                       {"media_player_version", "7"},
                       {"submission_client", "Harmoria"},
                       {"submission_client_version", "7"}};
    // "playing_now": one listen, no time.
    EXPECT_EQ(Body(requests[0]),
              json::parse(R"({"listen_type":"playing_now","payload":[{"track_metadata":{"artist_name":"Artist \"A\"",
                  "track_name":"Café","release_name":"The Album","additional_info":)" + info.dump() + "}}]}"));
    // A first play goes alone as "single", stamped with its start; no album, no release_name.
    EXPECT_EQ(Body(requests[1]),
              json::parse(R"({"listen_type":"single","payload":[{"listened_at":1699999700,"track_metadata":{
                  "artist_name":"Artist \"A\"","track_name":"Café","additional_info":)" + info.dump() + "}}]}"));
}

TEST_F(ListenBrainzTest, PlaysTheServiceCannotTakeAreNotQueued) {
    // Disabled, so the queue only grows and each count reflects acceptance alone.
    auto lb = Make(Config(), false);
    // Boundaries: an empty artist or a whitespace-only title is refused; MinimumListenTime - 1 is
    // refused while MinimumListenTime passes; a start 3599 s after the clock passes, and 3600 s
    // does not.
    struct Case {
        ScrobblePlay play;
        bool queued;
    } cases[] = {
        {Play("", "T", kNow - 100), false},
        {Play("A", " \t", kNow - 100), false},
        {Play("A", "T", ListenBrainzService::MinimumListenTime - 1), false},
        {Play("A", "T", ListenBrainzService::MinimumListenTime), true},
        {Play("A", "T", kNow + 3599), true},
        {Play("A", "T", kNow + 3600), false},
    };
    std::size_t expected = 0;
    // Each case is checked against a running total, so a wrongly accepted or refused play shows up
    // at its own case.
    for (const Case& c : cases) {
        lb->Queue(c.play);
        expected += c.queued;
        EXPECT_EQ(lb->GetQueueSize(), expected) << c.play.title << " at " << c.play.startTime;
    }
    EXPECT_EQ(server.RequestCount(), 0u);  // switched off: nothing goes out
}

TEST_F(ListenBrainzTest, NamesAreCleanedAndCutSoThatAListenStaysSmall) {
    auto lb = Make(Config());
    // The cut never splits a character: the two bytes of the accent would end past 1000.
    lb->Queue(Play(std::string("Nul\0Tab\tEnd", 11), std::string(999, 'y') + "\xC3\xA9" + std::string(2000, 'z'),
                   kNow - 100));
    ASSERT_TRUE(WaitFor([&] { return lb->GetQueueSize() == 0; }));
    // The artist's NUL and tab are each replaced by a space.
    const json listen = Body(server.Requests().at(0))["payload"][0]["track_metadata"];
    EXPECT_EQ(listen["artist_name"], "Nul Tab End");
    // A 1000-byte cut would fall between the two bytes of the accented character at bytes 999 and
    // 1000, so the title ends after the 999 'y' characters.
    EXPECT_EQ(listen["track_name"], std::string(999, 'y'));
    // The whole request stays under 10240 bytes even though the title was 3001 bytes.
    EXPECT_LT(server.Requests().at(0).body.size(), 10240u);
}

TEST_F(ListenBrainzTest, UnsentListensSurviveARestartAndGoLaterAsOneImport) {
    const std::string queue = QueueFile(ListenBrainzService::QueueFileName);
    {
        // Nobody listens there: every attempt fails and the plays stay.
        auto c = Config(queue);
        // No server answers on this port, so every send fails.
        c.apiUrl = "http://127.0.0.1:" + std::to_string(LocalHttpServer::UnusedPort());
        auto lb = Make(c);
        for (int i = 0; i < 3; ++i) lb->Queue(Play("A", "T" + std::to_string(i), kNow - 1000 + i, 200, "B"));
        // SO_RetryLater means the failure was treated as temporary and the plays were kept.
        ASSERT_TRUE(WaitFor([&] { return lb->GetLastOutcome() == QueuedScrobbler::SO_RetryLater; }));
        EXPECT_EQ(lb->GetQueueSize(), 3u);
    }
    struct stat st {};
    ASSERT_EQ(stat(queue.c_str(), &st), 0);
    // The saved queue must be readable and writable by the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // names of plays are the user's business

    // A fresh instance on the same file loads the three saved plays and sends them together.
    auto lb = Make(Config(queue));
    ASSERT_TRUE(WaitFor([&] { return lb->GetQueueSize() == 0; }));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const json body = Body(requests[0]);
    // Saved plays go out as one "import" holding all three in queue order, each with its own
    // listened_at and release_name.
    EXPECT_EQ(body["listen_type"], "import");
    ASSERT_EQ(body["payload"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body["payload"][i]["listened_at"], kNow - 1000 + i);
        EXPECT_EQ(body["payload"][i]["track_metadata"]["track_name"], "T" + std::to_string(i));
        EXPECT_EQ(body["payload"][i]["track_metadata"]["release_name"], "B");
    }
    // The file no longer holds them: a third run sends nothing.
    lb.reset();
    auto third = Make(Config(queue));
    EXPECT_EQ(third->GetQueueSize(), 0u);
}

TEST_F(ListenBrainzTest, RepliesDecideWhetherAListenIsKeptDroppedOrWaitsForANewToken) {
    struct Case {
        int status;
        std::size_t keptAfterFirstReply;
        bool needsAuth;
    } cases[] = {
        {400, 0, false},  // the listen is wrong: never resent unchanged
        {401, 1, true},   // the token is refused: the listen waits for a new one
        {503, 1, false},  // the service is down: retried later
        {500, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::atomic<int> calls{0};
        // The first call gets the case's status and later calls succeed, so calls counts the
        // attempts.
        Script([&](const HttpRequest&) {
            return ++calls == 1 ? Reply(c.status, R"({"code":)" + std::to_string(c.status) + R"(,"error":"no"})")
                                : Reply(200, R"({"status":"ok"})");
        });
        auto lb = Make(Config());
        lb->Queue(Play("A", "T", kNow - 100));
        // The first reply has been handled once the last outcome is no longer SO_None.
        ASSERT_TRUE(WaitFor([&] { return calls.load() >= 1 && lb->GetLastOutcome() != QueuedScrobbler::SO_None; }));
        EXPECT_EQ(lb->NeedsAuthentication(), c.needsAuth);
        if (c.needsAuth) {
            // After a 401 the listen is held: no further request within 300 ms while
            // NeedsAuthentication is true.
            Settle();
            EXPECT_EQ(calls.load(), 1);  // nothing more until the token changes
            EXPECT_EQ(lb->GetQueueSize(), 1u);
            // The token is set to the same value; the test expects this call alone to release the
            // held listen.
            lb->SetToken(kToken);
        }
        if (c.keptAfterFirstReply) {
            // Sent again after the back-off, now as an import of a saved listen.
            ASSERT_TRUE(WaitFor([&] { return lb->GetQueueSize() == 0; }));
            // Exactly two calls: the first reply and the successful resend.
            EXPECT_EQ(calls.load(), 2);
            const auto requests = server.Requests();
            EXPECT_EQ(Body(requests.back())["listen_type"], "import");
        } else {
            // On 400 the listen is dropped at once; Settle confirms that no resend follows.
            Settle();
            EXPECT_EQ(lb->GetQueueSize(), 0u);
            EXPECT_EQ(calls.load(), 1);
        }
        // Each case gets its own service, and this one is stopped before the next case installs
        // its handler.
        lb.reset();
        // server.Requests() keeps growing; the next case counts on its own.
    }
}

TEST_F(ListenBrainzTest, ARefusedImportIsSentListenByListenSoOnlyTheBadOneIsLost) {
    const std::string queue = QueueFile("q.json");
    {
        // Disabled, so the three plays only reach the file.
        auto lb = Make(Config(queue), false);
        for (const char* t : {"Good1", "Bad", "Good2"}) lb->Queue(Play("A", t, kNow - 500));
    }
    // Any body naming "Bad" is refused with 400, including the first import that carries all three
    // listens.
    Script([](const HttpRequest& r) {
        return r.body.find("\"Bad\"") != std::string::npos ? Reply(400, R"({"code":400,"error":"bad listen"})")
                                                           : Reply(200, R"({"status":"ok"})");
    });
    auto lb = Make(Config(queue));
    ASSERT_TRUE(WaitFor([&] { return lb->GetQueueSize() == 0; }));
    const auto requests = server.Requests();
    // Four requests: the refused three-listen import, then one request for each listen in queue
    // order.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(Body(requests[0])["payload"].size(), 3u);
    std::vector<std::string> one;
    for (size_t i = 1; i < requests.size(); ++i) {
        const json body = Body(requests[i]);
        ASSERT_EQ(body["payload"].size(), 1u);
        one.push_back(body["payload"][0]["track_metadata"]["track_name"]);
    }
    EXPECT_EQ(one, (std::vector<std::string>{"Good1", "Bad", "Good2"}));
}

TEST_F(ListenBrainzTest, RateLimitHeadersHoldTheNextRequestBack) {
    // 429 names the wait in seconds; so does a success that used the window's last request.
    struct Case {
        HttpResponse first;
    } cases[] = {
        {Reply(429, R"({"code":429,"error":"slow down"})", {"X-RateLimit-Remaining: 0", "X-RateLimit-Reset-In: 1"})},
        {Reply(200, R"({"status":"ok"})", {"X-RateLimit-Limit: 30", "X-RateLimit-Remaining: 0",
                                            "X-RateLimit-Reset-In: 1"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.status);
        std::mutex timesLock;
        std::vector<std::chrono::steady_clock::time_point> times;
        Script([&](const HttpRequest&) {
            std::lock_guard<std::mutex> lock(timesLock);
            times.push_back(std::chrono::steady_clock::now());
            // times records each arrival under the lock; only the first request gets the case's
            // reply.
            return times.size() == 1 ? c.first : Reply(200, R"({"status":"ok"})");
        });
        auto lb = Make(Config());
        lb->Queue(Play("A", "T1", kNow - 100));
        // After a 200 the queue is already empty, so a second play is needed to see whether the
        // next request is held back.
        if (c.first.status == 200) {
            ASSERT_TRUE(WaitFor([&] { return lb->GetQueueSize() == 0; }));
            lb->Queue(Play("A", "T2", kNow - 50));
        }
        ASSERT_TRUE(WaitFor([&] { return lb->GetQueueSize() == 0 && times.size() == 2; }));
        std::lock_guard<std::mutex> lock(timesLock);
        // Not before the second the service named (the retry back-off alone is 40 ms).
        EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(950));
    }
}

TEST_F(ListenBrainzTest, ASlowReplyIsGivenUpAndTheListenSentAgain) {
    std::atomic<int> calls{0};
    Script([&](const HttpRequest&) {
        HttpResponse r = Reply(200, R"({"status":"ok"})");
        if (++calls == 1) r.delayMs = 8000;  // longer than a request may take
        return r;
    });
    auto lb = Make(Config());
    lb->Queue(Play("A", "T", kNow - 100));
    // The first attempt is abandoned and logged as ERROR_INTERNET_TIMEOUT; the resend succeeds,
    // making two calls.
    ASSERT_TRUE(WaitFor([&] { return lb->GetQueueSize() == 0; }));
    EXPECT_EQ(calls.load(), 2);
    EXPECT_TRUE(log.sink->Contains("ERROR_INTERNET_TIMEOUT"));
}

TEST_F(ListenBrainzTest, StoppingCutsARequestInFlightShortAndKeepsTheListen) {
    const std::string queue = QueueFile("q.json");
    Script([](const HttpRequest&) {
        HttpResponse r = Reply(200, R"({"status":"ok"})");
        r.delayMs = 30000;
        return r;
    });
    // Changes the fixture's session timeouts from (3000, 1) to (3000, 60); shutdown must still
    // finish long before the 30 s reply delay.
    session.SetTimeouts(3000, 60);
    auto lb = Make(Config(queue));
    lb->Queue(Play("A", "T", kNow - 100));
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }));
    const auto started = std::chrono::steady_clock::now();
    // Destroying the service mid-request must return in under 10 s, even though the server holds
    // the reply for 30 s.
    lb.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // A disabled instance on the same file only reads it: the listen whose request was cut short
    // is still saved.
    EXPECT_EQ(Make(Config(queue), false)->GetQueueSize(), 1u);
}

TEST_F(ListenBrainzTest, TokenValidation) {
    // A 200 with valid true yields TC_Valid and the user name; valid false or a 400 gives
    // TC_Invalid; a 502 or a non-JSON body gives TC_NoAnswer.
    struct Case {
        HttpResponse reply;
        ListenBrainzService::TokenCheck expected;
        std::string user;
    } cases[] = {
        {Reply(200, R"({"code":200,"message":"Token valid.","valid":true,"user_name":"listener"})"),
         ListenBrainzService::TC_Valid, "listener"},
        {Reply(200, R"({"code":200,"message":"Token invalid.","valid":false})"), ListenBrainzService::TC_Invalid, ""},
        {Reply(400, R"({"code":400,"error":"You need to provide an Authorization header."})"),
         ListenBrainzService::TC_Invalid, ""},
        {Reply(502, "<html>gateway</html>"), ListenBrainzService::TC_NoAnswer, ""},
        {Reply(200, "not json"), ListenBrainzService::TC_NoAnswer, ""},
    };
    for (const Case& c : cases) {
        Script([&](const HttpRequest&) { return c.reply; });
        std::string user;
        EXPECT_EQ(ListenBrainzService::ValidateToken(&session, server.Url("/"), kToken, "UA/1", &user), c.expected)
            << c.reply.body;
        EXPECT_EQ(user, c.user);
        const HttpRequest r = server.Requests().back();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.Path(), "/1/validate-token");
        EXPECT_EQ(r.Header("Authorization"), "Token " + kToken);
    }
    // An empty token is TC_Invalid without any request, shown by the unchanged request count.
    const std::size_t asked = server.RequestCount();
    EXPECT_EQ(ListenBrainzService::ValidateToken(&session, server.Url("/"), "", "UA/1", nullptr),
              ListenBrainzService::TC_Invalid);
    EXPECT_EQ(server.RequestCount(), asked);
    // An unreachable server gives TC_NoAnswer, not TC_Invalid.
    EXPECT_EQ(ListenBrainzService::ValidateToken(
                  &session, "http://127.0.0.1:" + std::to_string(LocalHttpServer::UnusedPort()), kToken, "UA/1", nullptr),
              ListenBrainzService::TC_NoAnswer);
}

TEST_F(ListenBrainzTest, SettingsKeepTokenAndSwitch) {
    testsupport::TempDir home;
    IniAppSettings settings;
    settings.Open(home.file("harmoria.ini"));
    // Only ApiUrl is written, so Create starts disabled and with no token.
    settings.WriteString("ListenBrainz", "ApiUrl", server.Url("/"));
    auto lb = std::unique_ptr<ListenBrainzService>(
        ListenBrainzService::Create(&session, &settings, QueueFile("q.json")));
    EXPECT_FALSE(lb->IsEnabled());
    EXPECT_EQ(lb->GetToken(), "");
    EXPECT_EQ(lb->GetApiUrl(), server.Url("/"));
    EXPECT_EQ(lb->GetUserAgent().rfind("Harmoria/", 0), 0u);
    lb->SetToken(kToken);
    lb->SetEnabled(true);
    lb->SetContact("me@example.org");
    // The second Create must read back the token, the switch and the contact saved here.
    lb->SaveSettings(settings);
    auto again = std::unique_ptr<ListenBrainzService>(
        ListenBrainzService::Create(&session, &settings, QueueFile("q.json")));
    EXPECT_TRUE(again->IsEnabled());
    EXPECT_EQ(again->GetToken(), kToken);
    EXPECT_EQ(again->GetContact(), "me@example.org");
    // The contact appears in the user agent inside "( ... )".
    EXPECT_NE(again->GetUserAgent().find("( me@example.org )"), std::string::npos);
}

}  // namespace
