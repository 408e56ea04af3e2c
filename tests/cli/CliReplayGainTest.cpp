// harmoria-cli replaygain (measure and tag) and the gain modes of render, measured on
// the rendered samples.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "playback/PlaybackTestSupport.h"
#include "support/GainTags.h"
#include "support/TestSupport.h"

using testsupport::GainTagsDump;
using testsupport::GainTagsWrite;
using testsupport::MakeTone;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

class CliReplayGainTest : public ::testing::Test {
protected:
    int Cli(std::vector<std::string> args, std::string* out = nullptr) {
        std::vector<std::string> argv = {std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli", "--home",
                                         dir.file("home")};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, out);
    }
    // The 1 kHz tone's amplitude in the middle of a render of `file` in the mode.
    WavData Render(const std::string& file, const std::string& mode) {
        const std::string out = dir.file("out-" + mode + ".wav");
        EXPECT_EQ(0, Cli({"--json", "render", file, "--out", out, "--replaygain", mode})) << mode;
        WavData wav;
        EXPECT_TRUE(ReadWav(testsupport::ReadFile(out), &wav)) << out;
        return wav;
    }
    TempDir dir;
};

TEST_F(CliReplayGainTest, ReplayGainMeasuresAndTagsFiles) {
    const std::string a = dir.file("a.flac"), b = dir.file("b.ogg");
    ASSERT_TRUE(MakeTone(a, 1000, 3.0, -6.0));
    ASSERT_TRUE(MakeTone(b, 1000, 3.0, -12.0));
    std::string out;
    ASSERT_EQ(0, Cli({"--json", "replaygain", "--album", a, b}, &out));
    const nlohmann::json doc = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << out;
    EXPECT_EQ(doc["written"], 2);
    EXPECT_EQ(doc["failed"], 0);
    ASSERT_EQ(doc["files"].size(), 2u);
    const nlohmann::json& fa = doc["files"][0];
    const nlohmann::json& fb = doc["files"][1];
    EXPECT_EQ(fa["path"], a);
    EXPECT_TRUE(fa["written"].get<bool>());
    // 6 dB apart in level, so 6 dB apart in gain; the album lies between.
    EXPECT_NEAR(fb["gain"].get<double>() - fa["gain"].get<double>(), 6.0, 0.05);
    EXPECT_NEAR(fa["gain"].get<double>(), -18.0 - fa["loudness"].get<double>(), 1e-9);
    EXPECT_NEAR(fa["peak"].get<double>(), 0.5, 0.02);
    const double albumGain = doc["album"]["gain"];
    EXPECT_GT(albumGain, fa["gain"].get<double>());
    EXPECT_LT(albumGain, fb["gain"].get<double>());
    // In the tags, as another reader sees them.
    const nlohmann::json tags = GainTagsDump(a)["tags"];
    EXPECT_NEAR(std::stod(tags.at("REPLAYGAIN_TRACK_GAIN").get<std::string>()), fa["gain"].get<double>(), 0.006);
    EXPECT_NEAR(std::stod(tags.at("REPLAYGAIN_ALBUM_GAIN").get<std::string>()), albumGain, 0.006);

    // Text: one row a file and a summary; a file that can't be read fails the command
    // with its name, after the others are tagged.
    out.clear();
    const std::string missing = dir.file("missing.mp3");
    EXPECT_EQ(1, Cli({"replaygain", a, missing}, &out));
    EXPECT_NE(out.find("tagged"), std::string::npos) << out;
    EXPECT_NE(out.find("1 tagged, 1 failed"), std::string::npos) << out;
    EXPECT_EQ(2, Cli({"replaygain"}));
    EXPECT_EQ(2, Cli({"replaygain", "--track", a}));
}

}  // namespace
