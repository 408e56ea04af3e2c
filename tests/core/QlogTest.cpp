/*
 * Tests the Qlog singleton logger. A leading "@" code picks the level tag; filtering uses Depth
 * and DefaultLevel; extra codes add memory, timer and errno text; optional prefixes add clock,
 * uptime and thread id. Also covered: the cut of overlong lines, scope tracing, and viewer
 * management: the startup banner, a ten-viewer cap, dropping viewers whose Write fails, and the
 * file, pruned, debug and multi viewers. Config loading and writing back, and logging during
 * viewer changes, are tested too. Qlog::Instance is one process-wide object, so tests set the
 * parameters they rely on, and several call Reset to start from an empty viewer list.
 */
#include <gtest/gtest.h>

#include "core/DebugViewer.h"
#include "core/FileViewer.h"
#include "core/MultiViewer.h"
#include "core/PrunnedFileViewer.h"
#include "core/Qlog.h"
#include "core/IniAppSettings.h"
#include "LogCapture.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <regex>
#include <thread>
#include <unistd.h>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Uses LogText, which does no formatting. Returns every line captured since the last Take, so an
// empty result means the text was filtered out.
std::vector<std::string> LogOne(ScopedLogCapture& cap, const char* text) {
    Qlog::Instance()->LogText(text);
    return cap.sink->Take();
}

// Counts only '\n' characters, so a final line without a break is not counted.
int CountLines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

// Maps each input to its exact output line. The tag shows the level minus one (@3 prints -L2),
// text without a level gets the default -L2, and line endings become \r\n.
TEST(Qlog, LevelPrefixesAndTags) {
    ScopedLogCapture cap;
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"@0 failed", "[ERR] failed\r\n"},
        {"@1warned", "[WAR] warned\r\n"},
        {"@2{Creating SQL Manager...}\r\n", "[-L1] {Creating SQL Manager...}\r\n"},
        {"@3 trace", "[-L2] trace\r\n"},
        {"@4 detail", "[-L3] detail\r\n"},
        {"@@ banner", "[SYS] banner\r\n"},
        {"@D remark", "[DBG] remark\r\n"},
        {"no prefix", "[-L2] no prefix\r\n"},
        {"@5 odd", "[-L2] @5 odd\r\n"},         // not a level, not a letter: kept whole
        {"@3@X hi", "[-L2] X hi\r\n"},           // unknown code letter: only the "@" goes
        {"@3  two blanks", "[-L2]  two blanks\r\n"},  // one leading blank is skipped
        {"ends\n", "[-L2] ends\r\n"},
        {"ends\r\n\r\n", "[-L2] ends\r\n\r\n"},  // one break kept plus the added one
        {"ends\n\n\n", "[-L2] ends\n\r\n"},
        {"", "[-L2] \r\n"},
    };
    for (const Case& c : cases) {
        auto lines = LogOne(cap, c.text);
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0], c.line) << c.text;
    }
    // With ShowLevel 0 the tag is left out, yet the "@1" code is still consumed.
    Qlog::Instance()->SetParam(Qlog::ShowLevel, 0);
    EXPECT_EQ(LogOne(cap, "@1 plain"), std::vector<std::string>{"plain\r\n"});
}

// TRACE formats printf-style, while LogText leaves "%s" and "%n" as plain characters.
TEST(Qlog, FormatsArgumentsButNeverOutsideText) {
    ScopedLogCapture cap;
    TRACE("@3 SQLManager::Init. DatabasePath: %s n=%d\r\n", "/x/music.mdb", 7);
    EXPECT_EQ(cap.sink->Take(), std::vector<std::string>{"[-L2] SQLManager::Init. DatabasePath: /x/music.mdb n=7\r\n"});
    Qlog::Instance()->LogText("@3 100% %s %n");
    EXPECT_EQ(cap.sink->Take(), std::vector<std::string>{"[-L2] 100% %s %n\r\n"});
}

