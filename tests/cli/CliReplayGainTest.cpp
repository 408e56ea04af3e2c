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

double Db(double linear) { return 20.0 * std::log10(linear); }

double Peak(const WavData& wav) {
    double peak = 0;
    for (float s : wav.samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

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

TEST_F(CliReplayGainTest, RenderAppliesTheTrackOrAlbumGainOrNone) {
    // A -6 dBFS tone (peak 0.5) tagged to play 6 dB quieter as a track, 10 dB as an album.
    const std::string file = dir.file("tagged.flac");
    ASSERT_TRUE(MakeTone(file, 1000, 2.0, -6.0));
    ASSERT_TRUE(GainTagsWrite(file, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_TRACK_PEAK=0.5",
                                     "REPLAYGAIN_ALBUM_GAIN=-10.00 dB", "REPLAYGAIN_ALBUM_PEAK=0.6"}));
    const double off = ToneAmplitude(Render(file, "off"), 1000, 0.5, 1.0);
    EXPECT_NEAR(Db(off), -6.0, 0.1) << "off: the file's own level";
    struct Case {
        const char* mode;
        double db;
    } cases[] = {{"track", -6.0}, {"album", -10.0}};
    for (const Case& c : cases) {
        const double level = ToneAmplitude(Render(file, c.mode), 1000, 0.5, 1.0);
        EXPECT_NEAR(Db(level) - Db(off), c.db, 0.05) << c.mode;
    }
    // Without --replaygain a render leaves the gains alone, as it leaves the equalizer.
    const std::string plain = dir.file("plain.wav");
    ASSERT_EQ(0, Cli({"render", file, "--out", plain}));
    WavData wav;
    ASSERT_TRUE(ReadWav(testsupport::ReadFile(plain), &wav));
    EXPECT_NEAR(ToneAmplitude(wav, 1000, 0.5, 1.0), off, 1e-4);

    EXPECT_EQ(2, Cli({"render", file, "--out", plain, "--replaygain", "loud"}));
    EXPECT_EQ(2, Cli({"play", file, "--output", "null", "--replaygain"}));
}

TEST_F(CliReplayGainTest, ClippingPreventionKeepsTheBoostedPeakAtFullScale) {
    // A +12 dB gain on a tone peaking at 0.5 would reach 2.0: held at 1.0 instead.
    const std::string file = dir.file("boost.flac");
    ASSERT_TRUE(MakeTone(file, 1000, 2.0, -6.0));
    // The peak as a scan would tag it: the file's own, rounded up.
    const double peak = std::ceil(Peak(Render(file, "off")) * 1e6) / 1e6;
    ASSERT_TRUE(GainTagsWrite(file, {"REPLAYGAIN_TRACK_GAIN=+12.00 dB", "REPLAYGAIN_TRACK_PEAK=" + std::to_string(peak)}));
    const WavData wav = Render(file, "track");
    EXPECT_LE(Peak(wav), 1.0);
    EXPECT_NEAR(Peak(wav), 1.0, 0.01) << "boosted as far as the peak allows";
}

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
