// The providers of the open web services (album covers, encyclopedia biographies and
// pictures, lyrics) against one server of our own on 127.0.0.1 that answers in the shapes the
// services use, errors and odd forms included.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "info/BuiltInWebProviders.h"
#include "info/CoverArtProvider.h"
#include "info/IdentifierCache.h"
#include "info/InfoProviderFactory.h"
#include "info/InternetSession.h"
#include "info/LrclibProvider.h"
#include "info/MusicBrainzClient.h"
#include "info/SyncedLyrics.h"
#include "info/WikipediaProvider.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// Fixed ids in the services' identifier shape, so the server can route on them and tests can check
// the paths built from them.
const std::string kArtistId = "0383dadf-2a4e-4d10-a46a-e9e041da8eb3";
const std::string kGroupA = "11111111-2222-3333-4444-555555555555";
const std::string kGroupB = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
// Picture bodies the server serves; the tests compare the downloaded file with them byte for byte.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF fake cover bytes";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "fake portrait";

// The reason text is "OK" only for 200; any other status is reported as "Error", and the body is
// always labelled JSON.
HttpResponse Json(std::string body, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Error";
    r.headers = {"Content-Type: application/json"};
    r.body = std::move(body);
    return r;
}

HttpResponse Bytes(std::string body) {
    HttpResponse r;
    r.headers = {"Content-Type: image/jpeg"};
    r.body = std::move(body);
    return r;
}

// A 307 with a Location header, so a provider only gets the picture if it follows the redirect.
HttpResponse Redirect(const std::string& to) {
    HttpResponse r;
    r.status = 307;
    r.reason = "Temporary Redirect";
    r.headers = {"Location: " + to};
    return r;
}

// Our own percent-decoding of a raw query value, to check what the providers sent.
std::string Decoded(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i] == '+' ? ' ' : raw[i];
        }
    }
    return out;
}

// Album and title default to null, as requests for artist information carry neither.
InfoRequest Request(int kind, const char* artist, const char* album = nullptr, const char* title = nullptr) {
    InfoRequest r;
    r.kind = kind;
    r.artist = artist;
    r.album = album;
    r.title = title;
    return r;
}

class OpenServices : public ::testing::Test {
protected:
    // Identifiers found by one provider are kept in a shared memory cache (the clone test depends
    // on it), so each test empties it before and after its run so that no answer carries over.
    void SetUp() override {
        IdentifierCache::ClearMemory();
        session.SetTimeouts(2000, 5);
    }
    void TearDown() override { IdentifierCache::ClearMemory(); }
    // Points a provider's address settings at the server.
    static void Point(IInfoProvider& p, const std::map<std::string, std::string>& values) {
        ProviderSettingInfo info;
        for (int i = 0; p.GetSettingInfo(i, info); ++i) {
            auto it = values.find(info.name);
            if (it != values.end()) p.SetStringSetting(i, it->second.c_str());
        }
    }
    // One session is shared by every provider in a test; the registration test checks that the
    // factory hands it on.
    InternetSession session{"unused browser agent"};
};

// ---- Lyrics ----

const char* const kSyncedRecord = R"({"id":3396226,"trackName":"Green Light","artistName":"The Testers",
  "albumName":"Loud & Clear","duration":233.4,"instrumental":false,
  "plainLyrics":"First line\nSecond line\n",
  "syncedLyrics":"[00:17.12] First line\n[00:21.5] Second line\n[03:25.72] "})";

