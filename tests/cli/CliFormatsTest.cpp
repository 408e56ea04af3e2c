// One file of every format the program reads: tagged through the program, scanned into
// the library with the right kind, names and length, and rendered through the engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "support/MediaFixtures.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace {

const std::string kCli = std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli";

enum Tags { NoTags, TitleOnly, AllTags };

struct FormatRow {
    const char* ext;
    int kind;          // media kind stored with the track
    Tags tags;         // what the file's tags can take
    int seconds;       // whole seconds in the library
    bool renders;      // decodes through the audio layer
};

// Tones are 3.5 s long, modules 7.68 s. The .ape file is a hand-built header without
// real frames and the .tak file is not audio at all (Debian has no encoder for either):
// both still come in by kind and name. A raw Shorten stream has no times and can't be
// rewound: the audio layer measures it by decoding and opens it again to play.
const FormatRow kFormats[] = {
    {"mp3", 1, AllTags, 3, true},    {"mp2", 2, AllTags, 3, true},    {"wma", 3, AllTags, 3, true},
    {"ogg", 5, AllTags, 3, true},    {"aiff", 7, AllTags, 3, true},   {"xm", 8, TitleOnly, 7, true},
    {"it", 9, TitleOnly, 7, true},   {"s3m", 10, TitleOnly, 7, true}, {"mod", 11, TitleOnly, 7, true},
    {"flac", 16, AllTags, 3, true},  {"ac3", 19, NoTags, 3, true},    {"mp4", 20, AllTags, 3, true},
    {"ape", 22, AllTags, 3, false},  {"m4a", 23, AllTags, 3, true},   {"wav", 24, AllTags, 3, true},
    {"m4b", 25, AllTags, 3, true},   {"m4p", 26, AllTags, 3, true},   {"m4r", 27, AllTags, 3, true},
    {"3g2", 28, AllTags, 3, true},   {"opus", 29, AllTags, 3, true},  {"spx", 30, AllTags, 3, true},
    {"oga", 31, AllTags, 3, true},   {"wv", 32, AllTags, 3, true},    {"tta", 33, AllTags, 3, true},
    {"aif", 34, AllTags, 3, true},   {"eac3", 36, NoTags, 3, true},   {"dsf", 37, NoTags, 3, true},
    {"dff", 38, NoTags, 3, true},    {"tak", 39, NoTags, 0, false},   {"shn", 40, NoTags, 3, true},
};

class CliFormatsTest : public ::testing::Test {
protected:
    json Cli(std::vector<std::string> args, int expectRc = 0) {
        std::vector<std::string> argv = {kCli, "--home", dir.file("home"), "--json"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        EXPECT_EQ(expectRc, testsupport::RunProgram(argv, &out)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        return json::parse(out, nullptr, false);
    }
    testsupport::TempDir dir;
};

TEST_F(CliFormatsTest, EveryFormatIsTaggedScannedAndRendered) {
    const std::string music = dir.file("music");
    ASSERT_TRUE(std::filesystem::create_directories(music));
    std::map<std::string, const FormatRow*> byPath;
    for (const FormatRow& row : kFormats) {
        const std::string ext = row.ext;
        const std::string path = music + "/Name Artist - Name " + ext + "." + ext;
        if (ext == "tak") {
            ASSERT_TRUE(testsupport::WriteFile(path, std::string(4096, 'T')));
        } else {
            ASSERT_EQ(testsupport::MakeMedia(path), testsupport::MediaResult::Made) << ext;
        }
        byPath[path] = &row;
        if (row.tags == NoTags) continue;
        json w = Cli({"set-tags", path, "--title", "Tag " + ext, "--artist", "Tag Artist"});
        EXPECT_EQ(w["written"], row.tags == TitleOnly ? 0x1 : 0x5) << ext;
    }

    json scan = Cli({"scan", music});
    EXPECT_EQ(scan["added"], std::size(kFormats));
    EXPECT_EQ(scan["failed"], 0);
    json tracks = Cli({"tracks"});
    ASSERT_TRUE(tracks.is_array());
    EXPECT_EQ(tracks.size(), std::size(kFormats));
    for (const json& t : tracks) {
        auto it = byPath.find(t["path"].get<std::string>());
        ASSERT_NE(it, byPath.end()) << t.dump();
        const FormatRow& row = *it->second;
        const std::string ext = row.ext;
        SCOPED_TRACE(ext);
        EXPECT_EQ(t["type"], row.kind);
        EXPECT_EQ(t["title"], row.tags == NoTags ? "Name " + ext : "Tag " + ext);
        // A module keeps no artist, and its title stops the file-name parse: the library's
        // name for a missing artist.
        EXPECT_EQ(t["artist"], row.tags == AllTags ? "Tag Artist" : row.tags == NoTags ? "Name Artist" : "[Unknown]");
        EXPECT_EQ(t["duration"], row.seconds);
        if (row.seconds > 0) {
            EXPECT_GT(t["bitrate"].get<int>(), 0);
        }
    }

    for (const auto& [path, row] : byPath) {
        if (!row->renders) continue;
        SCOPED_TRACE(row->ext);
        const std::string out = dir.file(std::string("out-") + row->ext + ".wav");
        json r = Cli({"render", path, "--out", out, "--seconds", "1"});
        EXPECT_NEAR(r["seconds"].get<double>(), 1.0, 0.05);
        EXPECT_GT(testsupport::ReadFile(out).size(), 44100u * 2 * 2 * 9 / 10);  // 16-bit stereo, ~1 s
    }
}

}  // namespace
