#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "playback/GaplessTestSupport.h"
#include "playback/PlaybackTestSupport.h"
#include "support/TestSupport.h"

using testsupport::MakeTone;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

class CliPlaybackTest : public ::testing::Test {
protected:
    int Cli(std::vector<std::string> args, std::string* out = nullptr) {
        std::vector<std::string> argv = {std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli", "--home",
                                         dir.file("home"), "--json"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, out);
    }
    std::string Tone(const std::string& name, double seconds, double frequency) {
        std::string path = dir.file(name);
        EXPECT_TRUE(MakeTone(path, frequency, seconds, -6)) << path;
        return path;
    }
    WavData Wav(const std::string& path) {
        WavData wav;
        EXPECT_TRUE(ReadWav(testsupport::ReadFile(path), &wav)) << path;
        return wav;
    }
    TempDir dir;
};

TEST_F(CliPlaybackTest, RenderCrossFadesIntoTheNextFile) {
    std::string a = Tone("a.mp3", 4.0, 440), b = Tone("b.ogg", 4.0, 1000), out = dir.file("out.wav");
    std::string json;
    ASSERT_EQ(0, Cli({"render", a, "--out", out, "--next", b, "--crossfade", "0,2000"}, &json));
    auto doc = nlohmann::json::parse(json);
    EXPECT_EQ(44100, doc["sampleRate"]);
    EXPECT_EQ(2, doc["channels"]);
    // a is announced 2 s early, b then plays its 4 s in full.
    EXPECT_NEAR(6.1, doc["seconds"].get<double>(), 0.25);
    WavData wav = Wav(out);
    EXPECT_NEAR(doc["seconds"].get<double>(), wav.Seconds(), 0.02);
    auto A = [&](double t) { return ToneAmplitude(wav, 440, t, 0.1); };
    auto B = [&](double t) { return ToneAmplitude(wav, 1000, t, 0.1); };
    EXPECT_NEAR(0.5, A(1.0), 0.05);
    EXPECT_LT(B(1.0), 0.01);
    EXPECT_GT(A(2.6), A(3.4));   // falling over the fade
    EXPECT_GT(A(3.4), 0.02);
    EXPECT_NEAR(0.5, B(3.0), 0.05);  // both heard at once
    EXPECT_LT(A(4.6), 0.01);
    EXPECT_NEAR(0.5, B(5.0), 0.05);
}

TEST_F(CliPlaybackTest, RenderJoinsTheNextFileWithoutAGap) {
    // One continuous tone cut in two 5-s halves: rendered one after the other without a
    // cross-fade they give the tone back, 10 s long, with nothing missing or doubled at
    // the join (MP3 halves carry the encoder's delay and padding in their LAME header).
    struct Case {
        const char* ext;
        std::vector<std::string> codec;
        // From the ideal tone: one sample missing or doubled at the join puts the
        // second half 0.03 off; the MP3 decoder's own error stays below 0.02.
        double maxError;
        // Largest step between two samples against the tone's: the MP3 decoder's first
        // frames overshoot a little, at the join as at the start.
        double stepFactor;
    } cases[] = {
        {"flac", {}, 1e-3, 1.05},
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 0.025, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        std::string a = dir.file(std::string("a.") + c.ext), b = dir.file(std::string("b.") + c.ext);
        ASSERT_TRUE(gapless::MakeTonePart(a, 0.0, 5.0, 44100, c.codec));
        ASSERT_TRUE(gapless::MakeTonePart(b, 5.0, 5.0, 44100, c.codec));
        std::string out = dir.file(std::string("joined-") + c.ext + ".wav"), json;
        ASSERT_EQ(0, Cli({"render", a, "--out", out, "--next", b}, &json));
        WavData wav = Wav(out);
        gapless::Join join = gapless::Measure(wav);
        SCOPED_TRACE(::testing::PrintToString(join));
        EXPECT_LE(join.longestSilence, 0.001);
        EXPECT_NEAR(10.0, join.soundSeconds, 1152.0 / 44100);
        EXPECT_NEAR(10.0, nlohmann::json::parse(json)["seconds"].get<double>(), 1152.0 / 44100);
        EXPECT_LE(join.maxStep, join.toneStep * c.stepFactor);
        EXPECT_LE(join.maxError, c.maxError);
    }
}

