/*
 * Builds the SQL of the track queries from a TracksFilter. Conditions turns each field with a
 * non-zero kind into a QueryCondition clause, and HavingClause and GroupSizeConditions add the
 * count limits. Compose then joins a select text, the conditions' WHERE text and a tail into a
 * BoundQuery that carries the conditions' parameters. Each query method picks its select text and
 * grouping tail; the grouped ones take the grouped tables' columns through first() and the group
 * size through count(*), with the HAVING clause after the GROUP BY.
 */
#include "library/TracksFilterSQL.h"

namespace {
// Month index counted from January of year 0: March 2020 gives 3 + 12*2020 - 1 = 24242, so
// consecutive months differ by 1 across a change of year.
const char* const MonthColumn = "(Month(Tracks.DateAdded) + 12 * Year(Tracks.DateAdded) - 1)";
// The same index written in another order, used as the grouped column of the month group-size
// test.
const char* const MonthGroupColumn = "(Month(Tracks.DateAdded) + Year(Tracks.DateAdded) * 12 - 1)";
}  // namespace

const char* const TracksFilterSQL::TrackSelect =
    "SELECT Tracks.ID,[Tracks.Name],[Tracks.Type],Tracks.DateAdded,Tracks.albID,Tracks.artID,Tracks.CollectionID,"
    "Tracks.GenreID,Tracks.Path,Tracks.Bitrate,Tracks.Duration,[Tracks.Size],Tracks.TrackNo,Tracks.Year,"
    "Tracks.Rating FROM Tracks ";

const char* const TracksFilterSQL::FullTrackSelect =
    "SELECT Tracks.ID,[Tracks.Name],[Tracks.Type],Tracks.DateAdded,Tracks.albID,Tracks.artID,Tracks.CollectionID,"
    "Tracks.GenreID,Tracks.Path,Tracks.Bitrate,Tracks.Duration,[Tracks.Size],Tracks.TrackNo,Tracks.Year,"
    "Tracks.Rating,Albums.ID,Albums.Name,Albums.artID,Albums.Year,Albums.Rating,Artists.ID,Artists.Name,"
    "Artists.GenreID,Artists.Rating,Genres.ID,Genres.Name,Collections.ID,Collections.Name,Collections.PathName,"
    "Collections.Serial,Collections.Type,Collections.DateAdded,Collections.DateUpdated FROM ((((Tracks INNER JOIN "
    "Albums ON Tracks.albID=Albums.ID) INNER JOIN Genres ON Tracks.GenreID=Genres.ID) INNER JOIN Artists ON "
    "Tracks.artID=Artists.ID) INNER JOIN Collections ON Tracks.collectionID=Collections.ID) ";

QueryCondition TracksFilterSQL::Conditions(const TracksFilter& f) {
    QueryCondition c;
    c.AddNumber("Tracks.ID", f.trackID.kind, f.trackID.val);
    c.AddNumber("Tracks.artID", f.artID.kind, f.artID.val);
    c.AddNumber("Tracks.albID", f.albID.kind, f.albID.val);
    c.AddNumber("Tracks.GenreID", f.genreID.kind, f.genreID.val);
    c.AddNumber("Tracks.CollectionID", f.collectionID.kind, f.collectionID.val);

    c.AddText("Tracks.Name", f.name.kind, f.name.val);
    c.AddText("Albums.Name", f.albumName.kind, f.albumName.val);
    c.AddText("Artists.Name", f.artistName.kind, f.artistName.val);
    c.AddText("Tracks.Path", f.location.kind, f.location.val);
    c.AddText("Genres.Name", f.genreName.kind, f.genreName.val);

    c.AddNumber("Tracks.year", f.year.kind, f.year.val);
    // Kind 0 adds nothing, so the rating clause and the unrated-track guard come together or not
    // at all.
    if (f.rating.kind != 0) {
        c.AddNumber("Tracks.Rating", f.rating.kind, f.rating.val);
        // Unrated tracks never match a rating filter.
        c.AddRaw(" AND Tracks.Rating>=1");
    }

    c.AddNumber("Tracks.TrackNo", f.trackNo.kind, f.trackNo.val);
    c.AddNumber("Tracks.Size", f.size.kind, f.size.val);
    c.AddNumber("Tracks.duration", f.duration.kind, f.duration.val);
    c.AddNumber("Tracks.bitrate", f.bitrate.kind, f.bitrate.val);
    c.AddNumber("Tracks.type", f.type.kind, f.type.val);
    c.AddNumber(MonthColumn, f.monthAdded.kind, f.monthAdded.val);

    c.AddDate("Tracks.DateAdded", f.dateAdded.kind, f.dateAdded.val);
    return c;
}

