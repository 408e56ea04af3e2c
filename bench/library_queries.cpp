// The browsing and history queries on a generated library of 100,000 tracks (5,000
// artists, 10,000 albums, 50 genres, 20 years) with 1,000,000 history rows, each run
// through the library store ("Store/...") and, as the floor, the same translated SQL
// stepped directly on a bare SQLite connection reading every column ("Raw/...").
// After the runs a table gives each store time and its ratio to the raw time.
// Set HARMORIA_BENCH_PLANS=1 to print the query plans as well.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/JetSqlTranslator.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "library/TracksFilterSQL.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "platform/sqlite/SqliteStatement.h"

namespace {

const int kTracks = 100000;
const int kArtists = 5000;
const int kAlbums = 10000;
const int kGenres = 50;
const int kYears = 20;
const int kHistRows = 1000000;
// History plays point at 40,000 history tracks, which are spread over 5,000 history artists.
const int kHistTracks = 40000;
const int kHistArtists = 5000;

const int kOneArtist = 1234 + 2;  // keys 1 and 2 are the reserved artists
const int kOneGenre = 17 + 1;     // key 1 is "[Unknown]"
const char* const kSearch = "lom";

// Generate sets both paths. Store and Raw read them on their first call, so Generate must finish
// before any benchmark runs.
std::string g_dir;
std::string g_path;

// A word of 4-8 letters from a small alphabet, so short texts match a few percent.
std::string Word(std::mt19937& rng) {
    // Each word has 2 to 4 two-letter syllables, so it is 4 to 8 letters long. Since no syllable
    // ends in "l", the search text "lom" can only match "lo" followed by "mi" or "ma".
    static const char* const syllables[] = {"ka", "lo", "mi", "ra", "te", "su", "no", "be", "da", "vi",
                                            "go", "pe", "lu", "si", "ma", "ro", "ze", "fa", "hu", "ni"};
    std::uniform_int_distribution<int> n(2, 4), s(0, 19);
    std::string w;
    for (int i = n(rng); i > 0; --i) w += syllables[s(rng)];
    w[0] = static_cast<char>(toupper(w[0]));
    return w;
}

// The flag is passed through unchanged, so callers can log a failure and return it in one step.
bool Check(bool ok, const char* what) {
    if (!ok) fprintf(stderr, "generation failed: %s\n", what);
    return ok;
}

// Schema through the store, rows through one bare transaction (fast to make).
bool Generate() {
    // The schema comes from the store's Init, and the store is closed at the end of its block
    // before the bare connection opens the same file. All rows then go in inside one BEGIN/COMMIT.
    // A false result means some step failed, and the reason is printed to stderr.
    char tmpl[] = "/tmp/harmoria-bench-queries-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    g_dir = tmpl;
    g_path = g_dir + "/music.mdb";
    {
        SQLManager store;
        if (!Check(store.Init(g_path), "Init")) return false;
    }
    SqliteDatabase db;
    if (!Check(db.Open(g_path, false), "open")) return false;
    db.RegisterLibraryFunctions();
    if (!db.Exec("BEGIN")) return false;
    std::mt19937 rng(7);
    // Each statement is prepared once and then, for every row, rebound, stepped and reset. Any
    // step that does not end in Done stops that table and makes Generate fail.
    auto insert = [&](const char* sql, int count, auto bind) {
        auto st = db.Prepare(sql);
        if (!st) return Check(false, sql);
        for (int i = 0; i < count; ++i) {
            bind(*st, i);
            if (st->Step() != SqliteStatement::Done) return Check(false, sql);
            st->Reset();
        }
        return true;
    };
    bool ok = insert("INSERT INTO Genres (Name) VALUES (?)", kGenres,
                     [&](SqliteStatement& s, int i) { s.BindText(1, "Genre " + std::to_string(i) + " " + Word(rng)); });
    ok = ok && insert("INSERT INTO Artists (Name, GenreID, Rating) VALUES (?,?,0)", kArtists,
                      [&](SqliteStatement& s, int i) {
                          s.BindText(1, Word(rng) + " " + Word(rng) + " " + std::to_string(i));
                          // Artist i points at genre key i % 50 + 2.
                          s.BindInt(2, i % kGenres + 2);
                      });
    ok = ok && insert("INSERT INTO Albums (Name, artID, Year, Rating) VALUES (?,?,?,0)", kAlbums,
                      [&](SqliteStatement& s, int i) {
                          s.BindText(1, Word(rng) + " " + std::to_string(i));
                          // Album i gets artist key i % 5000 + 3 and year 1990 + i % 20.
                          s.BindInt(2, i % kArtists + 3);
                          s.BindInt(3, 1990 + i % kYears);
                      });
    ok = ok && db.Exec("INSERT INTO Collections (Name, PathName, Serial, Type, DateAdded, DateUpdated) VALUES "
                       "('Music', '/music', 1, 1, '2020-01-01 00:00:00', '2020-01-01 00:00:00')");
    ok = ok && insert("INSERT INTO Tracks (Name, Type, DateAdded, albID, artID, CollectionID, genreID, Path, Bitrate, "
                      "Duration, Size, TrackNo, Year, Rating) VALUES (?,1,?,?,?,1,?,?,192,?,?,?,?,?)",
                      kTracks, [&](SqliteStatement& s, int i) {
                          // Because album = i % 10000, album a holds tracks a, a + 10000, ..., a +
                          // 90000, and i / 10000 + 1 numbers them 1 to 10. Artist and year are
                          // taken from the album index just as the album rows were, so a track
                          // always agrees with its album. For example, i = 12345 gives album key
                          // 2346, artist key 2348, genre key (2345 + 12345) % 50 + 2 = 42, track
                          // number 2, year 1995 and rating 150.
                          int album = i % kAlbums;  // 10 tracks per album
                          int artist = album % kArtists;
                          std::string title = Word(rng) + " " + Word(rng);
                          char date[32];
                          snprintf(date, sizeof date, "20%02d-%02d-%02d 12:00:00", 10 + i % 10, 1 + i % 12,
                                   1 + i % 28);
                          s.BindText(1, title);
                          s.BindText(2, date);
                          s.BindInt(3, album + 1);
                          s.BindInt(4, artist + 3);
                          s.BindInt(5, (artist + i) % kGenres + 2);
                          s.BindText(6, "/music/" + std::to_string(artist) + "/" + std::to_string(album) + "/" +
                                            std::to_string(i) + " " + title + ".mp3");
                          s.BindInt(7, 120 + i % 300);
                          s.BindInt(8, 3000 + i % 5000);
                          s.BindInt(9, i / kAlbums + 1);
                          s.BindInt(10, 1990 + album % kYears);
                          s.BindInt(11, (i % 6) * 50);
                      });
    ok = ok && insert("INSERT INTO HistArtists (Name) VALUES (?)", kHistArtists,
                      [&](SqliteStatement& s, int i) { s.BindText(1, "Hist artist " + std::to_string(i)); });
    ok = ok && insert("INSERT INTO HistTracks (Name, artID) VALUES (?,?)", kHistTracks, [&](SqliteStatement& s, int i) {
        s.BindText(1, "Hist title " + std::to_string(i));
        s.BindInt(2, i % kHistArtists + 2);
    });
    // Plays skewed towards a few favourites, as real listening is.
    std::geometric_distribution<int> fav(0.0005);
    // The geometric draw averages about (1 - p) / p, which is roughly 2,000, so most plays land on
    // low track IDs. The % 40000 folds rare larger draws back into range 1 to 40,000.
    ok = ok && insert("INSERT INTO HistLog (actID, DateAdded, trackID) VALUES (?,?,?)", kHistRows,
                      [&](SqliteStatement& s, int i) {
                          char date[32];
                          snprintf(date, sizeof date, "20%02d-%02d-%02d %02d:%02d:00", 15 + i % 8, 1 + i % 12,
                                   1 + i % 28, i % 24, i % 60);
                          // Every tenth row gets actID 2 and the rest get 1, so the top-songs
                          // query for actID 1 groups 900,000 rows.
                          s.BindInt(1, i % 10 == 0 ? 2 : 1);
                          s.BindText(2, date);
                          s.BindInt(3, fav(rng) % kHistTracks + 1);
                      });
    // ANALYZE stores statistics in the file, and the planner of both connections opened later uses
    // them.
    ok = ok && db.Exec("COMMIT") && db.Exec("ANALYZE");
    return ok;
}

// The store is opened once, on first use, and never deleted, so it stays open across every Store_
// benchmark. A failed Init is only reported, not fatal.
SQLManager& Store() {
    static SQLManager* store = [] {
        auto* s = new SQLManager;
        if (!s->Init(g_path)) fprintf(stderr, "cannot open %s\n", g_path.c_str());
        return s;
    }();
    return *store;
}

// This bare connection also opens once on first use, and it is shared by all Raw_ benchmarks and
// by PrintPlans.
SqliteDatabase& Raw() {
    static SqliteDatabase* db = [] {
        auto* d = new SqliteDatabase;
        d->Open(g_path, false);
        d->RegisterLibraryFunctions();
        return d;
    }();
    return *db;
}

// Steps a statement to its end reading every column, as a reader filling records does.
size_t StepAll(SqliteStatement& st, int limit = 0) {
    // Each column is read through the getter for its type, so the raw side pays for fetching
    // values as record building does. The sink goes through DoNotOptimize so the reads are kept. A
    // limit of 0 means every row is read. The reset at the end lets the next iteration step the
    // same statement again.
    size_t n = 0, sink = 0;
    while (st.Step() == SqliteStatement::Row) {
        int cols = st.ColumnCount();
        for (int c = 0; c < cols; ++c) {
            switch (st.GetColumnType(c)) {
            case SqliteStatement::Text: sink += st.ColumnText(c).size(); break;
            case SqliteStatement::Float: sink += static_cast<size_t>(st.ColumnDouble(c)); break;
            default: sink += static_cast<size_t>(st.ColumnInt(c)); break;
            }
        }
        ++n;
        if (limit > 0 && static_cast<int>(n) >= limit) break;
    }
    st.Reset();
    benchmark::DoNotOptimize(sink);
    return n;
}

struct RawQuery {
    std::unique_ptr<SqliteStatement> st;
    // The Jet SQL is translated before it is prepared on the bare connection. The parameters are
    // bound from index 1 in order: Integer values as numbers, Date values as text from ToSqlText,
    // and every other type as its string. If preparing fails, st stays empty and the error is
    // printed.
    RawQuery(const std::string& jetSql, const DbParams& params) {
        st = Raw().Prepare(JetSqlTranslator::Translate(jetSql));
        if (!st) {
            fprintf(stderr, "cannot prepare: %s\n%s\n", jetSql.c_str(), Raw().LastErrorMessage().c_str());
            return;
        }
        int i = 1;
        for (const DbValue& v : params) {
            if (v.type == DbValue::Integer) st->BindInt(i, v.i);
            else if (v.type == DbValue::Date) st->BindText(i, v.d.ToSqlText());
            else st->BindText(i, v.s);
            ++i;
        }
    }
};

// The statements of each case, as the store builds them.
BoundQuery ArtistListQuery() { return TracksFilterSQL::ArtistGroupsQuery(TracksFilter()); }
BoundQuery AlbumsOfArtistQuery() {
    TracksFilter f;
    // This is the same filter Store_AlbumsOfArtist passes, so both sides run one statement.
    f.artID.Set(kOneArtist, 1);
    return TracksFilterSQL::AlbumGroupsQuery(f);
}
BoundQuery GenreTracksQuery() {
    TracksFilter f;
    f.genreID.Set(kOneGenre, 1);
    return TracksFilterSQL::FullTrackQuery(f);
}
// All four LIKE tests use the single parameter ?1. The text is appended after FullTrackSelect, and
// Raw_QuickSearch binds "%lom%" so it matches anywhere in the text.
const char* const kSearchSql =
    " WHERE Tracks.ID IN (SELECT ID FROM Tracks WHERE Name LIKE ?1 OR Path LIKE ?1 OR artID IN (SELECT ID FROM Artists "
    "WHERE Name LIKE ?1) OR albID IN (SELECT ID FROM Albums WHERE Name LIKE ?1))";
// The query counts the plays of one action per history track and takes the first and last play
// time of each. It then joins the track and artist names and keeps the 100 tracks with the most
// plays.
const char* const kTopSongsSql =
    "SELECT HistTracks.ID, HistTracks.Name, HistTracks.artID, HistArtists.ID, HistArtists.Name, h.Hits, "
    "h.FirstTime, h.LastTime FROM (SELECT HistLog.trackID AS tid, count(*) AS Hits, min(HistLog.DateAdded) AS "
    "FirstTime, max(HistLog.DateAdded) AS LastTime FROM HistLog WHERE HistLog.actID=? GROUP BY HistLog.trackID) AS h "
    "INNER JOIN HistTracks ON HistTracks.ID = h.tid INNER JOIN HistArtists ON HistArtists.ID = HistTracks.artID "
    "ORDER BY Hits DESC LIMIT 100";

void Store_ArtistList(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh collection each iteration means the store's time includes building every record.
        // The rows counter lets both sides be checked for returning the same count.
        FullArtistRecordCollection col;
        Store().GetArtistGroups(col, TracksFilter());
        state.counters["rows"] = static_cast<double>(col.size());
    }
}
void Raw_ArtistList(benchmark::State& state) {
    // The statement is built, translated and bound once, outside the loop, so only stepping and
    // reading the rows is timed.
    BoundQuery q = ArtistListQuery();
    RawQuery r(q.sql, q.params);
    for (auto _ : state) state.counters["rows"] = static_cast<double>(StepAll(*r.st));
}

