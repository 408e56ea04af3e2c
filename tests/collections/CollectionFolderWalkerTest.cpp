/*
 * Checks how a path's media type is found, and how CollectionFolderWalker walks a folder tree into
 * counters and an entry list. The walker is given an abort flag, a Counters struct and an entry
 * vector; entries begin with the root folder and then list media files. The tests cover symbolic
 * links, a loop back to the root, very long paths, an abort raised before the walk, and a root
 * that does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "collections/CollectionFolderWalker.h"
#include "library/DataRecords.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST(CollectionMediaType, WholePathDecides) {
    struct Case {
        const char* path;
        int type;
    } cases[] = {
        {"/m/a.mp3", 1},   {"/m/c.flac", 16}, {"/m/C.FLAC", 16}, {"/m/d.xm", 8},   {"d.xm", 0},
        {"/m/e.it", 9},    {"/m/f.avi", 102}, {"/m/g.mpeg", 101}, {"/m/b.txt", 0}, {".mp3", 0},
        {"/m/noext", 0},   {"http://x/y", 200}, {"/m/h.aiff", 7}, {"/m/i.wav", 24}, {"/m/j.mp3x", 0},
        {"/m/ap3.m", 0},  // "p3.m" occurs, but not on a slot boundary
    };
    for (const Case& c : cases) EXPECT_EQ(GetMediaTypeFromPath(c.path), c.type) << c.path;
}

TEST(CollectionFolderWalker, CountsFilesAndMediaAndSkipsFolderLinks) {
    testsupport::TempDir dir;
    std::string root = dir.path() + "/music";
    fs::create_directories(root + "/sub/deeper");
    for (const char* f : {"a.mp3", "b.txt", "c.flac", "d.xm"}) testsupport::WriteFile(root + "/" + f, "x");
    testsupport::WriteFile(root + "/sub/e.ogg", "x");
    testsupport::WriteFile(root + "/sub/deeper/f.wav", "x");
    // A loop back to the root, a link to a file and a dangling link.
    fs::create_directory_symlink(root, root + "/sub/loop");
    fs::create_symlink(root + "/a.mp3", root + "/sub/alias.mp3");
    fs::create_symlink(root + "/gone.mp3", root + "/sub/dangling.mp3");

    CollectionFolderWalker walker(nullptr);
    std::atomic<bool> abort{false};
    CollectionFolderWalker::Counters c;
    std::vector<CollectionFolderWalker::Entry> entries;
    // The trailing slash given here does not reach the paths: entries[0] is the root without it,
    // and no path holds "//".
    walker.Walk(root + "/", abort, c, entries);
    // Only two folders are counted, so the loop link back to the root is not walked into.
    EXPECT_EQ(c.folders, 2);
    // Seven files with six of them media: the text file is the only counted non-media file, so one
    // of the two file links is left out.
    EXPECT_EQ(c.files, 7);
    EXPECT_EQ(c.mediaFiles, 6);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].path, root);
    EXPECT_TRUE(entries[0].IsFolder());
    int media = 0;
    for (auto& e : entries) {
        if (e.IsFolder()) continue;
        ++media;
        EXPECT_EQ(e.path.find("//"), std::string::npos) << e.path;
    }
    EXPECT_EQ(media, 6);
}

TEST(CollectionFolderWalker, LongPathsAreWalkedWhole) {
    testsupport::TempDir dir;
    std::string deep = dir.path();
    // Twelve parts of 40 letters each add about 490 characters to the temporary folder's path.
    for (int i = 0; i < 12; ++i) deep += "/" + std::string(40, 'a' + i);  // ~500 characters
    fs::create_directories(deep);
    testsupport::WriteFile(deep + "/song.mp3", "x");
    CollectionFolderWalker walker(nullptr);
    std::atomic<bool> abort{false};
    CollectionFolderWalker::Counters c;
    std::vector<CollectionFolderWalker::Entry> entries;
    walker.Walk(dir.path(), abort, c, entries);
    ASSERT_EQ(c.mediaFiles, 1);
    // The last entry is the file's full path, and it exists, so the path was not cut short.
    EXPECT_EQ(entries.back().path, deep + "/song.mp3");
    EXPECT_TRUE(fs::exists(entries.back().path));
}

TEST(CollectionFolderWalker, AbortStopsAndMissingRootIsQuiet) {
    testsupport::TempDir dir;
    for (int i = 0; i < 5; ++i) testsupport::WriteFile(dir.file("t" + std::to_string(i) + ".mp3"), "x");
    CollectionFolderWalker walker(nullptr);
    std::atomic<bool> abort{true};
    CollectionFolderWalker::Counters c;
    std::vector<CollectionFolderWalker::Entry> entries;
    walker.Walk(dir.path(), abort, c, entries);
    // An abort raised before the walk leaves the five files uncounted.
    EXPECT_EQ(c.files, 0);
    abort = false;
    walker.Walk(dir.path() + "/missing", abort, c, entries);
    // The same Counters are reused, so zero also shows that the missing root added nothing and
    // raised no error.
    EXPECT_EQ(c.files, 0);
}
