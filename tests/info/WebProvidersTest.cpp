// The built-in web providers against a server of our own: what they ask for, what they make
// of the pages they get (good, odd and hostile), and where their pictures go.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>

#include "core/FileSystem.h"
#include "core/IniAppSettings.h"
#include "core/LogCapture.h"
#include "info/AmazonProvider.h"
#include "info/BuiltInWebProviders.h"
#include "info/GoogleLyricsProvider.h"
#include "info/InfoProviderJob.h"
#include "info/InfoProviderFactory.h"
#include "info/InternetSession.h"
#include "info/LastFMProvider.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// Builds a reply from the local server. The reason phrase is "OK" for 200 and "Not Found" for any
// other status, including the 500 used below.
HttpResponse Body(std::string body, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Not Found";
    r.body = std::move(body);
    return r;
}

// Fills an InfoRequest from the given fields. Album and title default to null, and the refusal
// cases near the end show that the providers treat null and "" alike as missing text.
InfoRequest Request(int kind, const char* artist, const char* album = nullptr, const char* title = nullptr) {
    InfoRequest r;
    r.kind = kind;
    r.artist = artist;
    r.album = album;
    r.title = title;
    return r;
}

class WebProviders : public ::testing::Test {
protected:
    // Every provider in this fixture is bound to this one session, so these timeouts apply to all
    // the requests the tests send.
    void SetUp() override { session.SetTimeouts(2000, 5); }
    // Twelve Last.fm sites on the local server: "/s0" (the main site) to "/s11".
    std::vector<std::string> Sites(LocalHttpServer& server) {
        std::vector<std::string> sites;
        // Site i is served under the prefix "/s<i>", so a handler can tell from the path which
        // site was asked. For example, language setting 1 reaches "/s1/music/...".
        for (int i = 0; i < LastFMProvider::SiteCount; ++i) sites.push_back(server.Url("/s" + std::to_string(i)));
        return sites;
    }
    // The session every provider here is handed through SetInternetSession.
    InternetSession session{"HarmoriaTest/1.0"};
    // Captures what the providers log, so that a test can check which branch ran through
    // log.sink->Contains.
    ScopedLogCapture log;
};

// ---- Last.fm ----

TEST_F(WebProviders, BiographyFromTheLanguageSiteFallsBackToTheMainSiteWhenItAsksForAFirstEdit) {
    // The language site answers with a page that only links to the wiki's edit page. The main site
    // answers with a real wiki division followed by an unrelated one.
    LocalHttpServer server([](const HttpRequest& req) {
        if (req.Path() == "/s1/music/The+Band/+wiki")
            return Body("<a href=\"/music/The+Band/+wiki/edit\">Start the wiki</a>");
        if (req.Path() == "/s0/music/The+Band/+wiki")
            return Body("<html><div id=\"wiki\">The band&#39;s <b>story</b> &amp; more.\n</div><div>x</div></html>");
        return Body("", 404);
    });
    LastFMProvider provider(Sites(server));
    provider.SetInternetSession(&session);
    // Setting 0 is the language, and 1 selects the site at "/s1". With the default of 0, the main
    // site would be asked first and the fallback would never be seen.
    provider.SetIntSetting(0, 1);
    InfoRequest req = Request(IRK_ArtistInfo, "The Band");
    ASSERT_TRUE(provider.OpenRequest(&req));
    InfoResult result;
    ASSERT_TRUE(provider.GetNextResult(result));
    EXPECT_EQ(result.kind, IRK_ArtistInfo);
    // The entities &#39; and &amp; are decoded and the <b> tags are dropped. The trailing newline
    // is trimmed, and the text ends at the wiki division's own close, so the following "x"
    // division is not included.
    EXPECT_STREQ(result.text, "The band's story & more.");
    // The source named is the selected site.
    EXPECT_EQ(std::string(result.providerName), "127.0.0.1:" + std::to_string(server.port()));
    // This log line shows the first page was judged to be asking for a first edit, which is what
    // sends the provider on to the main site.
    EXPECT_TRUE(log.sink->Contains("LastFMProvider::IsWikiPageValid. Wiki requests addition."));
    EXPECT_FALSE(provider.GetNextResult(result)) << "one biography per request";
    // One request to "/s1", then one to "/s0". No further page is fetched after the biography is
    // found.
    EXPECT_EQ(server.RequestCount(), 2u);
}

