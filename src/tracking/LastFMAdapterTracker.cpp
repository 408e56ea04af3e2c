/*
 * Turns a tracker notification into a Last.fm play and queues it; notifications other than
 * TA_Played are ignored.
 */
#include "tracking/LastFMAdapterTracker.h"

#include "tracking/LastFMServices.h"
#include "tracking/LastFMTrack.h"

void LastFMAdapterTracker::SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) {
    if (action != TA_Played || !m_services) return;
    LastFMTrack track;
    track.artist = info.artist;
    track.album = info.album;
    track.title = info.title;
    track.startTime = time;
    // A zero or negative duration becomes length 0.
    track.length = info.duration > 0 ? static_cast<uint32_t>(info.duration) : 0;
    m_services->QueueTrack(track);
}
