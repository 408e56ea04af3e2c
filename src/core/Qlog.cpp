// The diagnostic log: level filtering, line prefixes and the viewer chain. Every viewer
// call happens under one lock, so a line from any thread never reaches a viewer that
// another thread is deleting, and lines never interleave.
#include "core/Qlog.h"

#include "core/AutoWindowViewer.h"
#include "core/CopyDataViewer.h"
#include "core/DebugViewer.h"
#include "core/FileViewer.h"
#include "core/IniAppSettings.h"
#include "core/LogLineBuilder.h"
#include "core/MultiViewer.h"
#include "core/PrunnedFileViewer.h"
#include "core/SystemLanguage.h"
#include "platform/log/PlatformLog.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace {

// glibc's message text of an errno value, or null when it has none.
const char* ErrorText(int code) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    return strerrordesc_np(code);
#else
    // The buffer is per thread, so two threads logging at once do not overwrite each other's text.
    static thread_local char buf[256];
    const char* text = strerror_r(code, buf, sizeof buf);
    // The GNU strerror_r gives text such as "Unknown error 999" for codes it does not know;
    // comparing its first 13 characters makes such text count as no text.
    return (text && strncmp(text, "Unknown error", 13) != 0) ? text : nullptr;
#endif
}

// errno values that only say "nothing there" or come from stdio's own terminal probing;
// reporting them after every call would bury the real failures.
bool IsIgnoredError(int code) { return code == ENOENT || code == ENOTDIR || code == EBADF || code == ENOTTY; }

// Resident and peak resident set of the process in kB, from /proc/self/status.
void ReadMemory(long& rssKb, long& peakKb) {
    // Both stay 0 when the file cannot be read or lacks the fields.
    rssKb = peakKb = 0;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // atol skips the spaces after the field name and stops at the unit, so "VmRSS:    5120 kB"
        // gives 5120.
        if (line.compare(0, 6, "VmRSS:") == 0) rssKb = std::atol(line.c_str() + 6);
        else if (line.compare(0, 6, "VmHWM:") == 0) peakKb = std::atol(line.c_str() + 6);
    }
}

bool DebuggerAttached() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 10, "TracerPid:") == 0) return std::atol(line.c_str() + 10) != 0;
    return false;
}

// A relative log file name lives beside the configuration file ("log.me" sits in the
// home folder, which is the program's folder for writable files).
std::string BesideConfig(const std::string& configPath, const std::string& name) {
    // Empty and absolute names, and an empty configuration path, pass unchanged; otherwise
    // "/home/u/app.ini" with "debug.log" gives "/home/u/debug.log".
    if (name.empty() || name[0] == '/' || configPath.empty()) return name;
    size_t slash = configPath.rfind('/');
    if (slash == std::string::npos) return name;
    return configPath.substr(0, slash + 1) + name;
}

// Starts the external viewer program by itself (no shell, no arguments) and lets it run on
// its own: the middle child ends at once, so nothing is left to reap.
bool StartDetached(const std::string& program) {
    // execv wants a writable argv, so the path is copied; argv[0] is both the file run and its
    // first argument.
    std::string copy = program;
    char* argv[] = {copy.data(), nullptr};
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            execv(argv[0], argv);
            // _exit rather than exit, so the forked copy runs none of this process's atexit
            // handlers (AtExitEndLogging among them) and flushes none of its stdio buffers.
            _exit(127);
        }
        // The middle child ends whether or not its fork succeeded; the grandchild is left to init,
        // so only this child is waited for.
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Success only says the middle child exited with 0; a failing execv in the grandchild is not
    // seen here, which is why the caller still polls for the window.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The external viewer's window, or after starting its program (appmon.ini beside the
