// ReplayGain in playback: the factor from a file's gains, pre-amp and peak, and the engine
// applying it to what plays and to what is prepared to follow, measured on the samples
// rendered into the WAV sink.
#include <gtest/gtest.h>

#include <cmath>

#include "playback/BassEngine.h"
#include "playback/BassInstance.h"
#include "playback/PlaybackTestSupport.h"
#include "playback/ReplayGain.h"
#include "support/GainTags.h"
#include "support/TestSupport.h"

using testsupport::GainTagsWrite;
using testsupport::MakeTone;
using testsupport::TempDir;

namespace {

// Converts a linear amplitude factor to decibels so that factors can be compared with dB values.
// For example, Db(0.5) is about -6.02, and Db(1/0.9) is about +0.92.
double Db(double linear) { return 20.0 * std::log10(linear); }

TEST(ReplayGainFactor, GainPreampAndPeakMakeTheFactor) {
    ReplayGainInfo full;
    full.trackGain = -6.0;
    full.trackPeak = 0.5;
    full.albumGain = -9.0;
    full.albumPeak = 0.8;
    ReplayGainInfo trackOnly;
    trackOnly.trackGain = 3.0;
    trackOnly.trackPeak = 0.9;  // +3 dB would take it to 1.27
    ReplayGainInfo noPeak;
    noPeak.trackGain = 10.0;
    ReplayGainInfo peakOnly;
    peakOnly.trackPeak = 0.25;
    // Each case gives the gain info, the mode, the pre-amp in dB and the expected factor in dB. In
    // "boost held at the peak", +3 dB is a factor of 1.413, and 1.413 × 0.9 gives 1.27, which is
    // over 1, so the factor is held at 1/0.9. In "pre-amp held at the album peak", -9 + 12 = +3
    // dB, and 1.413 × 0.8 gives 1.13, so the factor is held at 1/0.8. With no gain at all, even
    // the 6 dB pre-amp is left out.
    struct Case {
        const char* name;
        // The cases hold a reference to info, so the named ReplayGainInfo objects above must
        // outlive the array.
        const ReplayGainInfo& info;
        int mode;
        double preamp;
        double wantDb;
    } cases[] = {
        {"off", full, RGM_Off, 5.0, 0.0},
        {"track", full, RGM_Track, 0.0, -6.0},
        {"album", full, RGM_Album, 0.0, -9.0},
        {"track with pre-amp", full, RGM_Track, 2.5, -3.5},
        {"album without album gain: the track's", trackOnly, RGM_Album, -6.0, -3.0},
        {"boost held at the peak", trackOnly, RGM_Track, 0.0, Db(1 / 0.9)},
        {"pre-amp held at the album peak", full, RGM_Album, 12.0, Db(1 / 0.8)},
        {"no peak: nothing to hold it", noPeak, RGM_Track, 0.0, 10.0},
        {"no gain: as it is, pre-amp and all", peakOnly, RGM_Track, 6.0, 0.0},
        {"unknown mode", full, 7, 0.0, 0.0},
    };
    // The tolerance of 1e-4 dB allows only floating-point rounding, not an approximated limit.
    for (const Case& c : cases) EXPECT_NEAR(Db(ReplayGain::Factor(c.info, c.mode, c.preamp)), c.wantDb, 1e-4) << c.name;
    for (const char* name : {"off", "track", "album"}) EXPECT_STREQ(ReplayGain::ModeName(ReplayGain::ParseMode(name)), name);
    // ParseMode compares names case-sensitively and gives -1 for a name it does not know.
    EXPECT_EQ(ReplayGain::ParseMode("Track"), -1);
}

// After every test, every BassInstance must be gone and the audio library shut down, so each
// engine has to be fully destroyed inside its test.
class ReplayGainEngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(0, BassInstance::GetCount());
        EXPECT_FALSE(AudioLibrary::IsInitialised());
    }
    TempDir dir;
};

