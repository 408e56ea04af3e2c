// Which outside program enqueues tracks, and the argument lists that run it.
#include "app/ExternalPlayer.h"
#include "support/MemorySettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::MemorySettings;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using Argv = std::vector<std::string>;

// Commands turns a desktop-entry Exec line into argument lists that are run directly. %F and %U
// put every file into one command, and %f makes one command per file. A line without a code gets
// the files appended, %i and %c vanish, and %% becomes %. Double quotes group words, with a
// backslash-escaped quote inside, and a code inside quotes stays literal, with the files appended.
// Unbalanced quotes, a bare code or an empty line yield no command.
TEST(ExternalPlayer, ExecLinesBecomeArgumentListsWithoutAShell) {
    // The second name holds a quote and a $( ) sequence, and every case expects it as one
    // unchanged argument.
    const Argv files = {"/m/a b.mp3", "/m/it's $(x).mp3"};
    const struct {
        const char* exec;
        std::vector<Argv> expected;
    } cases[] = {
        {"player --add %F", {{"player", "--add", "/m/a b.mp3", "/m/it's $(x).mp3"}}},
        {"player %U --quiet", {{"player", "/m/a b.mp3", "/m/it's $(x).mp3", "--quiet"}}},
        {"player -e %f", {{"player", "-e", "/m/a b.mp3"}, {"player", "-e", "/m/it's $(x).mp3"}}},
        {"player --enqueue", {{"player", "--enqueue", "/m/a b.mp3", "/m/it's $(x).mp3"}}},
        {"\"/opt/my player/bin\" %i %c --x=100%% %F", {{"/opt/my player/bin", "--x=100%", "/m/a b.mp3", "/m/it's $(x).mp3"}}},
        {"\"quoted \\\"in\\\" it\" %F", {{"quoted \"in\" it", "/m/a b.mp3", "/m/it's $(x).mp3"}}},
        {"sh -c \"%F\"", {{"sh", "-c", "%F", "/m/a b.mp3", "/m/it's $(x).mp3"}}},  // a quoted code is plain text
        {"\"unclosed %F", {}},
        {"half\"quoted %F", {}},
        {"%F", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExternalPlayer::Commands(c.exec, files), c.expected) << c.exec;
    EXPECT_TRUE(ExternalPlayer::Commands("player %F", {}).empty()) << "no files, nothing to run";
}

TEST(ExternalPlayer, EnqueueComesFromTheSettingElseTheDefaultAudioProgramsAction) {
    TempDir config, data;
    // All XDG folders point at empty temporary places, so the desktop files and defaults of the
    // machine running the test play no part.
    ScopedEnv c("XDG_CONFIG_HOME", config.path()), d("XDG_DATA_HOME", data.path()), dd("XDG_DATA_DIRS", data.file("none")),
        cd("XDG_CONFIG_DIRS", config.file("none"));
    MemorySettings settings;
    EXPECT_EQ(ExternalPlayer::EnqueueCommand(&settings), "") << "nothing configured, nothing known";
    EXPECT_EQ(ExternalPlayer::EnqueueCommand(nullptr), "");

    ASSERT_EQ(system(("mkdir -p " + data.file("applications")).c_str()), 0);
    // tunes.desktop offers an Enqueue action whose Exec line becomes the command; plain.desktop
    // has only an unrelated action.
    testsupport::WriteFile(data.file("applications/tunes.desktop"),
                           "[Desktop Entry]\nName=Tunes\nExec=tunes %U\nMimeType=audio/mpeg;\nActions=new-window;Enqueue;\n\n"
                           "[Desktop Action new-window]\nName=New Window\nExec=tunes --new\n\n"
                           "[Desktop Action Enqueue]\nName=Add to the queue\nExec=tunes --enqueue %F\n");
    testsupport::WriteFile(data.file("applications/plain.desktop"),
                           "[Desktop Entry]\nName=Plain\nExec=plain %f\nActions=other;\n[Desktop Action other]\nName=Other\nExec=plain -o\n");
    // A default program without the action offers no enqueueing.
    testsupport::WriteFile(config.file("mimeapps.list"), "[Default Applications]\naudio/mpeg=plain.desktop;\n");
    EXPECT_EQ(ExternalPlayer::DefaultDesktopFile("audio/mpeg"), "plain.desktop");
    EXPECT_EQ(ExternalPlayer::EnqueueCommand(&settings), "");
    // The first listed entry that exists is the default.
    testsupport::WriteFile(config.file("mimeapps.list"),
                           "[Default Applications]\naudio/mpeg=gone.desktop;tunes.desktop;plain.desktop\n");
    EXPECT_EQ(ExternalPlayer::DefaultDesktopFile("audio/mpeg"), "tunes.desktop");
    EXPECT_EQ(ExternalPlayer::EnqueueCommand(&settings), "tunes --enqueue %F");
    // The setting wins over the desktop's program.
    settings.values["ExternalPlayer/Enqueue"] = "mine --queue %f";
    EXPECT_EQ(ExternalPlayer::EnqueueCommand(&settings), "mine --queue %f");
    // Names that would leave the applications folder are refused.
    EXPECT_EQ(ExternalPlayer::FindDesktopFile("../applications/tunes.desktop"), "");
    EXPECT_EQ(ExternalPlayer::FindDesktopFile("tunes.desktop"), data.file("applications/tunes.desktop"));
}
