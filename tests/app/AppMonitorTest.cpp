/*
 * Exercises AppMonitor, which keeps per-install counters in the AppMon section of an ini file.
 * Open counts a start and marks the file Running=1, Close sets Running=0, and an Open that finds
 * Running still at 1 counts one crash. The file also holds an identity, UniqueID and
 * InstallationDate, which the first start writes and later starts keep, and a RunningTime in
 * minutes that Close adds to. Each test reads the file back through Value to check what reached
 * disk, not only the getters.
 */
#include "core/IniFile.h"
#include "app/AppMonitor.h"
#include "app/PrgAPI.h"
#include "core/Qlog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::TempDir;

namespace {

std::string Value(const std::string& path, const char* name) {
    IniFile ini(path);
    ini.Load();
    std::string v;
    return ini.GetValue("AppMon", name, v) ? v : std::string("<none>");
}

}  // namespace

TEST(AppMonitor, FirstStartWritesIdentityAndLaterStartsKeepIt) {
    TempDir dir;
    const std::string path = dir.file("appmon.ini");
    std::string id, date;
    {
        AppMonitor m;
        ASSERT_TRUE(m.Open(path));
        EXPECT_FALSE(m.WasRunning());
        EXPECT_EQ(m.GetAppCount(), 1);
        EXPECT_EQ(m.GetAppCountTotal(), 1);
        EXPECT_EQ(Value(path, "AppCountTotal"), "1");
        EXPECT_EQ(Value(path, "Running"), "1");
        id = Value(path, "UniqueID");
        date = Value(path, "InstallationDate");
        EXPECT_NE(id, "<none>");
        // Only the stored date's length, 32 characters, is checked, along with a year from the
        // getter no earlier than 2024.
        EXPECT_EQ(date.size(), 32u);
        EXPECT_EQ(std::to_string(m.GetUniqueID()), id);
        EXPECT_GE(m.GetInstallationDate().year, 2024);
        // Opening a monitor that is already open succeeds without a second count, so the total
        // stays 1.
        EXPECT_TRUE(m.Open(path));  // already open: nothing counted twice
        EXPECT_EQ(m.GetAppCountTotal(), 1);
        m.Close();
        EXPECT_EQ(Value(path, "Running"), "0");
    }
    {
        AppMonitor m;
        ASSERT_TRUE(m.Open(path));
        EXPECT_FALSE(m.WasRunning());
        // The second start raises the total to 2 and keeps the identity and installation date
        // unchanged, both in the file and in the getter.
        EXPECT_EQ(m.GetAppCountTotal(), 2);
        EXPECT_EQ(Value(path, "UniqueID"), id);
        EXPECT_EQ(Value(path, "InstallationDate"), date);
        EXPECT_EQ(std::to_string(m.GetUniqueID()), id);
        m.Close();
    }
}

TEST(AppMonitor, UncleanEndCountsOneCrash) {
    TempDir dir;
    const std::string path = dir.file("appmon.ini");
    {
        AppMonitor m;
        // The block ends without Close, so Running=1 stays in the file for the next Open to find.
        ASSERT_TRUE(m.Open(path));
        // no Close: the session "crashed"
    }
    {
        AppMonitor m;
        ASSERT_TRUE(m.Open(path));
        EXPECT_TRUE(m.WasRunning());
        EXPECT_EQ(m.GetCrashCount(), 1);
        EXPECT_EQ(m.GetCrashCountTotal(), 1);
        // The one crash shows in both the per-version and total crash counters, and the start
        // itself still counts, so AppCountTotal reaches 2.
        EXPECT_EQ(Value(path, "CrashCount"), "1");
        EXPECT_EQ(Value(path, "CrashCountTotal"), "1");
        EXPECT_EQ(Value(path, "AppCountTotal"), "2");
        m.Close();
        m.Close();  // SaveOptions and the destructor both close: still one crash
    }
    {
        AppMonitor m;
        ASSERT_TRUE(m.Open(path));
        EXPECT_FALSE(m.WasRunning());
        EXPECT_EQ(m.GetCrashCountTotal(), 1);
        // ResetVersionCounters sets AppCount to 1 and CrashCount to 0, while the totals keep their
        // values of 1 crash and 3 starts.
        m.ResetVersionCounters();
        EXPECT_EQ(Value(path, "AppCount"), "1");
        EXPECT_EQ(Value(path, "CrashCount"), "0");
        EXPECT_EQ(Value(path, "CrashCountTotal"), "1");
        EXPECT_EQ(Value(path, "AppCountTotal"), "3");
        m.Close();
    }
}