// One request to /api/get gives the plain text, with its trailing newline trimmed, and the timed
// text kept apart. "[00:21.5]" is read as 21500 ms, so one fractional digit counts as tenths, and
// the final empty stamp still counts as a line.
TEST_F(OpenServices, LyricsAreAskedByArtistTitleAlbumAndLengthAndComeWithTheirTimes) {
    LocalHttpServer server([](const HttpRequest& req) {
        if (req.Path() == "/api/get") return Json(kSyncedRecord);
        return Json("{}", 404);
    });
    LrclibProvider provider;
    provider.SetInternetSession(&session);
    Point(provider, {{"Server", server.Url("/")}, {"Contact", "me@example.org"}});
    InfoRequest req = Request(IRK_Lyrics, "The Testers", nullptr, "Green Light");
    req.albumHint = "Loud & Clear";
    req.lengthSeconds = 233;
    ASSERT_TRUE(provider.OpenRequest(&req));
    InfoResult result;
    ASSERT_TRUE(provider.GetNextResult(result));
    EXPECT_EQ(result.kind, IRK_Lyrics);
    EXPECT_STREQ(result.text, "First line\nSecond line");
    EXPECT_STREQ(result.providerName, "LRCLIB");
    const auto lines = SyncedLyrics::Parse(provider.GetSyncedLyrics());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].ms, 17120);
    EXPECT_EQ(lines[1].ms, 21500);
    EXPECT_EQ(lines[1].text, "Second line");
    // One answer per request.
    EXPECT_FALSE(provider.GetNextResult(result));

    // A single exact lookup; no search is made when it succeeds.
    ASSERT_EQ(server.RequestCount(), 1u);
    const HttpRequest sent = server.Requests()[0];
    EXPECT_EQ(Decoded(sent.Query("artist_name")), "The Testers");
    EXPECT_EQ(Decoded(sent.Query("track_name")), "Green Light");
    EXPECT_EQ(Decoded(sent.Query("album_name")), "Loud & Clear");
    // The length is sent as whole seconds, and the contact setting ends up in the User-Agent
    // inside parentheses.
    EXPECT_EQ(sent.Query("duration"), "233");
    EXPECT_NE(sent.Header("User-Agent").find("( me@example.org )"), std::string::npos);
}

// Each case runs a new server and provider. Only when the exact lookup says "not found" does the
// provider turn to the search. It takes a record within two seconds of the track's 233 s,
// preferring one with timed lyrics even if it comes later.
TEST_F(OpenServices, LyricsFallBackToTheSearchAndTakeTheRecordOfTheTracksLength) {
    struct Case {
        const char* name;
        int getStatus;
        std::string search;
        bool found;
        std::string text;
        bool synced;
    } cases[] = {
        // Within two seconds, with times preferred over an earlier one without.
        {"search", 404,
         R"([{"id":1,"duration":300,"plainLyrics":"Far too long","syncedLyrics":null},
             {"id":2,"duration":232,"plainLyrics":"Plain only","syncedLyrics":null},
             {"id":3,"duration":234.9,"plainLyrics":null,"syncedLyrics":"[00:01.00] Timed\n[00:02.00] Lines"}])",
         true, "Timed\nLines", true},
        {"nothing near", 404, R"([{"id":1,"duration":100,"plainLyrics":"Other song"}])", false, "", false},
        {"empty", 404, "[]", false, "", false},
        {"instrumental", 200, "", true, LrclibProvider::InstrumentalText, false},
        {"server error", 500, "[]", false, "", false},
        {"not json", 404, "<html>oops</html>", false, "", false},
    };
    for (const auto& c : cases) {
        // The handler captures the case by reference, which holds because the server lives only
        // inside this pass of the loop.
        LocalHttpServer server([&](const HttpRequest& req) {
            if (req.Path() == "/api/get") {
                if (c.getStatus == 200)
                    return Json(R"({"id":9,"duration":233,"instrumental":true,"plainLyrics":null,"syncedLyrics":null})");
                return Json(R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})",
                            c.getStatus);
            }
            if (req.Path() == "/api/search") return Json(c.search);
            return Json("{}", 404);
        });
        LrclibProvider provider;
        provider.SetInternetSession(&session);
        // No trailing slash here, unlike the first lyrics test, yet the same API paths are
        // reached.
        Point(provider, {{"Server", server.Url("")}});
        InfoRequest req = Request(IRK_Lyrics, "The Testers", nullptr, "Green Light");
        req.lengthSeconds = 233;
        ASSERT_TRUE(provider.OpenRequest(&req));
        InfoResult result;
        ASSERT_EQ(provider.GetNextResult(result), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(std::string(result.text), c.text) << c.name;
        }
        EXPECT_EQ(!provider.GetSyncedLyrics().empty(), c.synced) << c.name;
    }
}

