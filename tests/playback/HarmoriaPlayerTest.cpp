/*
 * Tests a player that drives one engine through a play list and reports events to a message bus.
 * The fake engine used here changes its play state in response to Open, Start, Pause, Stop and
 * Close. The fixture registers a message receiver on the bus and gives the player a StateEngine
 * and a FullTracksPlayList backed by a one-track library. It keeps raw pointers to the engine and
 * list, so each test can call the player and then inspect the engine's opened files and state and
 * the list's count and position. The tests cover playing and enqueueing paths and M3U lists,
 * transport commands, media that is still loading, auto-continue on an empty list, replacing the
 * engine, and the native visualization's modes and palette.
 */
#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "core/AppMessages.h"
#include "core/Receiver.h"
#include "core/VectorTransmitter.h"
#include "playback/FullTracksPlayList.h"
#include "playback/HarmoriaPlayer.h"
#include "playback/NativeVisualization.h"
#include "playback/PlayListLibrary.h"
#include "support/TestSupport.h"

namespace {

// An engine with play states, opening everything but "bad" files.
class StateEngine : public FakeEngine {
public:
    // The arguments follow the FakeEngine(name, extension, opens) shape used in the engine tests.
    // Open is overridden below without calling the base, so the last argument does not decide
    // whether an open succeeds here.
    StateEngine() : FakeEngine("S", "", true) {}
    // Records every attempt, refused ones included, so tests can count opens. Any location
    // containing "bad" returns 0 and leaves state and location unchanged, so "/m/bad.mp3" keeps
    // whatever was loaded before.
    int Open(const std::string& location) override {
        opened.push_back(location);
        if (location.find("bad") != std::string::npos) return 0;
        // A "slow" file is still loading (waiting for data) until loaded() is called.
        m_state = location.find("slow") != std::string::npos ? PS_Stalled : PS_Stopped;
        // The location is stored only for accepted opens, so GetLocation reports the last file the
        // engine actually took.
        m_loc = location;
        return 1;
    }
    void Close() override {
        ++closes;
        m_state = PS_Closed;
        m_loc.clear();
    }
    // Counts every call, even one that changes nothing. From Closed or Stalled the state stays as
    // it is, which lets the loading test see a second start request while nothing plays yet.
    void Start() override {
        ++starts;
        if (m_state != PS_Closed && m_state != PS_Stalled) m_state = PS_Playing;
    }
    // Only Playing turns into Paused; any other state is left as it is.
    void Pause() override {
        if (m_state == PS_Playing) m_state = PS_Paused;
    }
    void Stop() override { m_state = PS_Stopped; }
    MediaPlayState GetPlayState() override { return m_state; }
    std::string GetLocation() override { return m_loc; }
    int GetMediaInfo(MediaEngineInfo kind) override { return kind == MEI_Channels ? channels : 0; }
    // Fills the caller's float buffer with fixed data and returns the byte count. The spectrum is
    // 2048 bins with only bins 0 to 7 at 1.0. The samples alternate 1.0 and -1.0, so with two
    // interleaved channels the left channel is at full positive and the right at full negative.
    int GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) override {
        float* f = static_cast<float*>(buffer);
        if (kind == MESD_Spectrum4096) {
            for (unsigned i = 0; i < 2048; ++i) f[i] = i < 8 ? 1.0f : 0.0f;  // loud lows only
            return 2048 * sizeof(float);
        }
        if (kind == MESD_FloatSamples) {
            // n is the number of whole floats in the buffer; for example, size 4096 gives 1024
            // samples, which is 512 frames with two channels.
            const unsigned n = size / sizeof(float);
            for (unsigned i = 0; i < n; ++i) f[i] = i % 2 == 0 ? 1.0f : -1.0f;  // left top, right bottom
            return static_cast<int>(n * sizeof(float));
        }
        return 0;
    }
    // Public so a test can set it to 0 and check that drawing stops. GetMediaInfo reports it for
    // MEI_Channels only and returns 0 for every other kind.
    int channels = 2;

private:
    MediaPlayState m_state = PS_Closed;
    std::string m_loc;
};

