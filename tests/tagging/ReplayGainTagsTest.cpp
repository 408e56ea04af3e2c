// Loudness gains in every container's own convention, checked against mutagen both ways:
// gains mutagen wrote are read by the tagger, gains the tagger wrote are found by mutagen
// under the names and in the forms other players look for.
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/taglib/TagLibTagger.h"
#include "support/TestSupport.h"
#include "support/GainTags.h"
#include "tagging/TaggerTestSupport.h"

using taggingtest::CopyFile;
using taggingtest::Fixture;
using testsupport::GainTagsDump;
using testsupport::GainTagsWrite;

namespace {

// One row per container: the file extension to make a fixture for, and the tag family that the
// gain helpers use and that the dump reports back as "kind".
struct Container {
    const char* ext;
    const char* kind;  // as gain_tags.py names it
};

// Every format whose tags keep gains; Opus has its own rows.
const Container kContainers[] = {
    {"mp3", "id3"},  {"tta", "id3"},  {"aiff", "id3"}, {"wav", "id3"}, {"flac", "xiph"}, {"ogg", "xiph"},
    {"spx", "xiph"}, {"oga", "xiph"}, {"m4a", "mp4"},  {"wv", "ape"},  {"mpc", "ape"},   {"wma", "asf"},
};

// The presence check comes first so that `*got` is never read when it is empty. ASSERT_EQ leaves
// only this helper, so the calling test goes on with its next check. Two empty values pass with no
// comparison.
void ExpectNear(const std::optional<double>& got, std::optional<double> want, double tolerance) {
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) {
        EXPECT_NEAR(*got, *want, tolerance);
    }
}

class ReplayGainTags : public ::testing::Test {
protected:
    // Returns an empty path when no fixture could be made for `ext`, and callers skip or assert on
    // that. Otherwise the fixture is copied into this test's own directory, so the shared fixture
    // stays unchanged.
    std::string Copy(const std::string& ext, const std::string& name) {
        const std::string& fixture = Fixture(ext);
        if (fixture.empty()) return {};
        const std::string path = dir.file(name + "." + ext);
        EXPECT_TRUE(CopyFile(fixture, path));
        return path;
    }
    testsupport::TempDir dir;
    TagLibTagger tagger;
};

TEST_F(ReplayGainTags, ReadsGainsAndPeaksThatAnotherWriterLeftInEveryContainer) {
    for (const Container& c : kContainers) {
        SCOPED_TRACE(c.ext);
        const std::string path = Copy(c.ext, "read");
        if (path.empty()) continue;  // no encoder here (mpc needs mpcenc)
        // Writers differ in the letter case of the names: MP4 and WMA keep them lower-case.
        const bool lower = std::string(c.kind) == "mp4" || std::string(c.kind) == "asf" || std::string(c.ext) == "ogg";
        // Lower-cases a name only for MP4, ASF and the ".ogg" rows, for example
        // "REPLAYGAIN_TRACK_GAIN" becomes "replaygain_track_gain". The other Xiph rows (flac, spx,
        // oga) keep upper case, so the Xiph reader is checked with both spellings.
        auto name = [&](std::string n) {
            if (lower)
                for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return n;
        };
        // The values carry a sign and a " dB" suffix. "+2.25 dB" checks that a leading plus sign
        // reads as 2.25, and the peaks are bare numbers.
        ASSERT_TRUE(GainTagsWrite(path, {name("REPLAYGAIN_TRACK_GAIN") + "=-6.50 dB", name("REPLAYGAIN_TRACK_PEAK") + "=0.891251",
                                         name("REPLAYGAIN_ALBUM_GAIN") + "=+2.25 dB", name("REPLAYGAIN_ALBUM_PEAK") + "=0.988"}));
        ReplayGainInfo info;
        ASSERT_TRUE(tagger.ReadReplayGain(path, info));
        ExpectNear(info.trackGain, -6.5, 1e-9);
        ExpectNear(info.trackPeak, 0.891251, 1e-9);
        ExpectNear(info.albumGain, 2.25, 1e-9);
        ExpectNear(info.albumPeak, 0.988, 1e-9);
    }
}