TEST(AppMonitor, RunningTimeAddsWholeMinutes) {
    TempDir dir;
    const std::string path = dir.file("appmon.ini");
    ASSERT_TRUE(testsupport::WriteFile(path, "[AppMon]\nRunningTime=40\nAppCountTotal=3\nUniqueID=77\n"));
    AppMonitor m;
    // The start is backdated by 5 minutes 59 seconds before Open; Close adds only whole minutes,
    // so 40 plus 5 gives 45.
    m.SetSessionStart(std::chrono::steady_clock::now() - std::chrono::seconds(5 * 60 + 59));
    ASSERT_TRUE(m.Open(path));
    // A UniqueID already in the file is taken over rather than replaced.
    EXPECT_EQ(m.GetUniqueID(), 77u);
    m.Close();
    EXPECT_EQ(Value(path, "RunningTime"), "45");
}

TEST(AppMonitor, UnwritableFileLeavesItInert) {
    TempDir dir;
    // A folder where the file should be: it can be neither read nor replaced.
    const std::string path = dir.file("appmon.ini");
    // A directory at the file's path makes Open fail; Close and ResetVersionCounters are then
    // called anyway and must leave the directory in place.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    AppMonitor m;
    EXPECT_FALSE(m.Open(path));
    EXPECT_FALSE(m.IsOpen());
    EXPECT_FALSE(m.WasRunning());
    m.Close();
    m.ResetVersionCounters();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// With "log.me" logging to "debug.log", a crashed session's log is renamed to
// "debug.crs" before the new session's log is opened (which empties the file).
TEST(AppMonitor, CrashedSessionLogIsKeptBeforeTheNewLogOpens) {
    struct Case {
        const char* what;
        const char* appmon;
        bool kept;
    };
    const Case cases[] = {
        {"the last session crashed", "[AppMon]\nRunning=1\n", true},
        {"the last session ended cleanly", "[AppMon]\nRunning=0\n", false},
        {"first start", nullptr, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.appmon) {
            ASSERT_TRUE(testsupport::WriteFile(dir.file("appmon.ini"), c.appmon));
        }
        ASSERT_TRUE(testsupport::WriteFile(dir.file("debug.log"), "the old session\n"));
        ASSERT_TRUE(testsupport::WriteFile(dir.file("log.me"), "[QLOG]\nViewer=1\nLogFilePath=debug.log\n"));
        // StartLogging reads log.me in the given folder; in every case the old debug.log gives way
        // to the new session's log.
        PrgAPI::StartLogging(dir.path());
        Qlog::Instance()->Log("@1 the new session\r\n");
        // Qlog is one instance for the whole process, so it is reset before the files are
        // inspected and before the next case starts logging.
        Qlog::Instance()->Reset();
        struct stat st {};
        if (c.kept) {
            EXPECT_EQ(testsupport::ReadFile(dir.file("debug.crs")), "the old session\n") << c.what;
        } else {
            // A clean end and a first start leave no debug.crs at all.
            EXPECT_NE(stat(dir.file("debug.crs").c_str(), &st), 0) << c.what;
        }
        EXPECT_EQ(testsupport::ReadFile(dir.file("debug.log")).find("the old session"), std::string::npos)
            << c.what << ": the new log starts afresh";
    }
}
