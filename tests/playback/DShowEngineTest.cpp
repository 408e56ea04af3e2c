#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/AppMessages.h"
#include "core/Receiver.h"
#include "core/VectorTransmitter.h"
#include "playback/DShowEngine.h"
#include "playback/FakeEngine.h"
#include "playback/FullTracksPlayList.h"
#include "playback/HarmoriaPlayer.h"
#include "playback/MultiEngine.h"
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
    // Loaded in the background: the result comes on a later tick.
    ASSERT_TRUE(TickUntil(engine, [&] { return engine.GetPlayState() != PS_Stalled; }, 10.0));
    EXPECT_EQ(PS_Stopped, engine.GetPlayState());
    EXPECT_EQ(1, target.Count(MPE_PlayStateChanged));
    EXPECT_NEAR(1.0, engine.GetMediaLength(), 0.3);
    EXPECT_TRUE(engine.HasVideo());
    engine.Start();
    EXPECT_EQ(PS_Playing, engine.GetPlayState());
    ASSERT_TRUE(TickUntil(engine, [&] { return target.Count(MPE_ReachedEnd) > 0; }, 10.0));
    TickUntil(engine, [] { return false; }, 0.3);
    EXPECT_EQ(1, target.Count(MPE_ReachedEnd));
    EXPECT_EQ(0, target.Count(MPE_Error));
    // It can be started again after its end (loaded again, in the background too).
    engine.Start();
    ASSERT_TRUE(TickUntil(engine, [&] { return engine.GetPlayState() == PS_Playing; }, 10.0));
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
    engine.Start();  // while it loads: played as soon as it is loaded
    ASSERT_TRUE(TickUntil(engine, [&] { return engine.GetPlayState() == PS_Playing; }, 10.0));
    engine.Close();
    TickUntil(engine, [] { return false; }, 1.2);
    EXPECT_EQ(0, target.Count(MPE_ReachedEnd));
    // Closed while still loading: nothing of it arrives either.
    target.Clear();
    ASSERT_EQ(1, engine.Open(file));
    engine.Start();
    engine.Close();
    TickUntil(engine, [] { return false; }, 1.2);
    EXPECT_EQ(0, target.Count(MPE_ReachedEnd));
    EXPECT_EQ(0, target.Count(MPE_Error));
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
}

TEST(DShowEngineTest, RefusesWhatItCannotRender) {
    TempDir dir;
    std::string junk = dir.file("junk.wmv");
    testsupport::WriteFile(junk, std::string(4000, 'x'));
    DShowEngine engine(Headless());
    RecordingTarget target;
    engine.SetEventTarget(&target);
    // What is plainly not playable is refused at once.
    EXPECT_EQ(0, engine.Open(dir.file("missing.avi")));
    EXPECT_EQ(0, engine.Open("http://127.0.0.1:9/a.mp3"));  // links are not fetched here
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
    // A file the player can't make sense of is known only once it tried: an error, then
    // the engine closes.
    ASSERT_EQ(1, engine.Open(junk));
    ASSERT_TRUE(TickUntil(engine, [&] { return engine.GetPlayState() != PS_Stalled; }, 12.0));
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
    EXPECT_EQ("", engine.GetLocation());
    EXPECT_EQ(1, target.Count(MPE_Error));
    ASSERT_FALSE(target.events.empty());
    EXPECT_EQ(MPE_PlayStateChanged, target.events.back());
}

// Writes the file's bytes into the pipe once a reader has opened it (gives up after 15 s).
void FeedPipe(const std::string& pipe, const std::string& from) {
    int fd = -1;
    for (int i = 0; i < 750 && fd < 0; ++i) {
        fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // fails until the reader is there
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::string bytes = testsupport::ReadFile(from);
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// A file that can't be read yet (a pipe nobody writes to, as a hung disk would be): Open
// returns at once, and the file plays once its data comes.
TEST(DShowEngineTest, OpenDoesNotWaitForASlowFile) {
    TempDir dir;
    std::string clip = dir.file("clip.wmv");
    ASSERT_TRUE(MakeVideo(clip, 1.0));
    std::string slow = dir.file("slow.wmv");
    ASSERT_EQ(0, mkfifo(slow.c_str(), 0600));
    DShowEngine engine(Headless());
    RecordingTarget target;
    engine.SetEventTarget(&target);
    // Nothing has been written: a waiting Open could not have returned with the file.
    ASSERT_EQ(1, engine.Open(slow));
    EXPECT_EQ(PS_Stalled, engine.GetPlayState());
    EXPECT_EQ(0, target.Count(MPE_PlayStateChanged));
    engine.Start();
    EXPECT_EQ(PS_Stalled, engine.GetPlayState());

    // Now the data comes: the player opens the pipe on its own thread, the test writes.
    std::thread writer([&] { FeedPipe(slow, clip); });
    bool playing = TickUntil(engine, [&] { return engine.GetPlayState() == PS_Playing; }, 12.0);
    engine.Close();
    writer.join();
    EXPECT_TRUE(playing);
    EXPECT_GE(target.Count(MPE_PlayStateChanged), 1);
    EXPECT_EQ(0, target.Count(MPE_Error));
}

// The same through the player the window drives: Play returns while the file is still
// unreadable, and the loaded state reaches the message bus as a posted message.
TEST(DShowEngineTest, ThePlayerReturnsAtOnceAndHearsOfTheOpenLater) {
    TempDir dir;
    std::string clip = dir.file("clip.wmv");
    ASSERT_TRUE(MakeVideo(clip, 1.0));
    std::string slow = dir.file("slow.wmv");
    ASSERT_EQ(0, mkfifo(slow.c_str(), 0600));
    struct Counter : Receiver {
        void OnMessage(int msg, std::intptr_t, std::intptr_t) override { stateChanges += msg == AMSG_PlayStateChanged; }
        int stateChanges = 0;
    } counter;
    VectorTransmitter bus;
    bus.RegisterReceiver(&counter);
    {
        HarmoriaPlayer player(&bus);
        auto multi = std::make_unique<MultiEngine>();
        MultiEngine& engines = *multi;
        engines.AddEngine(std::make_unique<DShowEngine>(Headless()));
        player.SetEngine(std::move(multi));
        player.SetPlayList(std::make_unique<FullTracksPlayList>());
        ASSERT_EQ(1, player.Play(slow));  // nothing written yet
        EXPECT_EQ(PS_Stalled, engines.GetPlayState());
        EXPECT_EQ("MultiEngine [Direct Show]", engines.GetEngineName());
        player.Tick();
        bus.ProcessPostedMessages();
        EXPECT_EQ(0, counter.stateChanges);  // no answer can have come yet
        std::thread writer([&] { FeedPipe(slow, clip); });
        bool playing = false;
        for (int i = 0; i < 600 && !playing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            player.Tick();  // as the window's timer does
            bus.ProcessPostedMessages();
            playing = engines.GetPlayState() == PS_Playing;
        }
        engines.Close();
        writer.join();
        EXPECT_TRUE(playing);
        EXPECT_GE(counter.stateChanges, 1);
    }
    bus.UnregisterReceiver(&counter);
}

}  // namespace
