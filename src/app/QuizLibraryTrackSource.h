#pragma once
// The quiz's tracks from the library: counts from the store, random tracks from the
// action manager (or, without one, drawn from the store the same way).
#include "app/QuizTrackSource.h"

class ActionManager;
class SQLManager;

class QuizLibraryTrackSource : public QuizTrackSource {
public:
    // Neither is owned; `sql` may be null (an empty library), `actions` may be null.
    QuizLibraryTrackSource(SQLManager* sql, ActionManager* actions);

    int CountTracks(const TracksFilter& filter) override;
    bool GetRandomTracks(FullTrackRecordCollection& out, const TracksFilter& filter, int count) override;

private:
    SQLManager* m_sql;
    ActionManager* m_actions;
};
