// harmoria-cli tracks, group lists, history, log-play and export on a small library
// generated in a temporary home.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <map>
#include <set>

#include "library/SQLManager.h"
#include "support/TestSupport.h"

namespace {

// Builds the library database directly through SQLManager in the temporary home before each test,
// so that the program run with --home reads exactly these four tracks.
class CliLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        SQLManager sql;
        ASSERT_TRUE(sql.Init(home.file("music.mdb")));
        CollectionRecord c;
        c.name = "Main";
        c.location = "/music";
        c.serial = 7;
        c.type = 1;
        ASSERT_TRUE(sql.AddCollectionRecord(c));
        // AddCollectionRecord fills in c.ID; the tests compare it with the collectionId the
        // program reports.
        collection = c.ID;
        // Ann has three tracks on two albums and Bob one; the ratings 150, 0, 250 and 50 are what
        // the --min-rating and sort checks depend on.
        Add(sql, "/music/1.mp3", "Ann", "First", "Alpha", "Rock", 2001, 150);
        Add(sql, "/music/2.mp3", "Ann", "First", "Beta", "Rock", 2001, 0);
        Add(sql, "/music/3.mp3", "Ann", "Second", "Gamma", "Jazz", 1999, 250);
        Add(sql, "/music/4.ogg", "Bob", "Third", "Delta", "Jazz", 2010, 50);
    }

    void Add(SQLManager& sql, const std::string& path, const std::string& artist, const std::string& album,
             const std::string& title, const std::string& genre, int year, int rating) {
        TagInfo t;
        t.Artist = artist;
        t.Album = album;
        t.Title = title;
        t.Genre = genre;
        t.Year = year;
        t.Rating = rating;
        t.Duration = 100;
        t.ValidFields = TIF_Artist | TIF_Album | TIF_Title | TIF_Genre | TIF_Year | TIF_Rating | TIF_Duration;
        // An ASSERT in this void helper only leaves the helper, not SetUp, so a failed insert is
        // reported but the remaining tracks are still added.
        ASSERT_NE(sql.AddNewTrackFromTagInfo(collection, path, t), 0);
    }

    // Runs the program; the exit status, and the JSON document it printed.
    int Run(std::vector<std::string> args, nlohmann::json* doc = nullptr, std::string* text = nullptr) {
        std::vector<std::string> argv = {std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli", "--home", home.path()};
        // --json is passed only when a document is asked for; otherwise the program prints its
        // text table.
        if (doc) argv.push_back("--json");
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        int rc = testsupport::RunProgram(argv, &out);
        if (text) *text = out;
        // Output is parsed only on success; with exceptions off, text that is not JSON gives a
        // discarded value instead of throwing.
        if (doc && rc == 0) {
            *doc = nlohmann::json::parse(out, nullptr, false);
            EXPECT_FALSE(doc->is_discarded()) << out;
        }
        return rc;
    }

    // Keeps the order in which the program printed the tracks, so the sort checks compare order as
    // well as content.
    std::vector<std::string> Titles(std::vector<std::string> args) {
        nlohmann::json doc;
        EXPECT_EQ(Run(args, &doc), 0);
        std::vector<std::string> out;
        for (auto& t : doc) out.push_back(t["title"]);
        return out;
    }

    testsupport::TempDir home;
    int collection = 0;
};

using V = std::vector<std::string>;

}  // namespace

TEST_F(CliLibrary, TracksAsJson) {
    nlohmann::json doc;
    // Sorting by title makes doc[0] the track Alpha.
    ASSERT_EQ(Run({"tracks", "--sort", "title"}, &doc), 0);
    ASSERT_EQ(doc.size(), 4u);
    const auto& t = doc[0];
    EXPECT_EQ(t["title"], "Alpha");
    EXPECT_EQ(t["artist"], "Ann");
    EXPECT_EQ(t["album"], "First");
    EXPECT_EQ(t["genre"], "Rock");
    EXPECT_EQ(t["year"], 2001);
    EXPECT_EQ(t["rating"], 150);
    EXPECT_EQ(t["duration"], 100);
    EXPECT_EQ(t["type"], 1);
    EXPECT_EQ(t["path"], "/music/1.mp3");
    EXPECT_EQ(t["collectionId"], collection);
    // These fields are only checked for presence, since their values are not set in SetUp.
    for (const char* f : {"id", "trackNo", "bitrate", "size"}) EXPECT_TRUE(t.contains(f)) << f;
    std::string date = t["dateAdded"];
    // The expected form is "YYYY-MM-DD HH:MM:SS": 19 characters, with '-' at 4, ' ' at 10 and ':'
    // at 13.
    ASSERT_EQ(date.size(), 19u) << date;
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[10], ' ');
    EXPECT_EQ(date[13], ':');
}

