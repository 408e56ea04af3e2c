/*
 * Runs the built command-line program as a child process, mostly with --json, and checks both its
 * JSON reports and the SQLite library it leaves in the given home folder. The cases cover folder
 * scans, full and quick updates, importing an XML track list, a scan killed midway, a lock held by
 * another process, refusal of a whole multi-folder scan, and writes failing on a full disk. Cli
 * prepends the program path, the home and --json to each command; Sqlite reads the database
 * through the sqlite3 shell in read-only mode; FillWithCopies makes many small tagged mp3 files.
 * The progress bar source is compiled into this test to check its line format directly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

// The progress bar is part of the program, not of a library: built here for its test.
#include "cli/CliProgressBar.cpp"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The program is taken from the build tree, so it must be built before these tests run.
const std::string kCli = std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli";

struct CliRun {
    int rc = -1;
    json doc;
    std::string out;
};

// Parsing is called with exceptions off, so output that is not JSON gives a discarded value
// instead of throwing, and tests can still check the exit code and print the raw output.
CliRun Cli(const std::string& home, std::vector<std::string> args) {
    std::vector<std::string> argv = {kCli, "--home", home, "--json"};
    argv.insert(argv.end(), args.begin(), args.end());
    CliRun r;
    r.rc = testsupport::RunProgram(argv, &r.out);
    r.doc = json::parse(r.out, nullptr, false);
    return r;
}

// Read-only mode keeps these checks from writing to the library under test. Trailing line ends are
// stripped so results compare exactly; several columns come back joined by "|".
std::string Sqlite(const std::string& db, const std::string& sql) {
    std::string out;
    testsupport::RunProgram({"sqlite3", "-readonly", db, sql}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Fills a folder with copies of one small tagged mp3.
void FillWithCopies(const std::string& folder, int count) {
    fs::create_directories(folder);
    // The source file sits in the parent of the folder, so it is not scanned along with the
    // copies.
    std::string base = folder + "/../base.mp3";
    ASSERT_TRUE(testsupport::MakeTone(base, 440, 0.3, -6.0, {"-metadata", "title=Copy", "-metadata", "artist=Band"}));
    for (int i = 0; i < count; ++i) {
        // Copies are spread 100 per subfolder: d0 holds t0 to t99, d1 holds t100 to t199, and so
        // on, so 3000 files make d0 to d29. Each subfolder is created at its first index, before
        // any copy goes into it.
        std::string sub = folder + "/d" + std::to_string(i / 100);
        if (i % 100 == 0) fs::create_directories(sub);
        fs::copy_file(base, sub + "/t" + std::to_string(i) + ".mp3");
    }
}

}  // namespace

TEST(CliCollections, ScanUpdateAndList) {
    testsupport::TempDir dir;
    std::string music = dir.path() + "/music";
    fs::create_directories(music);
    ASSERT_TRUE(testsupport::MakeTone(music + "/a.mp3", 440, 0.5, -6.0, {"-metadata", "title=Alpha"}));
    ASSERT_TRUE(testsupport::MakeTone(music + "/c.flac", 440, 0.5, -6.0, {"-metadata", "title=Gamma"}));
    testsupport::WriteFile(music + "/b.txt", "text");
    testsupport::WriteFile(music + "/x.mp3", std::string(1023, 'x'));
    std::string home = dir.path() + "/home";

    CliRun scan = Cli(home, {"scan", music + "/"});
    ASSERT_EQ(scan.rc, 0) << scan.out;
    // The folder holds four files, and three count as media by extension. x.mp3 is not real audio,
    // so it is the one failure and two are added.
    EXPECT_EQ(scan.doc["files"], 4);
    EXPECT_EQ(scan.doc["mediaFiles"], 3);
    EXPECT_EQ(scan.doc["added"], 2);
    EXPECT_EQ(scan.doc["failed"], 1);
    EXPECT_EQ(scan.doc["removed"], 0);
    EXPECT_TRUE(scan.doc["seconds"].is_number());
    ASSERT_EQ(scan.doc["collections"].size(), 1u);
    // The trailing slash given on the command line is not kept in the stored path.
    EXPECT_EQ(scan.doc["collections"][0]["path"], music);
    EXPECT_EQ(scan.doc["collections"][0]["kind"], 1);
    const int id = scan.doc["collections"][0]["id"];

    // Scanning the same folder again updates the collection instead of adding one.
    fs::remove(music + "/c.flac");
    // Scanning the same folder again must reuse the collection id. The deleted c.flac counts as
    // removed, and a.mp3 as updated.
    CliRun again = Cli(home, {"scan", music});
    ASSERT_EQ(again.rc, 0) << again.out;
    EXPECT_EQ(again.doc["collections"][0]["id"], id);
    EXPECT_EQ(again.doc["removed"], 1);
    EXPECT_EQ(again.doc["updated"], 1);
    EXPECT_EQ(again.doc["added"], 0);

    ASSERT_TRUE(testsupport::MakeTone(music + "/n.ogg", 440, 0.5, -6.0, {}));
    // A quick update adds the new file and does not count the unchanged a.mp3 as updated.
    CliRun quick = Cli(home, {"update", "--quick"});
    ASSERT_EQ(quick.rc, 0) << quick.out;
    EXPECT_EQ(quick.doc["added"], 1);
    EXPECT_EQ(quick.doc["updated"], 0);

    CliRun list = Cli(home, {"collections"});
    ASSERT_EQ(list.rc, 0) << list.out;
    ASSERT_EQ(list.doc.size(), 1u);
    EXPECT_EQ(list.doc[0]["id"], id);
    EXPECT_EQ(list.doc[0]["tracks"], 2);
    EXPECT_EQ(list.doc[0]["kind"], 1);
    for (const char* key : {"name", "path", "duration", "size"}) EXPECT_TRUE(list.doc[0].contains(key)) << key;

    // Errors: a missing folder, an unknown collection, bad usage.
    EXPECT_EQ(Cli(home, {"scan", dir.path() + "/nowhere"}).rc, 1);
    EXPECT_EQ(Cli(home, {"update", "999"}).rc, 1);
    EXPECT_EQ(Cli(home, {"update", "abc"}).rc, 2);
    EXPECT_EQ(Cli(home, {"scan"}).rc, 2);
}

TEST(CliCollections, ImportMakesAVirtualTracksCollection) {
    testsupport::TempDir dir;
    std::string home = dir.path() + "/home";
    std::string list = dir.path() + "/Friends Music.xtc";
    testsupport::WriteFile(list,
                           "<fulltrackcollection>"
                           "<fulltrackrecord><trackname>One</trackname><tracklocation>/far/away/one.mp3</tracklocation>"
                           "<trackduration>201</trackduration><trackrating>100</trackrating><artistname>Far Band</artistname>"
                           "<albumname>Far Album</albumname><genrename>Rock</genrename></fulltrackrecord>"
                           "<FULLTRACKRECORD><TRACKNAME>Two</TRACKNAME><TRACKLOCATION>/far/away/two.flac</TRACKLOCATION>"
                           "</FULLTRACKRECORD>"
                           "</fulltrackcollection>");
    CliRun imp = Cli(home, {"import", list});
    ASSERT_EQ(imp.rc, 0) << imp.out;
    EXPECT_EQ(imp.doc["records"], 2);
    CliRun cols = Cli(home, {"collections"});
    ASSERT_EQ(cols.doc.size(), 1u);
    EXPECT_EQ(cols.doc[0]["kind"], 4);
    // The collection gets kind 4 and the list file's name without its extension.
    EXPECT_EQ(cols.doc[0]["name"], "Friends Music");
    EXPECT_EQ(cols.doc[0]["tracks"], 2);
    // Duration and rating are stored as given in the file.
    EXPECT_EQ(Sqlite(home + "/music.mdb", "SELECT Duration, Rating FROM Tracks WHERE Name='One'"), "201|100");
    // The same file twice is refused; an update never wipes its tracks (no folder to walk).
    EXPECT_EQ(Cli(home, {"import", list}).rc, 1);
    // An update of an imported collection has no folder to walk, so it must remove nothing and
    // leave both tracks.
    CliRun upd = Cli(home, {"update", std::to_string(cols.doc[0]["id"].get<int>())});
    EXPECT_EQ(upd.rc, 0) << upd.out;
    EXPECT_EQ(upd.doc["removed"], 0);
    EXPECT_EQ(Sqlite(home + "/music.mdb", "SELECT count(*) FROM Tracks"), "2");
    EXPECT_EQ(Cli(home, {"import", dir.path() + "/missing.xtc"}).rc, 1);

    // A damaged file imports what comes before the fault; one without any record is an error.
    std::string cut = dir.path() + "/cut.xtc";
    testsupport::WriteFile(cut, "<fulltrackcollection><fulltrackrecord><trackname>Kept</trackname>"
                                "<tracklocation>/far/kept.mp3</tracklocation></fulltrackrecord><fulltrackrecord><trackn");
    CliRun partial = Cli(home, {"import", cut});
    EXPECT_EQ(partial.rc, 0) << partial.out;
    // Only at least one record is required, because how much of a cut-off record is kept is not
    // fixed.
    EXPECT_GE(partial.doc["records"].get<int>(), 1);
    std::string junk = dir.path() + "/junk.xtc";
    testsupport::WriteFile(junk, "not xml at all");
    EXPECT_EQ(Cli(home, {"import", junk}).rc, 1);
}

TEST(CliCollections, KilledScanLeavesASoundLibraryAndTheNextScanCompletes) {
    testsupport::TempDir dir;
    std::string music = dir.path() + "/music";
    const int kFiles = 3000;
    FillWithCopies(music, kFiles);
    std::string home = dir.path() + "/home";
    std::string db = home + "/music.mdb";

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, output is sent to /dev/null and the program is exec'd. If exec fails,
    // _exit(127) leaves without running the test framework's code twice.
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(kCli.c_str(), kCli.c_str(), "--home", home.c_str(), "scan", music.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Kill it as soon as a first part of the files is in, without a chance to clean up.
    int stored = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The library is polled every 5 ms, for up to 60 s, until at least one track is stored.
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(db)) stored = atoi(Sqlite(db, "SELECT count(*) FROM Tracks").c_str());
        if (stored > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGKILL gives the program no chance to finish a transaction or clean up. WIFSIGNALED then
    // proves it was killed rather than having finished first.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the scan ended before it could be killed";
    int kept = atoi(Sqlite(db, "SELECT count(*) FROM Tracks").c_str());
    EXPECT_LT(kept, kFiles);
    // The killed run must leave a database that passes integrity_check and can still be read.
    EXPECT_EQ(Sqlite(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Cli(home, {"collections"}).rc, 0);

    CliRun scan = Cli(home, {"scan", music});
    ASSERT_EQ(scan.rc, 0) << scan.out;
    EXPECT_EQ(scan.doc["mediaFiles"], kFiles);
    // The rerun must store each file exactly once: equal total and distinct path counts rule out
    // duplicates left over from the killed run.
    EXPECT_EQ(Sqlite(db, "SELECT count(*), count(DISTINCT Path) FROM Tracks"),
              std::to_string(kFiles) + "|" + std::to_string(kFiles));
    EXPECT_EQ(Sqlite(db, "PRAGMA integrity_check"), "ok");
}

TEST(CliCollections, ProgressBarDrawsOnlyOnATerminal) {
    // Through a pipe (not a terminal) the scan writes nothing to standard error.
    testsupport::TempDir dir;
    fs::create_directories(dir.path() + "/m");
    testsupport::WriteFile(dir.path() + "/m/a.mp3", std::string(2048, 'x'));
    std::string err = dir.file("err.txt");
    // The shell command quotes each path, discards standard output and sends standard error to a
    // file. That file must be empty, since no bar is drawn when standard error is not a terminal.
    std::string cmd = "'" + kCli + "' --home '" + dir.path() + "/h' scan '" + dir.path() + "/m' >/dev/null 2>'" + err + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(testsupport::ReadFile(err), "");

    // The line itself: label, bar, counts, percentage and rate, within the width.
    std::string line = CliProgressBar::Format("Scanning", 250, 1000, 2.0, 60);
    EXPECT_EQ(line.rfind("Scanning [", 0), 0u) << line;
    EXPECT_NE(line.find("250/1000"), std::string::npos) << line;
    EXPECT_NE(line.find("25.0%"), std::string::npos) << line;
    EXPECT_NE(line.find("125/s"), std::string::npos) << line;
    EXPECT_LE(line.size(), 59u);
    // No total yet, and no time yet: no bar and no division by zero.
    std::string counting = CliProgressBar::Format("Counting", 12, 0, 0.0, 60);
    EXPECT_EQ(counting.find('['), std::string::npos) << counting;
    EXPECT_NE(counting.find("12 0/s"), std::string::npos) << counting;
}

TEST(CliCollections, ChangingCommandsWaitForNobodyAndRefuseWhileTheLibraryIsInUse) {
    testsupport::TempDir dir;
    std::string home = dir.path() + "/home";
    std::string music = dir.path() + "/music";
    fs::create_directories(home);
    fs::create_directories(music);
    // Whoever changes the library (the desktop program) holds the home's lock.
    int fd = open((home + "/library.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    // Scan and update must fail at once with code 1 rather than wait for the lock, while the
    // read-only collections command still works.
    EXPECT_EQ(Cli(home, {"scan", music}).rc, 1);
    EXPECT_EQ(Cli(home, {"update"}).rc, 1);
    EXPECT_EQ(Cli(home, {"collections"}).rc, 0);  // reading goes on
    // Closing the descriptor drops the flock, and the scan then succeeds.
    close(fd);
    EXPECT_EQ(Cli(home, {"scan", music}).rc, 0);
}

// "scan A B" with B refused adds nothing: every folder is checked before any is added.
TEST(CliCollections, ScanWithOneRefusedFolderAddsNone) {
    testsupport::TempDir dir;
    std::string music = dir.path() + "/music";
    fs::create_directories(music);
    testsupport::WriteFile(music + "/a.mp3", "x");
    std::string home = dir.path() + "/home";
    // The second folder is refused, and the whole command must fail without adding the first
    // folder either. The collections list afterwards must be an empty array.
    CliRun scan = Cli(home, {"scan", music, "/proc"});
    EXPECT_NE(scan.rc, 0);
    CliRun list = Cli(home, {"collections"});
    ASSERT_EQ(list.rc, 0) << list.out;
    EXPECT_TRUE(list.doc.is_array() && list.doc.empty()) << list.out;
}

// The library's disk refuses writes in the middle of a scan (a file-size limit makes
// writes fail as on a full disk): the scan says why, exits non-zero, counts only what
// was stored, and a scan with room again completes the job.
TEST(CliCollections, WriteErrorStopsTheScanWithItsCause) {
    testsupport::TempDir dir;
    std::string music = dir.path() + "/music";
    const int kFiles = 1500;
    FillWithCopies(music, kFiles);
    std::string home = dir.path() + "/home";
    std::string db = home + "/music.mdb";
    std::string empty = dir.path() + "/empty";
    fs::create_directories(empty);
    testsupport::WriteFile(empty + "/x.txt", "x");
    // This first scan creates the library, so its size can be measured before the limit is set.
    ASSERT_EQ(Cli(home, {"scan", empty}).rc, 0);  // makes the library
    auto size = [](const std::string& p) {
        std::error_code ec;
        auto s = fs::file_size(p, ec);
        return ec ? 0 : static_cast<long long>(s);
    };
    // The limit is the larger of the database and its -wal file plus 100 KiB, so the scan stores
    // some tracks before a write goes past the limit and fails as on a full disk.
    const long long limit = std::max(size(db), size(db + "-wal")) + 100 * 1024;
    std::string out;
    // prlimit sets the file-size limit on the program it runs. The output must include "File too
    // large", the system's text for that error.
    int rc = testsupport::RunProgram({"sh", "-c", "exec prlimit --fsize=" + std::to_string(limit) + " '" + kCli +
                                                      "' --home '" + home + "' scan '" + music + "' 2>&1"},
                                     &out);
    EXPECT_NE(rc, 0) << out;
    EXPECT_NE(out.find("File too large"), std::string::npos) << out;
    const size_t at = out.find(" added,");
    ASSERT_NE(at, std::string::npos) << out;
    // The added count is the word before " added,": for "... 412 added, ..." the search backs up
    // to the space before 412 and takes the text between.
    const size_t from = out.rfind(' ', at - 1) + 1;
    const int added = atoi(out.substr(from, at - from).c_str());
    EXPECT_LT(added, kFiles);
    // The reported count must match what the database really holds, so the report counts only
    // stored tracks.
    EXPECT_EQ(Sqlite(db, "SELECT count(*) FROM Tracks"), std::to_string(added)) << out;
    EXPECT_EQ(Sqlite(db, "PRAGMA integrity_check"), "ok");

    // Without the limit, a rescan stores all 1500 files.
    CliRun again = Cli(home, {"scan", music});
    ASSERT_EQ(again.rc, 0) << again.out;
    EXPECT_EQ(Sqlite(db, "SELECT count(*) FROM Tracks"), std::to_string(kFiles));
}
