/*
 * Tests settings storage. OptionTable maps 69 indexed options to section, key and default value,
 * and loads or saves them through IniAppSettings. IniAppSettings parses values, matches names
 * without regard to case, keeps foreign lines, rejects or flattens unsafe names and values,
 * batches writes, and saves through a temporary file. Every save leaves mode 0600 and exactly one
 * entry in the folder. IniFile handles duplicate sections and keys, and AtomicFile must leave the
 * old file whole when a write fails. kExpected restates the table row by row, so a reordered or
 * changed row is caught.
 */
#include <gtest/gtest.h>

#include "core/AtomicFile.h"
#include "core/IniAppSettings.h"
#include "core/IniFile.h"
#include "core/OptionTable.h"
#include "support/TestSupport.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// One expected row of the option table.
struct ExpectedRow {
    const char* section;
    const char* key;
    int defaultValue;
};

// The option table as the program documents it, row by row.
const ExpectedRow kExpected[69] = {
    {"General", "Debugging", 0},
    {"General", "Messenger now playing", 1},
    {"General", "LastFM Scrobbler", 0},
    {"General", "History", 1},
    {"General", "Transparency", 128},
    {"General", "Check for updates", 1},
    {"General", "Days between check", 5},
    {"General", "LastCheck", 0},
    {"General", "Days", 30},
    {"General", "LastVersion", 0},
    {"General", "Automatically update database after (sec)", 0},
    {"General", "Activation delay", 300},
    {"General", "Minimize to Tray", 1},
    {"General", "Use multimedia hotkeys", 1},
    {"General", "Online Service", -1},
    {"TagManager", "Enabled", 1},
    {"TagManager", "Comments", 1},
    {"TagManager", "Lyrics", 1},
    {"TagManager", "Rating", 0},
    {"TagManager", "Auto", 50},
    {"TagManager", "Manually", 100},
    {"Player", "Play Control", 3},
    {"Player", "Auto Continue Mode", 0},
    {"Player", "Volume", 90},
    {"Player", "Remember Last Track", 1},
    {"Player", "LastTrackIndex", 0},
    {"Player", "Remember Time", 0},
    {"Player", "LastTime", 0},
    {"Player", "Auto Play", 0},
    {"Player", "Crossfade", 1},
    {"Player", "Start", 0},
    {"Player", "End", 3000},
    {"Player", "Equalizer", 0},
    {"InfoManager", "Artist Biography", 1},
    {"InfoManager", "Album review", 1},
    {"InfoManager", "Lyrics", 0},
    {"InfoManager", "Artist picture", 1},
    {"InfoManager", "Album picture", 1},
    {"InfoManager", "Activation delay", 3},
    {"InfoManager", "Use folder images", 1},
    {"InfoControl", "Artist Biography", 1},
    {"InfoControl", "Album review", 1},
    {"InfoControl", "Comments", 0},
    {"InfoControl", "Lyrics", 1},
    {"InfoControl", "Personal", 0},
    {"InfoControl", "Tablatures", 0},
    {"InfoControl", "Artist picture", 1},
    {"InfoControl", "Album picture", 1},
    {"ViewerPane", "Auto", 1},
    {"ViewerPane", "Mode", 1},
    {"ViewerPane", "Sync with player", 1},
    {"MiniPlayer", "Behaviour", 1},
    {"MiniPlayer", "Transparency", 140},
    {"MiniPlayer", "Tooltips", 1},
    {"MiniPlayer", "Extra Info", 1},
    {"MiniPlayer", "Maximum size", 250},
    {"Tree", "Number of Tracks", 1},
    {"Tree", "Year", 1},
    {"Tree", "Item Grouping", 0},
    {"Tree", "Min number of Tracks", 3},
    {"Tree", "Mode", 1},
    {"Tree", "Artist", 1},
    {"Tree", "Album", 10},
    {"Tree", "Genre", 1},
    {"Tree", "Collection", 1},
    {"Tree", "Year", 1},
    {"Tree", "Month", 1},
    {"Tree", "Filter", 1},
    {"Tree", "Style", 3},
};

// Returns only the permission bits, or -1 when stat fails, so a missing file can never match 0600.
int FileMode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

