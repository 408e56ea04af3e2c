#pragma once
// The library of a home folder, opened for one harmoria-cli command: the settings file
// ("harmoria.ini") and the library database ("music.mdb", or the folder the setting
// General/DatabasePath names). Commands that change the library also take the home's
// library lock, so they refuse to run beside the desktop program (or another CLI
// command that changes it) instead of writing under its feet.
#include <memory>
#include <string>

#include "cli/CliCommand.h"

class AppSettings;
class SQLManager;

class CliLibraryHome {
public:
    enum Access { ReadOnly, Change };

    explicit CliLibraryHome(const CliContext& ctx);
    ~CliLibraryHome();
    CliLibraryHome(const CliLibraryHome&) = delete;
    CliLibraryHome& operator=(const CliLibraryHome&) = delete;

    // Opens settings and library. On failure returns false with a one-line message
    // naming the file at fault.
    bool Open(Access access, std::string& error);

    SQLManager& Sql() { return *m_sql; }
    AppSettings& Settings() { return *m_settings; }
    const std::string& Home() const { return m_home; }
    // An integer setting, or its default.
    int ReadInt(const std::string& section, const std::string& key, int defaultValue);

    // Name of the lock file in the home: an exclusive flock() on it is held by whoever
    // changes the library (the desktop program for its whole run, a CLI command while
    // it runs).
    static const char* const LockFileName;

private:
    std::string m_home;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<SQLManager> m_sql;
    int m_lockFd = -1;
};