// Metadata tags and lines without a time are skipped, and both "\r\n" and "\n" end a line. A line
// with two stamps gives two entries, and the entries are sorted by time. A missing fraction is
// zero, ".250" is 250 ms, and a one-digit minute is accepted. The last entry has empty text, and
// PlainText leaves it out.
TEST(SyncedLyricsTest, ReadsTheTimedFormsAndFindsTheLineSungAtAMoment) {
    const auto lines = SyncedLyrics::Parse(
        "[ar:Someone]\r\n[00:05.5]Five\r\n[00:01.250] One\n[00:03] [00:09.00] Twice\nno time here\n[1:00.00]");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].ms, 1250);
    EXPECT_EQ(lines[1].ms, 3000);
    EXPECT_EQ(lines[2].ms, 5500);
    EXPECT_EQ(lines[3].ms, 9000);
    EXPECT_EQ(lines[3].text, "Twice");
    EXPECT_EQ(lines[4].ms, 60000);
    EXPECT_EQ(SyncedLyrics::PlainText(lines), "One\nTwice\nFive\nTwice");
    struct Case {
        long long ms;
        int line;
    } cases[] = {{0, -1}, {1249, -1}, {1250, 0}, {2999, 0}, {3000, 1}, {8000, 2}, {70000, 4}};
    for (const auto& c : cases) EXPECT_EQ(SyncedLyrics::LineAt(lines, c.ms), c.line) << c.ms;
    // Text without any valid stamp, and empty input, both parse to nothing.
    EXPECT_TRUE(SyncedLyrics::Parse("just words\n[xx:yy] no").empty());
    EXPECT_TRUE(SyncedLyrics::Parse("").empty());
}

// ---- Album covers ----

std::string GroupSearch() {
    // Scores as text and as number; a weak hit is left out; the exact title comes first.
    return R"J({"created":"2026-12-13T00:00:00Z","count":3,"offset":0,"release-groups":[
        {"id":")J" + kGroupB + R"J(","score":"100","title":"Loud and Clear (Deluxe)"},
        {"id":")J" + kGroupA + R"J(","score":95,"title":"Loud and Clear"},
        {"id":"99999999-0000-0000-0000-000000000000","score":"40","title":"Something else"}]})J";
}

