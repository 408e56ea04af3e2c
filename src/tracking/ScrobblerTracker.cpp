/*
 * Turns tracker events into ScrobblePlay values for one QueuedScrobbler. A now-playing event
 * records artist, title and time and sends a notice. A played event goes through MakePlay, which
 * checks the listen time against that recorded start, and is queued only while the target is
 * enabled.
 */
#include "tracking/ScrobblerTracker.h"

#include <algorithm>

#include "core/Qlog.h"
#include "tracking/QueuedScrobbler.h"
#include "tracking/ScrobblePlay.h"

bool ScrobblerTracker::MakePlay(const TrackerTrackInfo& info, uint32_t time, ScrobblePlay& play) const {
    play = ScrobblePlay();
    play.artist = info.artist;
    play.album = info.album;
    play.title = info.title;
    play.duration = info.duration > 0 ? static_cast<uint32_t>(info.duration) : 0;
    // The recorded start counts only for the same artist and title and a time not after this
    // event; otherwise the start is estimated.
    const bool started = m_startedAt != 0 && m_startedAt <= time && m_startedArtist == info.artist &&
                         m_startedTitle == info.title;
    if (started) {
        // E.g. a 300 s track needs 150 s and a 600 s track needs 240 s; an unknown duration (0)
        // needs nothing.
        const uint32_t needed = std::min<uint32_t>(play.duration / 2, 240);
        if (time - m_startedAt < needed) {
            TRACE("@3 %s: '%s' counted after %u s of play, less than the %u s a listen needs\r\n", m_name,
                  info.title.c_str(), time - m_startedAt, needed);
            return false;
        }
        play.startTime = m_startedAt;
    } else {
        // E.g. a 200 s track counted at time T gets start T - 170; a time smaller than that gives
        // 0.
        const uint32_t played = static_cast<uint32_t>(play.duration * 85ull / 100);
        play.startTime = time > played ? time - played : 0;
    }
    return true;
}

void ScrobblerTracker::SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) {
    if (!m_target) return;
    if (action == TA_NowPlaying) {
        m_startedArtist = info.artist;
        m_startedTitle = info.title;
        m_startedAt = time;
        ScrobblePlay play;
        play.artist = info.artist;
        play.album = info.album;
        play.title = info.title;
        play.duration = info.duration > 0 ? static_cast<uint32_t>(info.duration) : 0;
        play.startTime = time;
        m_target->NowPlaying(std::move(play));
    } else if (action == TA_Played) {
        ScrobblePlay play;
        if (!MakePlay(info, time, play)) return;
        // One "now playing" start makes one listen: a repeat announces itself again.
        m_startedAt = 0;
        // A play rejected as too short returns before the start is cleared, so a later counted
        // event for the same start can still pass.
        if (m_target->IsEnabled()) m_target->Queue(std::move(play));
    }
}
