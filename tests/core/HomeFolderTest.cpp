#include <gtest/gtest.h>

#include "core/HomeFolder.h"
#include "support/TestSupport.h"

// An installed tree, wherever it lies, finds its resources beside its programs.
TEST(HomeFolder, DataFolderBesideProgram) {
    testsupport::TempDir tmp;
    const std::string prefix = tmp.file("usr");
    ASSERT_TRUE(HomeFolder::Ensure(prefix + "/bin"));
    ASSERT_TRUE(HomeFolder::Ensure(prefix + "/share/harmoria"));
    ASSERT_TRUE(HomeFolder::Ensure(tmp.file("bare/bin")));
    ASSERT_TRUE(HomeFolder::Ensure(tmp.file("flat/share")));
    ASSERT_TRUE(testsupport::WriteFile(tmp.file("flat/share/harmoria"), "not a folder"));
    const struct {
        std::string exe, expected;
    } cases[] = {
        {prefix + "/bin/harmoria", prefix + "/share/harmoria"},
        {prefix + "/bin/harmoria-cli", prefix + "/share/harmoria"},
        {tmp.file("bare/bin/harmoria"), ""},          // nothing installed beside it
        {tmp.file("flat/bin/harmoria"), ""},          // a file of that name is no folder
        {"harmoria", ""},                             // no folder to start from
        {"usr/bin/harmoria", ""},                     // relative: says nothing of where it lies
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HomeFolder::DataFolderBesideProgram(c.exe), c.expected) << c.exe;
}

TEST(HomeFolder, EnvironmentNamesTheDataFolderFirst) {
    testsupport::ScopedEnv env("HARMORIA_DATA_DIR", "/somewhere/else");
    EXPECT_EQ(HomeFolder::InstalledDataFolder(), "/somewhere/else");
}

TEST(HomeFolder, WithoutEnvironmentTheProgramsOwnPlaceOrTheConfiguredOneIsUsed) {
    testsupport::ScopedEnv env("HARMORIA_DATA_DIR", nullptr);
    // The test program lies in the build tree, where nothing is installed beside it.
    EXPECT_EQ(HomeFolder::InstalledDataFolder(), HARMORIA_DATA_DIR);
}
