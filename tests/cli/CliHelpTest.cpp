/*
 * Checks the help texts and the answers given before any command runs. The overview's command list
 * must name every command scripts rely on, each with a summary that fits an 80-column line. Each
 * command's own help, whether asked with --help or -h, must start with its usage line and repeat
 * that summary as a paragraph of its own. Help, --version and usage errors are checked never to
 * create the home folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

const std::string kCli = std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli";

// The commands scripts rely on; the overview lists these and any added later.
const char* const kCommands[] = {"scan",   "update", "collections", "tracks", "artists",  "albums",
                                 "genres", "years",  "months",      "tags",   "set-tags", "parse-name",
                                 "rename", "rate",   "export",      "import", "history",  "log-play",
                                 "play",   "render", "discid",      "version"};

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The overview's command lines: name and one-line summary.
std::vector<std::pair<std::string, std::string>> ListedCommands(const std::string& overview) {
    std::vector<std::pair<std::string, std::string>> listed;
    // The marker is 11 characters long, hence the substr(at + 11) below; the list ends at the
    // first empty line or at the end of the text.
    const size_t at = overview.find("\ncommands:\n");
    if (at == std::string::npos) return listed;
    std::istringstream lines(overview.substr(at + 11));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        std::istringstream words(line);
        std::string name, summary;
        // std::ws drops the spaces after the name, so the summary starts at its first word.
        words >> name >> std::ws;
        std::getline(words, summary);
        listed.emplace_back(name, summary);
    }
    return listed;
}

}  // namespace

// Help is answered before anything happens: no home folder is made, nothing is opened.
TEST(CliHelp, OverviewAndEveryCommandsHelpTouchNothing) {
    testsupport::TempDir tmp;
    const std::string home = tmp.file("home");
    // The -h run below passes no --home, so the environment points it at the same folder and the
    // final Exists check covers it too.
    testsupport::ScopedEnv harmoriaHome("HARMORIA_HOME", home);
    std::string overview;
    ASSERT_EQ(testsupport::RunProgram({kCli, "--home", home, "--help"}, &overview), 0);
    // rfind with position 0 returns 0 only when the text starts with the usage line.
    EXPECT_EQ(overview.rfind("usage: harmoria-cli [--home DIR] [--json] COMMAND [ARGS]", 0), 0u) << overview;
    std::string shortForm;
    EXPECT_EQ(testsupport::RunProgram({kCli, "-h"}, &shortForm), 0);
    EXPECT_EQ(shortForm, overview);

    const auto listed = ListedCommands(overview);
    for (const char* command : kCommands) {
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const auto& c) { return c.first == command; }))
            << command << " missing from\n" << overview;
    }
    for (const auto& [command, summary] : listed) {
        SCOPED_TRACE(command);
        EXPECT_GT(summary.size(), 20u) << "no summary";
        // The summary fits the line; the rest is in the command's own help.
        EXPECT_LE(summary.size() + 15, 80u) << summary;
        for (const char* ask : {"--help", "-h"}) {
            std::string out;
            // Arguments before the question are not checked: it is answered all the same.
            const std::vector<std::string> argv = std::string(ask) == "-h"
                                                      ? std::vector<std::string>{kCli, "--home", home, command, ask}
                                                      : std::vector<std::string>{kCli, "--home", home, command, "x", ask};
            EXPECT_EQ(testsupport::RunProgram(argv, &out), 0) << ask;
            EXPECT_EQ(out.rfind("usage: harmoria-cli [--home DIR] [--json] " + command, 0), 0u) << out;
            // The summary must stand on its own line after a blank line, not merely appear
            // somewhere in the text.
            EXPECT_NE(out.find("\n\n" + summary + "\n"), std::string::npos) << out;
        }
    }
    // No run above may have created the home folder.
    EXPECT_FALSE(Exists(home));
}

TEST(CliHelp, VersionOptionAnswersLikeTheCommand) {
    testsupport::TempDir tmp;
    const std::string home = tmp.file("home");
    std::string option, command;
    EXPECT_EQ(testsupport::RunProgram({kCli, "--home", home, "--json", "--version"}, &option), 0);
    EXPECT_EQ(testsupport::RunProgram({kCli, "--home", home, "--json", "version"}, &command), 0);
    // Both forms must print byte-for-byte the same JSON.
    EXPECT_EQ(option, command);
    EXPECT_NE(option.find("\"name\":\"Harmoria\""), std::string::npos) << option;
}

TEST(CliHelp, UnknownOptionOrNoCommandIsAUsageError) {
    testsupport::TempDir tmp;
    const std::string home = tmp.file("home");
    // An unknown option gives status 2 even when the command after it is valid.
    EXPECT_EQ(testsupport::RunProgram({kCli, "--home", home, "--no-such-option", "version"}), 2);
    EXPECT_EQ(testsupport::RunProgram({kCli, "--home", home}), 2);
    EXPECT_FALSE(Exists(home));
}