// Keeps every message id it receives, ignoring both parameters, so tests can count how often the
// player announced an event.
class Messages : public Receiver {
public:
    void OnMessage(int msg, std::intptr_t, std::intptr_t) override { got.push_back(msg); }
    int Count(int msg) const { return static_cast<int>(std::count(got.begin(), got.end(), msg)); }
    std::vector<int> got;
};

// Has no track data, since FillTrack returns false unconditionally. On every auto-continue request
// it returns a new record with ID 5 at "/lib/random.mp3", whatever track it is asked from.
class OneTrackLibrary : public PlayListLibrary {
public:
    bool FillTrack(FullTrackRecord&) override { return false; }
    FullTrackRecordSP AutoContinueTrack(const FullTrackRecord*) override {
        auto t = std::make_shared<FullTrackRecord>();
        t->track.ID = 5;
        t->track.location = "/lib/random.mp3";
        return t;
    }
    void PlayListChanged() override {}
};

// Members are declared so that the bus, receiver and library are built before the player (which
// gets &bus) and destroyed after it. The list, created in SetUp with &library, is owned by the
// player and goes with it.
struct PlayerFixture : ::testing::Test {
    void SetUp() override {
        bus.RegisterReceiver(&messages);
        // Ownership moves into the player, so the raw pointers kept here stay valid only while the
        // player holds these objects. The engine is set before the list, and the first test checks
        // that the list still ends up with this engine.
        auto e = std::make_unique<StateEngine>();
        engine = e.get();
        player.SetEngine(std::move(e));
        auto l = std::make_unique<FullTracksPlayList>(&library);
        list = l.get();
        player.SetPlayList(std::move(l));
    }
    // Unregisters while the receiver is still alive, so the bus keeps no pointer to a destroyed
    // member.
    void TearDown() override { bus.UnregisterReceiver(&messages); }

    VectorTransmitter bus;
    Messages messages;
    OneTrackLibrary library;
    HarmoriaPlayer player{&bus};
    StateEngine* engine = nullptr;
    FullTracksPlayList* list = nullptr;
};

}  // namespace

// Play with one path replaces the two enqueued items, leaving c.mp3 alone at position 0 and
// sending one start message. Play with an empty path returns 0, empties the list and closes the
// engine. InsertMedia with an empty path and OpenTrack on the now-empty list both return 0.
TEST_F(PlayerFixture, PlayReplacesTheListAndAnEmptyPathFailsLeavingItClosed) {
    EXPECT_EQ(list->GetEngine(), engine);
    EXPECT_EQ(engine->GetEventTarget(), &player);
    player.Enqueue("/m/a.mp3");
    player.Enqueue("/m/b.mp3");
    ASSERT_EQ(player.Play("/m/c.mp3"), 1);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetPos(), 0);
    EXPECT_EQ(engine->GetPlayState(), PS_Playing);
    EXPECT_EQ(messages.Count(AMSG_NewTrackStarted), 1);

    EXPECT_EQ(player.Play(""), 0);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(engine->GetPlayState(), PS_Closed);
    EXPECT_EQ(player.InsertMedia("", 0), 0);
    EXPECT_EQ(player.OpenTrack(0), 0);
}

// The playlist extension is matched in any letter case (".M3U", ".m3u8"). Relative entries resolve
// against the list's folder, and the #EXTM3U header is not an entry. Play opens and starts only
// the first entry, while Enqueue just appends.
TEST_F(PlayerFixture, AnM3UListHandedOverStandsForItsEntries) {
    testsupport::TempDir dir;
    for (const char* f : {"a.mp3", "b.flac", "c.ogg"}) ASSERT_TRUE(testsupport::WriteFile(dir.file(f), "x"));
    ASSERT_TRUE(testsupport::WriteFile(dir.file("mix.M3U"), "#EXTM3U\na.mp3\n" + dir.file("b.flac") + "\n"));
    ASSERT_TRUE(testsupport::WriteFile(dir.file("more.m3u8"), "c.ogg\n"));

    ASSERT_EQ(player.Play(dir.file("mix.M3U")), 1);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetLocation(0), dir.file("a.mp3"));
    EXPECT_EQ(list->GetLocation(1), dir.file("b.flac"));
    EXPECT_EQ(engine->GetLocation(), dir.file("a.mp3"));
    EXPECT_EQ(engine->GetPlayState(), PS_Playing);

    ASSERT_EQ(player.Enqueue(dir.file("more.m3u8")), 1);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetLocation(2), dir.file("c.ogg"));
    // A list naming nothing that exists adds nothing and says so.
    ASSERT_TRUE(testsupport::WriteFile(dir.file("gone.m3u"), "missing.mp3\n"));
    EXPECT_EQ(player.Enqueue(dir.file("gone.m3u")), 0);
    EXPECT_EQ(list->GetCount(), 3);
}

