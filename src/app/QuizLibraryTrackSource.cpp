/*
 * Adapts the library to the quiz's track source. Counts come straight from the SQL store, and
 * random draws go through the action manager when one was given, else through RandomTracks on the
 * store.
 */
#include "app/QuizLibraryTrackSource.h"

#include "app/ActionManager.h"
#include "library/RandomTracks.h"
#include "library/SQLManager.h"

QuizLibraryTrackSource::QuizLibraryTrackSource(SQLManager* sql, ActionManager* actions)
    : m_sql(sql), m_actions(actions) {}

int QuizLibraryTrackSource::CountTracks(const TracksFilter& filter) { return m_sql ? m_sql->CountTracks(filter) : 0; }

bool QuizLibraryTrackSource::GetRandomTracks(FullTrackRecordCollection& out, const TracksFilter& filter, int count) {
    // With neither object the draw returns false without touching out.
    if (m_actions) return m_actions->GetRandomTrackCollection(out, filter, count);
    return m_sql && RandomTracks::Draw(*m_sql, out, filter, count);
}
