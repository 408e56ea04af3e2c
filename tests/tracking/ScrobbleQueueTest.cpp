/*
 * Exercises ScrobbleQueue on its own, without any network or service. Plays that are added, peeked
 * and removed by id are saved to a JSON file with owner-only permissions. A new instance reads
 * them back in order, with every field, and marks them as resent. A queue with a size limit drops
 * its oldest plays, and a file that cannot be read is renamed with a ".bad" suffix before the
 * queue starts empty.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "tracking/ScrobbleQueue.h"

namespace {

// T1 gets no album and track number 0 while the others get "Alb" and 4, so both empty and filled
// fields are checked after reloading.
ScrobblePlay Play(const std::string& title, std::uint32_t start) {
    ScrobblePlay p;
    p.artist = "Art\xC3\xADst \"q\"";
    p.title = title;
    p.album = title == "T1" ? "" : "Alb";
    p.startTime = start;
    p.duration = 123;
    p.trackNumber = title == "T1" ? 0 : 4;
    return p;
}

std::vector<std::string> Titles(const ScrobbleQueue& q) {
    std::vector<std::string> out;
    // Peek(100) asks for more plays than any test adds, so it returns the whole queue in order.
    for (const ScrobblePlay& p : q.Peek(100)) out.push_back(p.title);
    return out;
}

TEST(ScrobbleQueue, KeepsPlaysAcrossRunsInOrderWithEveryField) {
    testsupport::TempDir dir;
    const std::string path = dir.file("queue.json");
    {
        ScrobbleQueue q(path);
        for (int i = 1; i <= 4; ++i) q.Add(Play("T" + std::to_string(i), 1000 + i));
        const auto plays = q.Peek(2);
        ASSERT_EQ(plays.size(), 2u);
        EXPECT_FALSE(plays[0].resent);
        // Removal is by id, so only T2 leaves, not the front of the queue.
        q.Remove({plays[1].id});  // the second went, the others wait
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ScrobbleQueue again(path);
    EXPECT_EQ(Titles(again), (std::vector<std::string>{"T1", "T3", "T4"}));
    const auto plays = again.Peek(3);
    // Plays loaded from the file are marked resent, unlike freshly added ones.
    EXPECT_TRUE(plays[0].resent);  // saved by an earlier run
    EXPECT_EQ(plays[0].artist, "Art\xC3\xADst \"q\"");
    EXPECT_EQ(plays[0].album, "");
    EXPECT_EQ(plays[0].trackNumber, 0);
    EXPECT_EQ(plays[1].album, "Alb");
    EXPECT_EQ(plays[1].startTime, 1003u);
    EXPECT_EQ(plays[1].duration, 123u);
    EXPECT_EQ(plays[1].trackNumber, 4);
    // Nothing but the queue is left in the folder (no temporary files).
    std::string listing;
    testsupport::RunProgram({"ls", "-A", dir.path()}, &listing);
    EXPECT_EQ(listing, "queue.json\n");
}

TEST(ScrobbleQueue, AFullQueueGivesUpItsOldestPlay) {
    // Limit of 3 with an empty path: adding five plays leaves the last three.
    ScrobbleQueue q("", 3);
    for (int i = 1; i <= 5; ++i) q.Add(Play("T" + std::to_string(i), 1000 + i));
    EXPECT_EQ(Titles(q), (std::vector<std::string>{"T3", "T4", "T5"}));
}

TEST(ScrobbleQueue, AnUnreadableFileIsMovedAsideNotOverwritten) {
    testsupport::TempDir dir;
    const std::string path = dir.file("queue.json");
    // One file is valid JSON with a number where a string belongs, the other is not JSON at all;
    // both must be moved aside untouched.
    for (const std::string& text : {std::string("{\"plays\":[{\"artist\":1}]}"), std::string("not json")}) {
        ASSERT_TRUE(testsupport::WriteFile(path, text));
        ScrobbleQueue q(path);
        EXPECT_EQ(q.Size(), 0u);
        EXPECT_EQ(testsupport::ReadFile(path + ".bad"), text);
        q.Add(Play("T1", 1));
        // Add saves to the original path, so a fresh instance finds one play there.
        EXPECT_EQ(ScrobbleQueue(path).Size(), 1u);
        unlink(path.c_str());
    }
}

}  // namespace
