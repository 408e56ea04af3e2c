/*
 * Tests an engine that holds several engines in the order they were added and delegates to the one
 * that opened the current medium. The Rig adds fake audio (.mp3), video (.wmv) and link engines
 * and sends the multi engine's events to a recording target. The tests check the two-pass open,
 * that only the active engine's events are passed on, and that an engine whose open fails later is
 * dropped. They also check closing before reopening, broadcasting volume, mute and config, and the
 * HTTP link engine both alone and inside the multi engine.
 */
#include <gtest/gtest.h>

#include "playback/FakeEngine.h"
#include "playback/HttpLinkEngine.h"
#include "playback/MultiEngine.h"

namespace {

// Keeps raw pointers to the fakes after moving them into multi, valid while multi lives. The three
// flags decide whether each fake's Open succeeds.
struct Rig {
    MultiEngine multi;
    FakeEngine* audio;
    FakeEngine* video;
    FakeEngine* link;
    RecordingTarget outer;
    Rig(bool audioOpens = true, bool videoOpens = true, bool linkOpens = true) {
        auto a = std::make_unique<FakeEngine>("Audio", ".mp3", audioOpens);
        auto v = std::make_unique<FakeEngine>("Video", ".wmv", videoOpens);
        auto l = std::make_unique<FakeEngine>("Link", "", linkOpens);
        audio = a.get();
        video = v.get();
        link = l.get();
        multi.AddEngine(std::move(a));
        multi.AddEngine(std::move(v));
        multi.AddEngine(std::move(l));
        multi.SetEventTarget(&outer);
    }
};

TEST(MultiEngineTest, FirstPassPicksTheFirstEngineThatCanPlayAndOpens) {
    Rig rig;
    ASSERT_EQ(1, rig.multi.Open("/m/song.wmv"));
    // The name reports the active engine's name in brackets, or NULL when none is active.
    EXPECT_EQ("MultiEngine [Video]", rig.multi.GetEngineName());
    EXPECT_TRUE(rig.audio->opened.empty());  // cannot play .wmv: never asked in the first pass
    EXPECT_EQ("/m/song.wmv", rig.multi.GetLocation());
}

TEST(MultiEngineTest, SecondPassAsksEveryEngineWhenNoneThatCanPlayOpens) {
    Rig rig(/*audioOpens=*/false, /*videoOpens=*/true);
    ASSERT_EQ(1, rig.multi.Open("/m/song.mp3"));
    // First pass: audio (can play) fails; second pass: audio again, then video opens it.
    EXPECT_EQ(2u, rig.audio->opened.size());
    EXPECT_EQ("MultiEngine [Video]", rig.multi.GetEngineName());
}

// With nothing open, every query answers as closed: NULL name, no active engine, Closed state,
// empty location and zero length.
TEST(MultiEngineTest, NothingOpensGivesTheNullEngine) {
    Rig rig(false, false, false);
    EXPECT_EQ(0, rig.multi.Open("/m/song.xyz"));
    EXPECT_EQ("MultiEngine [NULL]", rig.multi.GetEngineName());
    EXPECT_EQ(nullptr, rig.multi.GetActiveEngine());
    EXPECT_EQ(PS_Closed, rig.multi.GetPlayState());
    EXPECT_EQ("", rig.multi.GetLocation());
    EXPECT_EQ(0.0, rig.multi.GetMediaLength());
    rig.multi.Start();  // harmless without an engine
}

// The video engine is pointed at multi directly, yet its event is dropped because it is not
// active. The active audio engine's event is passed on with multi as the sender, so the outer
// target never sees an inner engine.
TEST(MultiEngineTest, OnlyTheActiveEnginesEventsReachTheOuterTarget) {
    Rig rig;
    ASSERT_EQ(1, rig.multi.Open("/m/a.mp3"));
    rig.outer.Clear();
    rig.video->SetEventTarget(&rig.multi);
    rig.video->Send(MPE_ReachedEnd);
    EXPECT_TRUE(rig.outer.events.empty());
    rig.audio->Send(MPE_ReachedEnd);
    ASSERT_EQ(1u, rig.outer.events.size());
    EXPECT_EQ(MPE_ReachedEnd, rig.outer.events[0]);
    EXPECT_EQ(&rig.multi, rig.outer.senders[0]);
}

TEST(MultiEngineTest, AnEngineWhoseOpenFailsLaterIsActiveNoLonger) {
    Rig rig;
    ASSERT_EQ(1, rig.multi.Open("/m/b.wmv"));
    ASSERT_EQ(rig.video, rig.multi.GetActiveEngine());
    rig.outer.Clear();
    // Models a failure reported after Open already returned 1. The test expects an error notice,
    // then a state-change notice, after which multi holds no engine.
    rig.video->FailOpen();
    // Both notices reach the player, and nothing is held any more.
    ASSERT_EQ(2u, rig.outer.events.size());
    EXPECT_EQ(MPE_Error, rig.outer.events[0]);
    EXPECT_EQ(MPE_PlayStateChanged, rig.outer.events[1]);
    EXPECT_EQ(nullptr, rig.multi.GetActiveEngine());
    EXPECT_EQ("MultiEngine [NULL]", rig.multi.GetEngineName());
    EXPECT_EQ(PS_Closed, rig.multi.GetPlayState());
    // The next medium opens as usual.
    ASSERT_EQ(1, rig.multi.Open("/m/a.mp3"));
    EXPECT_EQ(rig.audio, rig.multi.GetActiveEngine());
}

TEST(MultiEngineTest, OpeningAnotherMediumClosesTheActiveEngineFirst) {
    Rig rig;
    ASSERT_EQ(1, rig.multi.Open("/m/a.mp3"));
    // Cleared so only events caused by the second Open are counted.
    rig.outer.Clear();
    ASSERT_EQ(1, rig.multi.Open("/m/b.wmv"));
    EXPECT_EQ(1, rig.audio->closes);
    // The close notice came while the audio engine was still the active one.
    EXPECT_EQ(1, rig.outer.Count(MPE_PlayStateChanged));
    EXPECT_EQ("MultiEngine [Video]", rig.multi.GetEngineName());
}

// The default volume is 80, and values above 100 are clamped. SetVolume reaches the engines at
// once, and on Open the stored volume replaces the engine's own, so 10 becomes 40. Close reads the
// active engine's volume back (33), and mute reaches every engine, the link one included.
TEST(MultiEngineTest, VolumeIsBroadcastStoredAndGivenToTheOpenedEngine) {
    Rig rig;
    EXPECT_EQ(80, rig.multi.GetVolume());
    rig.multi.SetVolume(150);
    EXPECT_EQ(100, rig.multi.GetVolume());
    EXPECT_EQ(100, rig.video->GetVolume());
    rig.multi.SetVolume(40);
    rig.video->SetVolume(10);
    ASSERT_EQ(1, rig.multi.Open("/m/a.wmv"));
    EXPECT_EQ(40, rig.video->GetVolume());
    rig.video->SetVolume(33);
    rig.multi.Close();  // remembers the active engine's volume
    EXPECT_EQ(33, rig.multi.GetVolume());
    rig.multi.SetMute(true);
    EXPECT_TRUE(rig.multi.GetMute());
    EXPECT_TRUE(rig.link->GetMute());
}

// IsConfigSupported is true if any engine supports the key. GetConfig reads the first supporter in
// order, giving video's 2 rather than link's 1, and 0 when no engine supports the key. SetConfig
// is sent to every engine, since the audio fake, which supports nothing, still records it.
TEST(MultiEngineTest, ConfigGoesToAllAndIsReadFromTheFirstSupporter) {
    Rig rig;
    rig.video->supportedConfig = 4;
    rig.video->configValue = 2;
    rig.link->supportedConfig = 4;
    rig.link->configValue = 1;
    EXPECT_TRUE(rig.multi.IsConfigSupported(4));
    EXPECT_FALSE(rig.multi.IsConfigSupported(7));
    EXPECT_EQ(2, rig.multi.GetConfig(4));
    EXPECT_EQ(0, rig.multi.GetConfig(7));
    rig.multi.SetConfig(4, 1);
    EXPECT_EQ(1u, rig.audio->configSet.size());
    EXPECT_EQ(1u, rig.link->configSet.size());
}

TEST(HttpLinkEngineTest, OpensWebLinksOnlyAndHandsThemOutOnStart) {
    std::vector<std::string> handed;
    HttpLinkEngine engine([&](const std::string& url) { handed.push_back(url); });
    struct Case {
        const char* location;
        bool link;
    } cases[] = {
        {"http://example.org/a", true},  {"HTTP://x", true},          {"https://example.org", true},
        {"HtTpS://x/y.mp3", true},       {"/music/http://x.mp3", false}, {"ftp://x/y", false},
        {"file:///tmp/a.mp3", false},    {"", false},                 {"http:/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.link, engine.CanPlay(c.location)) << c.location;
        EXPECT_EQ(c.link ? 1 : 0, engine.Open(c.location)) << c.location;
    }
    ASSERT_EQ(1, engine.Open("http://example.org/page"));
    EXPECT_EQ(PS_Playing, engine.GetPlayState());
    EXPECT_TRUE(handed.empty());
    engine.Start();
    ASSERT_EQ(1u, handed.size());
    EXPECT_EQ("http://example.org/page", handed[0]);
    EXPECT_TRUE(engine.HasVideo());
    engine.Close();
    EXPECT_EQ(PS_Closed, engine.GetPlayState());
    EXPECT_EQ("", engine.GetLocation());
    engine.Start();  // nothing stored: nothing handed out
    EXPECT_EQ(1u, handed.size());
    engine.SetVolume(-5);
    EXPECT_EQ(0, engine.GetVolume());
}

// The audio fake opens nothing, so the HTTP link engine, added last, takes the link, and its
// HasVideo answer is reported through multi.
TEST(MultiEngineTest, LinkEngineGetsHttpLinks) {
    MultiEngine multi;
    multi.AddEngine(std::make_unique<FakeEngine>("Audio", ".mp3", false));
    multi.AddEngine(std::make_unique<HttpLinkEngine>());
    ASSERT_EQ(1, multi.Open("HTTP://x"));
    EXPECT_EQ("MultiEngine [HttpLink]", multi.GetEngineName());
    EXPECT_TRUE(multi.HasVideo());
}

}  // namespace