QueryCondition TracksFilterSQL::GroupSizeConditions(const TracksFilter& f) {
    QueryCondition c;
    // A HAVING limit on the grouping queries replaces all group-size tests, so none is added then.
    if (f.groupCount.kind != 0) return c;
    auto add = [&c](const FilterCondition<int>& size, const FilterCondition<int>& own, const std::string& col) {
        // Skipped when the limit is 0 or has no kind, or when the column already has a condition
        // of its own.
        if (size.val == 0 || size.kind == 0 || own.kind != 0) return;
        // E.g. artistGroupCount {5, kind 2} adds " AND Tracks.artID IN (Select Tracks.artID from
        // Tracks group by Tracks.artID having count(Tracks.artID) <op> 5)", where <op> is what
        // GroupSizeOperator gives for kind 2.
        c.AddRaw(" AND " + col + " IN (Select " + col + " from Tracks group by " + col + " having count(" + col +
                 ") " + QueryCondition::GroupSizeOperator(size.kind) + " " + std::to_string(size.val) + ")");
    };
    add(f.artistGroupCount, f.artID, "Tracks.artID");
    add(f.albumGroupCount, f.albID, "Tracks.albID");
    add(f.genreGroupCount, f.genreID, "Tracks.genreID");
    add(f.collectionGroupCount, f.collectionID, "Tracks.collectionID");
    add(f.yearGroupCount, f.year, "Tracks.Year");
    add(f.monthGroupCount, f.monthAdded, MonthGroupColumn);
    return c;
}

std::string TracksFilterSQL::HavingClause(const TracksFilter& f) {
    // E.g. groupCount {3, kind 2} gives " HAVING count(*) ", then the GroupCountOperator text for
    // kind 2, then " 3".
    if (f.groupCount.kind == 0) return std::string();
    return std::string(" HAVING count(*) ") + QueryCondition::GroupCountOperator(f.groupCount.kind) + " " +
           std::to_string(f.groupCount.val);
}

BoundQuery TracksFilterSQL::Compose(const std::string& base, const QueryCondition& c, const std::string& tail) {
    BoundQuery q;
    // Nothing is inserted between the three parts, so the base must end with its own space or
    // table text; the shown base and tail texts hold no placeholders, so the parameters come from
    // c alone.
    q.sql = base + c.WhereSql() + tail;
    q.params = c.Params();
    return q;
}

BoundQuery TracksFilterSQL::TrackQuery(const TracksFilter& f) { return Compose(TrackSelect, Conditions(f)); }

BoundQuery TracksFilterSQL::FullTrackQuery(const TracksFilter& f) {
    QueryCondition c = Conditions(f);
    // The group-size tests are appended after the field conditions.
    c.Append(GroupSizeConditions(f));
    return Compose(FullTrackSelect, c);
}

BoundQuery TracksFilterSQL::ArtistGroupsQuery(const TracksFilter& f) {
    QueryCondition c = Conditions(f);
    if (c.Empty()) {
        // The whole library (the tree's first level, at every start): the tracks are
        // counted per artist from the (artID, albID) index alone and each artist joined
        // once, instead of joining and aggregating every track.
        return Compose("SELECT Artists.ID, Artists.Name, Artists.GenreID, Artists.Rating, Genres.ID, Genres.Name, "
                       "t.n FROM (SELECT artID, count(*) AS n FROM Tracks GROUP BY artID" + HavingClause(f) +
                           ") AS t INNER JOIN (Artists INNER JOIN Genres ON Artists.genreID = Genres.ID) ON "
                           "t.artID = Artists.ID",
                       c);
    }
    // With conditions, each matching track is joined and counted per artist, so the HAVING limit
    // applies to the filtered count; first() is enough for the artist and genre columns because a
    // group holds one artist.
    return Compose(
        "SELECT first(Artists.ID), first(Artists.Name), first(Artists.GenreID), first(Artists.Rating) ,"
        "first(Genres.ID),first(Genres.Name),count(*) FROM Tracks INNER JOIN (Artists INNER JOIN Genres ON "
        "Artists.genreID = Genres.ID) ON Tracks.artID = Artists.ID ",
        c, " GROUP BY Tracks.artID " + HavingClause(f));
}

