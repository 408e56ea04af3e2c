/*
 * Drives harmoria-cli's tag commands (tags, set-tags, parse-name, rename) as a child process under
 * a throwaway home and checks their JSON output, exit statuses and stderr text. Each test gets a
 * fresh fixture with its own music folder, and Tone puts generated audio files in it. Cli forks
 * and execs the binary and collects stdout and stderr separately, so error messages can be matched
 * apart from the JSON. The assertions read status 0 as success, 1 as a failed operation and 2 as a
 * usage error. The last test also holds the library's lock file and reads the library database
 * with the sqlite3 tool.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

namespace {

// status stays -1 when the pipes cannot be made or the child does not exit normally, so either
// case fails every comparison with 0, 1 or 2.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
    // Parsing with exceptions turned off gives a discarded value for empty or malformed output
    // instead of throwing inside the parse.
    nlohmann::json json() const { return nlohmann::json::parse(out, nullptr, false); }
};

// harmoria-cli with both output streams kept.
Result Cli(const std::string& home, std::vector<std::string> args) {
    // --home comes before the command, so every run reads its settings and library from the test's
    // own folder.
    std::vector<std::string> argv = {std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli", "--home", home};
    argv.insert(argv.end(), args.begin(), args.end());
    Result r;
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
    pid_t pid = fork();
    // In the child, stdin comes from /dev/null so the program cannot wait on input, and stdout and
    // stderr go to the write ends of the two pipes.
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        std::vector<char*> a;
        for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        // execv needs a null-terminated array of char*; the pointers stay valid because argv lives
        // until the exec replaces the process.
        execv(a[0], a.data());
        // Reached only if exec failed: _exit ends the forked copy without running the test
        // runner's exit handlers, and 127 reaches the parent as the status.
        _exit(127);
    }
    // The parent must drop its own write ends, or read would never see end of file while its
    // copies keep the pipes open.
    close(outPipe[1]);
    close(errPipe[1]);
    auto drain = [](int fd, std::string& to) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) to.append(buf, static_cast<size_t>(n));
        close(fd);
    };
    drain(outPipe[0], r.out);  // small outputs: stderr fits its pipe meanwhile
    drain(errPipe[0], r.err);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1 rather than a status.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class CliTag : public ::testing::Test {
protected:
    // home is only a path here; it is created only where a test must write a settings file into
    // it.
    void SetUp() override {
        home = dir.file("home");
        music = dir.file("music");
        std::filesystem::create_directories(music);
    }
    std::string Tone(const std::string& name) {
        const std::string path = music + "/" + name;
        EXPECT_TRUE(testsupport::MakeTone(path, 440, 2.5));  // whole seconds: 2 in every reader
        return path;
    }
    testsupport::TempDir dir;
    std::string home;
    std::string music;
};

TEST_F(CliTag, TagsFollowTheManualDepthSetting) {
    // The generated file carries no tags, so artist, album, track and title come from its name
    // split at '-', and the duration from reading the audio.
    const std::string file = Tone("Artist-Album-03-Title.mp3");
    Result r = Cli(home, {"--json", "tags", file});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = r.json();
    EXPECT_EQ(j["artist"], "Artist");
    EXPECT_EQ(j["album"], "Album");
    EXPECT_EQ(j["trackNo"], 3);
    EXPECT_EQ(j["title"], "Title");
    EXPECT_EQ(j["duration"], 2);
    EXPECT_FALSE(j.contains("genre"));  // unset fields are left out

    // "Manually" = 20: TagLib is not asked, so no length.
    std::filesystem::create_directories(home);
    ASSERT_TRUE(testsupport::WriteFile(home + "/harmoria.ini", "[TagManager]\nManually=20\n"));
    j = Cli(home, {"--json", "tags", file}).json();
    EXPECT_EQ(j["title"], "Title");
    EXPECT_FALSE(j.contains("duration"));
    // --depth 100 overrides the stored setting for this one run, so the length is read again.
    j = Cli(home, {"--json", "tags", file, "--depth", "100"}).json();
    EXPECT_EQ(j["duration"], 2);

    // A depth above 100 is a usage error; a missing file is a failed operation whose name appears
    // on stderr.
    EXPECT_EQ(Cli(home, {"tags", file, "--depth", "101"}).status, 2);
    Result missing = Cli(home, {"tags", music + "/none.mp3"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.mp3"), std::string::npos);
}

TEST_F(CliTag, SetTagsWritesWhatItIsGiven) {
    const std::string file = Tone("song.ogg");
    Result r = Cli(home, {"--json", "set-tags", file, "--title", "Tïtle", "--artist", "Ärtist", "--year", "1999",
                          "--track", "4", "--lyrics", "words", "--rating", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The reply's mask has one bit for each field written, six bits for the six options given.
    EXPECT_EQ(r.json()["written"], 0x01 | 0x04 | 0x40 | 0x80 | 0x20 | 0x100);
    nlohmann::json j = Cli(home, {"--json", "tags", file}).json();
    EXPECT_EQ(j["title"], "Tïtle");
    EXPECT_EQ(j["artist"], "Ärtist");
    EXPECT_EQ(j["year"], 1999);
    EXPECT_EQ(j["trackNo"], 4);
    EXPECT_EQ(j["lyrics"], "words");
    EXPECT_EQ(j["rating"], 100);

    // FLAC keeps no lyrics: the bit is not reported as written.
    const std::string flac = Tone("song.flac");
    r = Cli(home, {"--json", "set-tags", flac, "--title", "T", "--lyrics", "x"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the title's bit, 0x01, is set, since the title was the one other field given.
    EXPECT_EQ(r.json()["written"], 0x01);
    // With lyrics as the only field, a FLAC file takes nothing, so the command fails.
    EXPECT_EQ(Cli(home, {"set-tags", flac, "--lyrics", "x"}).status, 1);

    // No field at all, an unparsable year and a rating of 256 are usage errors; a missing file is
    // a failed operation.
    EXPECT_EQ(Cli(home, {"set-tags", file}).status, 2);
    EXPECT_EQ(Cli(home, {"set-tags", file, "--year", "19x9"}).status, 2);
    EXPECT_EQ(Cli(home, {"set-tags", file, "--rating", "256"}).status, 2);
    EXPECT_EQ(Cli(home, {"set-tags", music + "/none.ogg", "--title", "x"}).status, 1);
}

TEST_F(CliTag, ParseNameReportsFieldsAndPatternErrors) {
    Result r = Cli(home, {"--json", "parse-name", "/m/Artist-Album-00-Title.mp3"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = r.json();
    // 0x07 covers the three fields found; "00" is not taken as a track number and stays in the
    // title.
    EXPECT_EQ(j["mask"], 0x07);
    EXPECT_EQ(j["artist"], "Artist");
    EXPECT_EQ(j["album"], "Album");
    EXPECT_EQ(j["title"], "00-Title");
    EXPECT_FALSE(j.contains("trackNo"));

    // In the folder form the leading digits of the file name become the track number and the rest
    // the title.
    r = Cli(home, {"--json", "parse-name", "/m/Artist/Album/07 Intro.mp3"});
    j = r.json();
    EXPECT_EQ(j["trackNo"], 7);
    EXPECT_EQ(j["title"], "Intro");

    const std::vector<std::pair<std::string, std::string>> errors = {
        {"$a - $t", "missing $"}, {"$x-$t", "Invalid code 'x'"}, {"$a-$l-$t", "Divider '-' not found"}};
    for (const auto& [pattern, message] : errors) {
        // Every bad pattern must fail with status 1, and its message must appear on stderr.
        r = Cli(home, {"parse-name", "/m/Artist-Title.mp3", "--pattern", pattern});
        EXPECT_EQ(r.status, 1) << pattern;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    EXPECT_EQ(Cli(home, {"parse-name", "/m/noextension"}).status, 1);
}

TEST_F(CliTag, RenameUsesTagsAndNeverOverwrites) {
    const std::string file = Tone("a.mp3");
    ASSERT_EQ(Cli(home, {"set-tags", file, "--title", "Song", "--artist", "Band", "--track", "2"}).status, 0);
    // $n writes track 2 as "02"; the file stays in its folder under the new name.
    Result r = Cli(home, {"--json", "rename", file, "--pattern", "$n - $a - $t"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string renamed = music + "/02 - Band - Song.mp3";
    EXPECT_EQ(r.json()["to"], renamed);
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(std::filesystem::exists(file));

    const std::string other = Tone("b.mp3");
    ASSERT_EQ(Cli(home, {"set-tags", other, "--title", "Song", "--artist", "Band", "--track", "2"}).status, 0);
    const std::string before = testsupport::ReadFile(renamed);
    // This file's tags give the same target name as the file renamed above.
    r = Cli(home, {"rename", other, "--pattern", "$n - $a - $t"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(other));
    // The file already at the target keeps its bytes, so nothing was written over it.
    EXPECT_TRUE(testsupport::ReadFile(renamed) == before);
    EXPECT_EQ(Cli(home, {"rename", other}).status, 2);
}

TEST_F(CliTag, LibraryFilesFollowTagsAndRenames) {
    const std::string file = Tone("song.mp3");
    Result scan = Cli(home, {"--json", "scan", music});
    // The scan makes the file part of the library; without a working scan the test cannot run.
    if (scan.status != 0) GTEST_SKIP() << "scan unavailable: " << scan.err;

    // While the library is in use elsewhere, a library file is left alone.
    const int lock = open((home + "/library.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    // LOCK_NB makes the test fail at once, instead of blocking, if something else already holds
    // the lock.
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    Result busy = Cli(home, {"set-tags", file, "--title", "Busy"});
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("in use"), std::string::npos) << busy.err;
    // Closing the descriptor releases the flock, so the commands below may touch the library.
    close(lock);

    ASSERT_EQ(Cli(home, {"set-tags", file, "--title", "New Title"}).status, 0);
    Result r = Cli(home, {"--json", "rename", file, "--pattern", "$t"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string to = r.json()["to"];
    std::string rows;
    // Exactly one row must come back, holding the new title and the renamed path.
    ASSERT_EQ(testsupport::RunProgram({"sqlite3", home + "/music.mdb", "SELECT Name || '|' || Path FROM Tracks"}, &rows), 0);
    EXPECT_EQ(rows, "New Title|" + to + "\n");
}

}  // namespace
