// Gapless playback through the player: with cross-fade off the next item of the list is
// opened ahead and follows the current one's last sample in the same output, and it is
// armed anew, or dropped, when the list, its mode, the position or the play state
// change. Rendered into the stepped WAV sink and measured at the joins.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "playback/BassInstance.h"
#include "playback/FadeBassEngine.h"
#include "playback/FullTracksPlayList.h"
#include "playback/GaplessEngine.h"
#include "playback/GaplessTestSupport.h"
#include "playback/HarmoriaPlayer.h"
#include "playback/MultiEngine.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// A player as the program builds it (the cross-fading engine inside the multi-engine),
// cross-fade off, full volume, rendering into a WAV file.
class Rig {
public:
    explicit Rig(const std::string& wavPath) {
        UseSteppedOutput(wavPath);
        auto multi = std::make_unique<MultiEngine>();
        multi->AddEngine(std::make_unique<FadeBassEngine>());
        multi->SetConfig(MECO_Crossfade, 0);
        multi->SetVolume(100);
        player.SetEngine(std::move(multi));
        player.SetPlayList(std::make_unique<FullTracksPlayList>());
    }
    MediaPlayList& List() { return *player.GetPlayList(); }
    MediaPlayerEngine& Engine() { return *player.GetEngine(); }
    std::string Prepared() { return dynamic_cast<GaplessEngine&>(Engine()).GetPreparedLocation(); }
    // Renders in 10-ms steps, ticking the player as the window's timer does.
    void Run(double seconds) { RunFor(player, seconds); }
    void RunWhile(const std::function<bool()>& cond, double cap = 40.0) {
        RunFor(player, cap, [&] { return !cond(); });
    }
    void RunToEnd() {
        RunWhile([&] { return Engine().GetPlayState() == PS_Playing; });
    }

    HarmoriaPlayer player;
};

class GaplessPlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        ASSERT_TRUE(gapless::MakeTonePart(File("a.flac"), 0.0, 5.0, 44100));
        ASSERT_TRUE(gapless::MakeTonePart(File("b.flac"), 5.0, 5.0, 44100));
        ASSERT_TRUE(gapless::MakeTonePart(File("b48mono.flac"), 5.0, 5.0, 48000, {"-ac", "1"}));
        // Lossy halves: MP3 with the encoder's delay and padding in its LAME header, AAC
        // in MP4 with its priming and end in the edit list, Opus with its pre-skip.
        const std::vector<std::string> mp3 = {"-c:a", "libmp3lame", "-b:a", "192k"};
        const std::vector<std::string> aac = {"-c:a", "aac", "-b:a", "192k"};
        const std::vector<std::string> opus = {"-c:a", "libopus", "-b:a", "192k"};
        for (const auto& [ext, args] : {std::pair{"mp3", mp3}, {"m4a", aac}, {"opus", opus}}) {
            ASSERT_TRUE(gapless::MakeTonePart(File(std::string("a.") + ext), 0.0, 5.0, 44100, args));
            ASSERT_TRUE(gapless::MakeTonePart(File(std::string("b.") + ext), 5.0, 5.0, 44100, args));
        }
        // An octave up: tells which item was heard after the first.
        ASSERT_TRUE(gapless::MakeTonePart(File("c.flac"), 5.0, 5.0, 44100, {}, 2 * gapless::kToneHz));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void TearDown() override {
        EXPECT_EQ(0, BassInstance::GetCount());
        EXPECT_FALSE(AudioLibrary::IsInitialised());
    }
    static std::string File(const std::string& name) { return dir->file(name); }
    static WavData Wav(const std::string& path) {
        WavData wav;
        EXPECT_TRUE(ReadWav(testsupport::ReadFile(path), &wav)) << path;
        return wav;
    }
    static TempDir* dir;
};
TempDir* GaplessPlaybackTest::dir = nullptr;