void Store_AlbumsOfArtist(benchmark::State& state) {
    TracksFilter f;
    f.artID.Set(kOneArtist, 1);
    for (auto _ : state) {
        FullAlbumRecordCollection col;
        Store().GetAlbumGroups(col, f);
        state.counters["rows"] = static_cast<double>(col.size());
    }
}
void Raw_AlbumsOfArtist(benchmark::State& state) {
    BoundQuery q = AlbumsOfArtistQuery();
    RawQuery r(q.sql, q.params);
    for (auto _ : state) state.counters["rows"] = static_cast<double>(StepAll(*r.st));
}

void Store_GenreTracks(benchmark::State& state) {
    TracksFilter f;
    f.genreID.Set(kOneGenre, 1);
    for (auto _ : state) {
        FullTrackRecordCollection col;
        Store().GetFullTrackRecordCollection(col, f);
        state.counters["rows"] = static_cast<double>(col.size());
    }
}
void Raw_GenreTracks(benchmark::State& state) {
    BoundQuery q = GenreTracksQuery();
    RawQuery r(q.sql, q.params);
    for (auto _ : state) state.counters["rows"] = static_cast<double>(StepAll(*r.st));
}

void Store_QuickSearch(benchmark::State& state) {
    for (auto _ : state) {
        FullTrackRecordCollection col;
        Store().SimpleSearch(col, kSearch);
        state.counters["rows"] = static_cast<double>(col.size());
    }
}
void Raw_QuickSearch(benchmark::State& state) {
    RawQuery r(std::string(TracksFilterSQL::FullTrackSelect) + kSearchSql,
               DbParams{DbValue(std::string("%") + kSearch + "%")});
    for (auto _ : state) state.counters["rows"] = static_cast<double>(StepAll(*r.st));
}

