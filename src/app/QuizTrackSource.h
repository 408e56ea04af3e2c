#pragma once
// Where the quiz finds its tracks: counts for the level and random tracks for questions.
#include "library/DataRecords.h"
#include "library/TracksFilter.h"

class QuizTrackSource {
public:
    virtual ~QuizTrackSource() = default;
    virtual int CountTracks(const TracksFilter& filter) = 0;
    // Appends up to `count` distinct random tracks matching the filter whose files exist.
    virtual bool GetRandomTracks(FullTrackRecordCollection& out, const TracksFilter& filter, int count) = 0;
};