// The search returns three groups. The one titled exactly as asked (A, score 95) is tried before
// the higher-scored "Deluxe" one (B), and the group scored "40" is never tried. A has no front
// picture, so B's redirect is followed and its bytes are written to the provider's temp file.
TEST_F(OpenServices, AlbumCoverComesFromTheBestAlbumGroupThatHasAFrontPicture) {
    std::atomic<int> searches{0};
    LocalHttpServer server([&](const HttpRequest& req) {
        const std::string path = req.Path();
        if (path == "/ws/2/release-group/") {
            ++searches;
            return Json(GroupSearch());
        }
        // The exact title's group has no front picture; the other one redirects to the file.
        if (path == "/caa/release-group/" + kGroupA + "/front-500")
            return Json("No front cover image found", 404);
        if (path == "/caa/release-group/" + kGroupB + "/front-500") return Redirect("/files/front-500.jpg");
        if (path == "/files/front-500.jpg") return Bytes(kJpeg);
        return Json("{}", 404);
    });
    // The MusicBrainz address is given with a trailing slash here and without one in the failure
    // cases; both reach "/ws/2/release-group/".
    auto make = [&] {
        auto p = std::make_unique<CoverArtProvider>(std::chrono::milliseconds(0));
        p->SetInternetSession(&session);
        Point(*p, {{"MusicBrainz server", server.Url("/ws/2/")},
                   {"Cover Art Archive server", server.Url("/caa")},
                   {"Contact", "me@example.org"}});
        return p;
    };
    auto provider = make();
    InfoRequest req = Request(IRK_AlbumPicture, "The Testers", "Loud and Clear");
    ASSERT_TRUE(provider->OpenRequest(&req));
    InfoResult result;
    ASSERT_TRUE(provider->GetNextResult(result));
    EXPECT_EQ(result.kind, IRK_AlbumPicture);
    EXPECT_EQ(std::string(result.text), provider->GetTempFilePath());
    EXPECT_EQ(testsupport::ReadFile(result.text), kJpeg);
    EXPECT_FALSE(provider->GetNextResult(result));  // no group left

    // The query names the title and the artist in quoted fields, and the User-Agent starts with
    // the program name and carries the contact.
    const HttpRequest search = server.Requests()[0];
    EXPECT_EQ(search.Query("fmt"), "json");
    EXPECT_EQ(Decoded(search.Query("query")), "releasegroup:\"Loud and Clear\" AND artist:\"The Testers\"");
    EXPECT_EQ(search.Header("User-Agent").rfind("Harmoria/", 0), 0u);
    EXPECT_NE(search.Header("User-Agent").find("me@example.org"), std::string::npos);

    // A clone asking again for the same album does not search again: the answer was kept.
    std::unique_ptr<IInfoProvider> again(provider->Clone());
    ASSERT_TRUE(again->OpenRequest(&req));
    ASSERT_TRUE(again->GetNextResult(result));
    EXPECT_EQ(searches.load(), 1);
}

// Each case must end with no picture: an empty search result, a 503 with Retry-After on the
// search, a picture address that returns a page instead, and a group id that tries to climb the
// path. The loop also checks that no request target ever held "..".
TEST_F(OpenServices, AlbumCoverFailuresGiveNoPicture) {
    struct Case {
        const char* name;
        std::function<HttpResponse(const HttpRequest&)> handler;
    } cases[] = {
        {"no such album", [](const HttpRequest&) { return Json(R"({"count":0,"offset":0,"release-groups":[]})"); }},
        {"encyclopedia busy",
         [](const HttpRequest& req) {
             HttpResponse r = Json("busy", 503);
             r.headers.push_back("Retry-After: 3600");
             return req.Path() == "/ws/2/release-group/" ? r : Json("{}", 404);
         }},
        {"error page instead of a picture",
         [](const HttpRequest& req) {
             if (req.Path() == "/ws/2/release-group/") return Json(GroupSearch());
             HttpResponse r;
             r.body = "<html>not a picture</html>";
             return r;
         }},
        {"hostile identifiers",
         [](const HttpRequest&) {
             return Json(R"({"release-groups":[{"id":"../../etc/passwd","score":100,"title":"Loud and Clear"}]})");
         }},
    };
    for (const auto& c : cases) {
        // Cleared per case so a group found in one case is not reused in the next.
        IdentifierCache::ClearMemory();
        LocalHttpServer server(c.handler);
        CoverArtProvider provider(std::chrono::milliseconds(0));
        provider.SetInternetSession(&session);
        Point(provider, {{"MusicBrainz server", server.Url("/ws/2")}, {"Cover Art Archive server", server.Url("/caa")}});
        InfoRequest req = Request(IRK_AlbumPicture, "The Testers", "Loud and Clear");
        ASSERT_TRUE(provider.OpenRequest(&req));
        InfoResult result;
        EXPECT_FALSE(provider.GetNextResult(result)) << c.name;
        for (const HttpRequest& r : server.Requests()) EXPECT_EQ(r.target.find(".."), std::string::npos) << c.name;
    }
}

// ---- Biographies and artist pictures ----