TEST_F(CliLibrary, TrackFiltersSortAndLimit) {
    // Filters ignore case: "ann" finds Ann and, below, "JAZZ" finds Jazz.
    EXPECT_EQ(Titles({"tracks", "--artist", "ann", "--sort", "title"}), (V{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Titles({"tracks", "--album", "First", "--sort", "-title"}), (V{"Beta", "Alpha"}));
    EXPECT_EQ(Titles({"tracks", "--genre", "JAZZ", "--year", "2010"}), (V{"Delta"}));
    // With 50 per star, 3 stars is 150: Alpha (150) and Gamma (250) pass, Beta (0) and Delta (50)
    // do not, so the bound is inclusive.
    EXPECT_EQ(Titles({"tracks", "--min-rating", "3", "--sort", "title"}), (V{"Alpha", "Gamma"}));
    // Year descending, then title: Delta (2010), then Alpha and Beta (2001); Gamma (1999) is cut
    // off by the limit of 3.
    EXPECT_EQ(Titles({"tracks", "--sort", "-year,title", "--limit", "3"}), (V{"Delta", "Alpha", "Beta"}));
    EXPECT_EQ(Titles({"tracks", "--collection", std::to_string(collection), "--limit", "2"}).size(), 2u);
    // The search matches part of a title regardless of case: "ELT" is found only in Delta.
    EXPECT_EQ(Titles({"tracks", "--search", "ELT"}), (V{"Delta"}));
    EXPECT_EQ(Titles({"tracks", "--search", "a", "--artist", "Bob"}), (V{"Delta"}));
    // The quotes are taken as part of an artist name, which no track has, so nothing is listed.
    EXPECT_EQ(Titles({"tracks", "--artist", "x' OR 'a'='a"}), V{});

    std::string text;
    ASSERT_EQ(Run({"tracks", "--artist", "Bob"}, nullptr, &text), 0);
    EXPECT_NE(text.find("Delta"), std::string::npos) << text;
    EXPECT_NE(text.find("Title"), std::string::npos) << text;

    // An unknown sort key, a year that is not a number, a rating above 5 and an extra argument are
    // each usage errors (status 2).
    for (V bad : {V{"tracks", "--sort", "nope"}, V{"tracks", "--year", "abc"}, V{"tracks", "--min-rating", "9"},
                  V{"tracks", "extra"}})
        EXPECT_EQ(Run(bad), 2) << bad[1] << " " << bad.back();
}

TEST_F(CliLibrary, GroupLists) {
    // Maps each group's name to its track count, and checks that every group carries an id.
    auto counts = [&](const char* cmd) {
        nlohmann::json doc;
        EXPECT_EQ(Run({cmd}, &doc), 0);
        std::map<std::string, int> out;
        for (auto& g : doc) {
            EXPECT_TRUE(g.contains("id"));
            out[g["name"]] = g["tracks"];
        }
        return out;
    };
    using M = std::map<std::string, int>;
    EXPECT_EQ(counts("artists"), (M{{"Ann", 3}, {"Bob", 1}}));
    EXPECT_EQ(counts("genres"), (M{{"Jazz", 2}, {"Rock", 2}}));
    EXPECT_EQ(counts("years"), (M{{"1999", 1}, {"2001", 2}, {"2010", 1}}));
    // Months group by date added, and all four tracks were added in SetUp.
    EXPECT_EQ(counts("months").size(), 1u);  // all added now
    nlohmann::json albums;
    ASSERT_EQ(Run({"albums"}, &albums), 0);
    // The albums are First, Second and Third; only Third is checked for its artist and count.
    ASSERT_EQ(albums.size(), 3u);
    for (auto& a : albums)
        if (a["name"] == "Third") {
            EXPECT_EQ(a["artist"], "Bob");
            EXPECT_EQ(a["tracks"], 1);
        }
    EXPECT_EQ(Run({"artists", "extra"}), 2);
}

TEST_F(CliLibrary, LogPlayAndHistory) {
    struct Play {
        const char* artist;
        const char* title;
        const char* at;
        int times;
    } plays[] = {{"Ann", "Alpha", "2021-07-01 10:00:00", 3},
                 {"Bob", "Delta", "2021-07-02 10:00:00", 3},
                 {"Ann", "Gamma", "2021-07-03 10:00:00", 1}};
    // Logs Alpha and Delta three times each and Gamma once, with fixed dates so the date window
    // below can be checked.
    for (const Play& p : plays)
        for (int i = 0; i < p.times; ++i) {
            nlohmann::json doc;
            ASSERT_EQ(Run({"log-play", p.artist, p.title, "--at", p.at}, &doc), 0);
            EXPECT_EQ(doc["logged"], true);
        }
    nlohmann::json started;
    // Action 2 is accepted while action 3 is refused; the check at hits below shows the action-2
    // entry is not counted as a play.
    ASSERT_EQ(Run({"log-play", "Ann", "Gamma", "--action", "2"}, &started), 0);
    EXPECT_EQ(Run({"log-play", "Ann", "Gamma", "--action", "3"}), 2);
    EXPECT_EQ(Run({"log-play", "Ann"}), 2);
    EXPECT_EQ(Run({"log-play", "Ann", "Gamma", "--at", "yesterday"}), 2);

    nlohmann::json top;
    ASSERT_EQ(Run({"history", "--tracks"}, &top), 0);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]["rank"], 1);
    // Tied tracks share a rank and the next rank skips ahead: 1, 1, 3.
    EXPECT_EQ(top[1]["rank"], 1);  // tied at 3 plays
    EXPECT_EQ(top[2]["rank"], 3);
    EXPECT_EQ(top[2]["title"], "Gamma");
    EXPECT_EQ(top[2]["hits"], 1);  // the user start is not a play

    nlohmann::json limited;
    ASSERT_EQ(Run({"history", "--limit", "1"}, &limited), 0);
    EXPECT_EQ(limited.size(), 1u);

    nlohmann::json artists;
    ASSERT_EQ(Run({"history", "--artists"}, &artists), 0);
    ASSERT_EQ(artists.size(), 2u);
    EXPECT_EQ(artists[0]["artist"], "Ann");
    // Ann's four plays are three of Alpha and one of Gamma; the action-2 entry adds none.
    EXPECT_EQ(artists[0]["hits"], 4);
    EXPECT_EQ(artists[0]["rank"], 1);

    nlohmann::json window;
    // Only Delta's three plays are returned: the --until date leaves out Gamma, logged at 10:00 on
    // that day.
    ASSERT_EQ(Run({"history", "--log", "--since", "2021-07-02", "--until", "2021-07-03"}, &window), 0);
    ASSERT_EQ(window.size(), 3u);
    for (auto& e : window) {
        EXPECT_EQ(e["title"], "Delta");
        EXPECT_EQ(e["date"], "2021-07-02 10:00:00");
    }
    // --tracks and --artists cannot be combined.
    EXPECT_EQ(Run({"history", "--tracks", "--artists"}), 2);
    EXPECT_EQ(Run({"history", "--since", "July"}), 2);
}

TEST_F(CliLibrary, Export) {
    nlohmann::json doc;
    std::string file = home.file("all.xtc");
    ASSERT_EQ(Run({"export", file}, &doc), 0);
    // One record per library track.
    EXPECT_EQ(doc["records"], 4);
    std::string xml = testsupport::ReadFile(file);
    EXPECT_EQ(xml.rfind("<fulltrackcollection><fulltrackrecord><trackname>", 0), 0u) << xml.substr(0, 80);

    // The history export then holds just this one play.
    ASSERT_EQ(Run({"log-play", "Ann", "Alpha"}, &doc), 0);
    std::string hist = home.file("hist.xml");
    ASSERT_EQ(Run({"export", hist, "--history"}, &doc), 0);
    EXPECT_EQ(doc["records"], 1);
    EXPECT_NE(testsupport::ReadFile(hist).find("<title>Alpha</title><artist>Ann</artist>"), std::string::npos);

    // A path that cannot be written gives status 1, while a missing file argument is a usage error
    // (status 2).
    EXPECT_EQ(Run({"export", home.file("no/such/dir/x.xml")}), 1);
    EXPECT_EQ(Run({"export"}), 2);
}