// configuration file, section "QlogDebugger2", value "Path") the window it opens.
AViewer* ExternalViewer(const std::string& configPath) {
    const std::string socket = CopyDataViewer::DefaultSocketPath();
    // A window already listening on the socket is used without starting anything.
    if (CopyDataViewer::WindowExists(socket)) return new CopyDataViewer(socket);
    std::string program;
    const std::string monitor = BesideConfig(configPath, "appmon.ini");
    if (!configPath.empty() && access(monitor.c_str(), R_OK) == 0) {
        IniAppSettings ini;
        ini.Open(monitor);
        ini.ReadString(CopyDataViewer::kWindowName, "Path", program, "");
    }
    if (program.empty() || !StartDetached(program)) return nullptr;
    // Polls every 50 ms, 20 times, so the started program has about one second to open its window
    // before nullptr is returned.
    for (int waited = 0; waited < 1000; waited += 50) {
        usleep(50 * 1000);
        if (CopyDataViewer::WindowExists(socket)) return new CopyDataViewer(socket);
    }
    return nullptr;
}

struct LocalNow {
    int year, month, day, hour, minute, second, millisecond;
};

LocalNow Now() {
    auto now = std::chrono::system_clock::now();
    time_t t = std::chrono::system_clock::to_time_t(now);
    tm lt{};
    localtime_r(&t, &lt);
    // The milliseconds come from the same clock reading as the seconds: the epoch milliseconds
    // modulo 1000.
    int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, ms};
}

// Registered with atexit by Instance, so a normal exit writes the end banner and deletes the
// viewers.
void AtExitEndLogging() { Qlog::Instance()->EndLogging(); }

// The library wrappers below the core log through their own small interface.
void PlatformLine(const std::string& line) { Qlog::Instance()->LogText(line); }

}  // namespace

// viewerLock guards viewer; hasViewer mirrors whether viewer is set, so the Log entry points can
// return early without taking the lock.
struct Qlog::Impl {
    std::mutex viewerLock;
    std::unique_ptr<MultiViewer> viewer;
    std::atomic<bool> hasViewer{false};
    // Indexed by Param: Depth 10, DefaultLevel 3, ShowLevel 1, ShowTimeFromStartup 0, ShowThreadID
    // 1, ShowTimeDate 0, ReportLastError 0.
    std::atomic<int> params[7] = {10, 3, 1, 0, 1, 0, 0};

    std::mutex timerLock;
    // Time of the last '@T' line; timerLock makes reading and replacing it one step.
    std::chrono::steady_clock::time_point lastTick;
    // Resident set at the last '@I' line, so each such line shows the change since the one before.
    std::atomic<long> lastWorkingSetKb{0};
    std::thread::id creatingThread = std::this_thread::get_id();
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();

    int P(int i) const { return params[i].load(std::memory_order_relaxed); }
};

Qlog::Qlog() : d(std::make_unique<Impl>()) { d->lastTick = d->created; }
Qlog::~Qlog() = default;

Qlog* Qlog::Instance() {
    // Never destroyed: objects torn down late in the process may still log (silently
    // once the end banner has been written).
    static Qlog* instance = [] {
        // A function-local static is initialized once even when threads race, so atexit and the
        // sink are set up exactly once.
        Qlog* q = new Qlog();
        atexit(AtExitEndLogging);
        PlatformLog::SetSink(&PlatformLine);
        return q;
    }();
    return instance;
}

const char* Qlog::LevelTag(int level) {
    switch (level) {
        case 0: return "ERR";
        case 1: return "WAR";
        case 2: return "-L1";
        case 3: return "-L2";
        case 4: return "-L3";
        case -1: return "SYS";
        case -2: return "DBG";
        default: return "???";
    }
}