TEST_F(ReplayGainEngineTest, ModeAndPreampApplyToThePlayingAndThePreparedStream) {
    // Two 2-s tones at -6 dBFS: the first tagged -6 dB as a track and -10 dB in its
    // album, the second -12 dB as a track.
    const std::string a = dir.file("a.flac"), b = dir.file("b.ogg"), out = dir.file("out.wav");
    ASSERT_TRUE(MakeTone(a, 1000, 2.0, -6.0));
    ASSERT_TRUE(MakeTone(b, 1000, 2.0, -6.0));
    ASSERT_TRUE(GainTagsWrite(a, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_TRACK_PEAK=0.51",
                                  "REPLAYGAIN_ALBUM_GAIN=-10.00 dB", "REPLAYGAIN_ALBUM_PEAK=0.6"}));
    ASSERT_TRUE(GainTagsWrite(b, {"REPLAYGAIN_TRACK_GAIN=-12.00 dB", "REPLAYGAIN_TRACK_PEAK=0.51"}));
    // What the engine plays is rendered into the WAV at out, and the windows below measure that
    // file.
    UseSteppedOutput(out);
    {
        BassEngine engine;
        engine.SetVolume(100);
        engine.SetConfig(MECO_ReplayGainMode, RGM_Track);
        EXPECT_TRUE(engine.IsConfigSupported(MECO_ReplayGainMode));
        EXPECT_TRUE(engine.IsConfigSupported(MECO_ReplayGainPreamp));
        ASSERT_EQ(1, engine.Open(a));
        engine.Start();
        RunFor(engine, 0.5);
        // Switching mode while playing must reach the stream already playing; the window at 0.6 s
        // checks this.
        engine.SetConfig(MECO_ReplayGainMode, RGM_Album);  // while it plays
        RunFor(engine, 0.5);
        engine.SetConfig(MECO_ReplayGainMode, RGM_Track);
        // The test expects a pre-amp setting of 20 to add +2 dB. Track gain -6 plus 2 gives the -4
        // dB expected from 1.3 s.
        engine.SetConfig(MECO_ReplayGainPreamp, 20);
        EXPECT_EQ(engine.GetConfig(MECO_ReplayGainPreamp), 20);
        engine.SetConfig(MECO_ReplayGainPreamp, 999);
        // An out-of-range pre-amp is clamped to kPreampLimit rather than rejected.
        EXPECT_EQ(engine.GetConfig(MECO_ReplayGainPreamp), ReplayGain::kPreampLimit);
        engine.SetConfig(MECO_ReplayGainPreamp, 20);
        RunFor(engine, 0.2);
        ASSERT_TRUE(engine.PrepareNext(b));
        // This run goes from 1.2 s to 3.0 s and passes the end of a at 2.0 s. The window at 2.1 s
        // therefore measures b, at -12 + 2 = -10 dB.
        RunFor(engine, 1.8);
        EXPECT_TRUE(engine.TakePrepared(b));
        RunFor(engine, 0.2);
        // Off is set at 3.2 s, while b plays until 4.0 s, so the window from 3.3 s hears b
        // unchanged.
        engine.SetConfig(MECO_ReplayGainMode, RGM_Off);
        RunFor(engine, 1.0);
        engine.Close();
    }
    WavData wav;
    ASSERT_TRUE(ReadWav(testsupport::ReadFile(out), &wav));
    struct Window {
        const char* what;
        double from;
        double wantDb;  // against the file's own -6 dBFS
    } windows[] = {
        {"track gain", 0.1, -6.0},
        {"album gain", 0.6, -10.0},
        {"track gain + 2 dB", 1.3, -4.0},
        {"the prepared file's own gain + 2 dB", 2.1, -10.0},
        {"off", 3.3, 0.0},
    };
    // Each window is 0.3 s long and begins at least 0.1 s after the change it checks. The tones'
    // own -6 dBFS level is subtracted so the result is the applied gain alone.
    for (const Window& w : windows)
        EXPECT_NEAR(Db(ToneAmplitude(wav, 1000, w.from, 0.3)) - -6.0, w.wantDb, 0.1) << w.what;
}

}  // namespace
