/*
 * Scans one generated MP3 into a fresh library, with an ini file that sets Rating=1 under
 * TagManager, then rates it with the rate command. The new rating is checked in the command's
 * reply, in the library listing and in the file's own tags. Invalid ratings and track ids are then
 * checked to be refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

namespace {
struct Cli {
    testsupport::TempDir home;
    // The home folder lives in the functor, so every call in one test shares one library.
    int operator()(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::vector<std::string> argv = {std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli", "--home", home.path(),
                                         "--json"};
        argv.insert(argv.end(), args.begin(), args.end());
        // The same string is reused across calls, so it is cleared before each run.
        if (out) out->clear();
        return testsupport::RunProgram(argv, out);
    }
};
}  // namespace

TEST(CliRate, SetsTheRatingInTheLibraryAndTheFileAsTheOptionsSay) {
    testsupport::TempDir music;
    ASSERT_TRUE(testsupport::MakeTone(music.file("a.mp3"), 440, 1.0));
    Cli cli;
    ASSERT_TRUE(testsupport::WriteFile(cli.home.file("harmoria.ini"), "[TagManager]\nRating=1\n"));
    ASSERT_EQ(cli({"scan", music.path()}), 0);
    std::string out;
    ASSERT_EQ(cli({"tracks"}, &out), 0);
    const int id = nlohmann::json::parse(out)[0]["id"];

    // 3.5 stars is stored as 175, that is 50 per star.
    ASSERT_EQ(cli({"rate", std::to_string(id), "3.5"}, &out), 0);
    EXPECT_EQ(nlohmann::json::parse(out), (nlohmann::json{{"id", id}, {"rating", 175}}));
    ASSERT_EQ(cli({"tracks"}, &out), 0);
    EXPECT_EQ(nlohmann::json::parse(out)[0]["rating"], 175);
    ASSERT_EQ(cli({"tags", music.file("a.mp3")}, &out), 0);
    EXPECT_EQ(nlohmann::json::parse(out)["rating"], 175);

    const struct {
        std::vector<std::string> args;
        int status;
    } bad[] = {{{"rate", std::to_string(id), "3.3"}, 2}, {{"rate", std::to_string(id), "6"}, 2},
               {{"rate", "x", "1"}, 2},                  {{"rate", std::to_string(id)}, 2},
               {{"rate", "999999", "1"}, 1}};
    for (const auto& b : bad) EXPECT_EQ(cli(b.args), b.status) << b.args.back();
}