void Store_RandomTracks(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int> ids;
        Store().GetRandomTrackIDs(ids, TracksFilter(), 4);
        FullTrackRecordCollection col;
        for (int id : ids) {
            FullTrackRecordSP rec;
            if (Store().GetFullTrackRecord(id, rec)) col.push_back(rec);
        }
        state.counters["rows"] = static_cast<double>(col.size());
    }
}
void Raw_RandomTracks(benchmark::State& state) {
    // This query reads every track ID; byId fetches one full track, and BindInt(1, ...) sets the
    // ID before each step.
    RawQuery all("SELECT ID FROM tracks", {});
    TracksFilter f;
    f.trackID.Set(0, 1);
    BoundQuery one = TracksFilterSQL::FullTrackQuery(f);
    RawQuery byId(one.sql, one.params);
    std::mt19937 rng(3);
    for (auto _ : state) {
        std::vector<int64_t> ids;
        while (all.st->Step() == SqliteStatement::Row) ids.push_back(all.st->ColumnInt(0));
        all.st->Reset();
        size_t rows = 0;
        // This is a partial Fisher-Yates shuffle: step k swaps ids[k] with a random position from
        // k onwards, so the first four IDs are distinct random picks. Every iteration rereads all
        // IDs, just as Store_RandomTracks asks the store for them each time.
        for (int k = 0; k < 4; ++k) {
            std::uniform_int_distribution<size_t> pick(k, ids.size() - 1);
            std::swap(ids[k], ids[pick(rng)]);
            byId.st->BindInt(1, ids[k]);
            rows += StepAll(*byId.st);
        }
        state.counters["rows"] = static_cast<double>(rows);
    }
}

