/*
 * Exercises the cross-fading engine, which is built from two sub-engines, against the stepped
 * output and, where a path is given, a WAV file rendered into. Each test makes tones in a
 * temporary directory, advances time with RunFor, and checks play states, sub-engine states and
 * the end events seen by MiniPlayer. MiniPlayer reacts to an end the way the player does, by
 * opening the next queued item from inside the event. The rendered tests measure tone levels in
 * the WAV to check the shape of the fade and the equalizer's gain. Teardown requires that every
 * engine has released the audio library.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "playback/BassInstance.h"
#include "playback/DShowEngine.h"
#include "playback/FadeBassEngine.h"
#include "playback/FakeEngine.h"
#include "playback/HttpLinkEngine.h"
#include "playback/MultiEngine.h"
#include "playback/PlaybackTestSupport.h"
#include "support/TestSupport.h"

using testsupport::MakeTone;
using testsupport::TempDir;

namespace {

// Stands in for the player: counts ends and, like it, opens the next item at once.
class MiniPlayer : public EventTarget {
public:
    // Registering in the constructor means every event the engine sends, including ends raised
    // inside RunFor, reaches this object.
    explicit MiniPlayer(MediaPlayerEngine& engine) : m_engine(engine) { engine.SetEventTarget(this); }
    int OnEvent(MediaPlayerEngineEvent event, int, MediaPlayerEngine*) override {
        if (event != MPE_ReachedEnd) return 0;
        ++ends;
        // The position is taken at the moment of the end event, so an early announcement shows as
        // less than the track length, for example about 2.0 for a 3-s tone with a 1000-ms end.
        endPositions.push_back(m_engine.GetMediaPos());
        // Open and Start arrive while the engine is still delivering its end event, which is the
        // re-entrant path the cross-fade has to handle.
        if (!queue.empty()) {
            std::string next = queue.front();
            queue.erase(queue.begin());
            if (m_engine.Open(next)) m_engine.Start();
        }
        return 0;
    }
    std::vector<std::string> queue;
    std::vector<double> endPositions;
    int ends = 0;

private:
    MediaPlayerEngine& m_engine;
};

class FadeBassEngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Every engine must be destroyed by now; a leftover BassInstance or a still-initialised
        // AudioLibrary means something was not released.
        EXPECT_EQ(0, BassInstance::GetCount());
        EXPECT_FALSE(AudioLibrary::IsInitialised());
    }
    std::string Tone(const std::string& name, double seconds, double frequency = 440) {
        std::string path = dir.file(name);
        // A failed tone is reported, but the path is still returned, so the Open that follows
        // fails its own assertion.
        EXPECT_TRUE(MakeTone(path, frequency, seconds, -6)) << path;
        return path;
    }
    TempDir dir;
};

TEST_F(FadeBassEngineTest, Config) {
    UseSteppedOutput();
    FadeBassEngine fade;
    // These are the defaults before any set: 1 for id 1, 0 for id 2 and 3000 for id 3.
    EXPECT_EQ(1, fade.GetConfig(1));
    EXPECT_EQ(0, fade.GetConfig(2));
    EXPECT_EQ(3000, fade.GetConfig(3));
    struct Case {
        int id, value, stored;
    } cases[] = {{3, 60000, 3000}, {3, 59999, 59999}, {3, -1, 59999}, {3, 0, 0},
                 {2, 1500, 1500},  {2, 70000, 1500},  {1, 0, 0},      {1, 5, 1}};
    // Rows run in order, and each stored value depends on the one before. For id 3, 60000 is
    // refused and 3000 stays, 59999 is taken, -1 is refused so 59999 stays, and 0 is taken. For id
    // 2, 70000 is refused and 1500 stays. For id 1, any non-zero value reads back as 1.
    for (const auto& c : cases) {
        fade.SetConfig(c.id, c.value);
        EXPECT_EQ(c.stored, fade.GetConfig(c.id)) << c.id << "=" << c.value;
    }
    for (int id : {1, 2, 3, 4, 14, 16}) EXPECT_TRUE(fade.IsConfigSupported(id)) << id;
    fade.SetConfig(4, 2);  // goes to both sub-engines
    EXPECT_EQ(2, fade.GetSubEngine(0).GetConfig(4));
    EXPECT_EQ(2, fade.GetSubEngine(1).GetConfig(4));
    EXPECT_EQ(2, fade.GetConfig(4));
    EXPECT_EQ("Bass-Fade", fade.GetEngineName());
}

TEST_F(FadeBassEngineTest, WithoutCrossFadeTheSameEngineIsUsedAndClosedAtOnce) {
    UseSteppedOutput();
    std::string a = Tone("a.wav", 2.0);
    FadeBassEngine fade;
    // Cross-fade off: Close must close the current sub-engine outright instead of leaving it to
    // fade, so the next Open finds the same index free and reuses it.
    fade.SetConfig(1, 0);
    ASSERT_EQ(1, fade.Open(a));
    int first = fade.GetCurrentIndex();
    fade.Start();
    RunFor(fade, 0.3);
    fade.Close();
    EXPECT_EQ(PS_Closed, fade.GetSubEngine(first).GetPlayState());
    EXPECT_EQ(FadeBassEngine::SS_Closed, fade.GetSubState(first));
    ASSERT_EQ(1, fade.Open(a));
    EXPECT_EQ(first, fade.GetCurrentIndex());
}

TEST_F(FadeBassEngineTest, WithEndZeroNothingIsAnnouncedEarlyAndCloseStopsAtOnce) {
    UseSteppedOutput();
    std::string a = Tone("a.wav", 1.0);
    FadeBassEngine fade;
    // An end time of 0 means no early announcement: a 1.0-s tone has no end at 0.9 s and exactly
    // one by 1.2 s. Close then stops the sub-engine at once, with no slide, instead of fading it.
    fade.SetConfig(3, 0);
    MiniPlayer player(fade);
    ASSERT_EQ(1, fade.Open(a));
    fade.Start();
    RunFor(fade, 0.9);
    EXPECT_EQ(0, player.ends);
    RunFor(fade, 0.3);
    EXPECT_EQ(1, player.ends);  // only the natural end
    ASSERT_EQ(1, fade.Open(a));
    int index = fade.GetCurrentIndex();
    fade.Start();
    RunFor(fade, 0.2);
    fade.Close();
    EXPECT_EQ(PS_Stopped, fade.GetSubEngine(index).GetPlayState());
    EXPECT_FALSE(fade.GetSubEngine(index).IsSliding());
}

TEST_F(FadeBassEngineTest, EarlyEndComesOncePerTrackAndOnlyWhilePlaying) {
    UseSteppedOutput();
    std::string a = Tone("a.wav", 3.0);
    FadeBassEngine fade;
    fade.SetConfig(3, 1000);
    MiniPlayer player(fade);
    ASSERT_EQ(1, fade.Open(a));
    fade.Start();
    RunFor(fade, 5.0);
    // Announced about a second early; the natural end that follows is not announced again.
    ASSERT_EQ(1, player.ends);
    // A 3.0-s tone with a 1000-ms end should be announced near 2.0 s; the final PS_Stopped shows
    // the natural end followed without a second event.
    EXPECT_NEAR(2.0, player.endPositions[0], 0.25);
    EXPECT_EQ(PS_Stopped, fade.GetPlayState());
}

TEST_F(FadeBassEngineTest, PausingInTheLastSecondsNeverSkips) {
    UseSteppedOutput();
    std::string a = Tone("a.wav", 3.0);
    FadeBassEngine fade;
    fade.SetConfig(3, 1000);
    MiniPlayer player(fade);
    ASSERT_EQ(1, fade.Open(a));
    fade.Start();
    RunFor(fade, 0.5);
    fade.Pause();
    // A 1000-ms end on a 3.0-s tone puts the window at 2.0–3.0 s. Seeking to 2.5 while paused must
    // raise no end until Start, after which exactly one comes.
    fade.SetMediaPos(2.5);  // inside the last second, paused
    RunFor(fade, 2.0);
    EXPECT_EQ(0, player.ends);
    EXPECT_EQ(PS_Paused, fade.GetPlayState());
    fade.Start();
    RunFor(fade, 2.0);
    EXPECT_EQ(1, player.ends);
}

TEST_F(FadeBassEngineTest, ShortTracksAreNeverCut) {
    UseSteppedOutput();
    std::string a = Tone("short.wav", 0.8);
    // A 0.8-s tone is shorter than the 3000-ms end, so nothing is announced at 0.6 s and only the
    // natural end is counted.
    FadeBassEngine fade;  // end 3000 ms: longer than the track
    MiniPlayer player(fade);
    ASSERT_EQ(1, fade.Open(a));
    fade.Start();
    RunFor(fade, 0.6);
    EXPECT_EQ(0, player.ends);
    RunFor(fade, 1.0);
    EXPECT_EQ(1, player.ends);  // the natural end, once
}

TEST_F(FadeBassEngineTest, ASkipFadesTheOldTrackWhileTheNewOnePlays) {
    UseSteppedOutput();
    std::string a = Tone("a.wav", 1.5, 440);
    std::string b = Tone("b.wav", 4.0, 1000);
    FadeBassEngine fade;
    fade.SetConfig(3, 2000);  // longer than a: a is never cut, and ends inside the fade
    MiniPlayer player(fade);
    ASSERT_EQ(1, fade.Open(a));
    // The first index is kept to follow the old sub-engine through its fade after Close and the
    // reopen.
    int first = fade.GetCurrentIndex();
    fade.Start();
    RunFor(fade, 0.8);
    fade.Close();  // what MultiEngine does before opening the next medium
    ASSERT_EQ(1, fade.Open(b));
    fade.Start();
    EXPECT_NE(first, fade.GetCurrentIndex());
    // Right after Open(b) on the other sub-engine, a is fading out while position, length and
    // location already report b.
    EXPECT_EQ(FadeBassEngine::SS_FadingOut, fade.GetSubState(first));
    RunFor(fade, 0.3);
    EXPECT_EQ(PS_Playing, fade.GetSubEngine(first).GetPlayState());
    EXPECT_EQ(PS_Playing, fade.GetPlayState());
    EXPECT_EQ(b, fade.GetLocation());
    EXPECT_NEAR(0.3, fade.GetMediaPos(), 0.05);
    EXPECT_NEAR(4.0, fade.GetMediaLength(), 0.05);
    // a reaches its own end during the fade: nobody outside hears of it.
    RunFor(fade, 1.0);
    // a was 1.5 s long and at 0.8 s when closed, so it runs out about 0.7 s into the 2000-ms fade
    // and its sub-engine closes. That end is swallowed, so player.ends stays 0.
    EXPECT_EQ(PS_Closed, fade.GetSubEngine(first).GetPlayState());
    EXPECT_EQ(FadeBassEngine::SS_Closed, fade.GetSubState(first));
    EXPECT_EQ(0, player.ends);
    // A manual stop is immediate.
    fade.Stop();
    EXPECT_EQ(PS_Stopped, fade.GetPlayState());
}

TEST_F(FadeBassEngineTest, CrossFadeRenderedToWav) {
    std::string out = dir.file("out.wav");
    UseSteppedOutput(out);
    std::string a = Tone("a.wav", 4.0, 440);
    std::string b = Tone("b.wav", 4.0, 1000);
    double rendered = 0.0;
    {
        // Scoped so that the MultiEngine and its sub-engines are destroyed before the rendered
        // file is read.
        MultiEngine multi;
        multi.AddEngine(std::make_unique<FadeBassEngine>());
        multi.SetConfig(3, 2000);
        multi.SetVolume(100);
        MiniPlayer player(multi);
        player.queue.push_back(b);
        ASSERT_EQ(1, multi.Open(a));
        multi.Start();
        // Stops once both ends have been seen (a's early announcement and b's natural end) and
        // nothing is playing. The returned seconds rendered must match the WAV length within 0.02
        // s.
        rendered = RunFor(multi, 10.0, [&] { return player.ends == 2 && multi.GetPlayState() != PS_Playing; });
        EXPECT_EQ(2, player.ends);
    }
    WavData wav;
    ASSERT_TRUE(ReadWav(testsupport::ReadFile(out), &wav));
    EXPECT_EQ(44100, wav.sampleRate);
    EXPECT_EQ(2, wav.channels);
    EXPECT_NEAR(rendered, wav.Seconds(), 0.02);

    const double full = 0.5;  // -6 dBFS
    auto A = [&](double t) { return ToneAmplitude(wav, 440, t, 0.1); };
    auto B = [&](double t) { return ToneAmplitude(wav, 1000, t, 0.1); };
    EXPECT_NEAR(full, A(1.0), 0.03);
    EXPECT_LT(B(1.0), 0.01);
    // The switch: the first 100-ms window where b is heard.
    double start = -1;
    // Scans in 50-ms steps for the first window where b exceeds 0.1. With a 4-s a and a 2000-ms
    // end, b should start near 2.0 s, hence the 1.7–2.4 bounds.
    for (double t = 0; t < 4.0; t += 0.05)
        if (B(t) > 0.1) {
            start = t;
            break;
        }
    ASSERT_GT(start, 1.7);
    ASSERT_LT(start, 2.4);
    // Over the fade time the first track falls steadily while the second is there in full.
    double previous = A(start - 0.15);
    EXPECT_NEAR(full, previous, 0.05);
    // Checks at start+0.2, 0.5, … 1.7: each level of a must be below the one before while b stays
    // at full level, and by start+2.2 a is gone.
    for (double t = start + 0.2; t < start + 1.9; t += 0.3) {
        double level = A(t);
        EXPECT_LT(level, previous) << t;
        previous = level;
        EXPECT_NEAR(full, B(t), 0.03) << t;
    }
    EXPECT_LT(A(start + 2.2), 0.01);
    EXPECT_NEAR(full, B(start + 3.0), 0.03);
    // b plays to its very end: the early announcement does not cut the last track.
    EXPECT_NEAR(start + 4.0, wav.Seconds(), 0.15);
}

// Renders a 1000-Hz tone with the middle band of three cut for one second, then set flat while
// playing, and compares the two levels in the WAV.
TEST_F(FadeBassEngineTest, EqualizerGainsAreHeardInFloatingPoint) {
    std::string out = dir.file("eq.wav");
    UseSteppedOutput(out);
    std::string a = Tone("a.wav", 3.0, 1000);
    {
        FadeBassEngine fade;
        fade.SetVolume(100);
        fade.SetConfig(4, 1);  // three bands: 125, 1000, 8000 Hz
        fade.SetConfig(6, 25);  // 1000 Hz band: 25 -> -7.75 dB
        ASSERT_EQ(1, fade.Open(a));
        fade.Start();
        RunFor(fade, 1.0);
        fade.SetConfig(6, 50);  // changed in place while playing: flat again
        RunFor(fade, 1.0);
    }
    WavData wav;
    ASSERT_TRUE(ReadWav(testsupport::ReadFile(out), &wav));
    // The gain in dB is 20·log10(cut/flat), measured over windows inside the first and the second
    // second; setting 25 should give about -7.75.
    double cut = ToneAmplitude(wav, 1000, 0.5, 0.4);
    double flat = ToneAmplitude(wav, 1000, 1.5, 0.4);
    EXPECT_NEAR(0.5, flat, 0.02);
    EXPECT_NEAR(-7.75, 20 * std::log10(cut / flat), 0.25);
}

// Each location must end up with the named engine. The junk file's contents match no engine, so
// MultiEngine reports NULL and 0 opened.
TEST_F(FadeBassEngineTest, MultiEngineChoosesTheRightEngine) {
    UseSteppedOutput();
    std::string mp3 = Tone("a.mp3", 0.5);
    std::string wmv = dir.file("clip.wmv");
    ASSERT_EQ(0, testsupport::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi",
                                          "-i", "testsrc=duration=0.5:size=160x120:rate=10", "-c:v", "wmv2",
                                          wmv}));
    std::string junk = dir.file("junk.bin");
    testsupport::WriteFile(junk, std::string(5000, '\x11'));
    std::vector<std::string> links;
    MultiEngine multi;
    multi.AddEngine(std::make_unique<FadeBassEngine>());
    multi.AddEngine(std::make_unique<DShowEngine>(MpvPlayer::Options{{"vo", "null"}, {"ao", "null"}}));
    multi.AddEngine(std::make_unique<HttpLinkEngine>([&](const std::string& u) { links.push_back(u); }));
    struct Case {
        std::string location;
        int opened;
        const char* name;
    } cases[] = {
        {mp3, 1, "MultiEngine [Bass-Fade]"},
        {wmv, 1, "MultiEngine [Direct Show]"},
        {"HTTP://x", 1, "MultiEngine [HttpLink]"},
        {junk, 0, "MultiEngine [NULL]"},
    };
    for (const auto& c : cases) {
        int opened = multi.Open(c.location);
        // The video engine answers on a later tick; a file it can't play leaves no engine.
        for (int i = 0; i < 600 && multi.GetPlayState() == PS_Stalled; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            multi.Tick();
        }
        // A closed state after the wait overrides Open's return value, so a file the video engine
        // first accepted and later refused counts as not opened.
        if (multi.GetPlayState() == PS_Closed) opened = 0;
        EXPECT_EQ(c.opened, opened) << c.location;
        EXPECT_EQ(c.name, multi.GetEngineName()) << c.location;
    }
    ASSERT_EQ(1, multi.Open("https://example.org/x"));
    multi.Start();
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ("https://example.org/x", links[0]);
}

}  // namespace