struct Wiki {
    // Three parts of the fake services that the cases vary: the German page's type, the item that
    // page claims, and the artist's links.
    std::string deStatus = "standard";
    std::string wikidataOfPage = "Q42";
    std::string mbLinks = R"J({"id":")J" + kArtistId + R"J(","relations":[
        {"type":"wikidata","target-type":"url","url":{"id":"u1","resource":"https://www.wikidata.org/wiki/Q42"}},
        {"type":"wikipedia","target-type":"url","url":{"id":"u2","resource":"https://de.wikipedia.org/wiki/The_Testers_(Band)"}},
        {"type":"discogs","target-type":"url","url":{"id":"u3","resource":"https://example.org/x"}}]})J";
};

// Answers the artist search, the artist lookup with its links, the German and English page
// summaries and the portrait. The German title comes in with its parentheses percent-encoded, so
// the provider must encode them. Anything else gets the services' not-found answer.
HttpResponse WikiWorld(const Wiki& w, const LocalHttpServer* self, const HttpRequest& req) {
    const std::string path = req.Path();
    if (path == "/ws/2/artist/")
        return Json(R"J({"count":1,"artists":[{"id":")J" + kArtistId + R"J(","score":"100","name":"The Testers"}]})J");
    if (path == "/ws/2/artist/" + kArtistId) return Json(w.mbLinks);
    if (path == "/de/api/rest_v1/page/summary/The_Testers_%28Band%29")
        return Json(R"J({"type":")J" + w.deStatus + R"J(","title":"The Testers (Band)","wikibase_item":")J" +
                    w.wikidataOfPage + R"J(","extract":"The Testers sind eine Band.","description":"Band",
            "originalimage":{"source":")J" + self->Url("/img/testers.png") + R"J(","width":10,"height":10},
            "content_urls":{"desktop":{"page":"https://de.wikipedia.org/wiki/The_Testers_(Band)"}}})J");
    if (path == "/en/api/rest_v1/page/summary/The_Testers")
        return Json(R"J({"type":"standard","title":"The Testers","wikibase_item":"Q42",
            "extract":"The Testers are a band.","description":"rock band",
            "content_urls":{"desktop":{"page":"https://en.wikipedia.org/wiki/The_Testers"}}})J");
    if (path == "/img/testers.png") return Bytes(kPng);
    return Json(R"J({"type":"https://mediawiki.org/wiki/HyperSwitch/errors/not_found"})J", 404);
}

class WikiTest : public OpenServices {
protected:
    // The language comes from a callback. The "{lang}" in the server address is replaced by a
    // language code, so "de" pages are read from "/de/...".
    std::unique_ptr<WikipediaProvider> Make(LocalHttpServer& server, const std::string& language) {
        auto p = std::make_unique<WikipediaProvider>([language] { return language; }, std::chrono::milliseconds(0));
        p->SetInternetSession(&session);
        Point(*p, {{"Server", server.Url("/{lang}")}, {"MusicBrainz server", server.Url("/ws/2")}});
        return p;
    }
};

// The artist is searched, its links are looked up with inc=url-rels, and the German page they name
// is fetched. The result is that page's extract, then a blank line and "Source: " with the page
// address, and the provider name is the page's host.
TEST_F(WikiTest, BiographyIsTheLinkedPageInTheUsersLanguageWithItsSource) {
    Wiki w;
    // The handler needs the server's own address for the picture link, but the server is built
    // with the handler, so the pointer is filled in after construction.
    LocalHttpServer* self = nullptr;
    LocalHttpServer server([&](const HttpRequest& req) { return WikiWorld(w, self, req); });
    self = &server;
    auto provider = Make(server, "de");
    InfoRequest req = Request(IRK_ArtistInfo, "The Testers");
    ASSERT_TRUE(provider->OpenRequest(&req));
    InfoResult result;
    ASSERT_TRUE(provider->GetNextResult(result));
    EXPECT_EQ(std::string(result.text),
              "The Testers sind eine Band.\n\nSource: https://de.wikipedia.org/wiki/The_Testers_(Band)");
    EXPECT_STREQ(result.providerName, "de.wikipedia.org");
    EXPECT_FALSE(provider->GetNextResult(result));
    EXPECT_EQ(Decoded(server.Requests()[0].Query("query")), "artist:\"The Testers\"");
    EXPECT_EQ(server.Requests()[1].Query("inc"), "url-rels");
}

