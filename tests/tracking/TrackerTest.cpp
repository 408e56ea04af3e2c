#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/SQLManager.h"
#include "support/TestSupport.h"
#include "tracking/LastFMAdapterTracker.h"
#include "tracking/LastFMServices.h"
#include "tracking/LocalHistoryTracker.h"
#include "tracking/MSNAdapterTracker.h"
#include "tracking/MultiTracker.h"
#include "tracking/PlayHistoryCounter.h"

namespace {

// Ticks once a second over [from, to) of a track of `length` seconds; returns how many
// times the play counted.
int Play(PlayHistoryCounter& counter, double length, double from, double to) {
    int counted = 0;
    for (double pos = from; pos < to; pos += 1.0) counted += counter.Tick(0, length, pos);
    return counted;
}

class Recorder : public ITracker {
public:
    Recorder(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    ~Recorder() override { m_log->push_back("~" + m_name); }
    void SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t) override {
        m_log->push_back(m_name + ":" + std::to_string(action) + ":" + info.title);
    }
    const char* GetTrackerName() override { return m_name.c_str(); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class SinkRecorder : public MessengerSink {
public:
    void Announce(const std::string& text) override { sent.push_back(text); }
    std::vector<std::string> sent;
};

}  // namespace

TEST(PlayHistoryCounter, CountsAPlayThroughOnceAndNeverASkippedOne) {
    PlayHistoryCounter played;
    EXPECT_EQ(Play(played, 100, 0, 100), 1);
    EXPECT_EQ(played.GetPass(), 2);
    EXPECT_EQ(Play(played, 100, 0, 100), 0) << "the same length again does not count";
    EXPECT_EQ(Play(played, 60, 0, 60), 1) << "another length does";

    PlayHistoryCounter seeked;  // from 5 % straight to 85 %
    EXPECT_EQ(Play(seeked, 100, 0, 6) + Play(seeked, 100, 85, 100), 0);
    PlayHistoryCounter late;  // first seen past its first tenth
    EXPECT_EQ(Play(late, 100, 15, 100), 0);
    PlayHistoryCounter shortTrack;  // a 5-second track's first window is only half a second
    EXPECT_EQ(Play(shortTrack, 5, 0, 5), 0);

    PlayHistoryCounter nothing;
    EXPECT_FALSE(nothing.Tick(-1, 100, 85));
    EXPECT_FALSE(nothing.Tick(0, 0, 85));
    EXPECT_EQ(nothing.GetPass(), -1);
}

TEST(MultiTracker, ForwardsToSwitchedOnTrackersInOrderAndMakesEachOnce) {
    std::vector<std::string> log;
    bool lastFM = false, messenger = true, history = true, online = true;
    int made = 0;
    auto slot = [&](bool* on, const char* name) {
        return MultiTracker::Slot{[on] { return *on; },
                                  [&log, &made, name] {
                                      ++made;
                                      return std::make_unique<Recorder>(name, &log);
                                  }};
    };
    {
        MultiTracker multi({slot(&lastFM, "lastfm"), slot(&messenger, "msn"), slot(&history, "history"),
                            slot(&online, "online")});
        EXPECT_STREQ(multi.GetTrackerName(), "Multi Tracker");
        TrackerTrackInfo info;
        info.title = "T";
        multi.SubmitTrack(TA_Played, info, 0);
        EXPECT_EQ(log, (std::vector<std::string>{"msn:3:T", "history:3:T", "online:3:T"}));
        // Options are read at every event; a switched-off tracker stays made but silent.
        log.clear();
        lastFM = true;
        history = false;
        multi.SubmitTrack(TA_NowPlaying, info, 0);
        EXPECT_EQ(log, (std::vector<std::string>{"lastfm:2:T", "msn:2:T", "online:2:T"}));
        EXPECT_EQ(made, 4);
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~lastfm", "~history", "~msn", "~online"}));
}

TEST(LocalHistoryTracker, LogsCountedPlaysOnly) {
    testsupport::TempDir dir;
    SQLManager sql;
    ASSERT_TRUE(sql.Init(dir.file("music.mdb")));
    LocalHistoryTracker tracker(&sql);
    EXPECT_STREQ(tracker.GetTrackerName(), "Local History");
    TrackerTrackInfo info;
    info.artist = "Artist";
    info.title = "Title";
    const uint32_t when = 1700000000;
    tracker.SubmitTrack(TA_NowPlaying, info, when);
    tracker.SubmitTrack(TA_Played, info, when);
    tracker.SubmitTrack(TA_Played, info, when + 60);
    TrackHistoryStats stats;
    ASSERT_TRUE(sql.GetTrackHistoryStats("Artist", "Title", nullptr, nullptr, stats));
    EXPECT_EQ(stats.hits, 2);
    EXPECT_EQ(stats.lastTime.ToTimeT(), static_cast<time_t>(when + 60)) << "stored as local time";
    LocalHistoryTracker none(nullptr);
    none.SubmitTrack(TA_Played, info, when);  // no library: nothing, no fault
}

TEST(MSNAdapterTracker, AnnouncesNowPlayingAndClearsItWhenDestroyed) {
    auto sink = std::make_shared<SinkRecorder>();
    {
        MSNAdapterTracker tracker(sink);
        TrackerTrackInfo info;
        info.artist = "Artist";
        info.title = "Title";
        tracker.SubmitTrack(TA_Played, info, 0);
        EXPECT_TRUE(sink->sent.empty());
        tracker.SubmitTrack(TA_NowPlaying, info, 0);
        ASSERT_EQ(sink->sent.size(), 1u);
        EXPECT_EQ(sink->sent[0], "\\0Music\\01\\0{0} - {1}\\0Title\\0Artist\\0\\0\\0");
    }
    ASSERT_EQ(sink->sent.size(), 2u);
    EXPECT_EQ(sink->sent[1], "\\0Music\\00\\0{0} - {1}\\0\\0\\0\\0\\0");
    { MSNAdapterTracker silent(sink); }
    EXPECT_EQ(sink->sent.size(), 2u) << "nothing announced, nothing to clear";

    // Long names are cut so the text and its terminator fit 500 characters.
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    const std::string cut = MSNAdapterTracker::NowPlayingText(std::string(400, 'x'), accents);
    size_t chars = 0;
    for (unsigned char c : cut) chars += (c & 0xC0) != 0x80;
    EXPECT_EQ(chars, 499u);
    EXPECT_TRUE(cut.find("\\0\\0\\0") != std::string::npos);
}

TEST(LastFMAdapterTracker, QueuesCountedPlaysOnly) {
    LastFMServices services(nullptr);  // no session: nothing leaves the queue
    LastFMAdapterTracker tracker(&services);
    EXPECT_STREQ(tracker.GetTrackerName(), "LastFM Scrobbler");
    TrackerTrackInfo info;
    info.artist = "Artist";
    info.title = "Title";
    info.duration = 200;
    tracker.SubmitTrack(TA_NowPlaying, info, 1700000000);
    EXPECT_EQ(services.GetQueueSize(), 0u);
    tracker.SubmitTrack(TA_Played, info, 1700000000);
    EXPECT_EQ(services.GetQueueSize(), 1u);
    LastFMAdapterTracker none(nullptr);
    none.SubmitTrack(TA_Played, info, 1700000000);
}