TEST(Qlog, DepthAndDefaultLevel) {
    ScopedLogCapture cap;
    Qlog* log = Qlog::Instance();
    // Depth 3 keeps levels up to 3, so @4 is dropped and @3 passes.
    log->SetParam(Qlog::Depth, 3);
    EXPECT_TRUE(LogOne(cap, "@4 chatty").empty());
    EXPECT_EQ(LogOne(cap, "@3 kept").size(), 1u);
    // Text without a level now counts as level 4, above Depth 3, so nothing is logged.
    log->SetParam(Qlog::DefaultLevel, 4);
    EXPECT_TRUE(LogOne(cap, "no level").empty());
    log->SetParam(Qlog::DefaultLevel, 3);
    // Depth -1 keeps only levels of -1 or below. @@ passes and @0 does not; @@ is dropped at Depth
    // -2, which places banners at -1.
    log->SetParam(Qlog::Depth, -1);
    EXPECT_EQ(LogOne(cap, "@@ banner").size(), 1u);
    EXPECT_TRUE(LogOne(cap, "@0 error").empty());
    EXPECT_EQ(LogOne(cap, "@D debug").size(), 1u) << "debug lines are level -2";
    log->SetParam(Qlog::Depth, -2);
    EXPECT_TRUE(LogOne(cap, "@@ banner").empty());
    // Index 7 is past the last setting, so SetParam ignores it and GetParam returns 0.
    log->SetParam(7, 99);  // beyond the settings: ignored
    EXPECT_EQ(log->GetParam(7), 0);
    EXPECT_EQ(log->GetParam(Qlog::Depth), -2);
}

TEST(Qlog, MemoryCodeAfterLevel) {
    ScopedLogCapture cap;
    auto lines = LogOne(cap, "@3@I Starting\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[-L2\] \[I:Memory: \d+ \(-?\d+\) / \d+ \(kb\)\] Starting\r\n)")))
        << lines[0];
}

TEST(Qlog, TimerCode) {
    ScopedLogCapture cap;
    // A bare @T writes nothing. With text it prints the elapsed milliseconds with five decimals
    // and no blank before the word.
    EXPECT_TRUE(LogOne(cap, "@T").empty());
    auto lines = LogOne(cap, "@T word");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[-L2\] \[T: +[0-9]+\.[0-9]{5} ms\]word\r\n)"))) << lines[0];
}

TEST(Qlog, ErrnoCode) {
    ScopedLogCapture cap;
    errno = 0;
    // With errno at 0, the whole @E line is suppressed.
    EXPECT_TRUE(LogOne(cap, "@E nothing failed").empty());
    errno = EACCES;
    auto lines = LogOne(cap, "@1@E open failed");
    ASSERT_EQ(lines.size(), 1u);
    // The error text comes first and the message follows on a tab-indented second line.
    EXPECT_EQ(lines[0], "[WAR] LastError: 'Permission denied'\r\n\topen failed\r\n");
    EXPECT_EQ(errno, EACCES) << "logging leaves errno as it found it";
    errno = 4000;
    lines = LogOne(cap, "@E odd");
    ASSERT_EQ(lines.size(), 1u);
    // A code without a known message is shown as 'Unknown' plus the number.
    EXPECT_EQ(lines[0], "[-L2] LastError: 'Unknown' : 4000\r\n\todd\r\n");
    errno = 0;
}

TEST(Qlog, AutomaticErrnoReport) {
    ScopedLogCapture cap;
    // ReportLastError makes each line first report a pending errno on its own SYS line and then
    // clear it to 0.
    Qlog::Instance()->SetParam(Qlog::ReportLastError, 1);
    errno = EACCES;
    auto lines = LogOne(cap, "@3 after open");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[SYS] GetLastError [AUTO]: [13] 'Permission denied'\r\n");
    EXPECT_EQ(lines[1], "[-L2] after open\r\n");
    EXPECT_EQ(errno, 0) << "a reported code is reset";

    errno = ENOENT;  // "not found" is routine, never reported
    EXPECT_EQ(LogOne(cap, "@3 probe"), std::vector<std::string>{"[-L2] probe\r\n"});

    errno = EACCES;  // banner lines skip the automatic report but carry the code
    lines = LogOne(cap, "@@ banner");
    ASSERT_EQ(lines.size(), 1u);
    // A banner line adds no separate report, but it carries the code in its own text the way @E
    // does.
    EXPECT_EQ(lines[0], "[SYS] LastError: [13] 'Permission denied'\r\n\tbanner\r\n");
    errno = 0;
}