// Two ways to get nothing. "Marker" gets a page without the wiki division, and "Missing" gets a
// 404. In both cases OpenRequest still accepts the request; only GetNextResult reports that
// nothing was found.
TEST_F(WebProviders, BiographyWithoutItsMarkerOrPageGivesNothing) {
    LocalHttpServer server([](const HttpRequest& req) {
        if (req.Path().find("/s0/music/Marker") == 0) return Body("<html><p>No division here</p></html>");
        return Body("", 404);
    });
    LastFMProvider provider(Sites(server));
    provider.SetInternetSession(&session);
    for (const char* artist : {"Marker", "Missing"}) {
        InfoRequest req = Request(IRK_ArtistInfo, artist);
        ASSERT_TRUE(provider.OpenRequest(&req));
        InfoResult result;
        EXPECT_FALSE(provider.GetNextResult(result)) << artist;
    }
}

// The single setting is an integer choice among twelve languages. Out-of-range values are ignored
// rather than clamped, and a clone copies the choice but not the temporary file.
TEST_F(WebProviders, LanguageSettingKeepsOnlyKnownSitesAndTravelsWithClones) {
    LastFMProvider provider;
    ProviderSettingInfo info;
    ASSERT_TRUE(provider.GetSettingInfo(0, info));
    EXPECT_STREQ(info.name, "Language");
    EXPECT_EQ(info.type, PST_Int);
    int choices = 0;
    while (info.choices[choices]) ++choices;
    EXPECT_EQ(choices, 12);
    // Index 1 is refused: the provider has only the one setting.
    EXPECT_FALSE(provider.GetSettingInfo(1, info));
    provider.SetIntSetting(0, 11);
    // Both 12 and -1 fall outside 0..11 and are ignored, so the 11 set just before stays.
    provider.SetIntSetting(0, 12);
    provider.SetIntSetting(0, -1);
    EXPECT_EQ(provider.GetIntSetting(0), 11);
    std::unique_ptr<IInfoProvider> clone(provider.Clone());
    EXPECT_EQ(clone->GetIntSetting(0), 11);
    // Each provider, clone or not, writes its pictures to a file of its own, so two providers
    // never overwrite each other's picture.
    EXPECT_NE(static_cast<LastFMProvider*>(clone.get())->GetTempFilePath(), provider.GetTempFilePath());
}

TEST_F(WebProviders, PicturesSkipPlaceholdersAndSmallFilesAndContinueOnTheNextCall) {
    // The page is filled in after the server starts, because its links must carry the server's
    // port.
    std::string page;
    LocalHttpServer server([&](const HttpRequest& req) {
        const std::string p = req.Path();
        if (p == "/s0/music/Band/+images") return Body(page);
        if (p == "/serve/_/placeholder.jpg") return Body(std::string(13068, 'p'));
        if (p == "/serve/_/small.jpg") return Body(std::string(1500, 's'));
        if (p == "/serve/_/first.jpg") return Body(std::string(5000, '1'));
        if (p == "/serve/_/second.jpg") return Body(std::string(3000, '2'));
        return Body("", 404);
    });
    // The links on the page contain "/126b/", but the handler serves "/serve/_/". The provider
    // rewrites the marker to "/_/" before downloading, as the ParseImageLinks cases below show.
    const std::string base = server.Url("/serve/126b/");
    // Five links in order: a placeholder and a small file, both rejected by size; a missing file
    // that gets a 404; then "first" and "second".
    page = "<img src=\"" + base + "placeholder.jpg\"><img src=\"" + base + "small.jpg\">" + "<img src=\"" + base +
           "missing.jpg\"><img src=\"" + base + "first.jpg\"> <img src=\"" + base + "second.jpg\">";
    std::string tempPath;
    {
        LastFMProvider provider(Sites(server));
        provider.SetInternetSession(&session);
        InfoRequest req = Request(IRK_ArtistPicture, "Band");
        ASSERT_TRUE(provider.OpenRequest(&req));
        InfoResult result;
        ASSERT_TRUE(provider.GetNextResult(result));
        // A picture result's text is the path of the file it was saved to.
        tempPath = result.text;
        EXPECT_EQ(tempPath, provider.GetTempFilePath());
        EXPECT_EQ(testsupport::ReadFile(tempPath), std::string(5000, '1'));
        // All five links were found on the page before any picture was downloaded.
        EXPECT_TRUE(log.sink->Contains("LastFMProvider::GetArtistPicture. Found 5 pictures"));
        // Size rejections are logged, and the provider moves on to the next link.
        EXPECT_TRUE(log.sink->Contains("LastFMProvider::ArtistPicture. Invalid Picture Size"));
        // The second call resumes after "first". It reuses the images page kept from the first
        // call instead of fetching it again, and returns "second".
        ASSERT_TRUE(provider.GetNextResult(result));
        EXPECT_EQ(testsupport::ReadFile(result.text), std::string(3000, '2'));
        EXPECT_TRUE(log.sink->Contains("LastFMProvider::ArtistPicture. Using Cached Page"));
        // Once the links run out, GetNextResult reports no further result.
        EXPECT_FALSE(provider.GetNextResult(result));
        // The temporary file lives in a folder of our own, not directly in the shared one.
        EXPECT_EQ(tempPath.rfind(FileSystem::PrivateTempFolder(), 0), 0u);
        // The private folder grants no permission bits to others, so other users cannot read or
        // replace the picture.
        EXPECT_EQ(std::filesystem::status(FileSystem::PrivateTempFolder()).permissions() &
                      std::filesystem::perms::others_all,
                  std::filesystem::perms::none);
    }
    // The provider left scope at the closing brace, and its temporary file went with it.
    EXPECT_FALSE(std::filesystem::exists(tempPath)) << "deleted with the provider";
}

