#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "playback/DShowEngine.h"
#include "playback/FakeEngine.h"
#include "support/TestSupport.h"

using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

MpvPlayer::Options Headless() { return {{"vo", "null"}, {"ao", "null"}}; }

bool MakeVideo(const std::string& path, double seconds) {
    std::string d = std::to_string(seconds);
    return RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                       "testsrc=duration=" + d + ":size=160x120:rate=10", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=44100:duration=" + d, "-c:v", "wmv2", "-c:a",
                       "wmav2", "-shortest", path}) == 0;
}

// Ticks the engine (as the UI timer would) until the predicate holds or time runs out.
template <class Pred>
bool TickUntil(DShowEngine& e, Pred done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        e.Tick();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(DShowEngineTest, CanPlayByTheLastFourCharacters) {
    DShowEngine engine(Headless());
    for (const char* yes : {"a.mp3", "A.WMV", "x.mpeg", "x.avi", "x.asf", "x.wma", "x.mpg", "x.mp2"})
        EXPECT_TRUE(engine.CanPlay(yes)) << yes;
    for (const char* no : {"a.ogg", "a.flac", "wmv", "", "a.mp4"}) EXPECT_FALSE(engine.CanPlay(no)) << no;
    EXPECT_EQ("Direct Show", engine.GetEngineName());
}

TEST(DShowEngineTest, PlaysAVideoFileToItsEndOnce) {
    TempDir dir;
    std::string file = dir.file("clip.wmv");
    ASSERT_TRUE(MakeVideo(file, 1.0));
    DShowEngine engine(Headless());
    RecordingTarget target;
    engine.SetEventTarget(&target);
    ASSERT_EQ(1, engine.Open(file));
    EXPECT_EQ(file, engine.GetLocation());
    EXPECT_EQ(PS_Stopped, engine.GetPlayState());
    EXPECT_NEAR(1.0, engine.GetMediaLength(), 0.3);
    EXPECT_TRUE(engine.HasVideo());
    engine.Start();
    EXPECT_EQ(PS_Playing, engine.GetPlayState());
    ASSERT_TRUE(TickUntil(engine, [&] { return target.Count(MPE_ReachedEnd) > 0; }, 10.0));
    TickUntil(engine, [] { return false; }, 0.3);
    EXPECT_EQ(1, target.Count(MPE_ReachedEnd));
    EXPECT_EQ(0, target.Count(MPE_Error));
    // It can be started again after its end.
    engine.Start();
    EXPECT_EQ(PS_Playing, engine.GetPlayState());
    engine.Pause();
    EXPECT_NE(PS_Playing, engine.GetPlayState());
    engine.Close();
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
}

TEST(DShowEngineTest, AClosedMediumNeverReportsItsEnd) {
    TempDir dir;
    std::string file = dir.file("short.wmv");
    ASSERT_TRUE(MakeVideo(file, 0.5));
    DShowEngine engine(Headless());
    RecordingTarget target;
    engine.SetEventTarget(&target);
    ASSERT_EQ(1, engine.Open(file));
    engine.Start();
    engine.Close();
    TickUntil(engine, [] { return false; }, 1.2);
    EXPECT_EQ(0, target.Count(MPE_ReachedEnd));
}

TEST(DShowEngineTest, RefusesWhatItCannotRender) {
    TempDir dir;
    std::string junk = dir.file("junk.wmv");
    testsupport::WriteFile(junk, std::string(4000, 'x'));
    DShowEngine engine(Headless());
    EXPECT_EQ(0, engine.Open(junk));
    EXPECT_EQ(0, engine.Open(dir.file("missing.avi")));
    EXPECT_EQ(0, engine.Open("http://127.0.0.1:9/a.mp3"));  // links are not fetched here
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
    EXPECT_EQ("", engine.GetLocation());
}

}  // namespace
