#pragma once
// The crash monitor: counts starts and abnormal ends in "appmon.ini" in the home folder
// (section "AppMon", the value names "Running", "AppCount", "AppCountTotal",
// "CrashCount", "CrashCountTotal", "UniqueID", "InstallationDate", "RunningTime").
// "Running" is "1" while the program runs; finding it set at start means the previous
// session did not end cleanly.
#include "core/IniFile.h"

#include <chrono>
#include <cstdint>
#include <string>

class AppMonitor {
public:
    // The date-time record of the first start: eight 16-bit fields.
    struct DateTime {
        uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
        static DateTime Now();
        std::string ToHex() const;  // the 16 bytes, little-endian fields, as 32 hex digits
        static bool FromHex(const std::string& hex, DateTime& out);
    };

    static constexpr const char* kFileName = "appmon.ini";
    static constexpr const char* kSection = "AppMon";

    AppMonitor();

    // Session start (PrgAPI's construction); tests move it back to see running time.
    void SetSessionStart(std::chrono::steady_clock::time_point t) { m_sessionStart = t; }

    // Reads the counters, detects an unclean end, marks this session running and counts
    // the start. Does nothing when already open. False (and inert from then on) when the
    // file cannot be written.
    bool Open(const std::string& path);
    // Marks a clean end: "Running" = "0" and the running time. Harmless when closed.
    void Close();
    // Forgets the file (after the last Close).
    void Release();
    bool IsOpen() const { return m_open; }

    // A new build: the per-version counters start again (AppCount 1, CrashCount 0).
    void ResetVersionCounters();

    bool WasRunning() const { return m_wasRunning; }
    // Whether the file says a session is still running (the last one did not end
    // cleanly), read without opening the monitor or changing anything.
    static bool FileSaysRunning(const std::string& path);
    int GetAppCount() const { return m_appCount; }
    int GetAppCountTotal() const { return m_appCountTotal; }
    int GetCrashCount() const { return m_crashCount; }
    int GetCrashCountTotal() const { return m_crashCountTotal; }
    int GetRunningTime() const { return m_runningTime; }
    uint32_t GetUniqueID() const { return m_uniqueID; }
    const DateTime& GetInstallationDate() const { return m_installationDate; }

private:
    int ReadInt(const char* name) const;
    bool Write(const char* name, const std::string& value);

    IniFile m_file;
    bool m_open = false;
    bool m_wasRunning = false;
    int m_appCount = 0;
    int m_appCountTotal = 0;
    int m_crashCount = 0;
    int m_crashCountTotal = 0;
    int m_runningTime = 0;
    uint32_t m_uniqueID = 0;
    DateTime m_installationDate;
    std::chrono::steady_clock::time_point m_sessionStart;
};
