#pragma once
// Hands the play events to a web scrobbling service: "now playing" when a track starts, a
// play when it counts. A play counts for these services when the history tick says so
// (first tenth, 20-30 % and 80-90 % of the track seen) and, when the start of the play is
// known from its "now playing" event, at least half the track or four minutes, whichever is
// less, went by since then (a play that was sought through is not a listen). The play is
// stamped with its start: the time of its "now playing" event, else estimated from the
// length (the tick counts it at about 85 %).
#include <string>

#include "tracking/ITracker.h"

class QueuedScrobbler;
struct ScrobblePlay;

class ScrobblerTracker : public ITracker {
public:
    ScrobblerTracker(QueuedScrobbler* target, const char* name) : m_target(target), m_name(name) {}
    void SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) override;
    const char* GetTrackerName() override { return m_name; }

    // The play a counted event makes; false when it is not a listen.
    bool MakePlay(const TrackerTrackInfo& info, uint32_t time, ScrobblePlay& play) const;

private:
    QueuedScrobbler* m_target;
    const char* m_name;
    std::string m_startedArtist, m_startedTitle;
    uint32_t m_startedAt = 0;
};
