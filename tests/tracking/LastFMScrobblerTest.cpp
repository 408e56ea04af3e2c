/*
 * Exercises LastFMScrobbler against a local HTTP server provided by the ServiceTest fixture. It
 * covers request signing, desktop token-and-session authorisation, now-playing calls, batching of
 * queued plays, and how error codes choose between resending, dropping and authorising again. It
 * also covers length filtering and settings round trips. Tests script the server's replies, build
 * scrobblers with fast timing through Make, and inspect the recorded requests through Signed,
 * which recomputes each signature independently with ExpectedSignature.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/IniAppSettings.h"
#include "platform/openssl/cMD5.h"
#include "tracking/LastFMScrobbler.h"
#include "tracking/ScrobbleTestSupport.h"

using namespace scrobbletest;

namespace {

constexpr std::uint32_t kNow = 1700000000;
const std::string kKey = "apikey0123456789";
const std::string kSecret = "sharedsecretABCDEF";
const std::string kSession = "sessionkey-d580d57f";

// A successful XML scrobble reply reporting one play accepted and none ignored; tests that need
// the queue to drain answer with it.
const char* const kScrobbled = R"(<?xml version="1.0" encoding="utf-8"?>
<lfm status="ok"><scrobbles accepted="1" ignored="0"><scrobble><track corrected="0">T</track>
<artist corrected="0">A</artist><album corrected="0"></album><albumArtist corrected="0"></albumArtist>
<timestamp>1287140447</timestamp><ignoredMessage code="0"></ignoredMessage></scrobble></scrobbles></lfm>)";

// Builds a failed XML reply carrying the given error code, the form the error-handling cases feed
// back to the scrobbler.
std::string Failed(int code) {
    return "<lfm status=\"failed\"><error code=\"" + std::to_string(code) + "\">no</error></lfm>";
}

// What the service checks: every field but api_sig and format, sorted, then the secret.
std::string ExpectedSignature(std::map<std::string, std::string> fields) {
    // std::map iterates keys in byte order, which gives the sorted concatenation; "callback" is
    // skipped as well. Example: {method=m, track=x} signs "methodmtrackx" followed by the secret.
    std::string text;
    for (const auto& [k, v] : fields)
        if (k != "api_sig" && k != "format" && k != "callback") text += k + v;
    return cMD5::LowerHex(text + kSecret);
}

class LastFMScrobblerTest : public ServiceTest {
protected:
    LastFMScrobblerTest() { secrets = {kKey, kSecret, kSession}; }
    // Both URLs point at the local server, so every authorisation and API call in these tests is
    // recorded there.
    LastFMScrobbler::Account Account() {
        LastFMScrobbler::Account a;
        a.apiUrl = server.Url("/2.0/");
        a.authUrl = server.Url("/api/auth/");
        a.apiKey = kKey;
        a.secret = kSecret;
        a.userAgent = "Harmoria/7";
        return a;
    }
    // The queue path defaults to empty. With enabled false the scrobbler still accepts plays into
    // its queue, which the offline setup of the batching test relies on.
    std::unique_ptr<LastFMScrobbler> Make(const std::string& queue = "", bool enabled = true) {
        LastFMScrobbler::Config c;
        c.account = Account();
        c.sessionKey = kSession;
        c.userName = "listener";
        c.queuePath = queue;
        c.timing = FastTiming();
        auto s = std::make_unique<LastFMScrobbler>(&session, std::move(c));
        s->SetEnabled(enabled);
        return s;
    }
    // The fields of a request, after checking that it is signed as the service expects.
    static std::map<std::string, std::string> Signed(const HttpRequest& r) {
        // POST requests carry their fields in the body and other requests in the query. When the
        // target has no '?', find returns npos and npos + 1 wraps to 0, so the whole target is
        // parsed.
        const auto fields = FormFields(r.method == "POST" ? r.body : r.target.substr(r.target.find('?') + 1));
        EXPECT_EQ(r.Path(), "/2.0/");
        EXPECT_EQ(fields.count("api_sig"), 1u);
        // The guard keeps at() from throwing when api_sig is missing; the count check above
        // already records that failure.
        if (fields.count("api_sig")) {
            EXPECT_EQ(fields.at("api_sig"), ExpectedSignature(fields));
        }
        EXPECT_EQ(fields.count("api_key") ? fields.at("api_key") : "", kKey);
        return fields;
    }
};

TEST(LastFMSignature, MatchesTheDocumentedExamplesAndSortsByteWise) {
    EXPECT_EQ(LastFMScrobbler::Signature({{"api_key", "xxxxxxxx"}, {"method", "auth.getSession"}, {"token", "xxxxxxx"}},
                                         "mysecret"),
              "68afb32bee072407a63b6c41f3e1e2b4");
    EXPECT_EQ(LastFMScrobbler::Signature(
                  {{"api_key", "YOUR_API_KEY"}, {"method", "auth.getSession"}, {"token", "YOUR_REQUESTED_TOKEN"}},
                  "YOUR_SECRET"),
              "94539006de89b3c6b3c030bb1e52b9c4");
    // "format", "callback" and a stale api_sig are not signed; "artist[10]" sorts before "artist[1]".
    const LastFMScrobbler::Params p = {{"artist[1]", "b"}, {"artist[10]", "c"}, {"albumArtist[0]", "d"},
                                       {"album[0]", "e"}, {"format", "json"}, {"callback", "f"},
                                       {"api_sig", "old"}};
    // '0' (0x30) sorts before ']' (0x5D), and 'A' (0x41) sorts before '[' (0x5B). That gives the
    // order albumArtist[0], album[0], artist[10], artist[1] in the expected text.
    EXPECT_EQ(LastFMScrobbler::Signature(p, "s"), cMD5::LowerHex("albumArtist[0]dalbum[0]eartist[10]cartist[1]bs"));
    // The form carries every field, values encoded, with the signature.
    EXPECT_EQ(LastFMScrobbler::SignedForm({{"track", "A & B/C"}, {"method", "m"}}, "s"),
              "api_sig=" + cMD5::LowerHex("methodmtrackA & B/Cs") + "&method=m&track=A+%26+B%2FC");
}

// Both reply forms run the same flow: GetToken, then three GetSession calls answered as not yet
// authorised, granted and expired.
TEST_F(LastFMScrobblerTest, DesktopAuthorisationInBothReplyForms) {
    struct Case {
        const char* form;
        std::string token, notYet, session, expired;
    } cases[] = {
        {"xml", R"(<lfm status="ok"><token>cf45fe5a</token></lfm>)", Failed(14),
         R"(<lfm status="ok"><session><name>MyName</name><key>)" + kSession + R"(</key><subscriber>0</subscriber></session></lfm>)",
         Failed(15)},
        {"json", R"({"token":"cf45fe5a"})", R"({"error":14,"message":"This token has not been authorized"})",
         R"({"session":{"name":"MyName","key":")" + kSession + R"(","subscriber":0}})",
         R"({"error":15,"message":"This token has expired"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        std::atomic<int> sessionCalls{0};
        // Token requests are recognised by their method field; every other request counts as a
        // session call, and its position in that count picks the reply.
        Script([&](const HttpRequest& r) {
            const auto f = FormFields(r.target.substr(r.target.find('?') + 1));
            if (f.count("method") && f.at("method") == "auth.getToken") return Reply(200, c.token);
            const int n = ++sessionCalls;
            // The service answers errors with 4xx statuses too.
            return n == 1 ? Reply(403, c.notYet) : n == 2 ? Reply(200, c.session) : Reply(200, c.expired);
        });
        std::string token, message, key, name;
        ASSERT_EQ(LastFMScrobbler::GetToken(&session, Account(), token, message), LastFMScrobbler::AS_Done) << message;
        EXPECT_EQ(token, "cf45fe5a");
        EXPECT_EQ(LastFMScrobbler::AuthPageUrl(Account(), token),
                  server.Url("/api/auth/") + "?api_key=" + kKey + "&token=cf45fe5a");
        EXPECT_EQ(LastFMScrobbler::GetSession(&session, Account(), token, key, name, message), LastFMScrobbler::AS_NotYet);
        EXPECT_EQ(LastFMScrobbler::GetSession(&session, Account(), token, key, name, message), LastFMScrobbler::AS_Done);
        EXPECT_EQ(key, kSession);
        EXPECT_EQ(name, "MyName");
        EXPECT_EQ(LastFMScrobbler::GetSession(&session, Account(), token, key, name, message),
                  LastFMScrobbler::AS_StartOver);

        // The server keeps the requests from earlier passes of the loop, so this pass's token call
        // is fourth from the end: one token call followed by three session calls.
        const auto requests = server.Requests();
        ASSERT_GE(requests.size(), 4u);
        const auto& tokenCall = requests[requests.size() - 4];
        EXPECT_EQ(tokenCall.method, "GET");
        // The token call carries only api_key, method and api_sig.
        EXPECT_EQ(Signed(tokenCall), (std::map<std::string, std::string>{
                                         {"api_key", kKey}, {"api_sig", ExpectedSignature({{"api_key", kKey},
                                                                                           {"method", "auth.getToken"}})},
                                         {"method", "auth.getToken"}}));
        const auto sessionCall = Signed(requests.back());
        EXPECT_EQ(sessionCall.at("method"), "auth.getSession");
        EXPECT_EQ(sessionCall.at("token"), "cf45fe5a");
        EXPECT_EQ(tokenCall.Header("User-Agent"), "Harmoria/7");
    }
    std::string token, message;
    // Error code 10 on the token call ends in AS_Failed.
    Script([](const HttpRequest&) { return Reply(200, Failed(10)); });
    EXPECT_EQ(LastFMScrobbler::GetToken(&session, Account(), token, message), LastFMScrobbler::AS_Failed);
}

// A failing now-playing call is signed, posted form-encoded, and sent only once: after the outcome
// is set and the test settles, the server has seen a single request.
TEST_F(LastFMScrobblerTest, NowPlayingIsSignedAndNeverRetried) {
    Script([](const HttpRequest&) { return Reply(503, Failed(16)); });
    auto lfm = Make();
    lfm->NowPlaying(Play("Simon & Garfunkel", "The Boxer", kNow, 300, "Bridge"));
    ASSERT_TRUE(WaitFor([&] { return lfm->GetLastOutcome() != QueuedScrobbler::SO_None; }));
    Settle();
    ASSERT_EQ(server.RequestCount(), 1u);
    const HttpRequest r = server.Requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    const auto f = Signed(r);
    // Now-playing carries no timestamp. api_sig is copied from the request itself because Signed
    // has already checked its value.
    EXPECT_EQ(f, (std::map<std::string, std::string>{{"album", "Bridge"},
                                                     {"api_key", kKey},
                                                     {"api_sig", f.count("api_sig") ? f.at("api_sig") : ""},
                                                     {"artist", "Simon & Garfunkel"},
                                                     {"duration", "300"},
                                                     {"method", "track.updateNowPlaying"},
                                                     {"sk", kSession},
                                                     {"track", "The Boxer"}}));
}

TEST_F(LastFMScrobblerTest, FiftyFiveWaitingPlaysGoInBatchesOfFiftyThenFive) {
    const std::string queue = QueueFile(LastFMScrobbler::QueueFileName);
    {
        // The 55 plays reach the second scrobbler only through the queue file. The disabled
        // scrobbler is destroyed at the end of this block, before the enabled one opens the same
        // path.
        auto offline = Make(queue, false);
        // Each play gets its own artist, title, timestamp (kNow - 10000 + i) and duration (100 +
        // i), plus an album only for even i. That way every field in the posts can be matched to
        // its play.
        for (int i = 0; i < 55; ++i)
            offline->Queue(Play("A" + std::to_string(i), "T" + std::to_string(i), kNow - 10000 + i, 100 + i,
                                i % 2 ? "" : "Al"));
        EXPECT_EQ(offline->GetQueueSize(), 55u);
    }
    Script([](const HttpRequest&) { return Reply(200, kScrobbled); });
    auto lfm = Make(queue);
    ASSERT_TRUE(WaitFor([&] { return lfm->GetQueueSize() == 0; }));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    int next = 0;
    // Indices restart at [0] in each batch while next runs across both batches, so index [4] of
    // the second post is play 54.
    for (std::size_t batch = 0; batch < 2; ++batch) {
        const auto f = Signed(requests[batch]);
        EXPECT_EQ(f.at("method"), "track.scrobble");
        EXPECT_EQ(f.at("sk"), kSession);
        const int count = batch == 0 ? 50 : 5;
        for (int i = 0; i < count; ++i, ++next) {
            const std::string n = "[" + std::to_string(i) + "]";
            EXPECT_EQ(f.at("artist" + n), "A" + std::to_string(next));
            EXPECT_EQ(f.at("track" + n), "T" + std::to_string(next));
            EXPECT_EQ(f.at("timestamp" + n), std::to_string(kNow - 10000 + next));
            EXPECT_EQ(f.at("duration" + n), std::to_string(100 + next));
            // Odd plays have an empty album, which must be left out of the form rather than sent
            // empty.
            EXPECT_EQ(f.count("album" + n), next % 2 ? 0u : 1u);
        }
        // No index past the batch size may appear, such as [50] in the first post.
        EXPECT_EQ(f.count("artist[" + std::to_string(count) + "]"), 0u);
    }
}

// Each case answers the first send with its own status and body and every later send with success,
// so the table's flags decide whether a second request appears.
TEST_F(LastFMScrobblerTest, ErrorsDecideBetweenRetryDropAndANewAuthorisation) {
    struct Case {
        int status;
        std::string body;
        bool kept;          // still queued after the first reply
        bool sessionLost;   // the session key is forgotten, sending waits for a new one
    } cases[] = {
        {200, Failed(11), true, false},   // service offline: later
        {503, Failed(16), true, false},   // temporary error: later
        {200, Failed(29), true, false},   // rate limit: later
        {500, "<html>oops</html>", true, false},
        {200, Failed(6), false, false},   // invalid parameters: never resent unchanged
        {403, Failed(9), true, true},     // invalid session: authorise again, plays kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::atomic<int> calls{0};
        Script([&](const HttpRequest&) { return ++calls == 1 ? Reply(c.status, c.body) : Reply(200, kScrobbled); });
        auto lfm = Make();
        lfm->Queue(Play("A", "T", kNow - 100));
        ASSERT_TRUE(WaitFor([&] { return calls.load() >= 1 && lfm->GetLastOutcome() != QueuedScrobbler::SO_None; }));
        // Once the session is lost nothing is sent until a new key arrives. SetSession then lets
        // the kept play go out, which the branch below checks.
        if (c.sessionLost) {
            Settle();
            EXPECT_TRUE(lfm->NeedsAuthentication());
            EXPECT_EQ(lfm->GetSessionKey(), "");
            EXPECT_EQ(calls.load(), 1);
            EXPECT_EQ(lfm->GetQueueSize(), 1u);
            lfm->SetSession(kSession, "listener");
        }
        if (c.kept) {
            ASSERT_TRUE(WaitFor([&] { return lfm->GetQueueSize() == 0; }));
            EXPECT_EQ(calls.load(), 2);
        } else {
            // A count of one after Settle shows the dropped play is not resent.
            Settle();
            EXPECT_EQ(lfm->GetQueueSize(), 0u);
            EXPECT_EQ(calls.load(), 1);
        }
    }
}

// A JSON reply with the play ignored and none accepted still removes the play from the queue. Only
// one request is made, and a log line names the ignored count and code.
TEST_F(LastFMScrobblerTest, IgnoredScrobblesAreNotSentAgain) {
    const char* ignored = R"({"scrobbles":{"scrobble":{"artist":{"corrected":"0","#text":"A"},
        "ignoredMessage":{"code":"3","#text":"Timestamp too old"}},"@attr":{"accepted":0,"ignored":1}}})";
    Script([&](const HttpRequest&) { return Reply(200, ignored); });
    auto lfm = Make();
    lfm->Queue(Play("A", "T", kNow - 100));
    ASSERT_TRUE(WaitFor([&] { return lfm->GetQueueSize() == 0; }));
    Settle();
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(log.sink->Contains("1 of 1 plays ignored by the service (codes 3)"));
    // ParseAnswer takes the counts from the "@attr" object of the JSON form.
    const auto parsed = LastFMScrobbler::ParseAnswer(ignored);
    EXPECT_EQ(parsed.accepted, 0);
    EXPECT_EQ(parsed.ignored, 1);
}

// Queueing works while the scrobbler is disabled. A 30-second play and a play with an empty title
// are refused, and 31 seconds is the shortest length accepted here.
TEST_F(LastFMScrobblerTest, OnlyTracksLongerThanThirtySecondsCount) {
    auto lfm = Make("", false);
    lfm->Queue(Play("A", "T", kNow, 30));
    lfm->Queue(Play("A", "", kNow, 300));
    EXPECT_EQ(lfm->GetQueueSize(), 0u);
    lfm->Queue(Play("A", "T", kNow, 31));
    EXPECT_EQ(lfm->GetQueueSize(), 1u);
}

TEST_F(LastFMScrobblerTest, SettingsAndANewKeyEndTheSession) {
    testsupport::TempDir home;
    IniAppSettings settings;
    settings.Open(home.file("harmoria.ini"));
    // With no stored account the scrobbler starts disabled and uses the default API URL.
    auto lfm = std::unique_ptr<LastFMScrobbler>(LastFMScrobbler::Create(&session, &settings, ""));
    EXPECT_FALSE(lfm->IsEnabled());
    EXPECT_EQ(lfm->GetAccount().apiUrl, LastFMScrobbler::DefaultApiUrl);
    lfm->SetApiAccount(kKey, kSecret);
    lfm->SetSession(kSession, "listener");
    lfm->SetEnabled(true);
    lfm->SaveSettings(settings);
    // SaveSettings followed by a second Create carries the account, session and user name through
    // the INI file.
    auto again = std::unique_ptr<LastFMScrobbler>(LastFMScrobbler::Create(&session, &settings, ""));
    EXPECT_TRUE(again->IsEnabled());
    EXPECT_EQ(again->GetAccount().apiKey, kKey);
    EXPECT_EQ(again->GetAccount().secret, kSecret);
    EXPECT_EQ(again->GetSessionKey(), kSession);
    EXPECT_EQ(again->GetUserName(), "listener");
    // A new secret with the same key keeps the session, but a different API key ends it and clears
    // the user name.
    again->SetApiAccount(kKey, "othersecret");
    EXPECT_EQ(again->GetSessionKey(), kSession);
    again->SetApiAccount("otherkey", "othersecret");
    EXPECT_EQ(again->GetSessionKey(), "");
    EXPECT_EQ(again->GetUserName(), "");
}

}  // namespace
