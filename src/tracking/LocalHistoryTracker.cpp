/*
 * Writes counted plays to the library history through SQLManager::HistoryLogTrack, one play per
 * call.
 */
#include "tracking/LocalHistoryTracker.h"

#include "core/Qlog.h"
#include "library/DbDateTime.h"
#include "library/SQLManager.h"

void LocalHistoryTracker::SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) {
    // Other actions, or no SQL manager, do nothing.
    if (action != TA_Played || !m_sql) return;
    // The history keeps local times.
    m_sql->HistoryLogTrack(info.artist, info.title, 1, DbDateTime::FromTimeT(static_cast<time_t>(time)));
    TRACE("@4 LocalHistoryTracker::SubmitTrack. History Track Logged.\n");
}