void Qlog::Log(const char* format, ...) {
    // Without a viewer the arguments are never formatted, so a silent log costs one atomic load.
    if (!d->hasViewer.load(std::memory_order_acquire)) return;
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void Qlog::LogText(const std::string& text) {
    if (!d->hasViewer.load(std::memory_order_acquire)) return;
    va_list none;
    // The va_list is zeroed only to give it a value; with plain set, Write never reads it.
    memset(&none, 0, sizeof none);
    Write(text.c_str(), none, true);
}

void Qlog::LogV(const char* format, va_list args) {
    if (!d->hasViewer.load(std::memory_order_acquire)) return;
    Write(format, args, false);
}

void Qlog::Write(const char* text, va_list args, bool plain) {
    // Captured before anything here can change it; this is the error '@E' and ReportLastError
    // describe, and it is put back into errno when a line is filtered out or written.
    int lastError = errno;
    if (!text) return;

    int level = d->P(DefaultLevel);
    // A leading '@' followed by a digit, '@' or 'D' sets the level and is removed: "@1 disk full"
    // is level 1 (WAR) with the text " disk full".
    if (text[0] == '@') {
        switch (text[1]) {
            case '0': case '1': case '2': case '3': case '4': level = text[1] - '0'; text += 2; break;
            case '@': level = -1; text += 2; break;
            case 'D': level = -2; text += 2; break;
            default: break;
        }
    }

    const bool reportLastError = d->P(ReportLastError) != 0;
    // A pending errno is reported on its own SYS line; that line comes back through here at level
    // -1, which is excluded, so it does not report again.
    if (reportLastError && level != -1) {
        int code = lastError;
        lastError = 0;
        if (code != 0 && !IsIgnoredError(code)) {
            // Clearing errno means the nested report line finds no error and gets no "LastError:"
            // prefix of its own.
            errno = 0;
            if (const char* msg = ErrorText(code)) Log("@@ GetLastError [AUTO]: [%d] '%s'\r\n", code, msg);
            else Log("@@ GetLastError [AUTO]: [%d] '?'\r\n", code);
        }
    }

    // The filter runs after the error report, so a pending error is reported even when its own
    // line is dropped; with Depth 2, "@3 ..." lines are skipped.
    if (level > d->P(Depth)) {
        errno = lastError;
        return;
    }

    LogLineBuilder line;
    if (d->P(ShowLevel)) line.Append("[%s] ", LevelTag(level));
    // For every level but -1 the block above has already set lastError to 0, so this prefix only
    // appears on '@@' lines.
    if (reportLastError && lastError != 0) {
        if (const char* msg = ErrorText(lastError)) line.Append("LastError: [%d] '%s'\r\n\t", lastError, msg);
        else line.Append("LastError: [%d] - No Description available\r\n\t", lastError);
    }

    // A second prefix picks an extra after the level prefix is gone: "@2@T step" is level 2 with a
    // timer. Other letters lose only the '@'.
    if (text[0] == '@' && std::isalpha(static_cast<unsigned char>(text[1]))) {
        switch (text[1]) {
            case 'E': {
                // An '@E' line is dropped entirely when no error is pending.
                if (lastError == 0) return;
                if (const char* msg = ErrorText(lastError)) line.Append("LastError: '%s'\r\n\t", msg);
                else line.Append("LastError: 'Unknown' : %d\r\n\t", lastError);
                text += 2;
                break;
            }
            case 'I': {
                long rss = 0, peak = 0;
                ReadMemory(rss, peak);
                // exchange stores the new reading and returns the old one in one step; the first
                // '@I' line compares against 0, so its change is the whole resident set.
                long previous = d->lastWorkingSetKb.exchange(rss);
                line.Append("[I:Memory: %ld (%ld) / %ld (kb)] ", rss, rss - previous, peak);
                text += 2;
                break;
            }
            case 'T': {
                auto now = std::chrono::steady_clock::now();
                std::chrono::steady_clock::time_point previous;
                {
                    std::lock_guard<std::mutex> lock(d->timerLock);
                    previous = d->lastTick;
                    d->lastTick = now;
                }
                text += 2;
                // '@T' with nothing after it only restarts the timer and writes nothing.
                if (*text == '\0') {
                    errno = lastError;
                    return;
                }
                line.Append("[T: %6.5f ms]", std::chrono::duration<double, std::milli>(now - previous).count());
                break;
            }
            case 'W':
                // No windows to describe here: the rest is written as it stands.
                plain = true;
                text += 2;
                break;
            default:
                text += 1;
                break;
        }
    }

    if (d->P(ShowTimeDate)) {
        LocalNow n = Now();
        line.Append("[%02d:%02d:%02d] ", n.hour, n.minute, n.second);
    }
    if (d->P(ShowTimeFromStartup)) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - d->created).count();
        line.Append("%08.3fms ", ms / 1000.0);
    }
    if (d->P(ShowThreadID) && std::this_thread::get_id() != d->creatingThread)
        line.Append("[THR: %4X] ", static_cast<unsigned>(gettid()));

    // One space after the prefixes is dropped, so "@1 text" and "@1text" come out alike.
    if (*text == ' ') ++text;
    // Plain text is never used as a format, so a '%' in outside text is written as it stands.
    if (plain) line.AppendText(text);
    else line.AppendV(text, args);

    std::string out = line.Finish();
    {
        std::lock_guard<std::mutex> lock(d->viewerLock);
        // A false Write deletes the MultiViewer and every viewer in it, and logging stays silent
        // until AddViewer is called again.
        if (d->viewer && !d->viewer->Write(out)) {
            d->viewer.reset();
            d->hasViewer.store(false, std::memory_order_release);
        }
    }
    errno = lastError;
}