namespace {
// Shared by the two album groupings, which differ only in the GROUP BY column.
const char* const AlbumGroupsSelect =
    "SELECT first(Albums.ID), first(Albums.Name), first(Albums.artID), first(Albums.Year), first(Albums.Rating) , "
    "first(Artists.ID), first(Artists.Name), first(Artists.GenreID), first(Artists.Rating), count(*) FROM Tracks "
    "INNER JOIN (Albums INNER JOIN Artists ON Albums.artID = Artists.ID) ON Tracks.albID = Albums.ID ";
}

BoundQuery TracksFilterSQL::AlbumGroupsQuery(const TracksFilter& f) {
    return Compose(AlbumGroupsSelect, Conditions(f), " GROUP BY Tracks.albID " + HavingClause(f));
}

BoundQuery TracksFilterSQL::AlbumNameGroupsQuery(const TracksFilter& f) {
    // Groups by album name, so albums of the same name under different artists form one group and
    // first() picks one of their rows.
    return Compose(AlbumGroupsSelect, Conditions(f), " GROUP BY Albums.name " + HavingClause(f));
}

BoundQuery TracksFilterSQL::GenreGroupsQuery(const TracksFilter& f, bool counted) {
    // Without counts, every selected genre row is listed with -1 in the count column.
    if (!counted) return Compose("SELECT Genres.ID, Genres.Name , -1 FROM Genres ", Conditions(f));
    return Compose(
        "SELECT first(Genres.ID), first(Genres.Name), count(*) FROM Tracks INNER JOIN Genres ON Tracks.genreID = "
        "Genres.ID ",
        Conditions(f), " GROUP BY Tracks.genreID " + HavingClause(f));
}

BoundQuery TracksFilterSQL::CollectionGroupsQuery(const TracksFilter& f, bool counted) {
    // Without counts, the three trailing totals are 0 and no tracks are read.
    if (!counted)
        return Compose(
            "SELECT Collections.ID, Collections.Name, Collections.PathName , Collections.Serial, Collections.Type , "
            "Collections.DateAdded, Collections.DateUpdated , 0, 0, 0 FROM Collections ",
            Conditions(f));
    // The LEFT JOIN keeps collections without tracks: count(Tracks.ID) skips the nulls and gives 0
    // for them.
    return Compose(
        "SELECT first(Collections.ID), first(Collections.Name), first(Collections.PathName) , "
        "first(Collections.Serial), first(Collections.Type) , first(Collections.DateAdded), "
        "first(Collections.DateUpdated) , count(Tracks.ID), Sum([Tracks.Size]), Sum(Tracks.Duration) FROM "
        "Collections LEFT JOIN Tracks ON Collections.ID = Tracks.CollectionID ",
        Conditions(f), " GROUP BY Collections.ID " + HavingClause(f));
}

BoundQuery TracksFilterSQL::YearGroupsQuery(const TracksFilter& f) {
    return Compose("SELECT first(Tracks.Year) , count(*) FROM Tracks ", Conditions(f),
                   " GROUP BY Tracks.year " + HavingClause(f));
}

BoundQuery TracksFilterSQL::MonthAddedGroupsQuery(const TracksFilter& f) {
    // Groups by month and year and shows the same month index as MonthColumn (March 2020 is
    // 24242).
    return Compose("SELECT Month(Tracks.DateAdded) + Year(Tracks.DateAdded) * 12 - 1 , count(*) FROM Tracks ",
                   Conditions(f), " GROUP BY Month(Tracks.DateAdded),Year(Tracks.DateAdded) " + HavingClause(f));
}

BoundQuery TracksFilterSQL::CountTracksQuery(const TracksFilter& f) {
    return Compose("SELECT count(*) FROM tracks", Conditions(f));
}

BoundQuery TracksFilterSQL::TrackIDsQuery(const TracksFilter& f) {
    // Albums is joined only when the filter has an album-name condition with non-empty text;
    // otherwise the plain table is read.
    return Compose(UsesAlbums(f) ? "SELECT tracks.ID FROM tracks INNER JOIN albums ON tracks.albID = albums.ID"
                                 : "SELECT ID FROM tracks",
                   Conditions(f));
}
