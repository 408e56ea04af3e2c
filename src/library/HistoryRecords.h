#pragma once
// Results of the play-history statistics that are not rows of a table.
#include "library/DbDateTime.h"

// Totals over the whole history.
struct HistoryTotals {
    int userPlayCount = 0;  // rows with action 2 (started by the user)
    int playCount = 0;      // rows with action 1 (played)
    DbDateTime firstPlay;   // first row with action 1
    DbDateTime lastPlay;    // last row with action 1
};

// Play statistics of one (artist, title).
struct TrackHistoryStats {
    int rank = 0;  // 1 = most played; tracks with equal hits share a rank; 0 = never played
    int hits = 0;
    DbDateTime firstTime;
    DbDateTime lastTime;
};

// One artist of the library like a given one, found through shared genres.
struct SimilarArtist {
    int artID = 0;
    double score = 0.0;
    int genreMatches = 0;
};

// How many tracks (or artists) have exactly `hits` plays.
struct HitsDistributionEntry {
    int hits = 0;
    int count = 0;
};
