/*
 * Tests for CollectionUpdateJob against a Library fixture. Each test writes files into the music
 * folder, registers that folder as a collection, runs a job directly or on a worker thread, and
 * then checks the job's counters and status, the captured log, the user log and what the database
 * stores. Most tests replace tag reading with factories whose readers return fixed tags,
 * optionally delayed, blocked or derived from the path, to test aborts, ordering and the matching
 * of tags to files. The last test runs the job in a child process under a file-size limit to force
 * a write failure.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "collections/CollectionTestSupport.h"
#include "collections/CollectionUpdateJob.h"
#include "support/FileSizeLimit.h"

#include <sys/stat.h>

#include <functional>

namespace fs = std::filesystem;
using colltest::Library;
using colltest::LogCapture;

namespace {

// EXPECT rather than ASSERT: a failed insert is reported, but the record is still returned so the
// test can go on.
CollectionRecord AddFolderCollection(Library& lib) {
    CollectionRecord rec;
    rec.name = "Music";
    rec.location = lib.music;
    rec.type = 1;
    EXPECT_TRUE(lib.sql.AddCollectionRecord(rec));
    return rec;
}

// The userLog callback captures lib, so the params must not outlive it.
CollectionUpdateJob::Params MakeParams(Library& lib, bool addNew, bool updateExisting, bool removeMissing) {
    CollectionUpdateJob::Params p;
    p.addNew = addNew;
    p.updateExisting = updateExisting;
    p.removeMissing = removeMissing;
    p.userLog = lib.MakeConfig().userLog;
    p.readerThreads = 2;
    return p;
}

// A reader that reports a fixed tag for every file and counts its calls.
CollectionUpdateJob::TagReaderFactory FixedReader(std::atomic<int>& calls, TagInfo tag, unsigned int mask,
                                                  int delayMs = 0) {
    // Each factory call makes a new reader, so each reader thread gets its own. The tag is copied
    // in, while calls is held by reference and must outlive the job; it is atomic because several
    // reader threads increment it.
    return [&calls, tag, mask, delayMs]() -> CollectionUpdateJob::TagReader {
        return [&calls, tag, mask, delayMs](const std::string&, TagInfo& info) {
            ++calls;
            if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            info = tag;
            return mask;
        };
    };
}

}  // namespace

// The 1023-byte file of 'x' must fail its tag read while the ffmpeg file succeeds: 2 media files,
// 1 failed, 1 added.
TEST(CollectionUpdateJob, TinyFileIsAFailureWithItsLogLine) {
    Library lib;
    testsupport::WriteFile(lib.music + "/x.mp3", std::string(1023, 'x'));
    ASSERT_TRUE(colltest::MakeTaggedFile(lib.music + "/ok.mp3", "Fine", "Someone", "Something"));
    CollectionRecord rec = AddFolderCollection(lib);
    LogCapture capture;
    CollectionUpdateJob job(rec, &lib.sql, MakeParams(lib, true, false, false));
    job.Execute();
    EXPECT_EQ(job.GetStatus(), CollectionUpdateJob::JS_Done);
    EXPECT_EQ(job.GetMediaFiles(), 2);
    EXPECT_EQ(job.GetFailed(), 1);
    EXPECT_EQ(job.GetAdded(), 1);
    EXPECT_TRUE(capture.Contains("CollectionUpdateJob::RecurseDirectories ReadTags Failure on: " + lib.music + "/x.mp3"));
    EXPECT_TRUE(capture.Contains("CollectionManagerJob::RecurseDirectories. Processing '" + lib.music + "/x.mp3'"));
    EXPECT_TRUE(capture.Contains("CollectionManagerJob::RecurseDirectories. Entering '" + lib.music + "'"));
    // Each BENCH label is checked on its own, and the streamed label names whichever one is
    // missing.
    for (const char* line : {"BENCH: Total Time: ", "BENCH: Pure Time: ", "BENCH: TrackUniqueness: ",
                             "BENCH: Notification: ", "BENCH: AddNew: ", "BENCH: ReadTime: "})
        EXPECT_TRUE(capture.Contains(line)) << line;
}

// The date is first stored as a zero DbDateTime, so the later IsZero check proves the job wrote
// it.
TEST(CollectionUpdateJob, EmptyFolderStillGetsItsDateUpdated) {
    Library lib;
    CollectionRecord rec = AddFolderCollection(lib);
    rec.dateUpdated = DbDateTime();
    ASSERT_TRUE(lib.sql.UpdateCollectionRecord(rec));
    LogCapture capture;
    CollectionUpdateJob job(rec, &lib.sql, MakeParams(lib, true, true, true));
    // Renamed by the user after the job took its copy: the name stays.
    CollectionRecord renamed = rec;
    // The rename happens after the job was built from rec, so the stored name must survive the
    // job's write of the date.
    renamed.name = "Renamed meanwhile";
    ASSERT_TRUE(lib.sql.UpdateCollectionRecord(renamed));
    job.Execute();
    EXPECT_EQ(job.GetStatus(), CollectionUpdateJob::JS_Done);
    CollectionRecord stored;
    ASSERT_TRUE(lib.sql.GetCollectionRecord(rec.ID, stored));
    EXPECT_FALSE(stored.dateUpdated.IsZero());
    EXPECT_EQ(stored.name, "Renamed meanwhile");
    EXPECT_TRUE(capture.Contains("BENCH: AddNew: "));  // a zero count prints, never divides by zero
    // An empty folder proves nothing about the files: the removal step was skipped.
    EXPECT_TRUE(job.RemovalSkipped());
}

// 60 files with a 50 ms read each take about 60 × 50 / 2 = 1.5 s on two readers, which leaves time
// to abort after 5 are done.
TEST(CollectionUpdateJob, AbortLeavesStateAbortedAndDateUpdatedWritten) {
    Library lib;
    for (int i = 0; i < 60; ++i) testsupport::WriteFile(lib.music + "/t" + std::to_string(i) + ".mp3", std::string(2048, 'x'));
    CollectionRecord rec = AddFolderCollection(lib);
    std::atomic<int> calls{0};
    TagInfo tag;
    tag.Title = "Slow";
    auto params = MakeParams(lib, true, false, false);
    params.tagReaders = FixedReader(calls, tag, TIF_Title, 50);
    auto progress = std::make_shared<CollectionProgress>();
    params.progress = progress;
    CollectionUpdateJob job(rec, &lib.sql, params);
    // The lambda holds job by reference, so join must happen before job goes out of scope.
    std::thread worker([&] { job.Execute(); });
    while (progress->done.load() < 5 && job.GetStatus() != CollectionUpdateJob::JS_Done)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(progress->stage.load(), CollectionProgress::AddingAndUpdating);
    EXPECT_EQ(progress->total.load(), 60);
    job.Abort();
    worker.join();
    EXPECT_EQ(job.GetStatus(), CollectionUpdateJob::JS_Aborted);
    EXPECT_LT(job.GetAdded(), 60);
    // After the abort the progress stage and count are reset to 0, yet the update date is still
    // written and the tracks added before the abort stay stored.
    EXPECT_EQ(progress->stage.load(), 0);
    EXPECT_EQ(progress->done.load(), 0);
    CollectionRecord stored;
    ASSERT_TRUE(lib.sql.GetCollectionRecord(rec.ID, stored));
    EXPECT_FALSE(stored.dateUpdated.IsZero());
    // What was added before the abort is stored.
    EXPECT_EQ(lib.TrackCount(rec.ID), job.GetAdded());
}

// Four files in the root and in b: the first run counts 1 folder (b) and reads every file once, so
// 4 calls.
TEST(CollectionUpdateJob, QuickUpdateReadsOnlyNewFilesAndKeepsWalkOrder) {
    Library lib;
    fs::create_directories(lib.music + "/b");
    for (const char* f : {"1.mp3", "2.mp3", "b/3.ogg", "b/4.wav"})
        testsupport::WriteFile(lib.music + "/" + f, std::string(2048, 'x'));
    CollectionRecord rec = AddFolderCollection(lib);
    std::atomic<int> calls{0};
    TagInfo tag;
    tag.Title = "T";
    auto params = MakeParams(lib, true, false, false);
    params.tagReaders = FixedReader(calls, tag, TIF_Title);
    CollectionUpdateJob first(rec, &lib.sql, params);
    first.Execute();
    EXPECT_EQ(first.GetAdded(), 4);
    EXPECT_EQ(first.GetFolders(), 1);
    EXPECT_EQ(first.GetFiles(), 4);
    EXPECT_EQ(calls.load(), 4);

    testsupport::WriteFile(lib.music + "/b/5.mp3", std::string(2048, 'x'));
    calls = 0;
    CollectionUpdateJob::Params qp = params;
    qp.removeMissing = true;
    // With only the new file unknown, the second run reads tags just once, although it counts all
    // 5 media files.
    CollectionUpdateJob quick2(rec, &lib.sql, qp);
    quick2.Execute();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(quick2.GetAdded(), 1);
    EXPECT_EQ(quick2.GetMediaFiles(), 5);
    EXPECT_EQ(lib.TrackCount(rec.ID), 5);

    // User messages come in walk order even though two threads read the tags.
    std::vector<std::string> adding;
    // rfind with position 0 is a prefix test; 8 is the length of "Adding: ".
    for (const std::string& l : lib.UserLog())
        if (l.rfind("Adding: ", 0) == 0) adding.push_back(l.substr(8));
    ASSERT_EQ(adding.size(), 5u);
    std::vector<std::string> walked;
    // A fresh walk gives the reference order; no stays false, so the walk is never cancelled.
    CollectionFolderWalker walker;
    std::atomic<bool> no{false};
    CollectionFolderWalker::Counters c;
    std::vector<CollectionFolderWalker::Entry> entries;
    walker.Walk(lib.music, no, c, entries);
    for (auto& e : entries)
        if (!e.IsFolder() && e.path != lib.music + "/b/5.mp3") walked.push_back(e.path);
    // The last Adding line comes from the quick update; the first run's 4 must match the walk
    // order.
    adding.pop_back();  // the one added by the quick update
    EXPECT_EQ(adding, walked);
}

// "  Song \r\n" must be stored trimmed as "Song".
TEST(CollectionUpdateJob, FieldEmptiedByTrimmingKeepsTheStoredValue) {
    Library lib;
    testsupport::WriteFile(lib.music + "/song.mp3", std::string(2048, 'x'));
    CollectionRecord rec = AddFolderCollection(lib);
    std::atomic<int> calls{0};
    TagInfo tag;
    tag.Title = "  Song \r\n";
    tag.Artist = "Band";
    auto params = MakeParams(lib, true, true, false);
    params.tagReaders = FixedReader(calls, tag, TIF_Title | TIF_Artist);
    CollectionUpdateJob first(rec, &lib.sql, params);
    first.Execute();
    ASSERT_EQ(first.GetAdded(), 1);
    auto tracks = lib.Tracks(rec.ID);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].name, "Song");
    const int artist = tracks[0].artID;
    EXPECT_GT(artist, 2);

    // The tag now holds only blanks for the artist: the artist is not "changed to nothing".
    tag.Artist = " \t ";
    tag.Title = "Song 2";
    params.tagReaders = FixedReader(calls, tag, TIF_Title | TIF_Artist);
    CollectionUpdateJob second(rec, &lib.sql, params);
    second.Execute();
    EXPECT_EQ(second.GetUpdated(), 1);
    tracks = lib.Tracks(rec.ID);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].name, "Song 2");
    EXPECT_EQ(tracks[0].artID, artist);
    auto log = lib.UserLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Update: " + lib.music + "/song.mp3"), log.end());
}

// 700 empty files read by 3 threads and written in batches of 50; each title is the file's own
// name, so a name that differs from its location's last part means a tag was stored on the wrong
// file.
TEST(CollectionUpdateJob, EveryFileGetsItsOwnTagsWhenReadersRunFarAhead) {
    Library lib;
    const int kFiles = 700;  // more than the readers may run ahead
    for (int i = 0; i < kFiles; ++i) testsupport::WriteFile(lib.music + "/f" + std::to_string(i) + ".mp3", "");
    CollectionRecord rec = AddFolderCollection(lib);
    auto params = MakeParams(lib, true, false, false);
    params.readerThreads = 3;
    params.batchRows = 50;
    params.tagReaders = [] {
        return CollectionUpdateJob::TagReader([](const std::string& path, TagInfo& info) {
            info.Title = path.substr(path.rfind('/') + 1);
            info.Size = 1;
            return static_cast<unsigned int>(TIF_Title | TIF_Size);
        });
    };
    CollectionUpdateJob job(rec, &lib.sql, params);
    job.Execute();
    EXPECT_EQ(job.GetAdded(), kFiles);
    auto tracks = lib.Tracks(rec.ID);
    ASSERT_EQ(static_cast<int>(tracks.size()), kFiles);
    for (const TrackRecord& t : tracks) EXPECT_EQ(lib.music + "/" + t.name, t.location);
}

// A reader hung on a dead network file must not hold up a cancel: the writer stops
// waiting for it, and the job ends while the read is still stuck.
TEST(CollectionUpdateJob, AbortIsPromptWhileATagReadHangs) {
    Library lib;
    for (int i = 0; i < 4; ++i) testsupport::WriteFile(lib.music + "/t" + std::to_string(i) + ".mp3", "x");
    CollectionRecord rec = AddFolderCollection(lib);
    // The flags are shared_ptr copies inside the reader, because the stuck read can still be
    // running after the job and this test's locals are gone.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto entered = std::make_shared<std::atomic<int>>(0);
    auto params = MakeParams(lib, true, false, false);
    params.readerThreads = 1;
    params.tagReaders = [release, entered]() -> CollectionUpdateJob::TagReader {
        return [release, entered](const std::string&, TagInfo& info) {
            ++*entered;
            while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            info.Title = "late";
            return static_cast<unsigned int>(TIF_Title);
        };
    };
    CollectionUpdateJob job(rec, &lib.sql, params);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        job.Execute();
        finished = true;
    });
    while (*entered == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    job.Abort();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // prompt is sampled before release, so a job that ended only because the read was released
    // does not pass.
    const bool prompt = finished;
    *release = true;  // let the stuck read end in any case
    worker.join();
    EXPECT_TRUE(prompt) << "the job waited for the hung read";
    EXPECT_EQ(job.GetStatus(), CollectionUpdateJob::JS_Aborted);
    // No read ever finished, so nothing was added.
    EXPECT_EQ(job.GetAdded(), 0);
}

namespace {
// Returns 0 when stat fails, for example when no -wal file exists yet, so max below picks
// whichever file is there.
off_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}
}  // namespace

// The library's disk refuses a write in the middle of a scan: the job stops with the
// system's cause, counts only what was stored, and a scan with room again finishes.
TEST(CollectionUpdateJob, WriteErrorStopsTheScanWithTruthfulCounts) {
    Library lib;
    const int kFiles = 1500;
    // The 180-character names make the stored paths long, so the small headroom runs out partway
    // through the 1500 files.
    const std::string longName(180, 'n');
    for (int i = 0; i < kFiles; ++i)
        testsupport::WriteFile(lib.music + "/" + longName + std::to_string(i) + ".mp3", "x");
    CollectionRecord rec = AddFolderCollection(lib);
    std::atomic<int> calls{0};
    TagInfo tag;
    tag.Title = "T";
    auto params = MakeParams(lib, true, false, false);
    params.tagReaders = FixedReader(calls, tag, TIF_Title);
    params.batchRows = 100;
    const std::string db = lib.sql.GetDatabasePath();
    const std::string report = lib.home.path() + "/report.txt";
    // The limit is the larger of the database and WAL sizes plus 150 × 1024 = 153600 bytes.
    const off_t limit = std::max(FileSize(db), FileSize(db + "-wal")) + 150 * 1024;
    // The job runs in a child with its own SQLManager on the same database; 10 and 11 tell a
    // failed Init or a failed report apart from success.
    int code = testsupport::FileSizeLimit::InChild(limit, [&] {
        SQLManager sql;
        if (!sql.Init(db)) return 10;
        CollectionUpdateJob job(rec, &sql, params);
        job.Execute();
        // The soft limit is raised to the hard one before the report is written, or the report
        // could hit the same limit; if getrlimit fails, the infinite initial values are used.
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        getrlimit(RLIMIT_FSIZE, &unlimited);
        unlimited.rlim_cur = unlimited.rlim_max;
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::ofstream out(report);
        out << job.GetAdded() << "\n" << job.GetFailed() << "\n" << job.GetError() << "\n";
        return out.good() ? 0 : 11;
    });
    ASSERT_EQ(code, 0);
    std::ifstream in(report);
    int added = -1, failed = -1;
    std::string error;
    in >> added >> failed;
    in.ignore();
    std::getline(in, error);
    EXPECT_NE(error.find(strerror(EFBIG)), std::string::npos) << error;
    EXPECT_NE(error.find(lib.music), std::string::npos) << error;
    EXPECT_LT(added, kFiles);
    EXPECT_EQ(lib.TrackCount(rec.ID), added) << "only what was stored is counted as added";

    // In the parent, with no limit, a second scan must add exactly the files the first one did not
    // store, reaching all 1500.
    CollectionUpdateJob again(rec, &lib.sql, params);
    again.Execute();
    EXPECT_EQ(again.GetError(), "");
    EXPECT_EQ(again.GetAdded(), kFiles - added);
    EXPECT_EQ(lib.TrackCount(rec.ID), kFiles);
}