TEST(Qlog, OptionalPrefixes) {
    ScopedLogCapture cap;
    Qlog* log = Qlog::Instance();
    log->SetParam(Qlog::ShowTimeDate, 1);
    log->SetParam(Qlog::ShowTimeFromStartup, 1);
    auto lines = LogOne(cap, "@2 timed");
    ASSERT_EQ(lines.size(), 1u);
    // Clock time comes before the startup offset, which has at least four digits and three
    // decimals.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[-L1\] \[\d\d:\d\d:\d\d\] \d{4,}\.\d{3}ms timed\r\n)"))) << lines[0];
    log->SetParam(Qlog::ShowTimeDate, 0);
    log->SetParam(Qlog::ShowTimeFromStartup, 0);

    std::string fromThread;
    std::thread([&] { TRACE("@3 worker\r\n"); }).join();
    lines = cap.sink->Take();
    ASSERT_EQ(lines.size(), 1u);
    // Lines from a thread other than the creating one gain a hex thread id of at least four
    // characters.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[-L2\] \[THR: [ 0-9A-F]{4,}\] worker\r\n)"))) << lines[0];
    EXPECT_EQ(LogOne(cap, "@3 main"), std::vector<std::string>{"[-L2] main\r\n"}) << "no thread id on the creating thread";
}