// R128 gains are signed Q7.8 integers relative to -23 LUFS. The reader adds 5 dB to reach the -18
// LUFS reference. Row 0: -3072/256 = -12, plus 5 gives -7, and 256/256 = 1 gives 6. Row 1 shows an
// R128 track gain beating a ReplayGain text, with no album gain. Row 2 shows that junk text and
// 99999 (about 390 dB) give nothing.
TEST_F(ReplayGainTags, OpusGainsAreQ78ToMinus23LufsAndWinOverReplayGainTexts) {
    struct Row {
        std::vector<std::string> tags;
        std::optional<double> track, album;
    };
    const Row rows[] = {
        // -3072/256 = -12 dB to -23 LUFS is -7 dB to -18 LUFS.
        {{"R128_TRACK_GAIN=-3072", "R128_ALBUM_GAIN=256"}, -7.0, 6.0},
        {{"R128_TRACK_GAIN=-3072", "REPLAYGAIN_TRACK_GAIN=-1.00 dB"}, -7.0, std::nullopt},
        {{"R128_TRACK_GAIN=junk", "R128_ALBUM_GAIN=99999"}, std::nullopt, std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(n);
        // `n++` gives each row its own file, r128-0 to r128-3.
        const std::string path = Copy("opus", "r128-" + std::to_string(n++));
        ASSERT_FALSE(path.empty());
        // The last row writes nothing, so the fixture's own tags are read as they are.
        if (!r.tags.empty()) {
            ASSERT_TRUE(GainTagsWrite(path, r.tags));
        }
        ReplayGainInfo info;
        ASSERT_TRUE(tagger.ReadReplayGain(path, info));
        ExpectNear(info.trackGain, r.track, 1e-9);
        ExpectNear(info.albumGain, r.album, 1e-9);
        // Opus rows never yield a track peak, not even when a ReplayGain text is present.
        EXPECT_FALSE(info.trackPeak.has_value());
    }
}

// Each damaged value is dropped on its own: text that is not a number, a gain of -900 dB, a
// negative peak, and "nan". The file still reads (true) but holds no gains. A missing file makes
// the read itself fail.
TEST_F(ReplayGainTags, DamagedValuesAreNoGains) {
    const std::string path = Copy("flac", "damaged");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(GainTagsWrite(path, {"REPLAYGAIN_TRACK_GAIN=loud", "REPLAYGAIN_ALBUM_GAIN=-900 dB",
                                     "REPLAYGAIN_TRACK_PEAK=-1", "REPLAYGAIN_ALBUM_PEAK=nan"}));
    ReplayGainInfo info;
    ASSERT_TRUE(tagger.ReadReplayGain(path, info));
    EXPECT_TRUE(info.Empty());
    EXPECT_FALSE(tagger.ReadReplayGain(dir.file("missing.flac"), info));
}

// The expected form is gains with two decimals and " dB", and peaks with six decimals. Names are
// upper-case except for MP4 and ASF. For MP4 and ID3 a value is first planted under the other
// letter case, and the exact four-key comparison then proves it was removed.
TEST_F(ReplayGainTags, WritesEachContainersConventionOverOldSpellings) {
    ReplayGainInfo gains;
    gains.trackGain = -7.25;
    gains.trackPeak = 0.5;
    gains.albumGain = -8.0;
    gains.albumPeak = 0.75;
    for (const Container& c : kContainers) {
        SCOPED_TRACE(c.ext);
        const std::string path = Copy(c.ext, "write");
        if (path.empty()) continue;
        const std::string kind = c.kind;
        const bool lower = kind == "mp4" || kind == "asf";
        // An older value under the other spelling must not survive beside the new one
        // (APE and Xiph names are one name whatever their case).
        if (kind == "mp4" || kind == "id3") {
            // For m4a this plants "REPLAYGAIN_TRACK_GAIN", and for ID3 "replaygain_track_gain":
            // always the case opposite to the one the tagger writes.
            ASSERT_TRUE(GainTagsWrite(path, {lower ? "REPLAYGAIN_TRACK_GAIN=+1.00 dB" : "replaygain_track_gain=+1.00 dB"}));
        }
        ASSERT_TRUE(tagger.WriteReplayGain(path, gains));
        nlohmann::json dump = GainTagsDump(path);
        ASSERT_TRUE(dump.is_object()) << dump;
        EXPECT_EQ(dump["kind"], kind);
        auto key = [&](const char* upper) {
            std::string k = upper;
            if (lower)
                for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return k;
        };
        // -7.25 gives "-7.25 dB", -8.0 gives "-8.00 dB", 0.5 gives "0.500000" and 0.75 gives
        // "0.750000".
        const nlohmann::json want = {{key("REPLAYGAIN_TRACK_GAIN"), "-7.25 dB"},
                                     {key("REPLAYGAIN_TRACK_PEAK"), "0.500000"},
                                     {key("REPLAYGAIN_ALBUM_GAIN"), "-8.00 dB"},
                                     {key("REPLAYGAIN_ALBUM_PEAK"), "0.750000"}};
        EXPECT_EQ(dump["tags"], want);
        ReplayGainInfo back;
        // Reading back through the tagger shows that the forms it writes are also ones it parses.
        ASSERT_TRUE(tagger.ReadReplayGain(path, back));
        ExpectNear(back.trackGain, -7.25, 1e-9);
        ExpectNear(back.albumPeak, 0.75, 1e-9);
    }
}

// For Opus only R128 gains are written. The track peak has no field and is dropped, and the
// REPLAYGAIN_TRACK_GAIN text is removed. R128_ALBUM_GAIN=100 stays because `gains` carries no
// album gain.
TEST_F(ReplayGainTags, OpusGetsR128GainsOnlyAndOtherFieldsStay) {
    const std::string path = Copy("opus", "write");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(GainTagsWrite(path, {"REPLAYGAIN_TRACK_GAIN=-1.00 dB", "R128_ALBUM_GAIN=100"}));
    ReplayGainInfo gains;
    gains.trackGain = -7.25;  // (-7.25 - 5) * 256 = -3136
    gains.trackPeak = 0.5;
    ASSERT_TRUE(tagger.WriteReplayGain(path, gains));
    nlohmann::json dump = GainTagsDump(path);
    ASSERT_TRUE(dump.is_object()) << dump;
    EXPECT_EQ(dump["tags"], (nlohmann::json{{"R128_TRACK_GAIN", "-3136"}, {"R128_ALBUM_GAIN", "100"}}));

    // The same file in another container keeps the gain it was not given.
    const std::string flac = Copy("flac", "partial");
    // A FLAC album gain of -3 dB must survive a write that sets only the track gain and peak.
    ASSERT_TRUE(GainTagsWrite(flac, {"REPLAYGAIN_ALBUM_GAIN=-3.00 dB"}));
    ASSERT_TRUE(tagger.WriteReplayGain(flac, gains));
    ReplayGainInfo back;
    ASSERT_TRUE(tagger.ReadReplayGain(flac, back));
    ExpectNear(back.albumGain, -3.0, 1e-9);
    ExpectNear(back.trackGain, -7.25, 1e-9);
}

}  // namespace
