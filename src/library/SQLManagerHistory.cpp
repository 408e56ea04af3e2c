// The play history: logging plays and the statistics drawn from HistLog.
#include <algorithm>

#include "core/Qlog.h"
#include "library/ADODatabase.h"
#include "library/ADORecordset.h"
#include "library/QueryCondition.h"
#include "library/RecordReader.h"
#include "library/SQLManager.h"

namespace {

// Joins each HistLog row to its history track and that track's artist, so conditions and selected
// columns may name any of the three tables.
const char* const HistJoin =
    " FROM (HistArtists INNER JOIN HistTracks ON HistTracks.artID = HistArtists.ID) INNER JOIN HistLog ON "
    "HistLog.trackID = Histtracks.ID ";

// The log and name conditions are kept apart so the statistics queries can filter on dates and
// action inside the grouping, and on names only after it, once the names are joined.
struct HistFilterParts {
    QueryCondition log;    // conditions on HistLog columns (dates, action)
    QueryCondition names;  // conditions on the artist and title names
    QueryCondition all;    // both, in the order of the readable text
};

// A null pointer adds no condition. An action code other than 1 or 2 adds none either, so both
// actions count.
HistFilterParts BuildHistFilter(const DbDateTime* from, const DbDateTime* to, const std::string* artist,
                                const std::string* title, int actID) {
    HistFilterParts p;
    if (from) p.log.AddDate("HistLog.DateAdded", 1, *from);
    if (to) p.log.AddDate("HistLog.DateAdded", 2, *to);
    if (artist) p.names.AddText("HistArtists.Name", 2, *artist);
    if (title) p.names.AddText("HistTracks.Name", 2, *title);
    QueryCondition action;
    if (actID == 1 || actID == 2) action.AddNumber("HistLog.actID", 1, actID);
    // Parameters follow the order in which conditions are appended, which must match the order of
    // their "?" in the WHERE text: log, then names, then action.
    p.all.Append(p.log);
    p.all.Append(p.names);
    p.all.Append(action);
    // The action is added to log only after all has copied log, so all holds it once. names never
    // gets it, because actID is a HistLog column.
    p.log.Append(action);
    return p;
}

// Without ordering no LIMIT is written, and the limit then applies only in ReadAll, which stops
// reading after that many rows. With ordering and limit 10 the result is " ORDER BY Hits DESC
// LIMIT 10", so the limit keeps the top 10.
std::string LimitClause(int limit, bool ordered) {
    std::string s;
    if (ordered) s += " ORDER BY Hits DESC";
    if (ordered && limit > 0) s += " LIMIT " + std::to_string(limit);
    return s;
}

// Parameter lists are joined in the order their conditions appear in the statement.
DbParams Concat(const DbParams& a, const DbParams& b) {
    DbParams out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

bool SQLManager::HistoryLogTrack(const std::string& artist, const std::string& title, int actID,
                                 const DbDateTime& when) {
    // Empty names and unknown actions are refused before the lock is taken.
    if (artist.empty() || title.empty() || (actID != 1 && actID != 2)) return false;
    // The lock is held across the find-or-add steps, so another thread cannot add the same history
    // artist or track in between. It is recursive, so the inner calls can take it again.
    auto lock = Lock();
    TRACE("@3 SQLManager::HistoryLogTrack. Logging %s - %s\r\n", artist.c_str(), title.c_str());
    HistArtistRecord har;
    if (!FindHistArtist(artist, har)) {
        // Starts from an empty record, so only the name is set before the add. har.ID then becomes
        // the track's artist key.
        har = HistArtistRecord();
        har.name = artist;
        if (!AddHistArtistRecord(har)) return false;
    }
    HistTrackRecord htr;
    if (!FindHistTrack(har.ID, title, htr)) {
        htr = HistTrackRecord();
        htr.name = title;
        htr.artID = har.ID;
        if (!AddHistTrackRecord(htr)) return false;
    }
    HistLogRecord log;
    log.actID = actID;
    log.dateAdded = when;
    log.trackID = htr.ID;
    return AddHistLogRecord(log);
}

bool SQLManager::AddHistLogRecord(HistLogRecord& rec) {
    // Only new records (ID 0) with action 1 or 2 and a track key can be added.
    if (rec.ID != 0 || (rec.actID != 1 && rec.actID != 2) || rec.trackID == 0) return false;
    auto lock = Lock();
    if (!DB()) return false;
    ADORecordset rs(DB());
    if (!rs.Open("histlog", 1, 3, 2)) return false;
    if (!rs.AddNew()) return false;
    bool ok = rs.SetFieldValue("actID", DbValue(rec.actID));
    ok = ok && rs.SetFieldValue("trackID", DbValue(rec.trackID));
    ok = ok && rs.SetFieldValue("dateAdded", DbValue(rec.dateAdded));
    if (!ok) {
        // Drops the pending new row, so a half-set row is never stored.
        rs.CancelUpdate();
        return false;
    }
    if (!rs.Update()) return false;
    int id = 0;
    // The key the new row received is read back into the caller's record.
    rs.GetFieldValue(std::string("ID"), id);
    rec.ID = id;
    return true;
}

bool SQLManager::DeleteHistLogRecord(int ID) {
    auto lock = Lock();
    if (!DB()) return false;
    // Any non-negative result from Execute counts as success.
    return DB()->Execute("DELETE FROM HistLog WHERE id=?", DbParams{DbValue(ID)}) >= 0;
}

bool SQLManager::GetHistLogRecords(FullHistLogRecordCollection& col, const DbDateTime* from, const DbDateTime* to,
                                   const std::string* artist, const std::string* title, int actID, int limit) {
    auto lock = Lock();
    HistFilterParts p = BuildHistFilter(from, to, artist, title, actID);
    // Nine columns in the order of the three fill calls: 4 for the log, 3 for the track, 2 for the
    // artist. There is no ORDER BY, so rows come in the engine's order and the limit only stops
    // the read.
    std::string sql =
        std::string("SELECT HistLog.ID, HistLog.actID, HistLog.DateAdded, HistLog.trackID, HistTracks.ID, "
                    "HistTracks.Name, HistTracks.artID, HistArtists.ID, HistArtists.Name") +
        HistJoin + p.all.WhereSql();
    return RecordReader::ReadAll(DB(), sql, p.all.Params(), col, limit, [](ADORecordset& rs, short& c, FullHistLogRecord& r) {
        FillHistLogRecord(rs, c, r.log);
        FillHistTrackRecord(rs, c, r.track);
        FillHistArtistRecord(rs, c, r.artist);
    });
}

bool SQLManager::GetHistLogRecordsAfter(FullHistLogRecordCollection& col, const DbDateTime* from, const DbDateTime* to,
                                        const std::string* artist, const std::string* title, int actID, int afterID,
                                        int limit) {
    auto lock = Lock();
    HistFilterParts p = BuildHistFilter(from, to, artist, title, actID);
    QueryCondition after;
    // The key is afterID + 1, computed in 64 bits so that afterID = INT_MAX cannot overflow. For
    // example, the piece after play 500 is asked for from key 501.
    after.AddNumber("HistLog.ID", 2, static_cast<int64_t>(afterID) + 1);
    p.all.Append(after);
    std::string sql =
        std::string("SELECT HistLog.ID, HistLog.actID, HistLog.DateAdded, HistLog.trackID, HistTracks.ID, "
                    "HistTracks.Name, HistTracks.artID, HistArtists.ID, HistArtists.Name") +
        HistJoin + p.all.WhereSql() + " ORDER BY HistLog.ID";
    if (limit > 0) sql += " LIMIT " + std::to_string(limit);
    return RecordReader::ReadAll(DB(), sql, p.all.Params(), col, limit, [](ADORecordset& rs, short& c, FullHistLogRecord& r) {
        FillHistLogRecord(rs, c, r.log);
        FillHistTrackRecord(rs, c, r.track);
        FillHistArtistRecord(rs, c, r.artist);
    });
}

// The plays are counted per history track first and the names joined afterwards, so
// a million log rows cost one index walk instead of two look-ups each.
bool SQLManager::GetHistTrackStats(FullHistTrackRecordCollection& col, const DbDateTime* from, const DbDateTime* to,
                                   const std::string* artist, const std::string* title, int actID, int limit,
                                   bool mostPlayedFirst) {
    auto lock = Lock();
    HistFilterParts p = BuildHistFilter(from, to, artist, title, actID);
    // The inner query groups HistLog alone per track, with the date and action conditions. Names
    // are filtered in the outer WHERE after the join. This gives eight columns: 3 for the track, 2
    // for the artist, then Hits, FirstTime and LastTime.
    std::string sql =
        "SELECT HistTracks.ID, HistTracks.Name, HistTracks.artID, HistArtists.ID, HistArtists.Name, h.Hits, "
        "h.FirstTime, h.LastTime FROM (SELECT HistLog.trackID AS tid, count(*) AS Hits, min(HistLog.DateAdded) AS "
        "FirstTime, max(HistLog.DateAdded) AS LastTime FROM HistLog" +
        p.log.WhereSql() +
        " GROUP BY HistLog.trackID) AS h INNER JOIN HistTracks ON HistTracks.ID = h.tid INNER JOIN HistArtists ON "
        "HistArtists.ID = HistTracks.artID" +
        p.names.WhereSql() + LimitClause(limit, mostPlayedFirst);
    // Log parameters come before name parameters, as their placeholders do in the statement.
    return RecordReader::ReadAll(DB(), sql, Concat(p.log.Params(), p.names.Params()), col, limit,
                        [](ADORecordset& rs, short& c, FullHistTrackRecord& r) {
                            FillHistTrackRecord(rs, c, r.track);
                            FillHistArtistRecord(rs, c, r.artist);
                            r.hits = rs.GetInt(c++);
                            r.firstTime = rs.GetDate(c++);
                            r.lastTime = rs.GetDate(c++);
                        });
}

bool SQLManager::GetHistArtistStats(FullHistArtistRecordCollection& col, const DbDateTime* from,
                                    const DbDateTime* to, const std::string* artist, const std::string* title,
                                    int actID, int limit, bool mostPlayedFirst) {
    auto lock = Lock();
    HistFilterParts p = BuildHistFilter(from, to, artist, title, actID);
    std::string sql;
    DbParams params;
    // A title condition cannot wait until after grouping per artist, so the inner query joins
    // HistTracks and filters titles there.
    if (title && !title->empty()) {
        // A title condition needs the tracks in the inner grouping.
        sql = "SELECT HistArtists.ID, HistArtists.Name, h.Hits, h.FirstTime, h.LastTime FROM (SELECT "
              "HistTracks.artID AS aid, count(*) AS Hits, min(HistLog.DateAdded) AS FirstTime, "
              "max(HistLog.DateAdded) AS LastTime FROM HistLog INNER JOIN HistTracks ON HistLog.trackID = "
              "HistTracks.ID" +
              p.log.WhereSql() + (p.log.Empty() ? " WHERE" : " AND") + " HistTracks.Name LIKE ?" +
              " GROUP BY HistTracks.artID) AS h INNER JOIN HistArtists ON HistArtists.ID = h.aid";
        params = p.log.Params();
        // The title matches as a substring: "love" becomes "%love%".
        params.emplace_back(DbValue("%" + *title + "%"));
        QueryCondition artistCond;
        // The artist name is filtered after grouping, on the joined artist row.
        if (artist) artistCond.AddText("HistArtists.Name", 2, *artist);
        sql += artistCond.WhereSql();
        params = Concat(params, artistCond.Params());
    } else {
        // Counts per track first, then sums the counts, takes the least of the first times and the
        // greatest of the last times per artist. This gives the same totals as grouping the log by
        // artist directly.
        sql = "SELECT HistArtists.ID, HistArtists.Name, h.Hits, h.FirstTime, h.LastTime FROM (SELECT "
              "HistTracks.artID AS aid, sum(t.n) AS Hits, min(t.f) AS FirstTime, max(t.l) AS LastTime FROM (SELECT "
              "HistLog.trackID AS tid, count(*) AS n, min(HistLog.DateAdded) AS f, max(HistLog.DateAdded) AS l FROM "
              "HistLog" +
              p.log.WhereSql() +
              " GROUP BY HistLog.trackID) AS t INNER JOIN HistTracks ON HistTracks.ID = t.tid GROUP BY "
              "HistTracks.artID) AS h INNER JOIN HistArtists ON HistArtists.ID = h.aid" +
              p.names.WhereSql();
        params = Concat(p.log.Params(), p.names.Params());
    }
    sql += LimitClause(limit, mostPlayedFirst);
    // Reads five columns: 2 for the artist, then Hits, FirstTime and LastTime.
    return RecordReader::ReadAll(DB(), sql, params, col, limit, [](ADORecordset& rs, short& c, FullHistArtistRecord& r) {
        FillHistArtistRecord(rs, c, r.artist);
        r.hits = rs.GetInt(c++);
        r.firstTime = rs.GetDate(c++);
        r.lastTime = rs.GetDate(c++);
    });
}

namespace {
// Each row is (play count, number of tracks or artists with that count). A failed step before the
// end returns false and keeps the entries already appended.
bool ReadDistribution(ADODatabase* db, const char* sql, std::vector<HitsDistributionEntry>& list) {
    if (!db) return false;
    ADORecordset rs(db);
    if (!rs.Open(sql, 0, 1, 1)) return false;
    while (!rs.IsEOF()) {
        HitsDistributionEntry e;
        e.hits = rs.GetInt(0);
        e.count = rs.GetInt(1);
        list.push_back(e);
        if (!rs.MoveNext() && !rs.IsEOF()) return false;
    }
    return true;
}
}  // namespace

// Only action 1 counts. Tracks played 5, 5 and 2 times give the rows (5, 2) and (2, 1), highest
// count first.
bool SQLManager::GetTrackHitsDistribution(std::vector<HitsDistributionEntry>& list) {
    auto lock = Lock();
    return ReadDistribution(DB(),
                            "SELECT hits, count(hits) FROM (SELECT count(*) as Hits FROM HistLog WHERE actID = 1 "
                            "GROUP BY TrackID) GROUP BY hits ORDER by hits DESC",
                            list);
}

// Groups by the history track's artist, so every play of any of an artist's titles adds to that
// artist's count.
bool SQLManager::GetArtistHitsDistribution(std::vector<HitsDistributionEntry>& list) {
    auto lock = Lock();
    return ReadDistribution(DB(),
                            "SELECT hits, count(hits) FROM (SELECT count(*) as Hits FROM HistLog INNER JOIN "
                            "HistTracks ON histLog.trackID=HistTracks.ID WHERE HistLog.actID = 1 GROUP BY "
                            "HistTracks.artID) GROUP BY hits ORDER by hits DESC",
                            list);
}

bool SQLManager::GetHistoryTotals(HistoryTotals& totals) {
    auto lock = Lock();
    if (!DB()) return false;
    ADORecordset rs(DB());
    // One row per action code. Codes other than 1 and 2 are skipped, and the fields of an action
    // with no rows keep the caller's values.
    if (!rs.Open("SELECT count(*),actID,MIN(DateAdded),MAX(DateADDED) FROM HistLog GROUP BY actID", 0, 1, 1))
        return false;
    while (!rs.IsEOF()) {
        int count = rs.GetInt(0);
        int act = rs.GetInt(1);
        if (act == 1) {
            totals.playCount = count;
            totals.firstPlay = rs.GetDate(2);
            totals.lastPlay = rs.GetDate(3);
        } else if (act == 2) {
            totals.userPlayCount = count;
        }
        if (!rs.MoveNext() && !rs.IsEOF()) return false;
    }
    return true;
}

bool SQLManager::GetFirstPlay(DbDateTime& first) {
    auto lock = Lock();
    if (!DB()) return false;
    ADORecordset rs(DB());
    if (!rs.Open("SELECT MIN(DateAdded) FROM HistLog WHERE actID = 1", 0, 1, 1) || rs.IsEOF()) return false;
    first = rs.GetDate(0);
    // MIN over no rows still yields one row, so that row alone does not prove a play; a zero date
    // counts as none.
    return !first.IsZero();
}

bool SQLManager::GetTrackHistoryStats(const std::string& artist, const std::string& title, const DbDateTime* from,
                                      const DbDateTime* to, TrackHistoryStats& stats) {
    auto lock = Lock();
    if (!DB()) return false;
    QueryCondition dates;
    // from is inclusive and to is exclusive. The parameters follow artist and title, in the order
    // of their placeholders.
    if (from) dates.AddDateOp("HistLog.DateAdded", " >= ", *from);
    if (to) dates.AddDateOp("HistLog.DateAdded", " < ", *to);
    DbParams params{DbValue(artist), DbValue(title)};
    params = Concat(params, dates.Params());
    ADORecordset rs(DB());
    if (!rs.Open("SELECT count(*), MIN(histLog.DateAdded), MAX(histLog.DateAdded) FROM (histLog INNER JOIN "
                 "HistTracks ON histlog.trackID = HistTracks.ID) INNER JOIN HistArtists ON HistTracks.artID = "
                 "HistArtists.ID WHERE HistArtists.Name = ? AND HistTracks.Name = ? AND histLog.actID = 1" +
                     dates.Sql(),
                 params, 0, 1, 1))
        return false;
    if (rs.IsEOF()) return false;
    stats.hits = rs.GetInt(0);
    // With no plays the rank is 0, and the first and last times keep the caller's values.
    if (stats.hits == 0) {
        stats.rank = 0;
        return true;
    }
    stats.firstTime = rs.GetDate(1);
    stats.lastTime = rs.GetDate(2);
    rs.Close();
    // Tracks with more plays come first; equal counts share the rank of the first.
    DbParams rankParams = dates.Params();
    rankParams.emplace_back(DbValue(stats.hits));
    ADORecordset rank(DB());
    if (!rank.Open("SELECT count(*) FROM (SELECT count(*) as Hits FROM HistLog WHERE actid=1 " + dates.Sql() +
                       " GROUP BY trackID HAVING count(*) > ?)",
                   rankParams, 0, 1, 1) ||
        rank.IsEOF())
        return false;
    stats.rank = rank.GetInt(0) + 1;
    return true;
}

// For each of the artist's top genres, with L of its tracks in the genre, a candidate with J
// tracks in that genre and T tracks in total gains J*L/T. For example, L=20, J=5 and T=10 give 10.
// Scores add up across genres, and genreMatches counts the shared genres.
bool SQLManager::GetSimilarArtists(std::vector<SimilarArtist>& list, int artID, int genreLimit,
                                   int artistsPerGenreLimit) {
    auto lock = Lock();
    if (!DB()) return false;
    std::vector<std::pair<int, int>> genres;  // (genre, the artist's tracks in it)
    {
        ADORecordset rs(DB());
        // Genre keys 0 and 1 are left out by genreID>1, and the genres are taken in order of the
        // artist's track count.
        if (!rs.Open("SELECT genreID,count(*) FROM tracks WHERE tracks.artID=? AND tracks.genreID>1 GROUP BY "
                     "tracks.genreID ORDER BY count(*) DESC",
                     DbParams{DbValue(artID)}, 0, 1, 1))
            return false;
        // A genreLimit of 0 or less takes no genre, giving an empty result and true.
        while (!rs.IsEOF() && static_cast<int>(genres.size()) < genreLimit) {
            genres.emplace_back(rs.GetInt(0), rs.GetInt(1));
            if (!rs.MoveNext() && !rs.IsEOF()) return false;
        }
    }
    std::vector<SimilarArtist> found;
    for (auto [genre, L] : genres) {
        std::vector<std::pair<int, int>> candidates;  // (artist, its tracks in the genre)
        {
            ADORecordset rs(DB());
            if (!rs.Open("SELECT artID,count(*) FROM tracks WHERE genreID=? AND artID<>? GROUP BY artID ORDER BY "
                         "count(*) DESC",
                         DbParams{DbValue(genre), DbValue(artID)}, 0, 1, 1))
                continue;
            while (!rs.IsEOF() && static_cast<int>(candidates.size()) < artistsPerGenreLimit) {
                candidates.emplace_back(rs.GetInt(0), rs.GetInt(1));
                if (!rs.MoveNext() && !rs.IsEOF()) break;
            }
        }
        for (auto [x, J] : candidates) {
            int T = J;
            ADORecordset rs(DB());
            // If the total cannot be read, T stays at J, so the contribution becomes L.
            if (rs.Open("SELECT count(*) FROM tracks WHERE artID=?", DbParams{DbValue(x)}, 0, 1, 1) && !rs.IsEOF())
                T = rs.GetInt(0);
            double contribution = T > 0 ? static_cast<double>(J) * L / T : 0.0;
            auto it = std::find_if(found.begin(), found.end(), [x = x](const SimilarArtist& s) { return s.artID == x; });
            if (it != found.end()) {
                it->score += contribution;
                it->genreMatches++;
            } else {
                found.push_back(SimilarArtist{x, contribution, 1});
            }
        }
    }
    // The sort is stable, so equal scores keep the order in which the artists were first found.
    std::stable_sort(found.begin(), found.end(),
                     [](const SimilarArtist& a, const SimilarArtist& b) { return a.score > b.score; });
    list.insert(list.end(), found.begin(), found.end());
    return true;
}