TEST_F(GaplessPlaybackTest, NextItemFollowsTheLastSampleOfTheCurrentOne) {
    struct Case {
        const char* first;
        const char* second;
        // From the ideal tone. A lossy decoder's own error stays below 0.02; one sample
        // missing or doubled at the join puts the whole second half 0.03 off.
        double maxError;
        // The largest step from one sample to the next against the tone's own: a lossy
        // decoder's first frames overshoot by up to 11 %, at the join as at the start.
        double stepFactor;
    } cases[] = {
        {"a.flac", "b.flac", 1e-3, 1.05},
        {"a.mp3", "b.mp3", 0.025, 1.2},
        {"a.m4a", "b.m4a", 0.025, 1.2},
        {"a.opus", "b.opus", 0.025, 1.2},  // decoded at 48 kHz, resampled
        // Mono at 48 kHz after stereo at 44.1 kHz: converted to the output's rate and
        // channels from its first sample on.
        {"a.flac", "b48mono.flac", 0.02, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        const std::string out = File(std::string("out-") + c.first + "-" + c.second + ".wav");
        {
            Rig rig(out);
            rig.player.Enqueue(File(c.first));
            rig.player.Enqueue(File(c.second));
            rig.player.Start();
            rig.Run(0.05);
            EXPECT_EQ(File(c.second), rig.Prepared());
            rig.RunWhile([&] { return rig.List().GetPos() == 0; });
            EXPECT_EQ(1, rig.List().GetPos());
            EXPECT_EQ(File(c.second), rig.Engine().GetLocation());
            EXPECT_EQ("", rig.Prepared());  // the last item: nothing follows
            EXPECT_LT(rig.Engine().GetMediaPos(), 0.1);
            rig.RunToEnd();
        }
        gapless::Join join = gapless::Measure(Wav(out));
        SCOPED_TRACE(::testing::PrintToString(join));
        EXPECT_LE(join.longestSilence, 0.001);
        EXPECT_NEAR(10.0, join.soundSeconds, 1152.0 / 44100);
        EXPECT_LE(join.maxStep, join.toneStep * c.stepFactor);
        EXPECT_LE(join.maxError, c.maxError);
    }
}

TEST_F(GaplessPlaybackTest, ListEditsAndModeChangesArmAnotherItem) {
    const std::string a = File("a.flac"), b = File("b.flac"), c = File("c.flac");
    {
        // The prepared next item is removed: the one after it is armed and heard instead.
        const std::string out = File("removed.wav");
        {
            Rig rig(out);
            for (const auto& f : {a, b, c}) rig.player.Enqueue(f);
            rig.player.Start();
            rig.Run(0.5);
            EXPECT_EQ(b, rig.Prepared());
            rig.List().Remove(1);
            rig.Run(0.05);
            EXPECT_EQ(c, rig.Prepared());
            rig.RunToEnd();
        }
        WavData wav = Wav(out);
        gapless::Join join = gapless::Measure(wav, 2 * gapless::kToneHz);
        SCOPED_TRACE(::testing::PrintToString(join));
        EXPECT_LE(join.longestSilence, 0.001);
        EXPECT_NEAR(10.0, join.soundSeconds, 0.01);
        EXPECT_LE(join.maxStep, join.toneStep * 1.05);  // the octave's steps, the larger
        EXPECT_NEAR(gapless::ToneAmplitude(), ToneAmplitude(wav, 2 * gapless::kToneHz, 6.0, 1.0), 0.02);
        EXPECT_LT(ToneAmplitude(wav, gapless::kToneHz, 6.0, 1.0), 0.01);
    }
    {
        // The mode decides what follows the last item: "Loop" arms the first, "Normal"
        // drops it again.
        const std::string out = File("looped.wav");
        {
            Rig rig(out);
            rig.player.Enqueue(a);
            rig.player.Enqueue(b);
            ASSERT_TRUE(rig.player.OpenTrack(1));
            rig.Engine().Start();
            rig.Run(0.1);
            EXPECT_EQ("", rig.Prepared());
            rig.List().SetMode(PLM_Loop);
            rig.Run(0.05);
            EXPECT_EQ(a, rig.Prepared());
            rig.RunWhile([&] { return rig.List().GetPos() == 1; });
            EXPECT_EQ(0, rig.List().GetPos());
            rig.Run(0.1);
            EXPECT_EQ(b, rig.Prepared());
            rig.RunWhile([&] { return rig.List().GetPos() == 0; });
            rig.Run(0.1);
            EXPECT_EQ(a, rig.Prepared());
            rig.List().SetMode(PLM_Normal);
            rig.Run(0.05);
            EXPECT_EQ("", rig.Prepared());
            rig.RunToEnd();
            EXPECT_EQ(1, rig.List().GetPos());
        }
        // b, a, b: one tone, 15 s, never interrupted.
        gapless::Join join = gapless::Measure(Wav(out));
        SCOPED_TRACE(::testing::PrintToString(join));
        EXPECT_LE(join.longestSilence, 0.001);
        EXPECT_NEAR(15.0, join.soundSeconds, 0.01);
        EXPECT_LE(join.maxError, 1e-3);
    }
}

TEST_F(GaplessPlaybackTest, SeekPauseAndStopKeepTheJoinRight) {
    const std::string a = File("a.flac"), b = File("b.flac");
    struct Case {
        const char* name;
        std::function<void(Rig&)> act;  // after 1 s of the first item
        double sound;                   // seconds of the render up to its last sound
        double join;                    // where the second item starts, seconds
    } cases[] = {
        {"seek near the end",
         [&](Rig& rig) {
             rig.Engine().SetMediaPos(4.5);
             rig.Run(0.05);
             EXPECT_EQ(b, rig.Prepared());
         },
         6.5, 1.5},
        {"pause",
         [&](Rig& rig) {
             rig.player.Pause();
             rig.Run(0.3);
             EXPECT_EQ(b, rig.Prepared());  // still armed while paused
             rig.player.Pause();
         },
         10.3, 5.3},
        {"stop and start again",
         [&](Rig& rig) {
             rig.player.Stop();
             EXPECT_EQ("", rig.Prepared());
             rig.Run(0.3);
             EXPECT_EQ("", rig.Prepared());  // not armed while stopped
             rig.player.Start();
             rig.Run(0.05);
             EXPECT_EQ(b, rig.Prepared());
         },
         11.3, 6.3},
        {"seek back to the start",
         [&](Rig& rig) {
             rig.Engine().SetMediaPos(0.0);
             rig.Run(0.05);
             EXPECT_EQ(b, rig.Prepared());
         },
         11.0, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = File(std::string("act-") + c.name + ".wav");
        {
            Rig rig(out);
            rig.player.Enqueue(a);
            rig.player.Enqueue(b);
            rig.player.Start();
            rig.Run(1.0);
            EXPECT_EQ(b, rig.Prepared());
            c.act(rig);
            rig.RunToEnd();
            EXPECT_EQ(1, rig.List().GetPos());
        }
        WavData wav = Wav(out);
        EXPECT_NEAR(c.sound, gapless::Measure(wav).soundSeconds, 0.02);
        gapless::Join join = gapless::Measure(wav, gapless::kToneHz, c.join - 0.2, c.join + 0.2);
        SCOPED_TRACE(::testing::PrintToString(join));
        EXPECT_LE(join.longestSilence, 0.001);
        EXPECT_LE(join.maxStep, join.toneStep * 1.05);
    }
}

TEST_F(GaplessPlaybackTest, PlayingAcrossTheJoinUntilItIsTakenOver) {
    const std::string a = File("a.flac"), b = File("b.flac");
    Rig rig("");
    rig.player.Enqueue(a);
    rig.player.Enqueue(b);
    rig.player.Start();
    rig.Run(0.05);
    ASSERT_EQ(b, rig.Prepared());
    rig.Engine().SetMediaPos(4.9);
    // The output runs past the join before the player hears of the first item's end.
    AudioLibrary::Advance(0.2);
    EXPECT_EQ(a, rig.Engine().GetLocation());
    EXPECT_EQ(PS_Playing, rig.Engine().GetPlayState());
    rig.Run(0.01);
    EXPECT_EQ(b, rig.Engine().GetLocation());
    EXPECT_EQ(1, rig.List().GetPos());
    EXPECT_EQ(PS_Playing, rig.Engine().GetPlayState());
    EXPECT_NEAR(0.11, rig.Engine().GetMediaPos(), 0.005);
}

TEST_F(GaplessPlaybackTest, NothingIsArmedWhileCrossFading) {
    Rig rig("");
    rig.player.Enqueue(File("a.flac"));
    rig.player.Enqueue(File("b.flac"));
    rig.player.Start();
    rig.Run(0.05);
    EXPECT_EQ(File("b.flac"), rig.Prepared());
    rig.Engine().SetConfig(MECO_Crossfade, 1);
    EXPECT_EQ("", rig.Prepared());
    rig.Run(0.05);
    EXPECT_EQ("", rig.Prepared());
    // Off again (or on with no fade time): armed again.
    rig.Engine().SetConfig(MECO_FadeEnd, 0);
    rig.Run(0.05);
    EXPECT_EQ(File("b.flac"), rig.Prepared());
    rig.List().Clear();
    EXPECT_EQ("", rig.Prepared());
    EXPECT_EQ(PS_Closed, rig.Engine().GetPlayState());
}

}  // namespace