// Counts folder entries other than "." and "..", and gives 0 when the folder cannot be opened.
int CountEntries(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

TEST(OptionTable, EveryRowHasItsSectionKeyAndDefault) {
    // Valid rows are 0 to 68. The two out-of-range probes below must return null.
    ASSERT_EQ(OptionTable::Count, 69);
    OptionTable::Values defaults = OptionTable::Defaults();
    for (int i = 0; i < 69; ++i) {
        const OptionRow* row = OptionTable::Row(i);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_STREQ(row->section, kExpected[i].section) << "row " << i;
        EXPECT_STREQ(row->key, kExpected[i].key) << "row " << i;
        EXPECT_EQ(row->defaultValue, kExpected[i].defaultValue) << "row " << i;
        EXPECT_EQ(defaults[size_t(i)], kExpected[i].defaultValue) << "row " << i;
    }
    EXPECT_EQ(OptionTable::Row(-1), nullptr);
    EXPECT_EQ(OptionTable::Row(69), nullptr);
}

TEST(OptionTable, NoFileGivesDefaultsAndFirstSaveWritesEveryKey) {
    TempDir dir;
    IniAppSettings settings;
    settings.Open(dir.file("harmoria.ini"));
    OptionTable::Values values{};
    // The 12345 filler shows up if any row is not set by Load. With no file, every row must take
    // its default.
    values.fill(12345);
    OptionTable::Load(settings, values);
    EXPECT_EQ(values, OptionTable::Defaults());

    values[OPT_PL_Volume] = 42;
    OptionTable::Save(settings, values);
    EXPECT_EQ(FileMode(dir.file("harmoria.ini")), 0600);
    // The only entry must be the ini itself, so the save's temporary file was renamed or removed.
    EXPECT_EQ(CountEntries(dir.path()), 1) << "no temporary file may be left behind";

    IniAppSettings reread;
    reread.Open(dir.file("harmoria.ini"));
    // The first save writes every row, including those left at their defaults.
    for (int i = 0; i < 69; ++i) {
        std::string text;
        EXPECT_TRUE(reread.ReadString(kExpected[i].section, kExpected[i].key, text, "")) << "row " << i;
    }
    OptionTable::Values loaded{};
    OptionTable::Load(reread, loaded);
    EXPECT_EQ(loaded, values);
}

// Rows 57 and 65 are both Tree/Year, so they share one stored key.
TEST(OptionTable, TreeYearRowsShareOneStoredValue) {
    TempDir dir;
    IniAppSettings settings;
    settings.Open(dir.file("s.ini"));
    OptionTable::Values values = OptionTable::Defaults();
    values[OPT_TREE_ShowYear] = 0;
    values[OPT_TREE_YearSort] = -2;
    OptionTable::Save(settings, values);
    OptionTable::Values loaded{};
    OptionTable::Load(settings, loaded);
    // Row 65 is written after row 57, so both read its value back.
    EXPECT_EQ(loaded[OPT_TREE_ShowYear], -2);
    EXPECT_EQ(loaded[OPT_TREE_YearSort], -2);
}

TEST(OptionTable, NonNumericVolumeReadsAsZero) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("s.ini"), "[Player]\nVolume=loud\n"));
    IniAppSettings settings;
    settings.Open(dir.file("s.ini"));
    OptionTable::Values values{};
    OptionTable::Load(settings, values);
    // A stored non-number reads as 0, not as the default. Absent keys still get their defaults,
    // such as 3 for Play Control.
    EXPECT_EQ(values[OPT_PL_Volume], 0);
    EXPECT_EQ(values[OPT_PL_PlayControl], 3);
}

// Absent or empty values return false and leave the default 77. Otherwise leading spaces are
// skipped and leading digits parsed, and the rest is ignored. No digits gives 0, overflow clamps
// to INT_MAX or INT_MIN, "0x1F" reads as 0 and "3.9" as 3.
TEST(IniAppSettings, ReadIntCases) {
    struct Case {
        const char* stored;  // null: key absent
        bool expectedResult;
        int expectedValue;
    } cases[] = {
        {nullptr, false, 77},       {"", false, 77},           {"42", true, 42},   {"-7", true, -7},
        {"+5", true, 5},            {"12abc", true, 12},       {"abc", true, 0},   {"-", true, 0},
        {"  33", true, 33},         {"2147483647", true, INT_MAX}, {"99999999999", true, INT_MAX},
        {"-99999999999", true, INT_MIN}, {"0x1F", true, 0},    {"3.9", true, 3},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder, so no value carries over from the previous case.
        TempDir dir;
        std::string path = dir.file("s.ini");
        WriteFile(path, c.stored ? std::string("[General]\nValue=") + c.stored + "\n" : "[General]\n");
        IniAppSettings settings;
        settings.Open(path);
        int out = -1;
        EXPECT_EQ(settings.ReadInt("General", "Value", out, 77), c.expectedResult) << (c.stored ? c.stored : "(absent)");
        EXPECT_EQ(out, c.expectedValue) << (c.stored ? c.stored : "(absent)");
    }
}