void Qlog::AddViewer(AViewer* viewer) {
    if (!viewer) return;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(d->viewerLock);
        // Only the first viewer creates the MultiViewer and gets the start banner below; later
        // ones get a one-line notice.
        if (!d->viewer) {
            d->viewer = std::make_unique<MultiViewer>();
            first = true;
        }
        d->viewer->AddViewer(viewer);  // an eleventh viewer is deleted, not added
        d->hasViewer.store(true, std::memory_order_release);
    }
    // The banners are logged after the lock is released, because Log takes viewerLock itself and
    // std::mutex is not recursive.
    if (!first) {
        Log("@@ New Viewer Added\r\n");
        return;
    }
    LocalNow n = Now();
    Log("@@ ------Start Logging: %d-%d-%d %.2d:%.2d:%.2d .%.3dms\r\n", n.day, n.month, n.year, n.hour, n.minute,
        n.second, n.millisecond);
    int major = 0, minor = 0, build = 0;
    utsname u{};
    // The kernel release is read as three numbers; parts it lacks stay 0.
    if (uname(&u) == 0) sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
    Log("@@ VersionInfo: %d.%d.%d\r\n", major, minor, build);
    struct sysinfo si {};
    long availMb = 0, totalMb = 0;
    if (sysinfo(&si) == 0) {
        // The counts are in units of mem_unit bytes; the product is taken in 64 bits before
        // dividing down to megabytes.
        availMb = long((unsigned long long)si.freeram * si.mem_unit / (1024 * 1024));
        totalMb = long((unsigned long long)si.totalram * si.mem_unit / (1024 * 1024));
    }
    Log("@@ MemInfo: %ld / %ld (Mb)\r\n", availMb, totalMb);
    // There is no system Windows folder here; the line keeps its place with no value.
    Log("@@ <WINDIR>: %s\r\n", "");
    Log("@@ SysDefLangID: %d\r\n", SystemLanguage::DefaultLangId());
    Log("@@ ---\r\n");
}

void Qlog::SetParam(int index, int value) {
    // Indexes outside the seven settings are ignored, and GetParam gives 0 for them.
    if (index >= 0 && index <= 6) d->params[index].store(value);
}

int Qlog::GetParam(int index) const { return index >= 0 && index <= 6 ? d->P(index) : 0; }

