// harmoria-cli commands over collections: scan, update, collections, import.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <thread>

#include "cli/CliCommand.h"
#include "cli/CliStopSignal.h"
#include "cli/CliLibraryHome.h"
#include "cli/CliProgressBar.h"
#include "collections/CollectionManager.h"
#include "core/Qlog.h"
#include "library/DataRecordsXmlSerializer.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"

namespace fs = std::filesystem;

namespace {

// Sums of the counters of every finished job of one run; aborted is set by any aborted job or by a
// stop requested before the run ended, and each non-empty job error is kept for printing.
struct ScanTotals {
    long files = 0, mediaFiles = 0, added = 0, updated = 0, removed = 0, failed = 0;
    bool aborted = false;
    std::vector<std::string> errors;  // jobs that stopped early (the library could not be written)
};

// The auto-read depth is read once here (50 when unset) and the lambda returns that copy, so a
// later change of the setting is not seen by this manager.
CollectionManager::Config ConfigFor(CliLibraryHome& home) {
    CollectionManager::Config config;
    int depth = home.ReadInt("TagManager", "Auto", 50);
    config.autoReadDepth = [depth] { return depth; };
    // The user-message log of the desktop program is a window; here it goes to the
    // debug log as details.
    config.userLog = [](const std::string& text) { Qlog::Instance()->Log("@4 %s\r\n", text.c_str()); };
    return config;
}

// Maps the progress stage to the bar's label; any other stage value shows as "Working".
const char* StageLabel(int stage) {
    switch (stage) {
    case CollectionProgress::RemovingMissing: return "Checking";
    case CollectionProgress::Counting: return "Counting";
    case CollectionProgress::AddingAndUpdating: return "Scanning";
    default: return "Working";
    }
}

// Runs the manager's queued jobs to the end, drawing progress, and sums their counters.
ScanTotals RunJobs(CollectionManager& manager) {
    ScanTotals totals;
    // The listener adds into totals by reference while the loop below runs; in this file it is the
    // only place where job counters reach the result.
    manager.SetJobFinishedListener([&totals](const CollectionUpdateJob& job) {
        totals.files += job.GetFiles();
        totals.mediaFiles += job.GetMediaFiles();
        totals.added += job.GetAdded();
        totals.updated += job.GetUpdated();
        // A negative removed count is taken as zero, so it cannot lower the sum.
        totals.removed += std::max(0, job.GetRemoved());
        totals.failed += job.GetFailed();
        if (job.GetStatus() == CollectionUpdateJob::JS_Aborted) totals.aborted = true;
        if (!job.GetError().empty()) totals.errors.push_back(job.GetError());
    });
    CliProgressBar bar;
    CliStopSignal guard;
    bool abortSent = false;
    while (manager.IsUpdating()) {
        // AbortAll is sent once; later turns with the stop still requested only keep polling until
        // the jobs wind down.
        if (CliStopSignal::Requested() && !abortSent) {
            manager.AbortAll();
            abortSent = true;
        }
        const CollectionProgress& p = manager.GetProgress();
        int stage = p.stage.load();
        // While counting, the bar gets 0 and 0 instead of the done and total counters; other
        // stages show the atomic counters as read at that moment.
        bar.Update(StageLabel(stage), stage == CollectionProgress::Counting ? 0 : p.done.load(),
                   stage == CollectionProgress::Counting ? 0 : p.total.load());
        // A short nap: a quick update is done in a few tens of milliseconds, and a longer
        // one here would only be waited out (the bar redraws at most ten times a second).
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        manager.Poll();
    }
    bar.Finish();
    // A stop requested after the last job ended still marks the run as interrupted.
    if (CliStopSignal::Requested()) totals.aborted = true;
    return totals;
}

nlohmann::json CollectionJson(const CollectionRecord& c) {
    return {{"id", c.ID}, {"name", c.name}, {"path", c.location}, {"kind", c.type}};
}

// Prints the collections and the summed counters as one JSON document, or as a table and a summary
// line, then the job errors and any interruption on stderr; the exit status is 1 when the run was
// aborted or any job reported an error, else 0.
int PrintScanResult(CliContext& ctx, const std::vector<CollectionRecord>& collections, const ScanTotals& t,
                    double seconds) {
    if (ctx.json) {
        nlohmann::json cols = nlohmann::json::array();
        for (const auto& c : collections) cols.push_back(CollectionJson(c));
        ctx.PrintJson({{"collections", cols},
                       {"files", t.files},
                       {"mediaFiles", t.mediaFiles},
                       {"added", t.added},
                       {"updated", t.updated},
                       {"removed", t.removed},
                       {"failed", t.failed},
                       {"seconds", seconds}});
    } else {
        std::vector<std::vector<std::string>> rows;
        for (const auto& c : collections)
            rows.push_back({std::to_string(c.ID), CollectionManager::GetCollectionTypeLabel(c.type), c.location});
        ctx.PrintTable({"ID", "KIND", "PATH"}, rows);
        std::ostringstream s;
        s << std::fixed << std::setprecision(2);
        // Example line: "120 files, 100 media files: 5 added, 2 updated, 0 removed, 0 failed in
        // 1.50 s", the seconds fixed at two decimals.
        s << t.files << " files, " << t.mediaFiles << " media files: " << t.added << " added, " << t.updated
          << " updated, " << t.removed << " removed, " << t.failed << " failed in " << seconds << " s\n";
        *ctx.out << s.str();
    }
    for (const std::string& e : t.errors) *ctx.err << "harmoria-cli: " << e << "\n";
    if (t.aborted) *ctx.err << "harmoria-cli: interrupted; what was scanned so far is kept\n";
    return t.aborted || !t.errors.empty() ? 1 : 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An already known collection is updated fully, an unknown folder is added as a new collection,
// and then all started jobs run to the end.
int Scan(CliContext& ctx) {
    CliArgs args(ctx.args, {});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().empty()) return ctx.Usage("scan needs at least one folder");
    std::vector<std::string> folders;
    for (const std::string& p : args.Positional()) {
        std::error_code ec;
        if (!fs::is_directory(p, ec)) return ctx.Fail("not a folder: " + p);
        // Folders are compared by their absolute, weakly canonical path, so "music" and "./music"
        // given together become one entry.
        std::string abs = fs::weakly_canonical(fs::absolute(p, ec), ec).string();
        if (std::find(folders.begin(), folders.end(), abs) == folders.end()) folders.push_back(abs);
    }
    CliLibraryHome home(ctx);
    std::string error;
    if (!home.Open(CliLibraryHome::Change, error)) return ctx.Fail(error);
    const auto start = std::chrono::steady_clock::now();
    CollectionManager manager(&home.Sql(), nullptr, ConfigFor(home));
    // Every folder is checked before any is added: a refused one leaves no other
    // behind as an empty collection.
    std::vector<CollectionRecord> known(folders.size());
    std::vector<bool> isKnown(folders.size(), false);
    for (size_t i = 0; i < folders.size(); ++i) {
        // A collection is looked up by the folder's volume serial together with its path; when
        // found, known[i] holds its record.
        isKnown[i] = home.Sql().FindCollection(manager.GetVolumeSerial(folders[i]), folders[i], known[i]);
        // An unknown folder of a kind the manager cannot classify fails the whole command before
        // anything is added.
        if (!isKnown[i] && manager.GetPathNameCollectionType(folders[i]) == CollectionManager::CT_Unknown)
            return ctx.Fail("not a folder the library can hold: " + folders[i]);
    }
    std::vector<CollectionRecord> collections;
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string& folder = folders[i];
        CollectionRecord rec = known[i];
        if (isKnown[i]) {
            // A refused update start counts as failure only when no update of that collection is
            // already running.
            if (!manager.UpdateCollection(rec, true, true, true) && !manager.IsCollectionUpdating(rec.ID))
                return ctx.Fail("cannot start the update of " + folder);
        } else {
            std::string error;
            if (!manager.AddCollection(folder, folder, &error)) return ctx.Fail(error);
            // The record is read back after AddCollection, so collections holds the stored record
            // with its ID rather than the empty one from known.
            if (!home.Sql().FindCollection(manager.GetVolumeSerial(folder), folder, rec))
                return ctx.Fail("cannot add the collection " + folder);
        }
        collections.push_back(rec);
    }
    ScanTotals totals = RunJobs(manager);
    return PrintScanResult(ctx, collections, totals, SecondsSince(start));
}

