// harmoria-cli commands over the library's queries and the play history: tracks, the
// group lists (artists, albums, genres, years, months), history, log-play, export.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "cli/CliCommand.h"
#include "cli/CliLibraryHome.h"
#include "cli/CliProgressBar.h"
#include "library/DataRecordsXmlSerializer.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"

namespace {

// A whole number option; false (with a usage message) when it is not one.
bool ParseInt(const std::string& text, long long minValue, long long maxValue, long long& out) {
    // Rejected up front, because strtoll on an empty string leaves end at the terminator and would
    // read it as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // errno is cleared first, so an out-of-range number (which strtoll clamps and flags with
    // ERANGE) fails instead of passing as the clamped value.
    errno = 0;
    long long v = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < minValue || v > maxValue) return false;
    out = v;
    return true;
}

bool ParseStars(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = strtod(text.c_str(), &end);
    // The negated range test also rejects NaN, which strtod yields for "nan": "4.5" passes, while
    // "5.5" and "nan" fail.
    if (*end != '\0' || !(v >= 0.0 && v <= 5.0)) return false;
    out = v;
    return true;
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]".
bool ParseDate(const std::string& text, DbDateTime& out) {
    // FromSqlText handles the format. Only month 1-12 and day 1-31 are checked here, not the
    // length of the month.
    return DbDateTime::FromSqlText(text, out) && out.month >= 1 && out.month <= 12 && out.day >= 1 && out.day <= 31;
}

// A zero date becomes the empty string, so it prints blank. Under the dateAdded sort key it also
// orders before every real date.
std::string DateText(const DbDateTime& d) { return d.IsZero() ? std::string() : d.ToSqlText(); }