bool Qlog::LoadConfig(const std::string& path) {
    {
        std::ifstream probe(path);
        // A file that cannot be opened changes nothing and adds no viewer.
        if (!probe) return false;
    }
    IniAppSettings ini;
    ini.Open(path);
    int viewerType = 0;
    ini.ReadInt("QLOG", "Viewer", viewerType, 0);
    // The viewer is added before the settings below are read, so its start banner uses the
    // settings in force before this call.
    if (AViewer* viewer = CreateViewer(viewerType, path)) AddViewer(viewer);

    static const struct {
        const char* key;
        int param;
    } kKeys[] = {{"Depth", Depth},
                 {"ShowDepth", ShowLevel},
                 {"ShowTimeFromStartup", ShowTimeFromStartup},
                 {"ShowThreadID", ShowThreadID},
                 {"ShowTimeDate", ShowTimeDate}};
    for (const auto& k : kKeys) {
        int value = GetParam(k.param);
        // A key missing from the file keeps the current value.
        ini.ReadInt("QLOG", k.key, value, value);
        SetParam(k.param, value);
    }
    // Writing every key back leaves the file listing these settings with the values in force;
    // DefaultLevel and ReportLastError are neither read nor written.
    ini.WriteInt("QLOG", "Viewer", viewerType);
    for (const auto& k : kKeys) ini.WriteInt("QLOG", k.key, GetParam(k.param));
    return true;
}

AViewer* Qlog::CreateViewer(int type, const std::string& configPath) {
    auto logFilePath = [&] {
        IniAppSettings ini;
        std::string name = "debug.log";
        if (!configPath.empty()) {
            ini.Open(configPath);
            ini.ReadString("QLOG", "LogFilePath", name, "debug.log");
        }
        return BesideConfig(configPath, name);
    };
    switch (type) {
        case 0:
            // Type 0 ignores LogFilePath: the external viewer first, then stderr under a debugger,
            // then debug.log beside the configuration.
            if (AViewer* external = ExternalViewer(configPath)) return external;
            // No external viewer: a debugger gets the lines on stderr, otherwise they go
            // to "debug.log".
            if (DebuggerAttached()) return new DebugViewer();
            return new FileViewer(BesideConfig(configPath, "debug.log"));
        case 1: return new FileViewer(logFilePath());
        case 2: return new DebugViewer();
        case 3:
            // Only the desktop program can open windows.
            if (AutoWindowViewer::HasWindowFactory()) return new AutoWindowViewer();
            // This notice only reaches a viewer that is already attached; with none, Log returns
            // at once.
            Instance()->Log("@1 Qlog::CreateViewer. Viewer 3 (a window of its own) is not available; no viewer\r\n");
            return nullptr;
        // Keeps the last 10 lines in the file named by LogFilePath.
        case 4: return new PrunnedFileViewer(logFilePath(), 10);
        default: return nullptr;
    }
}

bool Qlog::HasViewer() const { return d->hasViewer.load(std::memory_order_acquire); }

void Qlog::Reset() {
    std::unique_ptr<MultiViewer> old;
    {
        std::lock_guard<std::mutex> lock(d->viewerLock);
        // The MultiViewer is deleted when old leaves scope at the end of the function, after the
        // lock is released.
        old = std::move(d->viewer);
        d->hasViewer.store(false, std::memory_order_release);
    }
}

void Qlog::EndLogging() {
    // The end banner needs a viewer; Reset runs either way.
    if (HasViewer()) {
        LocalNow n = Now();
        Log("@@ ------End Logging: %d-%d-%d %.2d:%.2d:%.2d .%.3dms\r\n", n.day, n.month, n.year, n.hour, n.minute,
            n.second, n.millisecond);
    }
    Reset();
}

QlogScope::QlogScope(const char* name) {
    // The name is copied, cut to 199 bytes, so the caller's string need not live until the
    // destructor.
    snprintf(m_name, sizeof m_name, "%s", name);
    Qlog::Instance()->Log(">>>IN: %s\r\n", m_name);
}

QlogScope::~QlogScope() { Qlog::Instance()->Log("<<<OUT: %s\r\n", m_name); }
