/*
 * Tests LastFMServices, a handshake-then-submit client with a worker thread, against a
 * LocalHttpServer whose "/" path answers handshakes and whose "/submit" path takes posted plays.
 * Fast supplies short intervals and a fixed clock at kNow, so timestamps and tokens can be
 * predicted. Script swaps the reply functions under a lock while the server thread calls them. The
 * tests cover queue filtering and encoding, cutting long values, handshake and submit reply codes,
 * retry and session-renewal rules, shutdown, account checks and the password box.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/IniAppSettings.h"
#include "core/LogCapture.h"
#include "info/InternetSession.h"
#include "platform/openssl/cMD5.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "tracking/LastFMServices.h"

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

constexpr std::uint32_t kNow = 1700000000;
const std::string kDigest = "5eb65d433a752f20d1da4eb86c784c8a";  // md5("secret")

// Polls every 5 ms until done returns true; false means the deadline of ms milliseconds passed
// first.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Any status other than 200 gets the reason text "Error".
HttpResponse Reply(const std::string& body, int status = 200) {
    HttpResponse r;
    r.body = body;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Error";
    return r;
}

// A start of 0 leaves the play unstamped, and the queue then stamps it from the clock, as the
// queue test shows.
LastFMTrack Play(const std::string& artist, const std::string& title, std::uint32_t length,
                 std::uint32_t start = 0, const std::string& album = "") {
    LastFMTrack t;
    t.artist = artist;
    t.title = title;
    t.length = length;
    t.startTime = start;
    t.album = album;
    return t;
}

// A scrobbling server of our own: "/" answers handshakes, "/submit" takes posts.
class LastFMTest : public ::testing::Test {
protected:
    // The handler runs on the server's thread and takes scriptLock before reading the reply
    // functions. An empty function falls back to a default: a handshake answering OK with session
    // SESSION1 and this server's submit URL, or "OK" for posts.
    LastFMTest()
        : server([this](const HttpRequest& req) {
              std::lock_guard<std::mutex> lock(scriptLock);
              if (req.Path() == "/submit") return onSubmit ? onSubmit(req) : Reply("OK\n");
              return onHandshake ? onHandshake(req) : Reply("OK\nSESSION1\nhttp://np/\n" + server.Url("/submit") + "\n");
          }) {}

    // now always returns kNow, so handshake tokens and the stamps of unstamped plays are
    // predictable.
    LastFMServices::Config Fast(std::chrono::milliseconds handshakeInterval = std::chrono::milliseconds(50)) {
        LastFMServices::Config c;
        c.handshakeUrl = server.Url("/");
        c.passInterval = std::chrono::milliseconds(10);
        c.handshakeInterval = handshakeInterval;
        c.turn = std::chrono::milliseconds(2);
        c.now = [] { return kNow; };
        return c;
    }
    std::unique_ptr<LastFMServices> Make(LastFMServices::Config c) {
        auto s = std::make_unique<LastFMServices>(&session, std::move(c));
        s->SetUser("listener");
        s->SetPassword(kDigest);
        return s;
    }
    // Both functions are replaced under one lock, so a request never pairs a new handshake
    // function with an old submit function. Passing nullptr restores the default.
    void Script(std::function<HttpResponse(const HttpRequest&)> handshake,
                std::function<HttpResponse(const HttpRequest&)> submit) {
        std::lock_guard<std::mutex> lock(scriptLock);
        onHandshake = std::move(handshake);
        onSubmit = std::move(submit);
    }
    std::vector<HttpRequest> Requests(const std::string& path) {
        std::vector<HttpRequest> out;
        for (const HttpRequest& r : server.Requests())
            if (r.Path() == path) out.push_back(r);
        return out;
    }

    ScopedLogCapture log;
    InternetSession session{"HarmoriaTest/1.0"};
    std::mutex scriptLock;
    std::function<HttpResponse(const HttpRequest&)> onHandshake, onSubmit;
    // server is declared last, so it is constructed after the members its handler reads and
    // destroyed before them.
    LocalHttpServer server;
};

TEST_F(LastFMTest, QueueKeepsValidPlaysStampsThemAndPostsThemEncoded) {
    // Hand-shakes are refused, so the worker never posts on its own.
    Script([](const HttpRequest&) { return Reply("BADAUTH\n"); }, nullptr);
    auto lastfm = Make(Fast(std::chrono::minutes(10)));
    // A play that is too short (29 seconds), one with no artist and one with no title are each
    // refused; 30 seconds is accepted further down.
    lastfm->QueueTrack(Play("A", "T", 29));
    lastfm->QueueTrack(Play("", "T", 300));
    lastfm->QueueTrack(Play("A", "", 300));
    EXPECT_EQ(lastfm->GetQueueSize(), 0u);
    lastfm->QueueTrack(Play("Simon & Garfunkel", "The Boxer", 600, 0, "Bridge Over"));
    lastfm->QueueTrack(Play("AC+DC", "100% = 1", 300));
    lastfm->QueueTrack(Play("X", "Caf\xC3\xA9", 30, 12345));
    EXPECT_EQ(lastfm->GetQueueSize(), 3u);
    // The worker's refused hand-shake is over before we post ourselves.
    ASSERT_TRUE(WaitFor([&] { return lastfm->GetLastError() == LastFMServices::ERR_BadAuth; }));

    // The expected stamps come from the fixed clock: kNow minus 240 for the 600-second play and
    // minus 150 for the 300-second one, while the play given 12345 keeps it. Encoding turns '/'
    // into %2F, '&' into %26, '+' into %2B, '%' into %25, '=' into %3D and a space into '+'. é is
    // sent as its two UTF-8 bytes, %C3%A9.
    ASSERT_TRUE(lastfm->SubmitTracks("sess/1", server.Url("/submit")));
    const auto posts = Requests("/submit");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body,
              "s=sess%2F1"
              "&a[0]=Simon+%26+Garfunkel&t[0]=The+Boxer&i[0]=1699999760&o[0]=P&r[0]=&l[0]=600&b[0]=Bridge+Over&n[0]=0&m[0]="
              "&a[1]=AC%2BDC&t[1]=100%25+%3D+1&i[1]=1699999850&o[1]=P&r[1]=&l[1]=300&b[1]=&n[1]=0&m[1]="
              "&a[2]=X&t[2]=Caf%C3%A9&i[2]=12345&o[2]=P&r[2]=&l[2]=30&b[2]=&n[2]=0&m[2]=");
    EXPECT_EQ(lastfm->GetState(), LastFMServices::ST_Succeeded);
    EXPECT_EQ(lastfm->GetQueueSize(), 3u);  // only the worker removes what was posted
    // The session value is masked with asterisks in the log, and no part of it appears anywhere
    // else in the log.
    EXPECT_TRUE(log.sink->Contains("postingData 's=********&a[0]=Simon+%26+Garfunkel"));
    EXPECT_FALSE(log.sink->Contains("sess"));
}

TEST_F(LastFMTest, LongValuesAreCutOnWholeCharacters) {
    Script([](const HttpRequest&) { return Reply("BADAUTH\n"); }, nullptr);
    auto lastfm = Make(Fast(std::chrono::minutes(10)));
    std::string title;
    for (int i = 0; i < 400; ++i) title += "\xC3\xA9";  // 6 encoded bytes each
    lastfm->QueueTrack(Play("A", title, 100));
    ASSERT_TRUE(WaitFor([&] { return lastfm->GetLastError() == LastFMServices::ERR_BadAuth; }));
    ASSERT_TRUE(lastfm->SubmitTracks("s", server.Url("/submit")));
    const std::string body = Requests("/submit").at(0).body;
    const size_t start = body.find("&t[0]=") + 6;
    const std::string sent = body.substr(start, body.find('&', start) - start);
    // 996 encoded characters are 166 whole é characters of 6 encoded bytes each. The cut never
    // splits a character, so the value ends with a complete %C3%A9.
    EXPECT_EQ(sent.size(), 996u);
    EXPECT_EQ(sent.substr(sent.size() - 6), "%C3%A9");
}

// Each case starts from "prev" outputs. A failed handshake leaves them unchanged, and so does a
// missing line, as the "OK\nS2\n" case shows for the submission URL.
TEST_F(LastFMTest, HandShakeRepliesAndTheRequest) {
    struct Case {
        std::string reply;
        int status;
        bool ok;
        int error;
        std::string session, submission;
    };
    // The error numbers are 1 for BANNED, 2 for BADAUTH and 3 for BADTIME. 5 covers FAILED and
    // malformed replies (CRLF line ends, no line break). 7 covers a non-200 status, even with an
    // OK body.
    const Case cases[] = {
        {"OK\nS1\nhttp://np/\nhttp://sub/\nextra\n", 200, true, 0, "S1", "http://sub/"},
        {"OK\nS2\n", 200, true, 0, "S2", "prev"},
        {"BANNED\n", 200, false, 1, "prev", "prev"},
        {"BADAUTH\n", 200, false, 2, "prev", "prev"},
        {"BADTIME\n", 200, false, 3, "prev", "prev"},
        {"FAILED Plugin bug: please update\n", 200, false, 5, "prev", "prev"},
        {"OK\r\nS3\n", 200, false, 5, "prev", "prev"},
        {"OK", 200, false, 5, "prev", "prev"},
        {"OK\nS4\n", 503, false, 7, "prev", "prev"},
    };
    auto lastfm = Make(Fast());
    // A user name containing '&' and '=' must be encoded inside the u parameter rather than adding
    // parameters of its own.
    lastfm->SetUser("me&x=1");
    for (const Case& c : cases) {
        Script([&](const HttpRequest&) { return Reply(c.reply, c.status); }, nullptr);
        std::string sid = "prev", np = "prev", sub = "prev";
        EXPECT_EQ(lastfm->HandShake(sid, np, sub), c.ok) << c.reply;
        EXPECT_EQ(lastfm->GetLastError(), c.error) << c.reply;
        EXPECT_EQ(lastfm->GetState(), c.ok ? LastFMServices::ST_Succeeded : LastFMServices::ST_Failed);
        EXPECT_EQ(sid, c.session) << c.reply;
        EXPECT_EQ(sub, c.submission) << c.reply;
    }
    const HttpRequest req = Requests("/").at(0);
    EXPECT_EQ(req.Query("hs"), "true");
    EXPECT_EQ(req.Query("p"), "1.2.1");
    EXPECT_EQ(req.Query("c"), "hmp");
    EXPECT_EQ(req.Query("v"), "1.0");
    EXPECT_EQ(req.Query("u"), "me%26x%3D1");
    EXPECT_EQ(req.Query("t"), std::to_string(kNow));
    // The auth token is the MD5 of the stored digest followed by the timestamp, and both come from
    // the test's fixed values.
    const std::string token = cMD5::LowerHex(kDigest + std::to_string(kNow));
    EXPECT_EQ(req.Query("a"), token);
    // Neither the token nor the digest reaches the log.
    EXPECT_TRUE(log.sink->Contains("About to request: '" + server.Url("/") + "?hs=true&p=1.2.1&c=hmp&v=1.0&u=me%26x%3D1&t=1700000000&a=********'"));
    EXPECT_FALSE(log.sink->Contains(token));
    EXPECT_FALSE(log.sink->Contains(kDigest));
    EXPECT_TRUE(log.sink->Contains("LastFMServices::HandShake. fail: 'BADAUTH'."));
    EXPECT_TRUE(log.sink->Contains("LastFMServices::HandShake. fail: Communication Error."));
}

TEST_F(LastFMTest, SubmitReplies) {
    auto lastfm = Make(Fast(std::chrono::minutes(10)));
    Script([](const HttpRequest&) { return Reply("BADAUTH\n"); }, nullptr);
    lastfm->QueueTrack(Play("A", "T", 100));
    ASSERT_TRUE(WaitFor([&] { return lastfm->GetLastError() == LastFMServices::ERR_BadAuth; }));
    // An empty session or an empty submit URL fails at once, without contacting the server.
    EXPECT_FALSE(lastfm->SubmitTracks("", server.Url("/submit")));
    EXPECT_FALSE(lastfm->SubmitTracks("s", ""));
    EXPECT_TRUE(Requests("/submit").empty());
    const struct {
        const char* reply;
        int status;
        bool ok;
        int error;
    } cases[] = {
        {"OK\n", 200, true, 0},
        {"BADSESSION\n", 200, false, 4},
        {"FAILED Something\n", 200, false, 5},
        {"OK\n", 500, false, 7},
    };
    for (const auto& c : cases) {
        Script([](const HttpRequest&) { return Reply("BADAUTH\n"); },
               [&](const HttpRequest&) { return Reply(c.reply, c.status); });
        EXPECT_EQ(lastfm->SubmitTracks("s", server.Url("/submit")), c.ok) << c.reply;
        EXPECT_EQ(lastfm->GetLastError(), c.error) << c.reply;
    }
    EXPECT_TRUE(log.sink->Contains("LastFMServices::SubmitTracks. Track Failed (4):'BADSESSION"));
    EXPECT_TRUE(log.sink->Contains("LastFMServices::SubmitTracks. DownloadWebPage Failed"));
}

TEST_F(LastFMTest, ElevenPlaysWhileOfflineGoInOnePost) {
    std::atomic<bool> online{false};
    Script([&](const HttpRequest&) {
               return online ? Reply("OK\nSID\nhttp://np/\n" + server.Url("/submit") + "\n") : Reply("", 503);
           },
           nullptr);
    auto lastfm = Make(Fast());
    for (int i = 0; i < 11; ++i) lastfm->QueueTrack(Play("Artist", "Title " + std::to_string(i), 200));
    // The queue holds at most ten plays, so the eleventh is not kept.
    EXPECT_EQ(lastfm->GetQueueSize(), 10u);
    // The unavailable handshake (status 503) shows up as a communication error. Once online, the
    // worker's next handshake succeeds and all ten plays go out in one post.
    ASSERT_TRUE(WaitFor([&] { return lastfm->GetLastError() == LastFMServices::ERR_CommunicationError; }));
    online = true;
    ASSERT_TRUE(WaitFor([&] { return lastfm->GetQueueSize() == 0; }));
    const auto posts = Requests("/submit");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].body.find("&t[9]=Title+9&"), std::string::npos);
    EXPECT_EQ(posts[0].body.find("a[10]"), std::string::npos);
    EXPECT_EQ(posts[0].body.find("Title+10"), std::string::npos);
    // rfind with position 0 checks that the body starts with the session returned by the
    // handshake.
    EXPECT_EQ(posts[0].body.rfind("s=SID&", 0), 0u);
}

// With a ten-minute handshake interval, a refused handshake is not repeated within 200 ms and
// nothing is posted, so the play stays queued.
TEST_F(LastFMTest, RefusedHandShakeWaitsBeforeTheNextAttempt) {
    Script([](const HttpRequest&) { return Reply("BADAUTH\n"); }, nullptr);
    auto lastfm = Make(Fast(std::chrono::minutes(10)));
    lastfm->QueueTrack(Play("A", "T", 100));
    ASSERT_TRUE(WaitFor([&] { return lastfm->GetLastError() == LastFMServices::ERR_BadAuth; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Requests("/").size(), 1u);
    EXPECT_TRUE(Requests("/submit").empty());
    EXPECT_EQ(lastfm->GetQueueSize(), 1u);
}

TEST_F(LastFMTest, EveryThirdFailedPostInARowRenewsTheSession) {
    Script(nullptr, [](const HttpRequest&) { return Reply("FAILED busy\n"); });
    // A handshake interval of 0 lets the worker retry at once, so the request pattern builds up
    // quickly.
    auto lastfm = Make(Fast(std::chrono::milliseconds(0)));
    lastfm->QueueTrack(Play("A", "T", 100));
    ASSERT_TRUE(WaitFor([&] { return Requests("/submit").size() >= 8; }));
    // Destroying the client stops its worker, so the recorded requests no longer grow while the
    // pattern is read.
    lastfm.reset();
    // Hand-shake, three failed posts, hand-shake, three failed posts, ...
    std::string pattern;
    for (const HttpRequest& r : server.Requests()) pattern += r.Path() == "/submit" ? 'S' : 'H';
    ASSERT_GE(pattern.size(), 11u);
    EXPECT_EQ(pattern.substr(0, 11), "HSSSHSSSHSS") << pattern;
}

TEST_F(LastFMTest, SuccessResetsTheFailureCount) {
    std::atomic<int> posts{0};
    Script(nullptr, [&](const HttpRequest&) {
        const int n = ++posts;
        // Posts 1 and 2 fail and post 3 succeeds, emptying the queue; posts 4 and 5 fail and post
        // 6 succeeds. Without a reset, post 4 would be the third failure and force a new
        // handshake, so a single handshake shows the count went back to zero at post 3.
        return Reply(n == 3 || n >= 6 ? "OK\n" : "FAILED busy\n");
    });
    auto lastfm = Make(Fast(std::chrono::milliseconds(0)));
    lastfm->QueueTrack(Play("A", "T", 100));
    ASSERT_TRUE(WaitFor([&] { return lastfm->GetQueueSize() == 0; }));
    lastfm->QueueTrack(Play("B", "U", 100));
    ASSERT_TRUE(WaitFor([&] { return lastfm->GetQueueSize() == 0; }));
    // Two failures, a success, two failures, a success: the session was never renewed.
    EXPECT_EQ(Requests("/").size(), 1u);
    EXPECT_EQ(posts.load(), 6);
}

TEST_F(LastFMTest, PlaysQueuedDuringAPostStayQueued) {
    std::atomic<int> posts{0};
    Script(nullptr, [&](const HttpRequest&) {
        HttpResponse r = Reply("OK\n");
        // Only the first post is held back for 400 ms, so the second play is queued while that
        // post is still in flight.
        if (++posts == 1) r.delayMs = 400;
        return r;
    });
    auto lastfm = Make(Fast());
    lastfm->QueueTrack(Play("Early", "One", 100));
    ASSERT_TRUE(WaitFor([&] { return posts.load() == 1; }));
    lastfm->QueueTrack(Play("Late", "Two", 100));
    ASSERT_TRUE(WaitFor([&] { return posts.load() == 2 && lastfm->GetQueueSize() == 0; }));
    const auto sent = Requests("/submit");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body.find("Late"), std::string::npos);
    // The second post holds only the late play, at index 0, and the early play is not sent again.
    EXPECT_NE(sent[1].body.find("a[0]=Late&"), std::string::npos);
    EXPECT_EQ(sent[1].body.find("Early"), std::string::npos);
}

TEST_F(LastFMTest, DestroyingStopsAPostInFlight) {
    Script(nullptr, [](const HttpRequest&) {
        HttpResponse r = Reply("OK\n");
        r.delayMs = 30000;
        return r;
    });
    auto lastfm = Make(Fast());
    lastfm->QueueTrack(Play("A", "T", 100));
    ASSERT_TRUE(WaitFor([&] { return Requests("/submit").size() == 1; }));
    const auto started = std::chrono::steady_clock::now();
    lastfm.reset();
    // The server holds the post for 30 seconds, so a reset under 10 seconds shows that destruction
    // does not wait for the reply. The log then reports the play left unsubmitted.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(log.sink->Contains("LastFM::WorkingThread. Exit"));
    EXPECT_TRUE(log.sink->Contains("LastFMServices::~LastFMServices. 1 plays not submitted"));
}

// CheckAccount refuses an empty user or password before sending any request. With both set it
// handshakes once per call: true on the default OK reply and false on BADAUTH, two requests in
// all.
TEST_F(LastFMTest, AccountCheckHandShakesOnlyWithUserAndPassword) {
    EXPECT_FALSE(LastFMServices::CheckAccount(&session, "", kDigest, Fast()));
    EXPECT_FALSE(LastFMServices::CheckAccount(&session, "listener", "", Fast()));
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(LastFMServices::CheckAccount(&session, "listener", kDigest, Fast()));
    Script([](const HttpRequest&) { return Reply("BADAUTH\n"); }, nullptr);
    EXPECT_FALSE(LastFMServices::CheckAccount(&session, "listener", kDigest, Fast()));
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST(LastFMAccount, PasswordBoxAndSettings) {
    const std::string stored = "0123456789abcdef0123456789abcdef";
    // A stored digest shows as six asterisks. Leaving those asterisks unchanged keeps the stored
    // digest, while any other text is hashed as a new password after being cut to its first 29
    // characters.
    EXPECT_EQ(LastFMServices::PasswordBoxText(stored), "******");
    EXPECT_EQ(LastFMServices::PasswordBoxText(""), "");
    EXPECT_EQ(LastFMServices::DigestFromPasswordBox("******", stored), stored);
    EXPECT_EQ(LastFMServices::DigestFromPasswordBox("secret", stored), kDigest);
    EXPECT_EQ(LastFMServices::DigestFromPasswordBox(std::string(29, 'p') + "ignored", stored),
              cMD5::LowerHex(std::string(29, 'p')));

    testsupport::TempDir dir;
    IniAppSettings settings;
    ASSERT_TRUE(settings.Open(dir.file("harmoria.ini")));
    settings.WriteString("LastFM", "User", "listener");
    settings.WriteString("LastFM", "Pass", kDigest);
    // Creation accepts a null session, and the user and digest are read from the LastFM section of
    // the settings.
    std::unique_ptr<LastFMServices> lastfm(LastFMServices::Create(nullptr, &settings));
    EXPECT_EQ(lastfm->GetUser(), "listener");
    EXPECT_EQ(lastfm->GetPassword(), kDigest);
    EXPECT_EQ(lastfm->GetState(), LastFMServices::ST_NeverConnected);
    lastfm->SetUser("other");
    lastfm->SaveSettings(settings);
    std::string user;
    settings.ReadString("LastFM", "User", user, "");
    EXPECT_EQ(user, "other");
    // Only the digest is saved, so the plain word "secret" never reaches the file.
    EXPECT_EQ(testsupport::ReadFile(dir.file("harmoria.ini")).find("secret"), std::string::npos);

    // Without a session every exchange fails at once, as a communication error.
    std::string sid, np, sub;
    EXPECT_FALSE(lastfm->HandShake(sid, np, sub));
    EXPECT_EQ(lastfm->GetLastError(), LastFMServices::ERR_CommunicationError);
}

}  // namespace