// Each case makes the German page unusable or unwanted, so the English page named after the artist
// is used instead: a disambiguation page, a page claiming another item than the artist's links, a
// language with no linked page, and English chosen outright.
TEST_F(WikiTest, BiographyFallsBackToEnglishWhenTheLinkedPageIsNotTheArtists) {
    struct Case {
        const char* name;
        Wiki world;
        std::string language;
    } cases[] = {
        {"disambiguation", [] { Wiki w; w.deStatus = "disambiguation"; return w; }(), "de"},
        {"another item", [] { Wiki w; w.wikidataOfPage = "Q7"; return w; }(), "de"},
        {"no page in the language", Wiki(), "fr"},
        {"English chosen", Wiki(), ""},
        // The encyclopedia does not know the artist: the page named after it, being about a band.
        {"no links", [] { Wiki w; w.mbLinks = R"({"relations":[]})"; return w; }(), "de"},
    };
    for (const auto& c : cases) {
        IdentifierCache::ClearMemory();
        LocalHttpServer* self = nullptr;
        LocalHttpServer server([&](const HttpRequest& req) { return WikiWorld(c.world, self, req); });
        self = &server;
        auto provider = Make(server, c.language);
        InfoRequest req = Request(IRK_ArtistInfo, "The Testers");
        ASSERT_TRUE(provider->OpenRequest(&req));
        InfoResult result;
        ASSERT_TRUE(provider->GetNextResult(result)) << c.name;
        EXPECT_EQ(std::string(result.text),
                  "The Testers are a band.\n\nSource: https://en.wikipedia.org/wiki/The_Testers")
            << c.name;
        EXPECT_STREQ(result.providerName, "en.wikipedia.org") << c.name;
    }
}

// No artist is found, and the English page of the same name describes something other than a band,
// so the provider gives no biography at all rather than that page.
TEST_F(WikiTest, APageNamedAfterTheArtistButAboutSomethingElseIsNoBiography) {
    LocalHttpServer server([](const HttpRequest& req) {
        if (req.Path().rfind("/ws/2/", 0) == 0) return Json(R"({"count":0,"artists":[]})");
        if (req.Path() == "/en/api/rest_v1/page/summary/Nirvana")
            return Json(R"({"type":"standard","title":"Nirvana","description":"Concept in Indian religions",
                "extract":"Nirvana is the extinguishing of the passions."})");
        return Json("{}", 404);
    });
    auto provider = Make(server, "");
    InfoRequest req = Request(IRK_ArtistInfo, "Nirvana");
    ASSERT_TRUE(provider->OpenRequest(&req));
    InfoResult result;
    EXPECT_FALSE(provider->GetNextResult(result));
}

// The picture is the page's original image, downloaded to the provider's temp file and credited to
// the page's host.
TEST_F(WikiTest, ArtistPictureIsThePagesPicture) {
    Wiki w;
    LocalHttpServer* self = nullptr;
    LocalHttpServer server([&](const HttpRequest& req) { return WikiWorld(w, self, req); });
    self = &server;
    auto provider = Make(server, "de");
    InfoRequest req = Request(IRK_ArtistPicture, "The Testers");
    ASSERT_TRUE(provider->OpenRequest(&req));
    InfoResult result;
    ASSERT_TRUE(provider->GetNextResult(result));
    EXPECT_EQ(std::string(result.text), provider->GetTempFilePath());
    EXPECT_EQ(testsupport::ReadFile(result.text), kPng);
    EXPECT_STREQ(result.providerName, "de.wikipedia.org");
    EXPECT_FALSE(provider->GetNextResult(result));
}