// Reads every collection of the library through an empty filter.
bool AllCollections(SQLManager& sql, CollectionRecordCollection& out) {
    TracksFilter none;
    return sql.GetCollectionGroups(out, none, false);
}

// Updates the given collection ids, or every folder collection when none is given; --quick passes
// false as the third argument of UpdateCollection, where scan passes true.
int Update(CliContext& ctx) {
    CliArgs args(ctx.args, {}, {"--quick"});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    std::vector<int> ids;
    for (const std::string& p : args.Positional()) {
        char* end = nullptr;
        long id = strtol(p.c_str(), &end, 10);
        // Each id must be a decimal number above zero with nothing after it: "12" passes, while
        // "12x", "0" and "-3" are refused.
        if (p.empty() || *end || id <= 0) return ctx.Usage("not a collection id: " + p);
        ids.push_back(static_cast<int>(id));
    }
    CliLibraryHome home(ctx);
    std::string error;
    if (!home.Open(CliLibraryHome::Change, error)) return ctx.Fail(error);
    const auto start = std::chrono::steady_clock::now();
    std::vector<CollectionRecord> collections;
    if (ids.empty()) {
        CollectionRecordCollection all;
        if (!AllCollections(home.Sql(), all)) return ctx.Fail("cannot read the collections of the library");
        // Imported track lists and audio CDs have no folder to walk.
        for (const auto& c : all)
            if (c && c->type != CollectionManager::CT_VirtualTracks && c->type != CollectionManager::CT_AudioCD)
                collections.push_back(*c);
    } else {
        for (int id : ids) {
            CollectionRecord rec;
            // An unknown id fails the command before any update starts.
            if (!home.Sql().GetCollectionRecord(id, rec)) return ctx.Fail("no collection with id " + std::to_string(id));
            collections.push_back(rec);
        }
    }
    const bool quick = args.Flag("--quick");
    CollectionManager manager(&home.Sql(), nullptr, ConfigFor(home));
    // Unlike in scan, the result of each start is not looked at here.
    for (const CollectionRecord& c : collections) manager.UpdateCollection(c, true, !quick, true);
    ScanTotals totals = RunJobs(manager);
    return PrintScanResult(ctx, collections, totals, SecondsSince(start));
}

