/*
 * Runs harmoria-cli under a throwaway home: `version` with --json must exit 0 and print the
 * program's name and a build field, and an unknown command must exit with the usage status 2.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(CliVersion, PrintsNameAndBuildAsJson) {
    testsupport::TempDir home;
    std::string out;
    int rc = testsupport::RunProgram(
        {std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli", "--home", home.path(), "--json", "version"}, &out);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("\"name\":\"Harmoria\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"build\":"), std::string::npos) << out;
}

TEST(CliVersion, UnknownCommandIsUsageError) {
    testsupport::TempDir home;
    int rc = testsupport::RunProgram(
        {std::string(HARMORIA_BINARY_DIR) + "/src/harmoria-cli", "--home", home.path(), "no-such-command"});
    EXPECT_EQ(rc, 2);
}
