/*
 * Tests the play-tracking pieces: when PlayHistoryCounter counts a play, how MultiTracker passes
 * each event to the trackers switched on, and what the local history, messenger, Last.fm and
 * scrobbler trackers do with now-playing and played events. Recorder and SinkRecorder are test
 * doubles that write what they receive into vectors the tests compare afterwards. TakingScrobbler
 * is a QueuedScrobbler that accepts every send. Sends reach it asynchronously, so its record is
 * guarded by a mutex and the scrobbler tests wait with WaitFor and Settle before comparing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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
#include "tracking/QueuedScrobbler.h"
#include "tracking/ScrobbleTestSupport.h"
#include "tracking/ScrobblerTracker.h"

namespace {

// Ticks once a second over [from, to) of a track of `length` seconds; returns how many
// times the play counted.
int Play(PlayHistoryCounter& counter, double length, double from, double to) {
    int counted = 0;
    // Each tick adds Tick's result as 0 or 1; for example Play(c, 100, 0, 100) ticks at positions
    // 0 to 99, a hundred calls in all.
    for (double pos = from; pos < to; pos += 1.0) counted += counter.Tick(0, length, pos);
    return counted;
}

// Logs every submission as name:action:title and its own destruction as ~name into one shared
// vector, so a single log shows both the forwarding order and the destruction order; the vector is
// not owned and must outlive the recorder.
class Recorder : public ITracker {
public:
    Recorder(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    ~Recorder() override { m_log->push_back("~" + m_name); }
    void SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t) override {
        // With title T, TA_Played gives entries such as msn:3:T and TA_NowPlaying gives msn:2:T,
        // as the MultiTracker test expects.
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
    // A full pass of a 100-second track counts exactly once, and GetPass then reports 2; a counter
    // that was never ticked in reports -1, as checked at the end.
    EXPECT_EQ(Play(played, 100, 0, 100), 1);
    EXPECT_EQ(played.GetPass(), 2);
    EXPECT_EQ(Play(played, 100, 0, 100), 0) << "the same length again does not count";
    EXPECT_EQ(Play(played, 60, 0, 60), 1) << "another length does";

    PlayHistoryCounter seeked;  // from 5 % straight to 85 %
    // Six ticks reach only 5 s, then play resumes at 85 s, so the stretch in between is never
    // ticked and the play is not counted.
    EXPECT_EQ(Play(seeked, 100, 0, 6) + Play(seeked, 100, 85, 100), 0);
    PlayHistoryCounter late;  // first seen past its first tenth
    EXPECT_EQ(Play(late, 100, 15, 100), 0);
    PlayHistoryCounter shortTrack;  // a 5-second track's first window is only half a second
    EXPECT_EQ(Play(shortTrack, 5, 0, 5), 0);

    PlayHistoryCounter nothing;
    // A first argument of -1 or a zero length never counts, even at 85 s of a 100-second track.
    EXPECT_FALSE(nothing.Tick(-1, 100, 85));
    EXPECT_FALSE(nothing.Tick(0, 0, 85));
    EXPECT_EQ(nothing.GetPass(), -1);
}

TEST(MultiTracker, ForwardsToSwitchedOnTrackersInOrderAndMakesEachOnce) {
    std::vector<std::string> log;
    bool lastFM = false, messenger = true, history = true, online = true, listenBrainz = true, lastFMApi = false;
    int made = 0;
    // Builds a slot whose switch reads *on at each call, so flipping the bool later changes what
    // the tracker gets, and whose factory counts every tracker it makes in made.
    auto slot = [&](bool* on, const char* name) {
        return MultiTracker::Slot{[on] { return *on; },
                                  [&log, &made, name] {
                                      ++made;
                                      return std::make_unique<Recorder>(name, &log);
                                  }};
    };
    {
        MultiTracker multi({slot(&lastFM, "lastfm"), slot(&messenger, "msn"), slot(&history, "history"),
                            slot(&online, "online"), slot(&listenBrainz, "lb"), slot(&lastFMApi, "lfm2")});
        EXPECT_STREQ(multi.GetTrackerName(), "Multi Tracker");
        TrackerTrackInfo info;
        info.title = "T";
        multi.SubmitTrack(TA_Played, info, 0);
        // Only switched-on slots get the event, in slot order; lastfm and lfm2 are off, so neither
        // appears.
        EXPECT_EQ(log, (std::vector<std::string>{"msn:3:T", "history:3:T", "online:3:T", "lb:3:T"}));
        // Options are read at every event; a switched-off tracker stays made but silent.
        log.clear();
        lastFM = true;
        history = false;
        listenBrainz = false;
        lastFMApi = true;
        multi.SubmitTrack(TA_NowPlaying, info, 0);
        // history and lb were switched off and stay silent, while lastfm and lfm2 now get the
        // event.
        EXPECT_EQ(log, (std::vector<std::string>{"lastfm:2:T", "msn:2:T", "online:2:T", "lfm2:2:T"}));
        // Six slots and six constructions: each factory ran exactly once across both events.
        EXPECT_EQ(made, 6);
        log.clear();
    }
    // Leaving the scope destroys every tracker that was made; the expected order is neither slot
    // order nor its reverse, so any change in how MultiTracker keeps or releases its trackers
    // shows up here.
    EXPECT_EQ(log, (std::vector<std::string>{"~lastfm", "~history", "~msn", "~online", "~lb", "~lfm2"}));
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
    // Only the two TA_Played submissions count as hits; TA_NowPlaying adds none, and lastTime is
    // the later stamp, when + 60.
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
    // Destroying a tracker that announced sends a second text with the 1 turned to 0 and the title
    // and artist fields emptied.
    ASSERT_EQ(sink->sent.size(), 2u);
    EXPECT_EQ(sink->sent[1], "\\0Music\\00\\0{0} - {1}\\0\\0\\0\\0\\0");
    { MSNAdapterTracker silent(sink); }
    EXPECT_EQ(sink->sent.size(), 2u) << "nothing announced, nothing to clear";

    // Long names are cut so the text and its terminator fit 500 characters.
    std::string accents;
    // 300 two-byte UTF-8 characters are 600 bytes, so the cut must count characters rather than
    // bytes; with 400 x's the two names hold 700 characters before the cut.
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    const std::string cut = MSNAdapterTracker::NowPlayingText(std::string(400, 'x'), accents);
    size_t chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes, the ones whose top two bits are 10.
    for (unsigned char c : cut) chars += (c & 0xC0) != 0x80;
    EXPECT_EQ(chars, 499u);
    // The trailing fields after the names survive the cut, so the shortening falls inside the
    // names.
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
    // Now-playing queues nothing; only the played event adds an entry, which stays queued because
    // there is no session.
    EXPECT_EQ(services.GetQueueSize(), 0u);
    tracker.SubmitTrack(TA_Played, info, 1700000000);
    EXPECT_EQ(services.GetQueueSize(), 1u);
    LastFMAdapterTracker none(nullptr);
    none.SubmitTrack(TA_Played, info, 1700000000);
}

namespace {
using scrobbletest::Settle;
using scrobbletest::WaitFor;

// A scrobbling service that takes everything and remembers what it was sent.
class TakingScrobbler : public QueuedScrobbler {
public:
    // Enables itself and starts sending at once, so a test can submit as soon as the object is
    // built.
    TakingScrobbler() : QueuedScrobbler("test", "", 10, QuickTiming()) {
        SetEnabled(true);
        Start();
    }
    // Stop runs here, while m_sentLock and m_sent still exist, because a derived class's members
    // are destroyed before its base destructor runs.
    ~TakingScrobbler() override { Stop(); }
    std::vector<std::string> Sent() {
        std::lock_guard<std::mutex> lock(m_sentLock);
        return m_sent;
    }

protected:
    static Timing QuickTiming() {
        Timing t;
        // A 1 ms gap between sends keeps the tests quick; every other timing keeps its default.
        t.minGap = std::chrono::milliseconds(1);
        return t;
    }
    bool HasCredentials() const override { return true; }
    bool Prepare(ScrobblePlay&, std::string&) const override { return true; }
    Result SendNowPlaying(const ScrobblePlay& p) override { return Take("now " + Text(p)); }
    Result SendPlays(const std::vector<ScrobblePlay>& plays) override {
        for (const ScrobblePlay& p : plays) Take("play " + Text(p));
        return {SO_Sent, {}, {}};
    }

private:
    // For example, artist A, title T, album Al, start 1000 and duration 600 give A/T/Al @1000
    // 600s.
    static std::string Text(const ScrobblePlay& p) {
        return p.artist + "/" + p.title + "/" + p.album + " @" + std::to_string(p.startTime) + " " +
               std::to_string(p.duration) + "s";
    }
    Result Take(const std::string& what) {
        std::lock_guard<std::mutex> lock(m_sentLock);
        m_sent.push_back(what);
        return {SO_Sent, {}, {}};
    }
    std::mutex m_sentLock;
    std::vector<std::string> m_sent;
};
}  // namespace

TEST(ScrobblerTracker, AnnouncesStartsAndSendsListensStampedWithTheirStart) {
    TakingScrobbler service;
    ScrobblerTracker tracker(&service, "ListenBrainz");
    EXPECT_STREQ(tracker.GetTrackerName(), "ListenBrainz");
    TrackerTrackInfo song;
    song.artist = "A";
    song.title = "T";
    song.album = "Al";
    song.duration = 600;
    TrackerTrackInfo other = song;
    other.title = "Other";

    struct Step {
        int action;
        const TrackerTrackInfo* info;
        uint32_t time;
        const char* sent;  // what the service gets from it, if anything
    } steps[] = {
        {TA_NowPlaying, &song, 1000, "now A/T/Al @1000 600s"},
        {TA_Played, &song, 1000 + 239, nullptr},  // 239 s of a 600 s track: sought through, no listen
        {TA_NowPlaying, &song, 2000, "now A/T/Al @2000 600s"},
        {TA_Played, &song, 2000 + 240, "play A/T/Al @2000 600s"},  // four minutes: a listen from its start
        {TA_Played, &song, 2500, "play A/T/Al @1990 600s"},  // no new start: estimated (85 % of 600 s before)
        {TA_NowPlaying, &other, 3000, "now A/Other/Al @3000 600s"},
        {TA_Played, &song, 3600, "play A/T/Al @3090 600s"},  // not the track that started: estimated
        {1, &song, 4000, nullptr},                          // other actions are ignored
    };
    std::vector<std::string> expected;
    // For the estimated rows, 85 % of 600 s is 510 s, so 2500 − 510 = 1990 and 3600 − 510 = 3090.
    for (const Step& s : steps) {
        tracker.SubmitTrack(s.action, *s.info, s.time);
        if (!s.sent) continue;
        // One at a time: a notice waiting to go would give way to the next one.
        expected.push_back(s.sent);
        // Waits until the service holds at least as many entries as are expected so far; the
        // step's text names the step that failed.
        ASSERT_TRUE(WaitFor([&] { return service.Sent().size() >= expected.size(); })) << s.sent;
    }
    // After settling, exact equality also proves that the steps marked nullptr, the 239-second
    // play and action 1, sent nothing.
    Settle();
    EXPECT_EQ(service.Sent(), expected);
}

TEST(ScrobblerTracker, AShortTrackNeedsHalfItsLength) {
    TakingScrobbler service;
    ScrobblerTracker tracker(&service, "Last.fm");
    TrackerTrackInfo song;
    song.artist = "A";
    song.title = "T";
    song.duration = 100;
    ScrobblePlay play;
    tracker.SubmitTrack(TA_NowPlaying, song, 1000);
    // The track started at 1000 and lasts 100 s: 49 s falls short of half its length and 50 s
    // reaches it, and the play keeps the start stamp from the now-playing event.
    EXPECT_FALSE(tracker.MakePlay(song, 1049, play));
    EXPECT_TRUE(tracker.MakePlay(song, 1050, play));
    EXPECT_EQ(play.startTime, 1000u);
}
