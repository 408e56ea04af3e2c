/*
 * Runs the discid command on a two-track table of contents and checks its JSON reply, then checks
 * that malformed arguments end with status 2 and inconsistent offsets with status 1.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {
int Cli(const std::vector<std::string>& args, std::string* out = nullptr) {
    // Static, so every call in this process uses the same home folder.
    static testsupport::TempDir home;
    std::vector<std::string> argv = {std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli", "--home", home.path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProgram(argv, out);
}
}  // namespace

TEST(CliDisc, DiscIdOfATableOfContents) {
    std::string out;
    // The arguments are first track, last track, lead-out, then one offset per track; the query's
    // last number is the length in seconds, 22500/75 - 150/75 = 298.
    ASSERT_EQ(Cli({"--json", "discid", "1", "2", "22500", "150", "10875"}, &out), 0);
    EXPECT_EQ(out, "{\"discid\":\"0c012a02\",\"query\":\"cddb query 0c012a02 2 150 10875 298\"}\n");
    const struct {
        std::vector<std::string> args;
        int status;
    } bad[] = {
        {{"discid", "1", "2", "22500", "150"}, 2},               // one offset short
        {{"discid", "2", "1", "22500", "150"}, 2},               // last before first
        {{"discid", "1", "1", "x", "150"}, 2},                   // not a number
        {{"discid", "1", "2", "22500", "10875", "150"}, 1},      // offsets not rising
        {{"discid", "1", "1", "100", "150"}, 1},                 // lead-out before the track
    };
    // Every case has at least five arguments, so b.args[4] always exists to label a failure.
    for (const auto& b : bad) EXPECT_EQ(Cli(b.args), b.status) << b.args[4];
}
