/*
 * Tests FileSystem's path-kind queries, the lower-cased tail helper and the private temporary
 * folder. The folder check runs in a forked child, so the parent can see the at-exit removal after
 * the child has ended.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/FileSystem.h"

TEST(FileSystem, TellsFilesFromFolders) {
    const std::string dir = ::testing::TempDir() + "fs_kinds";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/a.txt";
    std::ofstream(file) << "x";
    struct Case { std::string path; bool exists, isFile, isFolder; };
    // An empty path counts as neither existing, a file nor a folder.
    const Case cases[] = {
        {file, true, true, false},
        {dir, true, false, true},
        {dir + "/missing", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystem::Exists(c.path), c.exists);
        EXPECT_EQ(FileSystem::IsFile(c.path), c.isFile);
        EXPECT_EQ(FileSystem::IsFolder(c.path), c.isFolder);
    }
    std::filesystem::remove_all(dir);
}

TEST(FileSystem, LowerTail) {
    // LowerTail keeps the last n characters and lowers them, so 4 of "/music/Song.MP3" gives
    // ".mp3"; asking for 4 of a 3-character string gives empty rather than the whole string.
    EXPECT_EQ(FileSystem::LowerTail("/music/Song.MP3", 4), ".mp3");
    EXPECT_EQ(FileSystem::LowerTail("a.XM", 3), ".xm");
    EXPECT_EQ(FileSystem::LowerTail(".xm", 4), "");
}

// The folder is the process's own (owner-only) and goes, with what was left in it, when
// the process ends.
TEST(FileSystem, PrivateTempFolderIsOwnerOnlyAndRemovedAtExit) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports over the pipe: one flag character for the owner-only check, then the
    // folder path.
    if (child == 0) {
        close(fds[0]);
        const std::string folder = FileSystem::PrivateTempFolder();
        std::ofstream(folder + "left.txt") << "left behind";
        struct stat st {};
        const bool ownerOnly = stat(folder.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700;
        const std::string report = (ownerOnly ? "1" : "0") + folder;
        // _exit skips at-exit handlers, so a failed write ends without the removal; the std::exit
        // below is what runs them.
        if (write(fds[1], report.data(), report.size()) < 0) _exit(3);
        close(fds[1]);
        std::exit(0);  // runs the at-exit removal
    }
    close(fds[1]);
    std::string report;
    char buf[512];
    // Reads until end of file, which comes only once the child closes its write end and the parent
    // has closed its own copy above.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_GT(report.size(), 1u);
    EXPECT_EQ(report[0], '1');
    // Everything after the flag character is the folder path, which must be gone once the child
    // has exited.
    const std::string folder = report.substr(1);
    EXPECT_NE(folder.find("harmoria-"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder));
}