void Store_TopSongs(benchmark::State& state) {
    for (auto _ : state) {
        FullHistTrackRecordCollection col;
        Store().GetHistTrackStats(col, nullptr, nullptr, nullptr, nullptr, 1, 100, true);
        state.counters["rows"] = static_cast<double>(col.size());
    }
}
void Raw_TopSongs(benchmark::State& state) {
    // The single parameter is actID, bound to 1, so this groups the same 900,000 plays that
    // Generate marked with action 1.
    RawQuery r(kTopSongsSql, DbParams{DbValue(1)});
    for (auto _ : state) state.counters["rows"] = static_cast<double>(StepAll(*r.st));
}

// Remembers each run's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only per-iteration runs are kept, so aggregate rows do not overwrite them. A later run with
    // the same name replaces the earlier one. Forwarding to ConsoleReporter leaves the normal
    // output unchanged.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) {
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
                cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;  // in the benchmark's unit (ms)
    std::map<std::string, double> cpu;
};

// The five queries are explained on the bare connection and column 3 of each plan row, its detail
// text, is printed. Search and top-songs have no parameters bound, which EXPLAIN does not need.
void PrintPlans() {
    std::vector<std::pair<const char*, BoundQuery>> qs = {
        {"artist list", ArtistListQuery()}, {"albums of one artist", AlbumsOfArtistQuery()},
        {"tracks of one genre", GenreTracksQuery()}};
    BoundQuery search;
    search.sql = std::string(TracksFilterSQL::FullTrackSelect) + kSearchSql;
    qs.emplace_back("quick search", search);
    BoundQuery top;
    top.sql = kTopSongsSql;
    qs.emplace_back("top songs", top);
    for (auto& [name, q] : qs) {
        auto st = Raw().Prepare("EXPLAIN QUERY PLAN " + JetSqlTranslator::Translate(q.sql));
        printf("-- %s\n", name);
        if (!st) continue;
        while (st->Step() == SqliteStatement::Row) printf("   %s\n", st->ColumnText(3).c_str());
    }
}

}  // namespace