// Lists the collections from a read-only opening of the library, as JSON objects or as a table;
// null entries are skipped in both.
int Collections(CliContext& ctx) {
    CliArgs args(ctx.args, {});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (!args.Positional().empty()) return ctx.Usage("takes no arguments");
    CliLibraryHome home(ctx);
    std::string error;
    if (!home.Open(CliLibraryHome::ReadOnly, error)) return ctx.Fail(error);
    CollectionRecordCollection cols;
    TracksFilter none;
    if (!home.Sql().GetCollectionGroups(cols, none, true)) return ctx.Fail("cannot read the collections of the library");
    if (ctx.json) {
        nlohmann::json doc = nlohmann::json::array();
        for (const auto& c : cols) {
            if (!c) continue;
            nlohmann::json j = CollectionJson(*c);
            // A negative track count is shown as 0.
            j["tracks"] = std::max(0, c->trackCount);
            j["duration"] = c->sumDuration;
            j["size"] = c->sumSize;
            doc.push_back(j);
        }
        ctx.PrintJson(doc);
        return 0;
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& c : cols) {
        if (!c) continue;
        rows.push_back({std::to_string(c->ID), c->name, CollectionManager::GetCollectionTypeLabel(c->type),
                        std::to_string(std::max(0, c->trackCount)), std::to_string(c->sumDuration),
                        std::to_string(c->sumSize), c->location});
    }
    ctx.PrintTable({"ID", "NAME", "KIND", "TRACKS", "SECONDS", "KB", "PATH"}, rows);
    return 0;
}

// Imports an XML track list as a new virtual-tracks collection; the file is read before the
// library is opened, so a file that yields no records leaves the library untouched.
int Import(CliContext& ctx) {
    CliArgs args(ctx.args, {});
    if (!args.Error().empty()) return ctx.Usage(args.Error());
    if (args.Positional().size() != 1) return ctx.Usage("import takes one file");
    const std::string& file = args.Positional()[0];
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return ctx.Fail("no such file: " + file);
    std::string path = fs::weakly_canonical(fs::absolute(file, ec), ec).string();
    FullTrackRecordCollection records;
    std::string readError;
    if (!DataRecordsXmlSerializer::Import(path, records, &readError)) {
        // Only a read that yielded no records fails; a partial read imports the records it got and
        // says so on stderr.
        if (records.empty())
            return ctx.Fail("cannot read the track list " + file + (readError.empty() ? "" : ": " + readError));
        // A damaged file keeps the records read before the fault.
        *ctx.err << "harmoria-cli: " << file << ": reading stopped at a fault (" << readError << "); importing the "
                 << records.size() << " records before it\n";
    }
    CliLibraryHome home(ctx);
    std::string error;
    if (!home.Open(CliLibraryHome::Change, error)) return ctx.Fail(error);
    // A new virtual-tracks collection named after the file, as the collections dialog does.
    CollectionRecord rec;
    // The collection is named after the file stem, e.g. "/data/jazz.xml" gives "jazz"; the full
    // path is its location and its serial is 0.
    rec.name = fs::path(path).stem().string();
    rec.location = path;
    rec.serial = 0;
    rec.type = CollectionManager::CT_VirtualTracks;
    // Any failure to add the record is reported as the file being already imported.
    if (!home.Sql().AddCollectionRecord(rec)) return ctx.Fail("already imported as a collection: " + file);
    CollectionManager manager(&home.Sql(), nullptr, ConfigFor(home));
    CliProgressBar bar;
    bar.Update("Importing", 0, static_cast<long>(records.size()), true);
    manager.ImportFullTrackRecordCollection(rec.ID, records);
    bar.Finish();
    TracksFilter filter;
    filter.collectionID.Set(rec.ID, 1);
    // The count comes from the library after the import, so it can be lower than the records read;
    // the text output shows both, e.g. "95 of 100 records imported".
    int added = home.Sql().CountTracks(filter);
    if (ctx.json)
        ctx.PrintJson({{"records", added}});
    else
        *ctx.out << added << " of " << records.size() << " records imported into collection " << rec.ID << " ("
                 << rec.name << ")\n";
    return 0;
}

// Each line registers a command with the table when the static objects of this file are
// initialised.
HARMORIA_CLI_COMMAND("scan", "scan PATH...", Scan);
HARMORIA_CLI_COMMAND("update", "update [--quick] [ID...]", Update);
HARMORIA_CLI_COMMAND("collections", "collections", Collections);
HARMORIA_CLI_COMMAND("import", "import FILE", Import);

}  // namespace