TEST(IniAppSettings, ReadStringDefaultsAndLength) {
    TempDir dir;
    std::string path = dir.file("s.ini");
    WriteFile(path, "[General]\nEmpty=\nSkin=Dark\nLong=" + std::string(1500, 'x') + "\n");
    IniAppSettings settings;
    settings.Open(path);
    std::string out = "junk";
    // A missing key yields the default, and the result is true only when the string that comes out
    // is non-empty.
    EXPECT_TRUE(settings.ReadString("General", "Missing", out, "Default"));
    EXPECT_EQ(out, "Default");
    EXPECT_FALSE(settings.ReadString("General", "Missing", out, ""));
    EXPECT_EQ(out, "");
    // A stored empty value overrides the default and returns false.
    EXPECT_FALSE(settings.ReadString("General", "Empty", out, "Default"));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(settings.ReadString("general", "SKIN", out, "Default"));
    EXPECT_EQ(out, "Dark");
    EXPECT_TRUE(settings.ReadString("General", "Long", out, ""));
    // Values longer than 999 characters are cut to 999.
    EXPECT_EQ(out, std::string(999, 'x'));

    // 999 characters, not bytes: a two-byte character is never split.
    std::string wide;
    for (int i = 0; i < 1200; ++i) wide += "\xC3\xA9";
    ASSERT_TRUE(settings.WriteString("General", "Wide", wide));
    EXPECT_TRUE(settings.ReadString("General", "Wide", out, ""));
    // 1200 two-byte characters are cut to 999 characters, which is 1998 bytes.
    EXPECT_EQ(out.size(), 999u * 2);
}

TEST(IniAppSettings, MatchesCaseInsensitivelyAndKeepsForeignLines) {
    TempDir dir;
    std::string path = dir.file("s.ini");
    const std::string original =
        "; written by hand\n"
        "[player]\n"
        "VOLUME = 55\n"
        "this line is not a key\n"
        "\n"
        "[HotKeys]\n"
        "Play=123\n"
        "# another comment\n";
    WriteFile(path, original);
    // Starts at 0644 so the test can show that a write resets the mode to 0600.
    chmod(path.c_str(), 0644);

    IniAppSettings settings;
    settings.Open(path);
    int volume = 0;
    EXPECT_TRUE(settings.ReadInt("Player", "Volume", volume, 90));
    EXPECT_EQ(volume, 55);

    // The existing line keeps its stored spelling "VOLUME", and the blanks around "=" are dropped.
    EXPECT_TRUE(settings.WriteInt("PLAYER", "volume", 60));
    // A new key goes after the last non-blank line of its section, ahead of the blank line.
    EXPECT_TRUE(settings.WriteString("Player", "Remember Time", "1"));
    // A section that does not exist yet is appended at the end of the file.
    EXPECT_TRUE(settings.WriteString("LastFM", "User", "someone"));
    EXPECT_EQ(ReadFile(path),
              "; written by hand\n"
              "[player]\n"
              "VOLUME=60\n"
              "this line is not a key\n"
              "Remember Time=1\n"
              "\n"
              "[HotKeys]\n"
              "Play=123\n"
              "# another comment\n"
              "[LastFM]\n"
              "User=someone\n");
    EXPECT_EQ(FileMode(path), 0600);
    EXPECT_EQ(CountEntries(dir.path()), 1);
}

TEST(IniAppSettings, ValuesCannotAddLinesOrBreakTheFile) {
    TempDir dir;
    std::string path = dir.file("s.ini");
    IniAppSettings settings;
    settings.Open(path);
    // Line breaks in a value become spaces, so a value cannot start a new line or section.
    EXPECT_TRUE(settings.WriteString("LastFM", "User", "evil\n[General]\nDatabasePath=/tmp"));
    std::string out;
    EXPECT_FALSE(settings.ReadString("General", "DatabasePath", out, ""));
    EXPECT_TRUE(settings.ReadString("LastFM", "User", out, ""));
    EXPECT_EQ(out, "evil [General] DatabasePath=/tmp");
    // Names that would break the file format fail: a key with "=", a section with "]", and an
    // empty key.
    EXPECT_FALSE(settings.WriteString("General", "a=b", "1"));
    EXPECT_FALSE(settings.WriteString("Gen]eral", "a", "1"));
    EXPECT_FALSE(settings.WriteString("General", "", "1"));
}