// Every benchmark reports in milliseconds, so the reporter's maps and the final table share one
// unit.
BENCHMARK(Store_ArtistList)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_ArtistList)->Unit(benchmark::kMillisecond);
BENCHMARK(Store_AlbumsOfArtist)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_AlbumsOfArtist)->Unit(benchmark::kMillisecond);
BENCHMARK(Store_GenreTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_GenreTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(Store_QuickSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_QuickSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(Store_RandomTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_RandomTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(Store_TopSongs)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_TopSongs)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Initialize removes the benchmark's own flags from argv. Generate must run before any
    // benchmark because Store and Raw open the file it makes.
    benchmark::Initialize(&argc, argv);
    fprintf(stderr, "Generating the library (%d tracks, %d history rows)...\n", kTracks, kHistRows);
    if (!Generate()) return 1;
    if (getenv("HARMORIA_BENCH_PLANS")) PrintPlans();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // On a busy machine the wall times wait for the processor; the CPU ratio is the
    // steadier measure of what the store adds.
    printf("\n%-16s %10s %10s %8s %10s %10s %8s\n", "query", "store ms", "raw ms", "ratio", "store cpu", "raw cpu",
           "ratio");
    for (const char* name : {"ArtistList", "AlbumsOfArtist", "GenreTracks", "QuickSearch", "RandomTracks", "TopSongs"}) {
        auto s = reporter.times.find(std::string("Store_") + name);
        auto r = reporter.times.find(std::string("Raw_") + name);
        // A query is left out of the table when either side is missing, for example when a filter
        // skipped it.
        if (s == reporter.times.end() || r == reporter.times.end()) continue;
        // cpu is filled together with times, so both keys are there whenever times has them.
        double sc = reporter.cpu[s->first], rc = reporter.cpu[r->first];
        // The ratio is printed as 0 when the raw time is 0, which avoids dividing by zero.
        printf("%-16s %10.3f %10.3f %8.2f %10.3f %10.3f %8.2f\n", name, s->second, r->second,
               r->second > 0 ? s->second / r->second : 0.0, sc, rc, rc > 0 ? sc / rc : 0.0);
    }
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing at exit.
    std::filesystem::remove_all(g_dir, ec);
    benchmark::Shutdown();
    return 0;
}
