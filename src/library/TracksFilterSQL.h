#pragma once
// Turns a TracksFilter into the condition texts of the track queries, in the fixed
// order the log and the tests rely on (see QueryCondition for the two forms).
#include <string>

#include "library/QueryCondition.h"
#include "library/TracksFilter.h"

class TracksFilterSQL {
public:
    // Every field condition, starting with " AND" (empty when there is none):
    // keys; names; year and rating (+ " AND Tracks.Rating>=1"); trackNo, size,
    // duration, bitrate, type, monthAdded; dateAdded.
    static QueryCondition Conditions(const TracksFilter& f);
    // The group-size conditions of the full track list (only when groupCount has no
    // kind; a group whose column has a condition of its own is skipped).
    static QueryCondition GroupSizeConditions(const TracksFilter& f);
    // " HAVING count(*) <op> <n>", or empty for kind 0.
    static std::string HavingClause(const TracksFilter& f);
    // The statements of the track queries and groupings, in both forms (the readable
    // text with values written in, and the statement that runs with bound values).
    static const char* const TrackSelect;      // the 15 Tracks columns
    static const char* const FullTrackSelect;  // the 33 columns of the five joined tables
    static BoundQuery TrackQuery(const TracksFilter& f);
    static BoundQuery FullTrackQuery(const TracksFilter& f);  // with the group-size conditions
    static BoundQuery ArtistGroupsQuery(const TracksFilter& f);
    static BoundQuery AlbumGroupsQuery(const TracksFilter& f);
    static BoundQuery AlbumNameGroupsQuery(const TracksFilter& f);
    static BoundQuery GenreGroupsQuery(const TracksFilter& f, bool counted);
    static BoundQuery CollectionGroupsQuery(const TracksFilter& f, bool counted);
    static BoundQuery YearGroupsQuery(const TracksFilter& f);
    static BoundQuery MonthAddedGroupsQuery(const TracksFilter& f);
    static BoundQuery CountTracksQuery(const TracksFilter& f);
    static BoundQuery TrackIDsQuery(const TracksFilter& f);
    // base + WHERE + tail, both forms.
    static BoundQuery Compose(const std::string& base, const QueryCondition& c, const std::string& tail = {});

    // Whether the filter names a table other than Tracks.
    static bool UsesAlbums(const TracksFilter& f) { return f.albumName.kind != 0 && !f.albumName.val.empty(); }
    static bool UsesArtists(const TracksFilter& f) { return f.artistName.kind != 0 && !f.artistName.val.empty(); }
    static bool UsesGenres(const TracksFilter& f) { return f.genreName.kind != 0 && !f.genreName.val.empty(); }
};
