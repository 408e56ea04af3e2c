/*
 * Keeps the crash-monitor counters in an INI file. Open loads every counter and treats a "Running"
 * value left nonzero as an unclean end of the previous session, then either raises the crash
 * counts or sets "Running" to 1, and counts the start. Close later writes "Running" = 0 with the
 * accumulated minutes, so a session that never reaches Close leaves the flag for the next Open to
 * find. Write is the only step that saves the file, so values set with SetValue just before it go
 * out in the same save. Once Open fails or Release runs, every write is refused.
 */
#include "app/AppMonitor.h"

#include "core/IniAppSettings.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>

// Milliseconds come from the microsecond part of gettimeofday. The other fields are local time
// from localtime_r, with the month made 1-based and the year made absolute.
AppMonitor::DateTime AppMonitor::DateTime::Now() {
    timeval tv {};
    gettimeofday(&tv, nullptr);
    tm t {};
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &t);
    DateTime d;
    d.year = static_cast<uint16_t>(t.tm_year + 1900);
    d.month = static_cast<uint16_t>(t.tm_mon + 1);
    d.dayOfWeek = static_cast<uint16_t>(t.tm_wday);
    d.day = static_cast<uint16_t>(t.tm_mday);
    d.hour = static_cast<uint16_t>(t.tm_hour);
    d.minute = static_cast<uint16_t>(t.tm_min);
    d.second = static_cast<uint16_t>(t.tm_sec);
    d.milliseconds = static_cast<uint16_t>(tv.tv_usec / 1000);
    return d;
}

// Each field becomes four hex digits, low byte first: month 12 (0x000C) gives "0c00", so the eight
// fields make the 32 digits FromHex expects.
std::string AppMonitor::DateTime::ToHex() const {
    const uint16_t f[8] = {year, month, dayOfWeek, day, hour, minute, second, milliseconds};
    std::string out;
    char b[8];
    for (uint16_t v : f) {
        snprintf(b, sizeof b, "%02x%02x", v & 0xFF, v >> 8);
        out += b;
    }
    return out;
}

// Reverses ToHex. Any length other than exactly 32, or a group that does not parse as two hex
// bytes, returns false and leaves out unchanged.
bool AppMonitor::DateTime::FromHex(const std::string& hex, DateTime& out) {
    if (hex.size() != 32) return false;
    uint16_t f[8];
    for (int i = 0; i < 8; ++i) {
        unsigned lo = 0, hi = 0;
        if (sscanf(hex.c_str() + i * 4, "%2x%2x", &lo, &hi) != 2) return false;
        f[i] = static_cast<uint16_t>(lo | (hi << 8));
    }
    out = DateTime{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
    return true;
}

// Running time is measured from construction unless SetSessionStart moves the start.
AppMonitor::AppMonitor() : m_sessionStart(std::chrono::steady_clock::now()) {}

// Reads through its own IniFile, so the monitor's state and the file stay untouched. A missing
// file, a missing value or a value that parses to 0 all read as not running.
bool AppMonitor::FileSaysRunning(const std::string& path) {
    IniFile file(path);
    std::string v;
    return file.Load() && file.GetValue(kSection, "Running", v) && IniAppSettings::ParseInt(v) != 0;
}

// A missing value counts as 0, which is what a first start sees for every counter.
int AppMonitor::ReadInt(const char* name) const {
    std::string v;
    return m_file.GetValue(kSection, name, v) ? IniAppSettings::ParseInt(v) : 0;
}

// Saves the whole file, including values set earlier with SetValue. Returns false when the monitor
// is closed or the save fails.
bool AppMonitor::Write(const char* name, const std::string& value) {
    if (!m_open) return false;
    m_file.SetValue(kSection, name, value);
    return m_file.Save();
}

bool AppMonitor::Open(const std::string& path) {
    if (m_open) return true;
    m_file = IniFile(path);
    m_file.Load();  // a missing file is a first start
    m_appCount = ReadInt("AppCount");
    m_appCountTotal = ReadInt("AppCountTotal");
    m_crashCount = ReadInt("CrashCount");
    m_crashCountTotal = ReadInt("CrashCountTotal");
    m_runningTime = ReadInt("RunningTime");
    m_wasRunning = ReadInt("Running") != 0;
    m_open = true;
    bool ok;
    // A "Running" still set means the last session never reached Close. The crash counts grow and
    // "Running" stays 1 for this session, so only the else branch has to write it.
    if (m_wasRunning) {
        ++m_crashCount;
        ++m_crashCountTotal;
        m_file.SetValue(kSection, "CrashCount", std::to_string(m_crashCount));
        ok = Write("CrashCountTotal", std::to_string(m_crashCountTotal));
    } else {
        ok = Write("Running", "1");
    }
    if (!ok) {
        // Nowhere to keep the counters: the monitor stays out of the way.
        m_open = false;
        m_wasRunning = false;
        return false;
    }
    std::string text;
    // A nonzero total means an earlier start already stored the ID and the installation date. A
    // date that fails FromHex leaves m_installationDate at its defaults.
    if (m_appCountTotal != 0) {
        m_uniqueID = m_file.GetValue(kSection, "UniqueID", text) ? static_cast<uint32_t>(strtoul(text.c_str(), nullptr, 10)) : 0;
        if (m_file.GetValue(kSection, "InstallationDate", text)) DateTime::FromHex(text, m_installationDate);
    } else {
        // On a first start the ID puts the low 16 bits of the milliseconds since boot above a
        // stamp of second*1000+ms: 3 s 250 ms gives a stamp of 3250. The ID is saved together with
        // the date's Write.
        m_installationDate = DateTime::Now();
        timespec up {};
        clock_gettime(CLOCK_MONOTONIC, &up);
        const uint32_t sinceBoot = static_cast<uint32_t>(up.tv_sec * 1000 + up.tv_nsec / 1000000);
        const uint32_t stamp = (m_installationDate.second * 1000u + m_installationDate.milliseconds) & 0xFFFFu;
        m_uniqueID = (sinceBoot << 16) | stamp;
        m_file.SetValue(kSection, "UniqueID", std::to_string(m_uniqueID));
        Write("InstallationDate", m_installationDate.ToHex());
    }
    // Counting the start is saved last, and the result of this Write is ignored.
    ++m_appCount;
    ++m_appCountTotal;
    m_file.SetValue(kSection, "AppCount", std::to_string(m_appCount));
    Write("AppCountTotal", std::to_string(m_appCountTotal));
    return true;
}

// Adds whole minutes since the session start, truncated, so a session shorter than a minute adds
// nothing. The "Running" = 0 value is saved by the same Write.
void AppMonitor::Close() {
    if (!m_open) return;
    const auto minutes =
        std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - m_sessionStart).count();
    m_file.SetValue(kSection, "Running", "0");
    Write("RunningTime", std::to_string(m_runningTime + static_cast<int>(minutes)));
}

// Only stops further writes; the file keeps whatever was last saved.
void AppMonitor::Release() {
    m_open = false;
}

// The in-memory counters reset even when the monitor is closed; the file changes only while it is
// open.
void AppMonitor::ResetVersionCounters() {
    m_appCount = 1;
    m_crashCount = 0;
    if (!m_open) return;
    m_file.SetValue(kSection, "AppCount", "1");
    Write("CrashCount", "0");
}