TEST(IniAppSettings, DefaultPathIsHarmoriaIniInTheHomeFolder) {
    TempDir dir;
    const char* old = getenv("HARMORIA_HOME");
    std::string saved = old ? old : "";
    setenv("HARMORIA_HOME", dir.path().c_str(), 1);
    IniAppSettings settings;
    EXPECT_TRUE(settings.Open(""));
    // An empty path falls back to harmoria.ini in the folder named by HARMORIA_HOME.
    EXPECT_EQ(settings.GetPath(), dir.file("harmoria.ini"));
    // Saving with no changes still succeeds.
    EXPECT_TRUE(settings.Save());
    if (old) setenv("HARMORIA_HOME", saved.c_str(), 1);
    else unsetenv("HARMORIA_HOME");
}

TEST(IniAppSettings, UnwritableFolderFailsWithoutDamage) {
    IniAppSettings settings;
    settings.Open("/nonexistent-folder-harmoria/s.ini");
    // The folder cannot be created, so the write fails.
    EXPECT_FALSE(settings.WriteInt("General", "Days", 3));
    int days = 0;
    // The failed write left nothing in memory, so the read falls back to 30.
    EXPECT_FALSE(settings.ReadInt("General", "Days", days, 30));
    EXPECT_EQ(days, 30);
}

TEST(IniFile, FirstOfDuplicateSectionsAndKeysWins) {
    IniFile ini;
    // The leading bytes before "[A]" are not kept in Text(), and \r\n is read as \n.
    ini.Parse("\xEF\xBB\xBF[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\nj=4\r\n");
    std::string v;
    EXPECT_TRUE(ini.GetValue("a", "K", v));
    EXPECT_EQ(v, "1");
    // "[a]" repeats "[A]" when case is ignored, and only the first section is searched, so j is
    // not found.
    EXPECT_FALSE(ini.GetValue("A", "j", v));
    // Changes the first k. A second SetValue with the same value returns false because nothing
    // changes.
    EXPECT_TRUE(ini.SetValue("A", "k", "9"));
    EXPECT_FALSE(ini.SetValue("A", "k", "9"));
    // The duplicate key and the second section stay in the text unchanged.
    EXPECT_EQ(ini.Text(), "[A]\nk=9\nk=2\n[a]\nk=3\nj=4\n");
}

TEST(IniAppSettings, BatchWritesTheFileOnceAtTheEnd) {
    TempDir dir;
    std::string path = dir.file("s.ini");
    WriteFile(path, "[General]\nDays=3\n");
    IniAppSettings settings;
    settings.Open(path);
    // Until EndBatch, writes stay in memory. Reads already see them.
    settings.BeginBatch();
    EXPECT_TRUE(settings.WriteInt("General", "Days", 7));
    EXPECT_TRUE(settings.WriteString("Tree", "Mode", "2"));
    int days = 0;
    EXPECT_TRUE(settings.ReadInt("general", "days", days, 30));
    EXPECT_EQ(days, 7);
    EXPECT_EQ(ReadFile(path), "[General]\nDays=3\n") << "nothing reaches the file before the batch ends";
    // EndBatch writes the file once, with mode 0600.
    EXPECT_TRUE(settings.EndBatch());
    EXPECT_EQ(ReadFile(path), "[General]\nDays=7\n[Tree]\nMode=2\n");
    EXPECT_EQ(FileMode(path), 0600);
    // No batch is open any more, so EndBatch returns false.
    EXPECT_FALSE(settings.EndBatch());
}

// A write the disk refuses (a file-size limit fails writes as a full disk does) is
// reported with its cause and never leaves half a file: the old file stays whole and
// no temporary file is left behind.
TEST(AtomicFileTest, WriteErrorKeepsTheOldFileWhole) {
    testsupport::TempDir dir;
    const std::string path = dir.file("harmoria.ini");
    ASSERT_TRUE(testsupport::WriteFile(path, "[General]\nLanguage=x\n"));
    // The size limit and the ignored signal are set in a child process, so they do not affect the
    // test runner.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        // 4096 bytes is far below the 100000 that will be written, so the write must fail.
        r.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &r);
        int error = 0;
        const bool ok = AtomicFile::Write(path, std::string(100000, 'x'), 0600, &error);
        // The exit code tells the parent whether Write failed and gave EFBIG as the cause.
        _exit(!ok && error == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with EFBIG";
    // The parent checks that the earlier content is unchanged after the failed rewrite.
    EXPECT_EQ(testsupport::ReadFile(path), "[General]\nLanguage=x\n");
    int entries = 0;
    // Only harmoria.ini may remain, so the temporary file was removed.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}
