// Loudness scans of files made here, checked against ffmpeg's own EBU R128 meter (the
// ebur128 filter) and, for the tags written, against mutagen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/taglib/TagLibTagger.h"
#include "support/GainTags.h"
#include "support/TestSupport.h"
#include "tagging/LoudnessScanner.h"

using testsupport::GainTagsDump;
using testsupport::RunProgram;

namespace {

// One generated input: a name whose extension picks the container, an ffmpeg lavfi source and the
// encoder arguments.
struct Source {
    const char* name;
    const char* lavfi;  // the sound
    std::vector<std::string> codec;
};

// Different levels, rates, channel counts and containers; the mono file would read 3 dB
// too loud if it were measured after mixing it to stereo.
const Source kSources[] = {
    {"noise.flac", "anoisesrc=color=pink:amplitude=0.3:duration=5:seed=7", {"-ac", "2", "-c:a", "flac"}},
    {"tone.mp3", "sine=frequency=1000:sample_rate=44100:duration=5,volume=-12dB", {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"}},
    {"quiet.ogg", "anoisesrc=color=pink:amplitude=0.05:duration=5:seed=3", {"-ac", "2", "-c:a", "libvorbis", "-q:a", "5"}},
    {"mono.wav", "sine=frequency=440:sample_rate=48000:duration=5,volume=-9dB", {"-ac", "1", "-c:a", "pcm_s16le"}},
    {"noise.opus", "anoisesrc=color=pink:amplitude=0.2:duration=5:seed=5", {"-ac", "2", "-c:a", "libopus", "-b:a", "128k"}},
    {"tone.m4a", "sine=frequency=300:sample_rate=44100:duration=5,volume=-3dB", {"-ac", "2", "-c:a", "aac", "-b:a", "192k"}},
    {"noise.wv", "anoisesrc=color=brown:amplitude=0.4:duration=5:seed=9", {"-ac", "2", "-c:a", "wavpack"}},
};

// Runs ffmpeg on the lavfi source with the codec arguments; true only when the exit status is 0.
bool Make(const std::string& path, const std::string& lavfi, const std::vector<std::string>& codec) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", lavfi};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(path);
    return RunProgram(argv) == 0;
}

// The last integrated loudness and true peak ffmpeg's ebur128 filter reports for the
// inputs played one after another (each made stereo, as an album's tracks are here).
struct FfmpegMeasure {
    double lufs = NAN, peak = NAN;
};
// All inputs go through one concat filter, so ebur128 measures them as a single stream. ametadata
// prints each frame's values to metaFile, and the loop keeps the last value of each key, which
// covers the whole input.
FfmpegMeasure FfmpegR128(const std::vector<std::string>& files, const std::string& metaFile) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-nostats", "-loglevel", "error"};
    for (const auto& f : files) {
        argv.push_back("-i");
        argv.push_back(f);
    }
    std::string graph;
    // For three files this builds '[0:a][1:a][2:a]', the audio of each input in order.
    for (size_t i = 0; i < files.size(); ++i) graph += "[" + std::to_string(i) + ":a]";
    graph += "concat=n=" + std::to_string(files.size()) + ":v=0:a=1,ebur128=metadata=1:peak=true," +
             "ametadata=mode=print:file=" + metaFile;
    argv.insert(argv.end(), {"-filter_complex", graph, "-f", "null", "-"});
    FfmpegMeasure m;
    // When ffmpeg fails, both values stay NaN, which the callers check.
    if (RunProgram(argv) != 0) return m;
    std::istringstream in(testsupport::ReadFile(metaFile));
    std::string line;
    while (std::getline(in, line)) {
        // 13 and 21 are the lengths of the two prefixes, so substr leaves just the number.
        if (line.rfind("lavfi.r128.I=", 0) == 0) m.lufs = std::stod(line.substr(13));
        if (line.rfind("lavfi.r128.true_peak=", 0) == 0) m.peak = std::stod(line.substr(21));
    }
    return m;
}

// Linear amplitude to dB: 0.5 gives about -6.02.
double Db(double linear) { return 20.0 * std::log10(linear); }

class LoudnessScannerTest : public ::testing::Test {
protected:
    // Generates the source in the fixture's TempDir; a failed ffmpeg run is recorded as a test
    // failure, but the path is still returned.
    std::string Made(const Source& s) {
        const std::string path = dir.file(s.name);
        EXPECT_TRUE(Make(path, s.lavfi, s.codec)) << s.name;
        return path;
    }
    testsupport::TempDir dir;
};

TEST_F(LoudnessScannerTest, TrackGainsAgreeWithFfmpegAndAreTaggedInEachConvention) {
    std::vector<std::string> files;
    for (const Source& s : kSources) files.push_back(Made(s));
    // false gives a scan without album gain; the album test passes true.
    LoudnessScanner scanner(files, false);
    scanner.Run();
    EXPECT_EQ(scanner.Done(), files.size());
    EXPECT_EQ(scanner.WriteTags(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const LoudnessTrack& t = scanner.Tracks()[i];
        SCOPED_TRACE(t.path);
        EXPECT_TRUE(t.error.empty()) << t.error;
        ASSERT_TRUE(t.gain.has_value());
        const FfmpegMeasure ff = FfmpegR128({files[i]}, dir.file("meta.txt"));
        ASSERT_FALSE(std::isnan(ff.lufs));
        // Gains target -18 LUFS: a track that ffmpeg measures at -14 LUFS should get -4 dB.
        EXPECT_NEAR(*t.gain, -18.0 - ff.lufs, 0.1);
        // Peaks are compared in dB, within half a dB.
        EXPECT_NEAR(Db(t.peak), Db(ff.peak), 0.5);

        nlohmann::json dump = GainTagsDump(files[i]);
        ASSERT_TRUE(dump.is_object());
        const nlohmann::json& tags = dump["tags"];
        const std::string kind = dump["kind"];
        if (std::string(kSources[i].name).ends_with(".opus")) {
            // Opus: whole 1/256 dB to -23 LUFS, no peaks, no album gain from a track scan.
            ASSERT_EQ(tags.size(), 1u) << tags;
            // The value is an integer count of 1/256 dB: -1280 would be -5 dB against -23 LUFS.
            const int q = std::stoi(tags.at("R128_TRACK_GAIN").get<std::string>());
            EXPECT_NEAR(q / 256.0, -23.0 - ff.lufs, 0.1);
            continue;
        }
        // MP4 files use lower-case ReplayGain keys; the other formats here use upper-case ones.
        const bool lower = kind == "mp4";
        const std::string gainKey = lower ? "replaygain_track_gain" : "REPLAYGAIN_TRACK_GAIN";
        const std::string peakKey = lower ? "replaygain_track_peak" : "REPLAYGAIN_TRACK_PEAK";
        // Exactly a gain and a peak: a track scan writes no album tags.
        ASSERT_EQ(tags.size(), 2u) << tags;
        const std::string gainText = tags.at(gainKey);
        EXPECT_TRUE(gainText.ends_with(" dB")) << gainText;
        // The tolerance of 0.006 admits a gain text rounded to two decimals.
        EXPECT_NEAR(std::stod(gainText), *t.gain, 0.006);
        EXPECT_NEAR(std::stod(tags.at(peakKey).get<std::string>()), t.peak, 1e-6);
    }
}

TEST_F(LoudnessScannerTest, AlbumGainIsTheLoudnessOfAllTracksTogether) {
    // Stereo FLAC, Vorbis and AAC, 20 s each: ffmpeg measures them played one after
    // another, so its blocks that straddle two tracks (which a per-track measure leaves
    // out) must be few against the rest.
    std::vector<std::string> files;
    // Indexes 0, 2 and 5 are the FLAC, Vorbis and AAC sources.
    for (int i : {0, 2, 5}) {
        Source longer = kSources[i];
        std::string lavfi = longer.lavfi;
        // 'duration=5' is 10 characters and becomes 'duration=20'.
        lavfi.replace(lavfi.find("duration=5"), 10, "duration=20");
        // longer.lavfi points into the local string, which lives until Made has used it in this
        // iteration.
        longer.lavfi = lavfi.c_str();
        files.push_back(Made(longer));
    }
    LoudnessScanner scanner(files, true);
    scanner.Run(2);
    ASSERT_EQ(scanner.WriteTags(), files.size());
    const FfmpegMeasure ff = FfmpegR128(files, dir.file("meta.txt"));
    ASSERT_FALSE(std::isnan(ff.lufs));
    ASSERT_TRUE(scanner.AlbumGain().has_value());
    EXPECT_NEAR(*scanner.AlbumGain(), -18.0 - ff.lufs, 0.1);
    double loudest = 0;
    for (const LoudnessTrack& t : scanner.Tracks()) loudest = std::max(loudest, t.peak);
    // The album peak is the largest track peak, compared exactly.
    EXPECT_DOUBLE_EQ(scanner.AlbumPeak(), loudest);
    TagLibTagger tagger;
    for (const LoudnessTrack& t : scanner.Tracks()) {
        SCOPED_TRACE(t.path);
        ReplayGainInfo info;
        ASSERT_TRUE(tagger.ReadReplayGain(t.path, info));
        ASSERT_TRUE(info.albumGain && info.albumPeak && info.trackGain);
        EXPECT_NEAR(*info.albumGain, *scanner.AlbumGain(), 0.006);
        EXPECT_NEAR(*info.albumPeak, loudest, 1e-6);
        EXPECT_NEAR(*info.trackGain, *t.gain, 0.006);
    }
    // The album sits between its quietest and loudest tracks.
    double lowest = 1e9, highest = -1e9;
    for (const LoudnessTrack& t : scanner.Tracks()) {
        lowest = std::min(lowest, *t.gain);
        highest = std::max(highest, *t.gain);
    }
    EXPECT_LT(*scanner.AlbumGain(), highest);
    EXPECT_GT(*scanner.AlbumGain(), lowest);
}

TEST_F(LoudnessScannerTest, BadSilentAndCancelledFilesAreNotTagged) {
    const std::string good = Made(kSources[0]);
    const std::string junk = dir.file("junk.mp3");
    ASSERT_TRUE(testsupport::WriteFile(junk, std::string(5000, 'x')));
    const std::string silent = dir.file("silent.flac");
    // anullsrc gives 3 s of digital silence.
    ASSERT_TRUE(Make(silent, "anullsrc=r=44100:cl=stereo:d=3", {"-c:a", "flac"}));
    // A real file, 5000 bytes of 'x' named .mp3, a path that does not exist and silence; only the
    // first gets tags.
    LoudnessScanner scanner({good, junk, dir.file("missing.flac"), silent}, true);
    scanner.Run();
    EXPECT_EQ(scanner.WriteTags(), 1u);
    const auto& t = scanner.Tracks();
    EXPECT_TRUE(t[0].written);
    EXPECT_FALSE(t[1].error.empty());
    EXPECT_FALSE(t[2].error.empty());
    EXPECT_TRUE(t[3].error.empty());  // measured: silence has no loudness to correct
    EXPECT_FALSE(t[3].gain.has_value());
    EXPECT_FALSE(t[3].written);
    // Not even an empty gain tag is written to the silent file.
    EXPECT_EQ(GainTagsDump(silent)["tags"], nlohmann::json::object());
    // A silent track does not make the album quieter: the gate leaves it out.
    LoudnessScanner alone({good}, true);
    alone.Run();
    // The album gain with the silent and failed files included matches that of the good file
    // alone, within 0.01 dB.
    ASSERT_TRUE(alone.AlbumGain() && scanner.AlbumGain());
    EXPECT_NEAR(*scanner.AlbumGain(), *alone.AlbumGain(), 0.01);

    const std::string other = dir.file("other.flac");
    ASSERT_TRUE(Make(other, kSources[0].lavfi, kSources[0].codec));
    LoudnessScanner cancelled({other}, false);
    // Cancel comes before Run, so nothing is measured or written.
    cancelled.Cancel();
    cancelled.Run();
    EXPECT_EQ(cancelled.WriteTags(), 0u);
    EXPECT_FALSE(cancelled.Tracks()[0].gain.has_value());
    EXPECT_EQ(GainTagsDump(other)["tags"], nlohmann::json::object());
}

}  // namespace