TEST_F(WebProviders, ImagesPageWithoutThumbnailsGivesNoPicture) {
    // Every path gets the same page. That page has no "/126b/" marker, so there are no links to
    // download.
    LocalHttpServer server([](const HttpRequest&) { return Body("<html>no pictures</html>"); });
    LastFMProvider provider(Sites(server));
    provider.SetInternetSession(&session);
    InfoRequest req = Request(IRK_ArtistPicture, "Band");
    ASSERT_TRUE(provider.OpenRequest(&req));
    InfoResult result;
    EXPECT_FALSE(provider.GetNextResult(result));
    EXPECT_TRUE(log.sink->Contains("LastFMProvider::GetArtistPicture. Can't find '/126b/'"));
}

// Each link is the quoted text around a "/126b/" marker, with every marker in it turned into
// "/_/". Error 0 means no quote before the marker, 1 means no closing quote, and 2 means the link
// is too long.
TEST_F(WebProviders, ImageLinksParsing) {
    struct Case {
        std::string page;
        std::vector<std::string> links;
        const char* logged;
    };
    // A quoted link of more than 1000 characters, used to trigger error 2.
    const std::string longLink = "\"http://x/" + std::string(1000, 'a') + "/126b/p.jpg\"";
    const Case cases[] = {
        {"<a href=\"http://p/126b/a.jpg\">x</a><b \"http://p/126b/x/126b/b.jpg\"", {"http://p/_/a.jpg", "http://p/_/x/_/b.jpg"}, nullptr},
        {"/126b/ with no quote before", {}, "Parse Error: 0"},
        {"\"http://p/126b/a.jpg\"/126b/", {"http://p/_/a.jpg"}, "Parse Error: 0"},
        {"\"http://p/126b/a.jpg", {}, "Parse Error: 1"},
        {longLink + "\"http://p/126b/b.jpg\"", {}, "Parse Error: 2"},
        {"", {}, nullptr},
    };
    for (const Case& c : cases) {
        // Take empties the captured log, so each case checks only its own messages.
        log.sink->Take();
        EXPECT_EQ(LastFMProvider::ParseImageLinks(c.page), c.links) << c.page.substr(0, 60);
        if (c.logged) {
            EXPECT_TRUE(log.sink->Contains(c.logged)) << c.logged;
        }
    }
}

// ---- Amazon ----

std::string Reply(const std::string& isValid, const std::string& items) {
    // Wraps the items in a search response whose IsValid field is the given text. TotalResults is
    // fixed at 1, whatever the items are.
    return "<?xml version=\"1.0\"?><ItemSearchResponse xmlns=\"http://webservices.amazon.com/AWSECommerceService/2005-10-05\">"
           "<OperationRequest><RequestId>1</RequestId></OperationRequest><Items><Request><IsValid>" +
           isValid + "</IsValid></Request><TotalResults>1</TotalResults>" + items + "</Items></ItemSearchResponse>";
}