// Opens the home's library, or prints why not.
bool OpenLibrary(CliContext& ctx, CliLibraryHome& home, CliLibraryHome::Access access, int& status) {
    std::string error;
    if (!home.Open(access, error)) {
        // The status is ctx.Fail's return value, and the caller returns it unchanged as its exit
        // status.
        status = ctx.Fail(error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- tracks

nlohmann::json TrackJson(const FullTrackRecord& r) {
    // The keys here are the same names that SortKey accepts for --sort.
    return {{"id", r.track.ID},
            {"title", r.track.name},
            {"artist", r.artist.name},
            {"album", r.album.name},
            {"genre", r.genre.name},
            {"year", r.track.year},
            {"trackNo", r.track.trackNo},
            {"duration", r.track.duration},
            {"bitrate", r.track.bitrate},
            {"size", r.track.size},
            {"rating", r.track.rating},
            {"type", r.track.type},
            {"path", r.track.location},
            {"collectionId", r.track.collectionID},
            {"dateAdded", DateText(r.track.dateAdded)}};
}

// Sort keys by the JSON field names; texts compare without regard to letter case.
using TrackLess = std::function<int(const FullTrackRecord&, const FullTrackRecord&)>;

// Compares byte by byte with tolower folding. When one string is a prefix of the other, the
// shorter sorts first: "abc" is before "ABCD", and "Abc" equals "aBC".
int CompareText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = tolower(static_cast<unsigned char>(a[i])), y = tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class T>
int CompareNum(T a, T b) {
    // Needs only operator<, giving -1, 0 or 1 as the key functions must.
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool SortKey(const std::string& name, TrackLess& out) {
    // Built once. "path" compares exactly, letter case included, and std::string::compare may
    // return any negative or positive value; only the sign of a key's result is used. "dateAdded"
    // compares the SQL text of the dates.
    static const std::map<std::string, TrackLess> keys = {
        {"id", [](auto& a, auto& b) { return CompareNum(a.track.ID, b.track.ID); }},
        {"title", [](auto& a, auto& b) { return CompareText(a.track.name, b.track.name); }},
        {"artist", [](auto& a, auto& b) { return CompareText(a.artist.name, b.artist.name); }},
        {"album", [](auto& a, auto& b) { return CompareText(a.album.name, b.album.name); }},
        {"genre", [](auto& a, auto& b) { return CompareText(a.genre.name, b.genre.name); }},
        {"year", [](auto& a, auto& b) { return CompareNum(a.track.year, b.track.year); }},
        {"trackNo", [](auto& a, auto& b) { return CompareNum(a.track.trackNo, b.track.trackNo); }},
        {"duration", [](auto& a, auto& b) { return CompareNum(a.track.duration, b.track.duration); }},
        {"bitrate", [](auto& a, auto& b) { return CompareNum(a.track.bitrate, b.track.bitrate); }},
        {"size", [](auto& a, auto& b) { return CompareNum(a.track.size, b.track.size); }},
        {"rating", [](auto& a, auto& b) { return CompareNum(a.track.rating, b.track.rating); }},
        {"type", [](auto& a, auto& b) { return CompareNum(a.track.type, b.track.type); }},
        {"path", [](auto& a, auto& b) { return a.track.location.compare(b.track.location); }},
        {"collectionId", [](auto& a, auto& b) { return CompareNum(a.track.collectionID, b.track.collectionID); }},
        {"dateAdded", [](auto& a, auto& b) { return DateText(a.track.dateAdded).compare(DateText(b.track.dateAdded)); }},
    };
    auto it = keys.find(name);
    if (it == keys.end()) return false;
    out = it->second;
    return true;
}

int Tracks(CliContext& ctx) {
    // These are the options that take a value; any other argument is positional or an error
    // reported by CliArgs.
    CliArgs args(ctx.args, {"--artist", "--album", "--genre", "--year", "--collection", "--search", "--min-rating",
                            "--sort", "--limit"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (!args.Positional().empty()) return ctx.Usage("unexpected argument " + args.Positional().front());

    TracksFilter f;
    if (auto v = args.Value("--artist")) f.artistName.Set(*v, 1);
    if (auto v = args.Value("--album")) f.albumName.Set(*v, 1);
    if (auto v = args.Value("--genre")) f.genreName.Set(*v, 1);
    long long n = 0;
    if (auto v = args.Value("--year")) {
        if (!ParseInt(*v, 0, 9999, n)) return ctx.Usage("--year needs a year, not '" + *v + "'");
        f.year.Set(static_cast<int>(n), 1);
    }
    if (auto v = args.Value("--collection")) {
        if (!ParseInt(*v, 1, INT32_MAX, n)) return ctx.Usage("--collection needs a collection id, not '" + *v + "'");
        f.collectionID.Set(static_cast<int>(n), 1);
    }
    if (auto v = args.Value("--min-rating")) {
        double stars = 0;
        if (!ParseStars(*v, stars)) return ctx.Usage("--min-rating needs stars from 0 to 5, not '" + *v + "'");
        // The stars are converted to the stored rating scale before filtering.
        f.rating.Set(RatingFromStars(stars), 2);
    }
    long long limit = 0;
    if (auto v = args.Value("--limit")) {
        if (!ParseInt(*v, 0, INT32_MAX, limit)) return ctx.Usage("--limit needs a count, not '" + *v + "'");
    }
    // Keys are kept in the order given, so the first key decides and later keys only break its
    // ties.
    std::vector<std::pair<TrackLess, bool>> sort;  // key, descending
    if (auto v = args.Value("--sort")) {
        size_t start = 0;
        // Splits on commas: "-year,title" gives year descending, then title ascending. An empty
        // piece, as in "", "a,,b" or "a,", yields an empty name that SortKey rejects. The <= test
        // lets the piece after a trailing comma be examined.
        while (start <= v->size()) {
            size_t comma = v->find(',', start);
            std::string name = v->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            bool desc = !name.empty() && name[0] == '-';
            if (desc) name.erase(0, 1);
            TrackLess key;
            if (!SortKey(name, key)) return ctx.Usage("unknown sort column '" + name + "'");
            sort.emplace_back(key, desc);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }

    // The library is opened only after every option has parsed, so a usage error never touches the
    // home.
    CliLibraryHome home(ctx);
    int status = 0;
    if (!OpenLibrary(ctx, home, CliLibraryHome::ReadOnly, status)) return status;
    SQLManager& sql = home.Sql();
    FullTrackRecordCollection col;
    auto search = args.Value("--search");
    bool ok;
    if (search) {
        // The quick search, narrowed by the other options.
        ok = sql.SimpleSearch(col, *search);
        // A non-zero kind marks a filter that was set. Without any set filter the search results
        // are used as they are.
        if (ok && (f.artistName.kind || f.albumName.kind || f.genreName.kind || f.year.kind || f.collectionID.kind ||
                   f.rating.kind)) {
            FullTrackRecordCollection matching;
            if (!sql.GetFullTrackRecordCollection(matching, f))
                return ctx.Fail("cannot read the library " + sql.GetDatabasePath());
            // The IDs of tracks passing the filter are sorted for binary_search. remove_if keeps
            // the surviving search results in their search order.
            std::vector<int> keep;
            for (auto& r : matching) keep.push_back(r->track.ID);
            std::sort(keep.begin(), keep.end());
            auto drop = [&](const FullTrackRecordSP& r) {
                return !std::binary_search(keep.begin(), keep.end(), r->track.ID);
            };
            col.erase(std::remove_if(col.begin(), col.end(), drop), col.end());
        }
    } else {
        // When sorting here, no limit is passed to the query, so that --limit keeps the first N of
        // the sorted whole rather than an arbitrary N.
        ok = sql.GetFullTrackRecordCollection(col, f, sort.empty() ? static_cast<int>(limit) : 0);
    }
    if (!ok) return ctx.Fail("cannot read the library " + sql.GetDatabasePath());
    if (!sort.empty()) {
        // stable_sort keeps library or search order for rows that tie on every key. For each pair,
        // the first key that differs decides, and desc reverses it.
        std::stable_sort(col.begin(), col.end(), [&](const FullTrackRecordSP& a, const FullTrackRecordSP& b) {
            for (auto& [key, desc] : sort) {
                int c = key(*a, *b);
                if (c != 0) return desc ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // A limit of 0 keeps every row. The cut is applied here for search results and sorted results,
    // which were read without a limit.
    if (limit > 0 && col.size() > static_cast<size_t>(limit)) col.resize(static_cast<size_t>(limit));

    if (ctx.json) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& r : col) out.push_back(TrackJson(*r));
        ctx.PrintJson(out);
    } else {
        std::vector<std::vector<std::string>> rows;
        for (auto& r : col) {
            char dur[32];
            // Seconds as minutes and zero-padded seconds: 245 becomes "4:05".
            snprintf(dur, sizeof dur, "%d:%02d", r->track.duration / 60, r->track.duration % 60);
            rows.push_back({std::to_string(r->track.ID), r->track.name, r->artist.name, r->album.name,
                            r->track.year ? std::to_string(r->track.year) : "", dur,
                            std::to_string(r->track.rating), r->track.location});
        }
        ctx.PrintTable({"ID", "Title", "Artist", "Album", "Year", "Time", "Rating", "Path"}, rows);
    }
    return 0;
}

// ---------------------------------------------------------------- groups

struct GroupRow {
    // The row's own key, which for years is the year itself and for months the month index.
    long long id;
    std::string name;
    int tracks;
    std::string artist;  // albums only
};

// With withArtist, the artist goes in a column between Name and Tracks in the table, and under an
// "artist" key in JSON.
int PrintGroups(CliContext& ctx, const std::vector<GroupRow>& rows, bool withArtist) {
    if (ctx.json) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& r : rows) {
            nlohmann::json o = {{"id", r.id}, {"name", r.name}, {"tracks", r.tracks}};
            if (withArtist) o["artist"] = r.artist;
            out.push_back(std::move(o));
        }
        ctx.PrintJson(out);
        return 0;
    }
    std::vector<std::vector<std::string>> table;
    for (auto& r : rows) {
        std::vector<std::string> row{std::to_string(r.id), r.name};
        if (withArtist) row.push_back(r.artist);
        row.push_back(std::to_string(r.tracks));
        table.push_back(std::move(row));
    }
    if (withArtist)
        ctx.PrintTable({"ID", "Name", "Artist", "Tracks"}, table);
    else
        ctx.PrintTable({"ID", "Name", "Tracks"}, table);
    return 0;
}

// Any value of what other than artists, albums, genres or years falls through to the months query.
int Groups(CliContext& ctx, const char* what) {
    if (!ctx.args.empty()) return ctx.Usage("takes no arguments");
    CliLibraryHome home(ctx);
    int status = 0;
    if (!OpenLibrary(ctx, home, CliLibraryHome::ReadOnly, status)) return status;
    SQLManager& sql = home.Sql();
    // A default filter is passed, so the groups cover the whole library.
    TracksFilter all;
    std::vector<GroupRow> rows;
    bool ok = false;
    std::string kind = what;
    if (kind == "artists") {
        FullArtistRecordCollection col;
        ok = sql.GetArtistGroups(col, all);
        for (auto& r : col) rows.push_back({r->artist.ID, r->artist.name, r->artist.trackCount, {}});
    } else if (kind == "albums") {
        FullAlbumRecordCollection col;
        ok = sql.GetAlbumGroups(col, all);
        for (auto& r : col) rows.push_back({r->album.ID, r->album.name, r->album.trackCount, r->artist.name});
    } else if (kind == "genres") {
        GenreRecordCollection col;
        ok = sql.GetGenreGroups(col, all, true);
        for (auto& r : col) rows.push_back({r->ID, r->name, r->trackCount, {}});
    } else if (kind == "years") {
        YearRecordCollection col;
        ok = sql.GetYearGroups(col, all);
        for (auto& r : col) rows.push_back({r->year, std::to_string(r->year), r->trackCount, {}});
    } else {
        MonthAddedRecordCollection col;
        ok = sql.GetMonthAddedGroups(col, all);
        for (auto& r : col) {
            // The month index is month + year * 12 - 1.
            char name[32];
            // A month index of 24278 gives 24278 / 12 = 2023 and 24278 % 12 + 1 = 3, which prints
            // as "2023-03".
            snprintf(name, sizeof name, "%04d-%02d", r->month / 12, r->month % 12 + 1);
            rows.push_back({r->month, name, r->trackCount, {}});
        }
    }
    if (!ok) return ctx.Fail("cannot read the library " + sql.GetDatabasePath());
    // Only albums have an artist, so only their output gets the extra column.
    return PrintGroups(ctx, rows, kind == "albums");
}

// ---------------------------------------------------------------- history

int History(CliContext& ctx) {
    // The first list holds options that take values, the second holds flags.
    CliArgs args(ctx.args, {"--since", "--until", "--limit"}, {"--tracks", "--artists", "--log"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (!args.Positional().empty()) return ctx.Usage("unexpected argument " + args.Positional().front());
    // The flags count as 0 or 1. With none set, the top songs are listed.
    int modes = args.Flag("--tracks") + args.Flag("--artists") + args.Flag("--log");
    if (modes > 1) return ctx.Usage("choose one of --tracks, --artists, --log");
    DbDateTime since, until;
    bool hasSince = false, hasUntil = false;
    if (auto v = args.Value("--since")) {
        if (!ParseDate(*v, since)) return ctx.Usage("--since needs a date YYYY-MM-DD, not '" + *v + "'");
        hasSince = true;
    }
    if (auto v = args.Value("--until")) {
        if (!ParseDate(*v, until)) return ctx.Usage("--until needs a date YYYY-MM-DD, not '" + *v + "'");
        hasUntil = true;
    }
    long long limit = 0;
    if (auto v = args.Value("--limit")) {
        if (!ParseInt(*v, 0, INT32_MAX, limit)) return ctx.Usage("--limit needs a count, not '" + *v + "'");
    }

    CliLibraryHome home(ctx);
    int status = 0;
    if (!OpenLibrary(ctx, home, CliLibraryHome::ReadOnly, status)) return status;
    SQLManager& sql = home.Sql();
    // A null pointer leaves that end of the date range open.
    const DbDateTime* from = hasSince ? &since : nullptr;
    const DbDateTime* to = hasUntil ? &until : nullptr;
    nlohmann::json out = nlohmann::json::array();
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> header;

    if (args.Flag("--log")) {
        FullHistLogRecordCollection col;
        if (!sql.GetHistLogRecords(col, from, to, nullptr, nullptr, 0, static_cast<int>(limit)))
            return ctx.Fail("cannot read the history of " + sql.GetDatabasePath());
        header = {"Date", "Title", "Artist"};
        for (auto& r : col) {
            out.push_back({{"date", DateText(r->log.dateAdded)}, {"title", r->track.name}, {"artist", r->artist.name}});
            table.push_back({DateText(r->log.dateAdded), r->track.name, r->artist.name});
        }
    } else {
        const bool artists = args.Flag("--artists");
        // Equal hits share a rank and the next rank skips (1, 2, 2, 4).
        int rank = 0, prevHits = -1, index = 0;
        // For hits 10, 7, 7, 3: index 1 gets rank 1, index 2 gets rank 2, index 3 keeps rank 2
        // because its hits equal the previous row's, and index 4 gets rank 4.
        auto nextRank = [&](int hits) {
            ++index;
            if (hits != prevHits) rank = index;
            prevHits = hits;
            return rank;
        };
        if (artists) {
            FullHistArtistRecordCollection col;
            if (!sql.GetHistArtistStats(col, from, to, nullptr, nullptr, 1, static_cast<int>(limit), true))
                return ctx.Fail("cannot read the history of " + sql.GetDatabasePath());
            header = {"Rank", "Hits", "Artist", "Last"};
            for (auto& r : col) {
                int k = nextRank(r->hits);
                out.push_back({{"rank", k}, {"hits", r->hits}, {"artist", r->artist.name},
                               {"date", DateText(r->lastTime)}});
                table.push_back({std::to_string(k), std::to_string(r->hits), r->artist.name, DateText(r->lastTime)});
            }
        } else {
            FullHistTrackRecordCollection col;
            if (!sql.GetHistTrackStats(col, from, to, nullptr, nullptr, 1, static_cast<int>(limit), true))
                return ctx.Fail("cannot read the history of " + sql.GetDatabasePath());
            header = {"Rank", "Hits", "Title", "Artist", "Last"};
            for (auto& r : col) {
                int k = nextRank(r->hits);
                out.push_back({{"rank", k}, {"hits", r->hits}, {"title", r->track.name},
                               {"artist", r->artist.name}, {"date", DateText(r->lastTime)}});
                table.push_back({std::to_string(k), std::to_string(r->hits), r->track.name, r->artist.name,
                                 DateText(r->lastTime)});
            }
        }
    }
    // Both forms are filled in every branch, so only the printing depends on --json.
    if (ctx.json)
        ctx.PrintJson(out);
    else
        ctx.PrintTable(header, table);
    return 0;
}

int LogPlay(CliContext& ctx) {
    CliArgs args(ctx.args, {"--at", "--action"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    // ARTIST and TITLE are the only two positionals; options may come before, between or after
    // them.
    if (args.Positional().size() != 2) return ctx.Usage("needs ARTIST and TITLE");
    const std::string& artist = args.Positional()[0];
    const std::string& title = args.Positional()[1];
    if (artist.empty() || title.empty()) return ctx.Usage("ARTIST and TITLE must not be empty");
    // Defaults to now. Through ParseDate, --at also accepts a bare date without a time.
    DbDateTime when = DbDateTime::Now();
    if (auto v = args.Value("--at")) {
        if (!ParseDate(*v, when)) return ctx.Usage("--at needs \"YYYY-MM-DD HH:MM:SS\", not '" + *v + "'");
    }
    long long action = 1;
    if (auto v = args.Value("--action")) {
        if (!ParseInt(*v, 1, 2, action)) return ctx.Usage("--action is 1 (played) or 2 (started by the user)");
    }
    CliLibraryHome home(ctx);
    int status = 0;
    // Opened with Change access, unlike the listing commands, because this command writes the
    // history.
    if (!OpenLibrary(ctx, home, CliLibraryHome::Change, status)) return status;
    if (!home.Sql().HistoryLogTrack(artist, title, static_cast<int>(action), when))
        return ctx.Fail("cannot record the play in " + home.Sql().GetDatabasePath());
    if (ctx.json)
        ctx.PrintJson({{"logged", true}});
    else
        *ctx.out << "Logged " << artist << " - " << title << "\n";
    return 0;
}

int Export(CliContext& ctx) {
    CliArgs args(ctx.args, {}, {"--history"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().size() != 1) return ctx.Usage("needs one FILE");
    const std::string& file = args.Positional()[0];
    CliLibraryHome home(ctx);
    int status = 0;
    if (!OpenLibrary(ctx, home, CliLibraryHome::ReadOnly, status)) return status;
    SQLManager& sql = home.Sql();
    CliProgressBar progress;
    size_t records = 0;
    std::string error;
    bool ok;
    if (args.Flag("--history")) {
        // The history branch reads the whole log into memory before writing it, so its progress
        // total is known only once reading ends.
        progress.Update("Reading history", 0, 0, true);
        FullHistLogRecordCollection col;
        if (!sql.GetHistLogRecords(col, nullptr, nullptr, nullptr, nullptr, 0))
            return ctx.Fail("cannot read the history of " + sql.GetDatabasePath());
        records = col.size();
        progress.Update("Writing", 0, static_cast<long>(records), true);
        ok = DataRecordsXmlSerializer::Export(file, col, &error);
    } else {
        // Streamed from the library into the file: one record in memory at a time.
        const long total = sql.CountTracks(TracksFilter());
        ok = DataRecordsXmlSerializer::ExportTracks(
            file,
            [&](const std::function<void(const FullTrackRecord&)>& write) {
                // Each record is handed straight to the writer, and the running count feeds both
                // the progress bar and the final report.
                const bool read = sql.ForEachFullTrackRecord(TracksFilter(), [&](const FullTrackRecord& r) {
                    write(r);
                    progress.Update("Writing", static_cast<long>(++records), total);
                });
                // A read failure is recorded in error, so the final message names the library
                // rather than the output file.
                if (!read) error = "cannot read the library " + sql.GetDatabasePath();
                return read;
            },
            &error);
    }
    // Finish runs on success and on failure alike, before any message is printed.
    progress.Finish();
    // When neither the reader nor the serializer left a message, a generic one naming the file is
    // used.
    if (!ok) return ctx.Fail(error.empty() ? "cannot write " + file : error);
    if (ctx.json)
        ctx.PrintJson({{"records", records}});
    else
        *ctx.out << "Exported " << records << " records to " << file << "\n";
    return 0;
}

// Each command is registered under its name with the usage string that the help prints.
HARMORIA_CLI_COMMAND("tracks",
                     "tracks [--artist A] [--album L] [--genre G] [--year Y] [--collection ID] [--search TEXT] "
                     "[--min-rating STARS] [--sort COL[,COL...]] [--limit N]",
                     Tracks);
HARMORIA_CLI_COMMAND("artists", "artists", [](CliContext& ctx) { return Groups(ctx, "artists"); });
HARMORIA_CLI_COMMAND("albums", "albums", [](CliContext& ctx) { return Groups(ctx, "albums"); });
HARMORIA_CLI_COMMAND("genres", "genres", [](CliContext& ctx) { return Groups(ctx, "genres"); });
HARMORIA_CLI_COMMAND("years", "years", [](CliContext& ctx) { return Groups(ctx, "years"); });
HARMORIA_CLI_COMMAND("months", "months", [](CliContext& ctx) { return Groups(ctx, "months"); });
HARMORIA_CLI_COMMAND("history",
                     "history [--tracks|--artists|--log] [--since YYYY-MM-DD] [--until YYYY-MM-DD] [--limit N]",
                     History);
HARMORIA_CLI_COMMAND("log-play", "log-play ARTIST TITLE [--at \"YYYY-MM-DD HH:MM:SS\"] [--action 1|2]", LogPlay);
HARMORIA_CLI_COMMAND("export", "export FILE [--history]", Export);

}  // namespace