TEST(WikipediaAddresses, PageAddressesAndLanguageNames) {
    std::string lang, title;
    // The language is the host's first label. The title is percent-decoded, underscores become
    // spaces and the "#" fragment is dropped.
    ASSERT_TRUE(WikipediaProvider::ParsePageUrl("https://de.wikipedia.org/wiki/M%C3%B6tley_Cr%C3%BCe_(Band)#x", lang, title));
    EXPECT_EQ(lang, "de");
    EXPECT_EQ(title, "M\xC3\xB6tley Cr\xC3\xBC" "e (Band)");
    // Addresses outside a language encyclopedia host, or not under "/wiki/", are refused.
    EXPECT_FALSE(WikipediaProvider::ParsePageUrl("https://www.wikidata.org/wiki/Q42", lang, title));
    EXPECT_FALSE(WikipediaProvider::ParsePageUrl("https://de.wikipedia.org/w/index.php", lang, title));
    // Language names match in any case, a locale like "pt_BR" is cut to its first part, and
    // unknown or empty input gives "".
    EXPECT_EQ(WikipediaProvider::LanguageCode("German"), "de");
    EXPECT_EQ(WikipediaProvider::LanguageCode("greek"), "el");
    EXPECT_EQ(WikipediaProvider::LanguageCode("Klingon"), "");
    EXPECT_EQ(WikipediaProvider::LanguageCode("pt_BR"), "pt");
    EXPECT_EQ(WikipediaProvider::LanguageCode(""), "");
    WikipediaProvider chosen([] { return std::string("el"); });
    // The chosen language comes first, with English always added as the fallback.
    EXPECT_EQ(chosen.Languages(), (std::vector<std::string>{"el", "en"}));
    ProviderSettingInfo info;
    ASSERT_TRUE(chosen.GetSettingInfo(0, info));
    EXPECT_STREQ(info.name, "Language");
    // Setting 0 overrides the callback's language, and a clone keeps the overridden value.
    chosen.SetStringSetting(0, "fr");
    EXPECT_EQ(chosen.Languages(), (std::vector<std::string>{"fr", "en"}));
    std::unique_ptr<IInfoProvider> clone(chosen.Clone());
    EXPECT_STREQ(clone->GetStringSetting(0), "fr");
}

// ---- Registration ----

TEST_F(OpenServices, TheNewProvidersAreRegisteredWithHttpsAddressesAndAContactSetting) {
    // The factory gets the shared session and a maker for the built-in web providers. Each id
    // tested must create a provider that handles its kind and uses that session. All of its
    // settings must be text, every one except "Contact" and "Language" must be an https address,
    // and "Contact" must be present.
    InfoProviderFactory factory;
    factory.Init(&session, nullptr);
    factory.SetBuiltInProviderMaker([] { return BuiltInWebProviders::Make(nullptr); });
    struct Case {
        const char* id;
        int kind;
    } cases[] = {{"WIKI", IRK_ArtistInfo}, {"WIKI", IRK_ArtistPicture}, {"MBCA", IRK_AlbumPicture}, {"LRCL", IRK_Lyrics}};
    for (const auto& c : cases) {
        auto p = factory.CreateProvider(c.id);
        ASSERT_TRUE(p) << c.id;
        EXPECT_TRUE(p->CanHandle(c.kind)) << c.id;
        EXPECT_EQ(p->GetInternetSession(), &session);
        bool contact = false;
        ProviderSettingInfo info;
        for (int i = 0; p->GetSettingInfo(i, info); ++i) {
            EXPECT_EQ(info.type, PST_Text);
            const std::string value = p->GetStringSetting(i);
            if (std::string(info.name) == "Contact") {
                contact = true;
            } else if (std::string(info.name) != "Language") {
                EXPECT_EQ(value.rfind("https://", 0), 0u) << c.id << " " << info.name;
            }
        }
        EXPECT_TRUE(contact) << c.id;
    }
}

}  // namespace