TEST_F(WebProviders, AmazonReviewWithTrackListAndTheRequestItSends) {
    // The first item has an HTML-escaped review and two discs of tracks. The second item has only
    // a track, which must not reach the result.
    const std::string item =
        "<Item><ASIN>1</ASIN><EditorialReviews><EditorialReview><Source>x</Source>"
        "<Content>A &lt;i&gt;great&lt;/i&gt; album &amp;amp; more.&lt;p&gt;Second paragraph</Content></EditorialReview>"
        "</EditorialReviews><Tracks><Disc Number=\"1\"><Track Number=\"1\">Intro</Track>"
        "<Track Number=\"2\">Song &amp; Dance</Track></Disc><Disc Number=\"2\"><Track Number=\"1\">Bonus</Track>"
        "</Disc></Tracks></Item><Item><Tracks><Disc><Track Number=\"9\">Other album</Track></Disc></Tracks></Item>";
    // The server answers every path with the same reply.
    LocalHttpServer server([&](const HttpRequest&) { return Body(Reply("True", item)); });
    // The endpoint and the subscription identifier are passed in, in place of the built-in ones.
    AmazonProvider provider(server.Url("/onca/xml"), "SECRETID0123456789AB");
    provider.SetInternetSession(&session);
    InfoRequest req = Request(IRK_AlbumInfo, "Some Band", "Best Of");
    ASSERT_TRUE(provider.OpenRequest(&req));
    InfoResult result;
    ASSERT_TRUE(provider.GetNextResult(result));
    // Cut before the first tag left, with the full stop kept; references decoded.
    EXPECT_STREQ(result.text, "A great album & more.\r\n1. Intro\r\n2. Song & Dance\r\n\r\n1. Bonus\r\n");
    EXPECT_STREQ(result.providerName, AmazonProvider::ProviderName);
    EXPECT_FALSE(provider.GetNextResult(result)) << "one candidate per request";

    ASSERT_EQ(server.RequestCount(), 1u);
    // The parameters are sent in this order, and spaces in the artist and title are encoded as
    // "+".
    EXPECT_EQ(server.Requests()[0].target,
              "/onca/xml?Service=AWSECommerceService&Operation=ItemSearch&SubscriptionId=SECRETID0123456789AB"
              "&SearchIndex=Music&ResponseGroup=EditorialReview,Tracks&Artist=Some+Band&Title=Best+Of");
    // The identifier never reaches the log.
    EXPECT_FALSE(log.sink->Contains("SECRETID"));
    // The logged address has the identifier masked with asterisks.
    EXPECT_TRUE(log.sink->Contains("SubscriptionId=****"));

    // Nor when the service fails.
    LocalHttpServer failing([](const HttpRequest&) { return Body("", 500); });
    // A 500 reply gives no result, and the single request shows the provider does not try again.
    AmazonProvider broken(failing.Url("/onca/xml"), "SECRETID0123456789AB");
    broken.SetInternetSession(&session);
    ASSERT_TRUE(broken.OpenRequest(&req));
    EXPECT_FALSE(broken.GetNextResult(result));
    EXPECT_EQ(failing.RequestCount(), 1u);
    EXPECT_FALSE(log.sink->Contains("SECRETID"));
}

TEST_F(WebProviders, AmazonRepliesThatGiveNothing) {
    const std::string review =
        "<Item><EditorialReviews><EditorialReview><Content>Fine</Content></EditorialReview></EditorialReviews></Item>";
    std::string deep;
    // 100000 nested opening tags, never closed.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    // In order: IsValid "False"; an item with no review; no items; a document type with an entity
    // declaration; text that is not XML; a reply cut off after 150 characters; the deep nesting;
    // and an empty reply.
    const std::string cases[] = {
        Reply("False", review),
        Reply("True", "<Item><ASIN>1</ASIN></Item>"),
        Reply("True", ""),
        "<!DOCTYPE x [<!ENTITY e \"Fine\">]>" + Reply("True", review),
        "not xml at all <<<>>>",
        Reply("True", review).substr(0, 150),
        deep,
        "",
    };
    for (const std::string& reply : cases) {
        std::string text;
        EXPECT_FALSE(AmazonProvider::ParseReview(reply, text)) << reply.substr(0, 80);
    }
    std::string text;
    // The IsValid check ignores case, so "true" is accepted.
    EXPECT_TRUE(AmazonProvider::ParseReview(Reply("true", review), text));
    EXPECT_EQ(text, "Fine");
}