// Trace with "[-L2] " being 6 characters: 6 + 1489 + 1 = 1496, leaving room for the \r\n. 3000 b's
// are cut to 1499 characters with no end.
TEST(Qlog, LongLinesAreCut) {
    ScopedLogCapture cap;
    // "[-L2] " + 1489 + "\n" = 1496 characters: four left, so the line gets its end.
    auto lines = LogOne(cap, std::string(1489, 'a').append("\n").c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[-L2] " + std::string(1489, 'a') + "\r\n");
    // One more and only three are left: the line is passed on as it stands.
    lines = LogOne(cap, std::string(1490, 'a').append("\n").c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[-L2] " + std::string(1490, 'a') + "\n");
    lines = LogOne(cap, std::string(3000, 'b').c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[-L2] " + std::string(1493, 'b'));
    // A cut never leaves half a UTF-8 character.
    std::string wide = "xy";
    for (int i = 0; i < 1000; ++i) wide += "\xC3\xA9";
    lines = LogOne(cap, wide.c_str());
    ASSERT_EQ(lines.size(), 1u);
    // Trace: 6 + "xy" = 8, and an odd 1491 bytes of pairs would split one. The cut therefore stops
    // at 1490 bytes, giving 1498.
    EXPECT_EQ(lines[0].size(), 1498u);
}

TEST(Qlog, ScopeTrace) {
    ScopedLogCapture cap;
    {
        // TRACEST writes >>>IN when it is constructed and <<<OUT when the scope ends, both at -L2,
        // around the inner lines.
        TRACEST("PrgAPI::~PrgAPI");
        TRACE("@2 inside\r\n");
    }
    EXPECT_EQ(cap.sink->Take(),
              (std::vector<std::string>{"[-L2] >>>IN: PrgAPI::~PrgAPI\r\n", "[-L1] inside\r\n", "[-L2] <<<OUT: PrgAPI::~PrgAPI\r\n"}));
}

TEST(Qlog, BannerAndViewerLimit) {
    Qlog* log = Qlog::Instance();
    // Starts with no viewers, so the next AddViewer is the first one and triggers the banner.
    log->Reset();
    // The language id of the banner comes from the user's locale.
    const char* oldLocale = getenv("LC_ALL");
    const std::string savedLocale = oldLocale ? oldLocale : "";
    setenv("LC_ALL", "en_GB.UTF-8", 1);
    auto first = std::make_shared<CapturedLines>();
    log->AddViewer(new CaptureViewer(first));
    // The locale is restored as soon as AddViewer returns, since the banner is written during that
    // call.
    if (oldLocale) setenv("LC_ALL", savedLocale.c_str(), 1);
    else unsetenv("LC_ALL");
    auto banner = first->Take();
    ASSERT_EQ(banner.size(), 6u);
    EXPECT_TRUE(std::regex_match(banner[0], std::regex(R"(\[SYS\] ------Start Logging: \d+-\d+-\d{4} \d\d:\d\d:\d\d \.\d{3}ms\r\n)")))
        << banner[0];
    EXPECT_TRUE(std::regex_match(banner[1], std::regex(R"(\[SYS\] VersionInfo: \d+\.\d+\.\d+\r\n)"))) << banner[1];
    EXPECT_TRUE(std::regex_match(banner[2], std::regex(R"(\[SYS\] MemInfo: \d+ / \d+ \(Mb\)\r\n)"))) << banner[2];
    EXPECT_EQ(banner[3], "[SYS] <WINDIR>: \r\n");
    // The asserted id is the one the logger derives from the en_GB locale set above.
    EXPECT_EQ(banner[4], "[SYS] SysDefLangID: 2057\r\n");
    EXPECT_EQ(banner[5], "[SYS] ---\r\n");

    std::vector<std::shared_ptr<CapturedLines>> sinks{first};
    // Adds viewers 2 to 11. Each one announces itself to the viewers already present.
    for (int i = 2; i <= 11; ++i) {
        sinks.push_back(std::make_shared<CapturedLines>());
        log->AddViewer(new CaptureViewer(sinks.back()));
    }
    // The eleventh still announces itself but is not added.
    EXPECT_EQ(first->Take().size(), 10u);
    // The tenth viewer sees its own announcement and the eleventh's.
    EXPECT_EQ(sinks[9]->Take(), (std::vector<std::string>{"[SYS] New Viewer Added\r\n", "[SYS] New Viewer Added\r\n"}));
    EXPECT_TRUE(sinks[10]->Take().empty());
    // Empties every sink so the next count shows only the TRACE below.
    for (auto& sink : sinks) sink->Take();
    TRACE("@3 to all\r\n");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sinks[size_t(i)]->Take().size(), 1u) << i;
    EXPECT_TRUE(sinks[10]->Take().empty());

    // EndLogging writes the end line and then removes every viewer.
    log->EndLogging();
    EXPECT_TRUE(std::regex_match(first->Take().at(0), std::regex(R"(\[SYS\] ------End Logging: .*ms\r\n)")));
    EXPECT_FALSE(log->HasViewer());
}

TEST(Qlog, DeadViewersAreDropped) {
    Qlog* log = Qlog::Instance();
    log->Reset();
    auto good = std::make_shared<CapturedLines>();
    auto dead = std::make_shared<CapturedLines>();
    log->AddViewer(new CaptureViewer(good));
    // CaptureViewer with false fails its writes. Its own announcement fails, and the failing
    // viewer is removed while the good one stays.
    log->AddViewer(new CaptureViewer(dead, false));  // fails its first line ("New Viewer Added")
    dead->Take();
    TRACE("@3 after\r\n");
    EXPECT_TRUE(dead->Take().empty());
    EXPECT_TRUE(log->HasViewer());
    log->Reset();

    log->AddViewer(new CaptureViewer(dead, false));
    // The only viewer failed while the banner was written, so the list is empty and later lines go
    // nowhere.
    EXPECT_FALSE(log->HasViewer()) << "the only viewer died on the banner: the log is silent";
    TRACE("@3 nobody listens\r\n");
    log->Reset();
}

TEST(Qlog, FileViewers) {
    TempDir dir;
    {
        FileViewer file(dir.file("a.log"));
        EXPECT_STREQ(file.GetType(), "FIL");
        EXPECT_TRUE(file.Write("one\r\n"));
        EXPECT_TRUE(file.Write("two\r\n"));
        // FileViewer appends each Write, and the content is on disk at once.
        EXPECT_EQ(ReadFile(dir.file("a.log")), "one\r\ntwo\r\n");
    }
    FileViewer missing(dir.file("no/such/folder.log"));
    // The folder does not exist, so Write reports failure.
    EXPECT_FALSE(missing.Write("x"));

    PrunnedFileViewer pruned(dir.file("debug.log"), 15);
    EXPECT_STREQ(pruned.GetType(), "PRF");
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(pruned.Write("line " + std::to_string(i) + "\r\n"));
        EXPECT_LE(CountLines(ReadFile(dir.file("debug.log"))), 15);
    }
    std::string text = ReadFile(dir.file("debug.log"));
    EXPECT_EQ(text.substr(0, 9), "line 25\r\n");
    EXPECT_EQ(text.substr(text.size() - 9), "line 39\r\n");
    EXPECT_TRUE(pruned.Write(std::string(5000, 'z')));
    // The 5000 z's have no break, so everything after the last "\n" is that one entry. It is
    // stored as exactly 2000 characters.
    EXPECT_EQ(ReadFile(dir.file("debug.log")).size() - ReadFile(dir.file("debug.log")).rfind("\n") - 1, 2000u);

    PrunnedFileViewer bad(dir.file("no/such/folder.log"), 3);
    EXPECT_FALSE(bad.Write("x"));

    DebugViewer deb;
    EXPECT_STREQ(deb.GetType(), "DEB");
    MultiViewer multi;
    EXPECT_STREQ(multi.GetType(), "MUL");
    // A MultiViewer with no inner viewers counts as failed, the same rule that drops dead viewers
    // from Qlog.
    EXPECT_FALSE(multi.Write("nobody\r\n")) << "a MultiViewer without viewers is dead";
}

TEST(Qlog, CrashLogKeepsLastFifteenLines) {
    TempDir dir;
    Qlog* log = Qlog::Instance();
    log->Reset();
    log->AddViewer(new PrunnedFileViewer(dir.file("debug.log"), 15));
    // Goes through Qlog, so banner lines share the same 15-line budget as the traced lines.
    for (int i = 0; i < 50; ++i) TRACE("@3 line %d\r\n", i);
    log->Reset();
    std::string text = ReadFile(dir.file("debug.log"));
    // Only the newest 15 lines remain, and the last traced line is among them.
    EXPECT_EQ(CountLines(text), 15);
    EXPECT_NE(text.find("line 49"), std::string::npos);
}

TEST(Qlog, CreateViewerTypes) {
    TempDir dir;
    // No external viewer of the user's may answer: a runtime folder of the test's own.
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    std::string config = dir.file("log.me");
    WriteFile(config, "[QLOG]\nLogFilePath=mine.log\n");
    struct Case {
        int type;
        const char* kind;  // null: no viewer
    } cases[] = {{1, "FIL"}, {2, "DEB"}, {3, nullptr}, {4, "PRF"}, {5, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        std::unique_ptr<AViewer> v(Qlog::CreateViewer(c.type, config));
        if (!c.kind) {
            EXPECT_EQ(v, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(v, nullptr) << c.type;
        EXPECT_STREQ(v->GetType(), c.kind) << c.type;
    }
    // The log file name is taken beside the configuration file.
    std::unique_ptr<AViewer> file(Qlog::CreateViewer(1, config));
    EXPECT_TRUE(file->Write("hello\r\n"));
    EXPECT_EQ(ReadFile(dir.file("mine.log")), "hello\r\n");

    // Automatic: no external viewer exists; without a debugger the lines go to "debug.log".
    std::unique_ptr<AViewer> automatic(Qlog::CreateViewer(0, config));
    ASSERT_NE(automatic, nullptr);
    std::string status = ReadFile("/proc/self/status");
    // A TracerPid other than 0 in /proc/self/status means a tracer is attached.
    bool traced = status.find("TracerPid:\t0\n") == std::string::npos;
    EXPECT_STREQ(automatic->GetType(), traced ? "DEB" : "FIL");
    if (!traced) {
        EXPECT_TRUE(automatic->Write("auto\r\n"));
        // Without a debugger the fallback file is debug.log beside the config file.
        EXPECT_EQ(ReadFile(dir.file("debug.log")), "auto\r\n");
    }
}

TEST(Qlog, LoadConfigReadsAndWritesBack) {
    TempDir dir;
    Qlog* log = Qlog::Instance();
    log->Reset();
    // A missing config file returns false and adds no viewer.
    EXPECT_FALSE(log->LoadConfig(dir.file("log.me")));
    EXPECT_FALSE(log->HasViewer());

    // The section and keys use a different case from the ones written back, so matching must
    // ignore case. The leading comment must survive the rewrite.
    WriteFile(dir.file("log.me"), "; log settings\n[qlog]\nviewer=1\nLogFilePath=run.log\ndepth=2\nShowThreadID=0\n");
    EXPECT_TRUE(log->LoadConfig(dir.file("log.me")));
    EXPECT_TRUE(log->HasViewer());
    EXPECT_EQ(log->GetParam(Qlog::Depth), 2);
    EXPECT_EQ(log->GetParam(Qlog::ShowThreadID), 0);
    // ShowLevel is not in the file and keeps its default of 1.
    EXPECT_EQ(log->GetParam(Qlog::ShowLevel), 1);
    TRACE("@2 kept\r\n");
    // Depth 2 from the file keeps @2 and drops @3.
    TRACE("@3 dropped\r\n");
    log->Reset();
    std::string text = ReadFile(dir.file("run.log"));
    EXPECT_NE(text.find("[-L1] kept\r\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);

    IniAppSettings back;
    back.Open(dir.file("log.me"));
    // After loading, every one of these keys is written back under QLOG with the value in effect.
    const std::pair<const char*, int> written[] = {{"Viewer", 1},          {"Depth", 2},         {"ShowDepth", 1},
                                                   {"ShowTimeFromStartup", 0}, {"ShowThreadID", 0}, {"ShowTimeDate", 0}};
    for (const auto& [key, value] : written) {
        int v = -99;
        EXPECT_TRUE(back.ReadInt("QLOG", key, v, -99)) << key;
        EXPECT_EQ(v, value) << key;
    }
    // The hand-written comment still opens the file after the rewrite.
    EXPECT_EQ(ReadFile(dir.file("log.me")).rfind("; log settings\n", 0), 0u);
    const int defaults[7] = {10, 3, 1, 0, 1, 0, 0};
    // Restores all seven parameters by index, because later tests share this Qlog and assume these
    // values.
    for (int i = 0; i < 7; ++i) log->SetParam(i, defaults[i]);
}

// Passes when nothing crashes or hangs. No line content is asserted.
TEST(Qlog, ConcurrentLoggingWhileViewersChange) {
    Qlog* log = Qlog::Instance();
    log->Reset();
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            int i = 0;
            while (!stop.load()) TRACE("@3 thread %d line %d\r\n", t, i++);
        });
    for (int round = 0; round < 40; ++round) {
        auto sink = std::make_shared<CapturedLines>();
        log->AddViewer(new CaptureViewer(sink));
        // Odd rounds add a failing viewer, so removal during logging is exercised alongside Reset.
        log->AddViewer(new CaptureViewer(sink, round % 2 == 0));
        std::this_thread::yield();
        log->Reset();
    }
    stop = true;
    for (auto& w : writers) w.join();
    log->Reset();
}
