/*
 * Tests BassInstance's shared initialisation and BassEngine's playback, configuration, level and
 * fade behaviour on the audio layer. The fixture selects stepped output, and tests move audio time
 * themselves with RunFor or AudioLibrary::Advance. Events are counted through a RecordingTarget,
 * and log lines through ScopedLogCapture. After every fixture test, TearDown demands that no
 * BassInstance reference remains and that the layer is no longer initialised, so any reference an
 * engine leaks fails that test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "playback/BassEngine.h"
#include "playback/BassInstance.h"
#include "playback/FakeEngine.h"
#include "playback/PlaybackTestSupport.h"
#include "support/TestSupport.h"

using testsupport::MakeTone;
using testsupport::TempDir;

namespace {

class BassEngineTest : public ::testing::Test {
protected:
    void SetUp() override { UseSteppedOutput(); }
    // TearDown runs after the test body's locals are destroyed, so each engine made in a test must
    // already have released its instance and the layer by then.
    void TearDown() override {
        EXPECT_EQ(0, BassInstance::GetCount());
        EXPECT_FALSE(AudioLibrary::IsInitialised());
    }
    // A failed MakeTone is recorded, but the path is still returned, so the test goes on and its
    // later checks fail too.
    std::string Tone(const std::string& name, double seconds, double frequency = 440, double dbfs = -6) {
        std::string path = dir.file(name);
        EXPECT_TRUE(MakeTone(path, frequency, seconds, dbfs)) << path;
        return path;
    }
    TempDir dir;
};

// Two acquires raise the instance count to 2 but the layer's reference count only to 1, and
// InitBass is logged once: the layer is initialised on the first acquire only.
TEST_F(BassEngineTest, InstanceInitialisesOnceAndFreesWithTheLastReference) {
    ScopedLogCapture log;
    ASSERT_TRUE(BassInstance::Acquire());
    ASSERT_TRUE(BassInstance::Acquire());
    EXPECT_EQ(2, BassInstance::GetCount());
    EXPECT_EQ(1, AudioLibrary::GetRefCount());
    EXPECT_EQ(1, log.Count("BassInstance::InitBass."));
    // Decoder plug-ins FFmpeg has add their extensions as written; the others are logged.
    std::string ext = BassInstance::GetExtensions();
    // A find result of 0 means the list begins with kBaseExtensions, and plug-in extensions come
    // after it.
    EXPECT_EQ(0u, ext.find(BassInstance::kBaseExtensions));
    for (const char* e : {".wma", ".mpc", "flac", ".ac3", ".mp4.aac.m4a", ".ape"})
        EXPECT_NE(std::string::npos, ext.find(e)) << e;
    // The .cda extension is absent, matching the "basscd.dll plugin not found" line logged below.
    EXPECT_EQ(std::string::npos, ext.find(".cda"));
    // Formats the decoders read beyond the plug-ins, two-letter ones padded.
    for (const char* e : {".m4b", "opus", ".spx", ".oga", ".wv ", ".tta", ".aif", "eac3", ".dsf", ".dff", ".tak", ".shn"})
        EXPECT_NE(std::string::npos, ext.find(e)) << e;
    // ".WV" is accepted alongside the padded ".wv " entry, so the check ignores case.
    for (const char* path : {"/m/a.WV", "/m/a.opus", "/m/a.dsf", "/m/a.xm", "/m/a.3g2"})
        EXPECT_TRUE(BassInstance::IsPlayable(path)) << path;
    // ".w" is a prefix of the padded ".wv " entry yet is refused, so a partial entry does not
    // match.
    for (const char* path : {"/m/a.w", "/m/a.vw", "/m/a.txt"}) EXPECT_FALSE(BassInstance::IsPlayable(path)) << path;
    EXPECT_EQ(1, log.Count("BassInstance::AddPlugin: basscd.dll plugin not found."));
    EXPECT_EQ(1, log.Count("BassInstance::AddPlugin: bassmidi.dll plugin not found."));

    BassInstance::Release();
    EXPECT_TRUE(AudioLibrary::IsInitialised());
    BassInstance::Release();
    EXPECT_FALSE(AudioLibrary::IsInitialised());
    // A release at count 0 leaves the count at 0, and "Freeing Bass" is still logged only once.
    BassInstance::Release();  // one too many: nothing happens
    EXPECT_EQ(0, BassInstance::GetCount());
    EXPECT_EQ(1, log.Count("BassInstance Freeing Bass"));
}

// Builds wider than 16 bits, up to 0xFFFFFFFF, still yield a version that counts as supported.
TEST(BassInstanceVersion, ALargeBuildNumberIsStillTheSupportedLevel) {
    for (uint32_t build : {1u, 0xFFFFu, 0x10000u, 70000u, 0xFFFFFFFFu})
        EXPECT_TRUE(BassInstance::IsSupportedVersion(AudioLibrary::MakeVersion(build))) << build;
    // Another interface level is refused, whatever its low word.
    for (uint32_t other : {0x02030000u, 0x02050000u, 0x0205FFFFu, 0x00000204u})
        EXPECT_FALSE(BassInstance::IsSupportedVersion(other)) << std::hex << other;
}

TEST_F(BassEngineTest, PlayableCheckUsesTheExtensionList) {
    BassEngine engine;
    struct Case {
        const char* path;
        bool playable;
    } cases[] = {
        {"/m/a.mp3", true},  {"/m/A.MP3", true},  {"/m/a.ogg", true},  {"/m/a.aiff", true},
        {"/m/a.xm", true},   {"/m/a.IT", true},   {"/m/a.s3m", true},  {"/m/a.wav", true},
        {"/m/a.flac", true}, {"/m/a.m4a", true},  {"/m/a.wma", true},  {"/m/a.wmv", false},
        {"/m/a.cda", false}, {"/m/a.mid", false}, {"/m/a.txt", false}, {"mp3", false},
        {"/m/a.t", false},
    };
    // Case is ignored ("A.MP3", "a.IT"), and a name with no dot ("mp3") or with an unlisted
    // one-letter extension ("/m/a.t") is refused.
    for (const auto& c : cases) EXPECT_EQ(c.playable, engine.CanPlay(c.path)) << c.path;
    EXPECT_EQ("Bass", engine.GetEngineName());
}

// The tone lasts 1 s. Running 1 s while paused does not reach the end, but 2 s after restarting
// does, giving exactly one ReachedEnd and a Stopped state.
TEST_F(BassEngineTest, PlaysToTheEndAndReportsItOnce) {
    std::string file = Tone("a.mp3", 1.0);
    BassEngine engine;
    RecordingTarget target;
    engine.SetEventTarget(&target);
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
    ASSERT_EQ(1, engine.Open(file));
    EXPECT_EQ(file, engine.GetLocation());
    EXPECT_EQ(PS_Stopped, engine.GetPlayState());
    EXPECT_NEAR(1.0, engine.GetMediaLength(), 0.1);
    EXPECT_EQ(2, engine.GetMediaInfo(MEI_Channels));
    EXPECT_EQ(44100, engine.GetMediaInfo(MEI_SampleRate));
    engine.Start();
    EXPECT_EQ(PS_Playing, engine.GetPlayState());
    RunFor(engine, 0.5);
    EXPECT_NEAR(0.5, engine.GetMediaPos(), 0.05);
    engine.Pause();
    EXPECT_EQ(PS_Paused, engine.GetPlayState());
    RunFor(engine, 1.0);
    EXPECT_EQ(0, target.Count(MPE_ReachedEnd));
    engine.Start();
    RunFor(engine, 2.0);
    EXPECT_EQ(1, target.Count(MPE_ReachedEnd));
    EXPECT_EQ(PS_Stopped, engine.GetPlayState());
    engine.Close();
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
    EXPECT_EQ("", engine.GetLocation());
}

TEST_F(BassEngineTest, TheEndOfAClosedMediumNeverArrives) {
    std::string file = Tone("a.wav", 0.5);
    BassEngine engine;
    RecordingTarget target;
    engine.SetEventTarget(&target);

    // The end is posted by the audio thread, but the medium is closed before the
    // notice is delivered.
    ASSERT_EQ(1, engine.Open(file));
    engine.Start();
    // Advancing 1 s past the 0.5 s tone makes the end get posted, but it is delivered only by a
    // later Tick.
    AudioLibrary::Advance(1.0);
    engine.Close();
    // This Tick would deliver the pending end notice, yet Close has already discarded it.
    engine.Tick();
    EXPECT_EQ(0, target.Count(MPE_ReachedEnd));

    // Same again, but the engine has meanwhile opened another medium.
    ASSERT_EQ(1, engine.Open(file));
    engine.Start();
    AudioLibrary::Advance(1.0);
    ASSERT_EQ(1, engine.Open(file));
    // Reopening, like Close, drops the notice that belonged to the previous medium.
    engine.Tick();
    EXPECT_EQ(0, target.Count(MPE_ReachedEnd));

    // The new medium's own end still comes through.
    engine.Start();
    RunFor(engine, 1.0);
    EXPECT_EQ(1, target.Count(MPE_ReachedEnd));
}

// Neither an unreadable file nor a missing one opens: each returns 0, raises one MPE_Error and one
// log line, and the engine stays Closed.
TEST_F(BassEngineTest, OpenFailureReportsAnError) {
    ScopedLogCapture log;
    BassEngine engine;
    RecordingTarget target;
    engine.SetEventTarget(&target);
    testsupport::WriteFile(dir.file("junk.mp3"), std::string(3000, '\x55'));
    EXPECT_EQ(0, engine.Open(dir.file("junk.mp3")));
    EXPECT_EQ(0, engine.Open(dir.file("missing.mp3")));
    EXPECT_EQ(2, target.Count(MPE_Error));
    EXPECT_EQ(2, log.Count("BassEngine::SetError BassEngine::Open. BASS_StreamCreateFile"));
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
}

// Worked through below: id 4 keeps only 0 to 2, so 3 and -1 leave it at 0. Band ids are clamped to
// 0..100 (7: -10 gives 0; 14: 150 gives 100), and 16 reads a level that nothing stores.
TEST_F(BassEngineTest, EqualizerConfig) {
    BassEngine engine;
    EXPECT_EQ(0, engine.GetConfig(4));
    engine.SetConfig(4, 3);
    EXPECT_EQ(0, engine.GetConfig(4));
    engine.SetConfig(4, -1);  // would otherwise pass a "below 3" test
    EXPECT_EQ(0, engine.GetConfig(4));
    engine.SetConfig(4, 2);
    EXPECT_EQ(2, engine.GetConfig(4));
    struct Case {
        int id, value, stored;
    } cases[] = {{5, 0, 0}, {6, 100, 100}, {7, -10, 0}, {14, 150, 100}, {10, 25, 25}};
    for (const auto& c : cases) {
        engine.SetConfig(c.id, c.value);
        EXPECT_EQ(c.stored, engine.GetConfig(c.id)) << c.id;
    }
    engine.SetConfig(15, 20);  // no eleventh band
    EXPECT_EQ(0, engine.GetConfig(15));
    for (int id : {4, 5, 14, 15, 16}) EXPECT_TRUE(engine.IsConfigSupported(id)) << id;
    for (int id : {1, 2, 3, 17}) EXPECT_FALSE(engine.IsConfigSupported(id)) << id;
    EXPECT_EQ(0, engine.GetConfig(16));  // no channel: no level
}

// The default volume is 70, and values above 100 are clamped to 100. While muted, the volume reads
// 0. Unmuting restores the value saved by the first mute (100), not the 0 a second mute would have
// saved.
TEST_F(BassEngineTest, VolumeAndMute) {
    BassEngine engine;
    EXPECT_EQ(70, engine.GetVolume());
    engine.SetVolume(150);
    EXPECT_EQ(100, engine.GetVolume());
    engine.SetMute(true);
    EXPECT_TRUE(engine.GetMute());
    EXPECT_EQ(0, engine.GetVolume());
    engine.SetMute(true);  // twice keeps the first saved value
    engine.SetMute(false);
    EXPECT_FALSE(engine.GetMute());
    EXPECT_EQ(100, engine.GetVolume());
}

// The volume of 80 set while muted is held back: the level stays 0 until unmute. Afterwards a -6
// dBFS tone (amplitude about 0.5) at 80 % reads about 0.5 × 0.8 = 40 %.
TEST_F(BassEngineTest, AVolumeSetWhileMutedWaitsForTheUnmute) {
    std::string file = Tone("a.wav", 2.0, 1000);
    BassEngine engine;
    engine.SetVolume(80);
    engine.SetMute(true);
    ASSERT_EQ(1, engine.Open(file));
    engine.SetVolume(80);  // what the multi-engine does with every medium it opens
    engine.Start();
    RunFor(engine, 0.3);
    EXPECT_TRUE(engine.GetMute());
    EXPECT_EQ(0, engine.GetConfig(16));  // silent
    engine.SetMute(false);
    EXPECT_EQ(80, engine.GetVolume());
    RunFor(engine, 0.3);
    EXPECT_NEAR(40, engine.GetConfig(16) & 0xffff, 3);
}

// The engine is built on the test thread, but its end notice still arrives through the Ticks that
// RunFor makes on the driver thread.
TEST_F(BassEngineTest, EndNoticesAreDeliveredOnTheThreadThatDrivesTheEngine) {
    std::string file = Tone("a.wav", 0.3);
    BassEngine engine;  // made here, driven from another thread
    RecordingTarget target;
    engine.SetEventTarget(&target);
    std::thread driver([&] {
        ASSERT_EQ(1, engine.Open(file));
        engine.Start();
        RunFor(engine, 1.0);
    });
    driver.join();
    EXPECT_EQ(1, target.Count(MPE_ReachedEnd));
}

TEST_F(BassEngineTest, LevelIsReportedInPercentPerChannel) {
    std::string file = Tone("a.wav", 2.0, 1000, -6);
    BassEngine engine;
    engine.SetVolume(100);
    ASSERT_EQ(1, engine.Open(file));
    engine.Start();
    RunFor(engine, 0.5);
    // The level packs the two channels into one int: the low 16 bits hold one and the high 16 bits
    // the other. At volume 100, each reads about 50 for a -6 dBFS tone.
    int level = engine.GetConfig(16);
    EXPECT_NEAR(50, level & 0xffff, 3);
    EXPECT_NEAR(50, level >> 16, 3);
    std::vector<float> spectrum(2048);
    // A spectrum request with size 4096 returns 8192, while size 2048 is refused with 0.
    EXPECT_EQ(8192, engine.GetSoundData(MESD_Spectrum4096, spectrum.data(), 4096));
    EXPECT_EQ(0, engine.GetSoundData(MESD_Spectrum4096, spectrum.data(), 2048));
    std::vector<int16_t> raw(512);
    EXPECT_EQ(1024, engine.GetSoundData(MESD_Raw, raw.data(), 1024));
    // Raw data of size 1024 returns 1024, and an unknown data kind returns 0.
    EXPECT_EQ(0, engine.GetSoundData(MediaEngineSoundData(2), raw.data(), 1024));
}

// A 1 s fade starting at 0.5 s into a 5 s tone: while it slides, the position reads 0 and Start is
// ignored. The state is still Playing at 0.8 s, Stopped by 1.2 s, and no ReachedEnd is raised.
TEST_F(BassEngineTest, FadeOutSlidesToSilenceThenStops) {
    std::string file = Tone("a.wav", 5.0);
    BassEngine engine;
    RecordingTarget target;
    engine.SetEventTarget(&target);
    ASSERT_EQ(1, engine.Open(file));
    engine.Start();
    RunFor(engine, 0.5);
    engine.FadeOut(1.0);
    EXPECT_TRUE(engine.IsFading());
    EXPECT_TRUE(engine.IsSliding());
    EXPECT_EQ(0.0, engine.GetMediaPos());  // hidden while sliding
    engine.Start();                         // ignored while sliding
    RunFor(engine, 0.8);
    EXPECT_EQ(PS_Playing, engine.GetPlayState());
    RunFor(engine, 0.4);
    EXPECT_EQ(PS_Stopped, engine.GetPlayState());
    EXPECT_FALSE(engine.IsFading());
    EXPECT_EQ(0, target.Count(MPE_ReachedEnd));
}

}  // namespace