TEST_F(WebProviders, AmazonCoverTriesTheItemsInTurn) {
    std::string items;
    LocalHttpServer server([&](const HttpRequest& req) {
        if (req.Path() == "/onca/xml") return Body(Reply("True", items));
        if (req.Path() == "/images/cover.jpg") return Body("JPEGDATA");
        return Body("", 404);
    });
    // The first item offers only a small image. The second offers a large image the server answers
    // with a 404, and the third a large image that is served. The result is the third.
    items = "<Item><SmallImage><URL>" + server.Url("/images/small.jpg") + "</URL></SmallImage></Item>" +
            "<Item><LargeImage><URL>" + server.Url("/images/gone.jpg") + "</URL></LargeImage></Item>" +
            "<Item><LargeImage><URL>" + server.Url("/images/cover.jpg") + "</URL></LargeImage></Item>";
    AmazonProvider provider(server.Url("/onca/xml"));
    provider.SetInternetSession(&session);
    InfoRequest req = Request(IRK_AlbumPicture, "Band", "Album");
    ASSERT_TRUE(provider.OpenRequest(&req));
    InfoResult result;
    ASSERT_TRUE(provider.GetNextResult(result));
    // As with Last.fm, the picture result is the provider's own temporary file.
    EXPECT_EQ(std::string(result.text), provider.GetTempFilePath());
    EXPECT_EQ(testsupport::ReadFile(result.text), "JPEGDATA");
    EXPECT_TRUE(log.sink->Contains("AmazonProvider::GetAlbumPicture."));
    // The failed download of "gone.jpg" is logged, and the search goes on to the next item.
    EXPECT_TRUE(log.sink->Contains("AmazonProvider::DownloadPicture Failed"));
    // A picture request asks the service for the Images response group, not the review groups.
    EXPECT_NE(server.Requests()[0].target.find("ResponseGroup=Images&"), std::string::npos);
    // After one picture, the request is finished.
    EXPECT_FALSE(provider.GetNextResult(result));
}

// The identifier comes from section "Amazon", key "SubscriptionId". An empty settings file or a
// null settings pointer both give the default.
TEST_F(WebProviders, AmazonIdentifierComesFromTheSettings) {
    testsupport::TempDir dir;
    IniAppSettings settings;
    ASSERT_TRUE(settings.Open(dir.file("settings.ini")));
    EXPECT_EQ(AmazonProvider::SubscriptionIdFromSettings(&settings), AmazonProvider::DefaultSubscriptionId);
    EXPECT_EQ(AmazonProvider::SubscriptionIdFromSettings(nullptr), AmazonProvider::DefaultSubscriptionId);
    ASSERT_TRUE(settings.WriteString("Amazon", "SubscriptionId", "MYOWNID"));
    EXPECT_EQ(AmazonProvider::SubscriptionIdFromSettings(&settings), "MYOWNID");
}

// ---- Lyrics search ----

TEST_F(WebProviders, LyricsSearchSkipsBadPagesAndReturnsTheFirstLongText) {
    // <br>, <BR/> and <br /> each become CRLF and &amp; is decoded. The trailing break and the 60
    // spaces after the last line are dropped, and the 300-character script and comment bodies are
    // not taken as lyrics.
    const std::string lyrics = "First line of the song\r\nSecond line of the song\r\nThird line & last";
    std::string search;
    LocalHttpServer server([&](const HttpRequest& req) {
        const std::string p = req.Path();
        if (p == "/search") return Body(search);
        if (p == "/short.html")
            return Body("<html><body><p>" + std::string(30, 'x') + std::string(40, '\n') + "</p></body></html>");
        if (p == "/none.html") return Body("<html><body><p>tiny</p></body></html>");
        if (p == "/good.html")
            return Body("<html><head><title>t</title></head><body><script>var a='" + std::string(300, 'j') +
                        "';</script><!-- " + std::string(300, 'c') + " --><div>" +
                        "First line of the song<br>\nSecond line of the song<BR/>\r\nThird line &amp; last<br />" +
                        std::string(60, ' ') + "</div></body></html>");
        return Body("", 404);
    });
    // Links in order: a page too short to hold lyrics; a host the lyrics search skips; a
    // "/url?q=...&e=" link that unwraps to the short page; a missing page; and the good page.
    search = "<div class=g><a href=\"" + server.Url("/none.html") + "\">a</a></div>" +
             "<div class=g><a href=\"http://www.lyricsfreak.com/x.html\">b</a></div>" +
             "<div class=g><a href=/url?q=" + server.Url("/short.html") + "&e=12>c</a></div>" +
             "<div class=g><a href=\"" + server.Url("/gone.html") + "\">d</a></div>" +
             "<div class=g><a href=\"" + server.Url("/good.html") + "\">e</a></div>";
    GoogleLyricsProvider provider(server.Url("/search"));
    provider.SetInternetSession(&session);
    InfoRequest req = Request(IRK_Lyrics, "The Band", nullptr, "A Song");
    ASSERT_TRUE(provider.OpenRequest(&req));
    InfoResult result;
    ASSERT_TRUE(provider.GetNextResult(result));
    EXPECT_EQ(std::string(result.text), lyrics);
    EXPECT_EQ(std::string(result.providerName), "127.0.0.1:" + std::to_string(server.port()));
    // The query is allintitle:"The Band" "A Song" lyrics, with ":" and quotes percent-encoded and
    // spaces as "+".
    EXPECT_EQ(server.Requests()[0].Query("q"), "allintitle%3A%22The+Band%22+%22A+Song%22+lyrics");
    // The skipped host is never requested, only left out of the list.
    for (const auto& r : server.Requests()) EXPECT_EQ(r.target.find("lyricsfreak"), std::string::npos);
    // This log line comes from the missing page.
    EXPECT_TRUE(log.sink->Contains("GoogleLyricsProvider::GetResult(). Dowloading Lyrics Page (FAILED)"));
    // At least one fetched page had its lyrics extraction fail. The search passes over the short
    // page here and goes on to the good one.
    EXPECT_TRUE(log.sink->Contains("GoogleLyricsProvider::GetResult(). ExtractLyrics (FAILED)"));
    // The good page was the last link, so no further result remains.
    EXPECT_FALSE(provider.GetNextResult(result)) << "no links left";

    // Tablatures ask for chords; with only the short page, its text comes back without a source.
    search = "<p class=g>\"" + server.Url("/short.html") + "\"</p>";
    // Reopening the same provider starts a new search with the new request's texts.
    req = Request(IRK_Tablatures, "Band", nullptr, "Song");
    ASSERT_TRUE(provider.OpenRequest(&req));
    ASSERT_TRUE(provider.GetNextResult(result));
    // The short page's 30 "x" characters come back with its 40 line ends trimmed.
    EXPECT_EQ(std::string(result.text), std::string(30, 'x'));
    EXPECT_STREQ(result.providerName, "");
    std::string lastSearch;
    for (const auto& r : server.Requests())
        if (r.Path() == "/search") lastSearch = r.Query("q");
    // A tablature search ends in "chords" where a lyrics search ends in "lyrics".
    EXPECT_EQ(lastSearch, "allintitle%3A%22Band%22+%22Song%22+chords");
}

