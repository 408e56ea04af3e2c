#pragma once
// Random library tracks: for "Auto Continue", "Insert Random Tracks" and the quiz.
#include "library/DataRecords.h"
#include "library/TracksFilter.h"

class SQLManager;

class RandomTracks {
public:
    // Relations, as the option "Auto Continue Mode" numbers them.
    enum Relation { Any = 0, SameArtist, SameAlbum, SameGenre, SameYear, SameCollection, AddedLately };

    // Every other track than `track` that shares the relation with it; AddedLately: added
    // after midnight `days` days ago.
    static TracksFilter RelativeFilter(const FullTrackRecord& track, int relation, int days);

    // Appends up to `count` tracks drawn at random, each once, from those the filter
    // matches, leaving out virtual tracks and tracks whose file is missing. False when the
    // filter matches no track (or the query fails).
    static bool Draw(SQLManager& sql, FullTrackRecordCollection& out, const TracksFilter& filter, int count);
};