TEST_F(CliPlaybackTest, RenderAppliesVolumeEqualizerStartAndLength) {
    std::string a = Tone("a.wav", 4.0, 1000), out = dir.file("out.wav");
    std::string json;
    // Band 5 is the 1000-Hz band of ten: 0 cuts it by 15 dB; volume 50 halves the rest.
    ASSERT_EQ(0, Cli({"render", a, "--out", out, "--eq", "50,50,50,50,50,0,50,50,50,50", "--volume", "50", "--from",
                      "1", "--seconds", "1.5"},
                     &json));
    EXPECT_NEAR(1.5, nlohmann::json::parse(json)["seconds"].get<double>(), 0.001);
    WavData wav = Wav(out);
    EXPECT_NEAR(1.5, wav.Seconds(), 0.01);
    double level = ToneAmplitude(wav, 1000, 0.5, 0.5);
    EXPECT_NEAR(-15.0, 20 * std::log10(level / 0.25), 0.5);
}

TEST_F(CliPlaybackTest, RenderRefusesBadInput) {
    std::string a = Tone("a.wav", 1.0, 440), out = dir.file("out.wav");
    std::string junk = dir.file("junk.mp3");
    testsupport::WriteFile(junk, std::string(4000, '\x42'));
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"render", dir.file("missing.mp3"), "--out", out}, 1},
        {{"render", junk, "--out", out}, 1},
        {{"render", a, "--out", dir.file("no/such/folder.wav")}, 1},
        {{"render", a, "--out", out, "--from", "5"}, 1},
        {{"render", a}, 2},
        {{"render", a, "--out", out, "--eq", "50,50,50,50,50,50,50,50,50,101"}, 2},
        {{"render", a, "--out", out, "--crossfade", "0,2000"}, 2},
        {{"render", a, "--out", out, "--next", a, "--crossfade", "2000"}, 2},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& s : c.args) joined += s + " ";
        EXPECT_EQ(c.status, Cli(c.args)) << joined;
        EXPECT_FALSE(std::filesystem::exists(out)) << joined;  // nothing half-written is left
    }
    // Never over an input.
    std::string before = testsupport::ReadFile(a);
    EXPECT_EQ(1, Cli({"render", a, "--out", a}));
    EXPECT_EQ(before, testsupport::ReadFile(a));
    // Nor any temporary file beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("out.wav")) << entry.path();
}

TEST_F(CliPlaybackTest, PlayRunsThroughTheFilesAndReportsAsJsonLines) {
    std::string a = Tone("a.wav", 0.6, 440), b = Tone("b.mp3", 0.6, 1000);
    std::string junk = dir.file("junk.xyz");
    testsupport::WriteFile(junk, std::string(4000, '\x42'));
    std::string out;
    EXPECT_EQ(1, Cli({"play", a, junk, b, "--output", "null", "--seconds", "20"}, &out));
    std::vector<nlohmann::json> events;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
    ASSERT_GE(events.size(), 4u) << out;
    EXPECT_EQ("start", events.front()["event"]);
    EXPECT_EQ(a, events.front()["file"]);
    EXPECT_EQ("Bass-Fade", events.front()["engine"]);
    int starts = 0, errors = 0;
    for (const auto& e : events) {
        starts += e["event"] == "start";
        errors += e["event"] == "error";
    }
    EXPECT_EQ(2, starts);
    EXPECT_EQ(1, errors);
    EXPECT_EQ("end", events.back()["event"]);
    EXPECT_EQ(2, events.back()["played"]);
    EXPECT_LT(events.back()["seconds"].get<double>(), 10.0);  // ended with the list, not the limit
}

TEST_F(CliPlaybackTest, PlayStopsAfterTheGivenSeconds) {
    std::string a = Tone("a.wav", 30.0, 440);
    std::string out;
    EXPECT_EQ(0, Cli({"play", a, "--output", "null", "--seconds", "1.5"}, &out));
    auto last = out.substr(out.rfind('\n', out.size() - 2) + 1);
    auto end = nlohmann::json::parse(last);
    EXPECT_EQ("end", end["event"]);
    EXPECT_NEAR(1.5, end["seconds"].get<double>(), 0.5);
    EXPECT_NE(std::string::npos, out.find("\"event\":\"position\"")) << out;
    EXPECT_EQ(2, Cli({"play", "--output", "speakers", a}));
}

}  // namespace