TEST_F(WebProviders, SearchPageFailureOrGarbageGivesNothing) {
    LocalHttpServer server([](const HttpRequest& req) {
        // Two "class=g>" markers followed by "http:" but no closing quote, so no link can be cut
        // out.
        if (req.Path() == "/search") return Body("class=g> http: \" class=g>http:no end");
        return Body("", 404);
    });
    GoogleLyricsProvider provider(server.Url("/search"));
    provider.SetInternetSession(&session);
    InfoRequest req = Request(IRK_Lyrics, "Band", nullptr, "Song");
    ASSERT_TRUE(provider.OpenRequest(&req));
    InfoResult result;
    EXPECT_FALSE(provider.GetNextResult(result));
    EXPECT_TRUE(log.sink->Contains("Can't find endPos (FAILED)"));

    // A search page that answers 404: the search fails before any link is looked at.
    GoogleLyricsProvider offline(server.Url("/nothing"));
    offline.SetInternetSession(&session);
    ASSERT_TRUE(offline.OpenRequest(&req));
    EXPECT_FALSE(offline.GetNextResult(result));
    EXPECT_TRUE(log.sink->Contains("Dowloading Google Page (FAILED)"));
}

TEST_F(WebProviders, SearchLinksCollection) {
    // Over 1000 characters long; such a link is dropped and the scan goes on to the next.
    const std::string big = "http://x/" + std::string(1000, 'a');
    struct Case {
        std::string page;
        bool lyrics;
        std::vector<std::string> links;
    };
    // In order: a quoted href and a "/u?q=...&e=" link unwrapped at "&"; a long link skipped; a
    // songmeanings.net link dropped when the lyrics flag is true and kept when it is false; an
    // https link not collected; and an empty page.
    const Case cases[] = {
        {"<li class=g><a href=\"http://a/1\">x</a><li class=g><a href=/u?q=http://b/2&e=9>", true,
         {"http://a/1", "http://b/2"}},
        {"<li class=g>\"" + big + "\"<li class=g>\"http://c/3\"", true, {"http://c/3"}},
        {"<li class=g>\"http://songmeanings.net/1\"<li class=g>\"http://c/3\"", true, {"http://c/3"}},
        {"<li class=g>\"http://songmeanings.net/1\"", false, {"http://songmeanings.net/1"}},
        {"<li class=g>https://only.secure/", true, {}},
        {"", true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoogleLyricsProvider::CollectLinks(c.page, c.lyrics), c.links) << c.page.substr(0, 60);
}

TEST_F(WebProviders, ExtractLyricsCountsTextAndLineBreaks) {
    struct Case {
        std::string page;
        bool found;
        std::string text;
    };
    const std::string a100(100, 'a'), a101(101, 'a');
    // The text between two tags counts as a run. A run needs more than 100 units. A <br>, and each
    // CRLF after the run has started, add a line break of 2 units, which are returned as "\r\n".
    const Case cases[] = {
        {"<p>" + a100 + "</p>", false, ""},                              // exactly 100: not enough
        {"<p>" + a101 + "</p>", true, a101},
        {"<p>" + std::string(98, 'a') + "<br>b</p>", true, std::string(98, 'a') + "\r\nb"},  // 98 + 2 + 1
        {"<p>" + std::string(96, 'a') + "\r\n\r\nb</p>", true, std::string(96, 'a') + "\r\n\r\nb"},  // CRLF once each
        {"<p>\r\n\n" + a101 + "</p>", true, a101},                        // line ends before the run: ignored
        {"<p>" + std::string(60, 'a') + "<br>\n" + std::string(60, 'b') + "</p>", true,
         std::string(60, 'a') + "\r\n" + std::string(60, 'b')},             // after <br>, line ends are layout
        {"<p>short</p><div>" + a101 + "<b>" + std::string(150, 'c') + "</div>", true, std::string(150, 'c')},
        {"<p>" + a101, false, ""},                                        // a run never closed does not count
        {std::string(60, '\xC3') + "<p>", false, ""},
        {"<p>" + std::string(101, ' ') + "</p>", true, std::string(101, ' ')},
        {"<<<<", false, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(GoogleLyricsProvider::ExtractLyrics(c.page, text), c.found) << c.page.substr(0, 40);
        if (c.found) {
            EXPECT_EQ(text, c.text) << c.page.substr(0, 40);
        }
    }
    // Characters, not bytes: 60 two-byte letters are 60 units.
    std::string utf;
    // Each "\xC3\xA9" pair is one two-byte letter.
    for (int i = 0; i < 60; ++i) utf += "\xC3\xA9";
    std::string text;
    // 60 letters count as 60 units, not 120 bytes, which is below the 100 needed.
    EXPECT_FALSE(GoogleLyricsProvider::ExtractLyrics("<p>" + utf + "</p>", text));
}

TEST_F(WebProviders, SourceHostOfALink) {
    EXPECT_EQ(GoogleLyricsProvider::HostOf("http://www.site.com/a/b"), "www.site.com");
    // Without a "/" after the host, no host is returned.
    EXPECT_EQ(GoogleLyricsProvider::HostOf("http://www.site.com"), "");
    // A host of 150 characters is cut to its first 99.
    EXPECT_EQ(GoogleLyricsProvider::HostOf("http://" + std::string(150, 'h') + "/x"), std::string(99, 'h'));
}

// ---- Common ----

TEST_F(WebProviders, AbortingTheJobStopsARequestInProgress) {
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse r = Body("<div id=\"wiki\">late</div>");
        // The reply is held for 4 s, so the job is sure to be waiting on it when the abort comes.
        r.delayMs = 4000;
        return r;
    });
    auto provider = std::make_unique<LastFMProvider>(Sites(server));
    provider->SetInternetSession(&session);
    provider->SetIntSetting(0, 2);  // a language site, so that a second page would follow
    InfoRequest req = Request(IRK_ArtistInfo, "Band");
    ASSERT_TRUE(provider->OpenRequest(&req));
    // The job takes the provider over, request already open.
    InfoProviderJob job(std::move(provider), 1, 1);
    auto start = std::chrono::steady_clock::now();
    std::thread worker([&] { job.Execute(); });
    // Wait, for at most 3 s, until the first request reaches the server, so that the abort lands
    // while a download is in progress.
    while (server.RequestCount() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    job.Abort();
    worker.join();
    // The job ended well within the 4 s delay, so the abort cut the wait short instead of letting
    // it finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(job.GetStatus(), InfoProviderJob::ST_Aborted);
    EXPECT_FALSE(job.HasResult());
    EXPECT_EQ(server.RequestCount(), 1u) << "the main site is not asked after an abort";
}

TEST_F(WebProviders, RequestsOfOtherKindsOrWithoutTheirTextsAreRefused) {
    // With null settings, each built-in provider keeps its defaults. The order is fixed, and the
    // cases below index into it.
    std::vector<std::unique_ptr<IInfoProvider>> providers = BuiltInWebProviders::Make(nullptr);
    const char* ids[] = {"GOLY", "LAFM", "AMZN", "WIKI", "MBCA", "LRCL"};
    ASSERT_EQ(providers.size(), std::size(ids));
    for (size_t i = 0; i < std::size(ids); ++i) EXPECT_STREQ(providers[i]->GetModuleInfo(IPI_UniqueID), ids[i]);
    struct Case {
        int provider;
        InfoRequest request;
        bool accepted;
    };
    // Each provider accepts only its own kinds and needs non-empty texts. For example, the lyrics
    // provider refuses tablatures with an empty title, and provider 5 refuses tablatures
    // altogether.
    const Case cases[] = {
        {0, Request(IRK_Lyrics, "A", nullptr, "T"), true},
        {0, Request(IRK_Tablatures, "A", nullptr, ""), false},
        {0, Request(IRK_ArtistInfo, "A"), false},
        {1, Request(IRK_ArtistPicture, "A"), true},
        {1, Request(IRK_ArtistInfo, ""), false},
        {1, Request(IRK_AlbumPicture, "A", "B"), false},
        {2, Request(IRK_AlbumInfo, "A", "B"), true},
        {2, Request(IRK_AlbumInfo, "A", ""), false},
        {2, Request(IRK_AlbumPicture, nullptr, "B"), false},
        {2, Request(0, "A", "B"), false},
        {3, Request(IRK_ArtistPicture, "A"), true},
        {3, Request(IRK_AlbumInfo, "A", "B"), false},
        {4, Request(IRK_AlbumPicture, "A", "B"), true},
        {4, Request(IRK_AlbumPicture, "A", ""), false},
        {5, Request(IRK_Lyrics, "A", nullptr, "T"), true},
        {5, Request(IRK_Tablatures, "A", nullptr, "T"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(providers[c.provider]->OpenRequest(&c.request), c.accepted) << c.provider << " " << c.request.kind;
    // A null request is refused instead of being read.
    EXPECT_FALSE(providers[0]->OpenRequest(nullptr));
}

TEST_F(WebProviders, FactoryRegistersTheBuiltInsWithTheirStoredSettings) {
    testsupport::TempDir dir;
    IniAppSettings settings;
    ASSERT_TRUE(settings.Open(dir.file("settings.ini")));
    // Language 3 is stored under "LastFM", so a Last.fm provider made by the factory must pick it
    // up.
    ASSERT_TRUE(settings.WriteInt("LastFM", "Language", 3));
    InfoProviderFactory factory;
    factory.Init(&session, &settings);
    // The maker is given the same settings that the factory was initialised with.
    factory.SetBuiltInProviderMaker([&] { return BuiltInWebProviders::Make(&settings); });
    // Registration happens through the maker, so the six built-ins are counted.
    ASSERT_EQ(factory.GetProviderCount(), 6);
    std::unique_ptr<IInfoProvider> lyrics = factory.CreateProviderForKind(IRK_Lyrics);
    ASSERT_TRUE(lyrics);
    EXPECT_STREQ(lyrics->GetModuleInfo(IPI_UniqueID), "GOLY");
    // Providers made by the factory are already bound to the session passed to Init.
    EXPECT_EQ(lyrics->GetInternetSession(), &session);
    std::unique_ptr<IInfoProvider> lastfm = factory.CreateProvider("LAFM");
    ASSERT_TRUE(lastfm);
    // The stored language reached the new provider.
    EXPECT_EQ(lastfm->GetIntSetting(0), 3);
    EXPECT_STREQ(factory.CreateProviderForKind(IRK_AlbumInfo)->GetModuleInfo(IPI_Build), "3");
}

// The built-in hosts all serve https: none is asked over plain http, where a reply could be
// swapped on the way.
TEST(WebProvidersDefaults, TheBuiltInHostsAreAskedOverHttps) {
    // Collects every built-in address: the search page, the service endpoint, and all Last.fm
    // sites.
    std::vector<std::string> urls = {GoogleLyricsProvider::DefaultSearchUrl, AmazonProvider::DefaultEndpoint};
    for (int i = 0; i < LastFMProvider::SiteCount; ++i) urls.push_back(LastFMProvider::DefaultSites[i]);
    for (const std::string& url : urls) EXPECT_EQ(0u, url.rfind("https://", 0)) << url;
    // The main Last.fm site's host is read straight from its default address.
    EXPECT_EQ("www.last.fm", LastFMProvider::HostOf(LastFMProvider::DefaultSites[0]));
}

}  // namespace