TEST_F(PlayerFixture, StartPauseNextPreviousAndTheEndOfATrack) {
    player.Start();  // empty list, mode "Normal": nothing
    EXPECT_TRUE(engine->opened.empty());
    for (const char* f : {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3"}) player.Enqueue(f);
    player.Start();  // position -1: the first item
    EXPECT_EQ(engine->GetLocation(), "/m/1.mp3");
    EXPECT_EQ(engine->GetPlayState(), PS_Playing);
    player.Pause();
    EXPECT_EQ(engine->GetPlayState(), PS_Paused);
    player.Pause();
    EXPECT_EQ(engine->GetPlayState(), PS_Playing);
    player.Pause();
    player.Start();  // resumes, doesn't reopen
    EXPECT_EQ(engine->opened.size(), 1u);
    EXPECT_EQ(engine->GetPlayState(), PS_Playing);

    engine->Send(MPE_ReachedEnd);  // the engine moves the player on
    EXPECT_EQ(engine->GetLocation(), "/m/2.mp3");
    player.Next();
    EXPECT_EQ(list->GetPos(), 2);
    player.Next();  // past the end in "Normal": stays
    EXPECT_EQ(list->GetPos(), 2);
    player.Previous();
    EXPECT_EQ(engine->GetLocation(), "/m/2.mp3");
    player.Stop();
    EXPECT_EQ(engine->GetPlayState(), PS_Stopped);
    player.Start();  // stopped: reopens the current item
    EXPECT_EQ(engine->GetLocation(), "/m/2.mp3");
    // Five start messages: the first item, the move to 2 on ReachedEnd, Next to 3, Previous back
    // to 2, and the reopen after Stop. The resume after Pause and the Next past the end send none.
    EXPECT_EQ(messages.Count(AMSG_NewTrackStarted), 5);

    // A file the engine refuses: the position moves but nothing plays.
    player.InsertMedia("/m/bad.mp3", 0);
    EXPECT_EQ(player.OpenTrack(0), 0);
    EXPECT_EQ(list->GetPos(), 0);

    // Two state changes before the bus is processed must yield one posted AMSG_PlayStateChanged,
    // so a change that arrives while a notice is still waiting adds no second one.
    engine->Send(MPE_PlayStateChanged);
    engine->Send(MPE_PlayStateChanged);
    bus.ProcessPostedMessages();
    EXPECT_EQ(messages.Count(AMSG_PlayStateChanged), 1) << "posted once while waiting";
}

// Play pressed again while the medium still loads: the engine is asked to start (it plays
// once loaded), the file is not opened anew.
TEST_F(PlayerFixture, StartWhileTheMediumLoadsDoesNotOpenItAgain) {
    // The name contains "slow", so StateEngine leaves it Stalled after Open, and its Start does
    // not switch it to Playing.
    ASSERT_EQ(player.Play("/m/slow.wmv"), 1);
    ASSERT_EQ(engine->GetPlayState(), PS_Stalled);
    ASSERT_EQ(engine->opened.size(), 1u);
    player.Start();
    EXPECT_EQ(engine->opened.size(), 1u);
    EXPECT_EQ(engine->starts, 2);
}

// In PLM_AutoContinue an empty list draws the library's track, so Start plays "/lib/random.mp3"
// where Normal mode does nothing.
TEST_F(PlayerFixture, StartOnAnEmptyListInAutoContinuePlaysARandomTrack) {
    list->SetMode(PLM_AutoContinue);
    player.Start();
    EXPECT_EQ(engine->GetLocation(), "/lib/random.mp3");
    EXPECT_EQ(engine->GetPlayState(), PS_Playing);
}

// The visualization is set before the engine is replaced. DrawFrame returns false without an
// engine (see the next test), so a true result here shows the new engine reached it, as well as
// the list and the event target.
TEST_F(PlayerFixture, ReplacingTheEngineHandsTheNewOneToListAndVisualization) {
    auto vis = std::make_unique<NativeVisualization>();
    NativeVisualization* v = vis.get();
    player.SetVisualization(std::move(vis));
    auto second = std::make_unique<StateEngine>();
    StateEngine* s = second.get();
    player.SetEngine(std::move(second));
    EXPECT_EQ(player.GetEngine(), s);
    EXPECT_EQ(list->GetEngine(), s);
    EXPECT_EQ(s->GetEventTarget(), &player);
    EXPECT_TRUE(v->DrawFrame());
}

// NextMode steps through bars, ten bands, spectrogram, oscilloscope and blank, then back to mode
// 0. Pixels form a W by H buffer addressed as y*W+x, with row 0 at the top, and hold palette
// indices.
TEST(NativeVisualization, DrawsEachModeFromTheEnginesData) {
    StateEngine engine;
    NativeVisualization vis;
    EXPECT_FALSE(vis.DrawFrame()) << "no engine";
    vis.SetEngine(&engine);
    const int W = NativeVisualization::kWidth, H = NativeVisualization::kHeight;
    auto at = [&](int x, int y) { return vis.Pixels()[static_cast<size_t>(y) * W + x]; };

    ASSERT_TRUE(vis.DrawFrame());  // bars: the loud low bins reach the top, the rest stay empty
    // In bars mode a full bar's value rises from 1 on the bottom row to H on the top row. Column
    // 40 lies over silent bins and stays 0.
    EXPECT_EQ(at(0, 0), H);
    EXPECT_EQ(at(0, H - 1), 1);
    EXPECT_EQ(at(40, H - 1), 0);

    vis.NextMode();  // ten bands: the first band is full height
    ASSERT_TRUE(vis.DrawFrame());
    EXPECT_EQ(at(0, 0), H);
    // W/10 - 2 falls just left of where the second band's block begins, inside the gap between
    // blocks.
    EXPECT_EQ(at(W / 10 - 2, H - 1), 0) << "gap between blocks";

    vis.NextMode();  // spectrogram: column 0 drawn, column 1 marked white
    ASSERT_TRUE(vis.DrawFrame());
    // The newly drawn column holds 255 at the bottom, where the loud low bins sit, and 128 at the
    // silent top.
    EXPECT_EQ(at(0, H - 1), 255);
    EXPECT_EQ(at(0, 0), 128);
    EXPECT_EQ(at(1, 50), 255);

    vis.NextMode();  // oscilloscope: left channel at the top in colour 1, right at the bottom in 127
    ASSERT_TRUE(vis.DrawFrame());
    EXPECT_EQ(at(5, 0), 1);
    EXPECT_EQ(at(5, H - 1), 127);

    vis.NextMode();  // blank
    EXPECT_FALSE(vis.DrawFrame());
    vis.NextMode();
    EXPECT_EQ(vis.GetMode(), 0);
    // Back in mode 0 with a zero channel count, DrawFrame fails even with an engine set, so the
    // channel count must be nonzero.
    engine.channels = 0;
    EXPECT_FALSE(vis.DrawFrame()) << "nothing without channels";

    // Entry 255 is 0xFFFFFF, the index that marks the spectrogram's next column.
    EXPECT_EQ(NativeVisualization::Palette()[1], 0x02FE00u);
    EXPECT_EQ(NativeVisualization::Palette()[127], 0xFE0200u);
    EXPECT_EQ(NativeVisualization::Palette()[255], 0xFFFFFFu);
}
