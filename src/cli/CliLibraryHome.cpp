/*
 * Opens a home's settings and library database for one command, taking an exclusive flock on the
 * lock file first when the command changes the library. The lock descriptor lives until
 * destruction and is released only after the database has closed.
 */
#include "cli/CliLibraryHome.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/HomeFolder.h"
#include "core/IniAppSettings.h"
#include "core/Qlog.h"
#include "library/SQLManager.h"

const char* const CliLibraryHome::LockFileName = "library.lock";

CliLibraryHome::CliLibraryHome(const CliContext& ctx) : m_home(ctx.home) {}

CliLibraryHome::~CliLibraryHome() {
    m_sql.reset();  // closes the database before the lock goes
    if (m_lockFd >= 0) close(m_lockFd);
}

bool CliLibraryHome::Open(Access access, std::string& error) {
    // The debug log as the desktop program configures it ("log.me" in the home), so a
    // command's log lines (the scan's BENCH timings, failures) land in the same place.
    std::string logConfig = HomeFolder::Join(m_home, "log.me");
    // A log viewer already attached keeps its configuration; the file is loaded only when there is
    // none.
    if (!Qlog::Instance()->HasViewer()) Qlog::Instance()->LoadConfig(logConfig);
    if (access == Change) {
        std::string lockPath = HomeFolder::Join(m_home, LockFileName);
        // O_CLOEXEC keeps the descriptor out of child processes, which would otherwise go on
        // holding the lock after this one ends.
        m_lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0) {
            error = "cannot open the lock file " + lockPath;
            return false;
        }
        // LOCK_NB fails at once instead of waiting; on failure the descriptor stays open and the
        // destructor closes it.
        if (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
            error = "the library in " + m_home + " is in use by the desktop program or another command; try again when it ends";
            return false;
        }
    }
    auto settings = std::make_unique<IniAppSettings>();
    settings->Open(HomeFolder::Join(m_home, "harmoria.ini"));
    m_settings = std::move(settings);
    std::string folder;
    m_settings->ReadString("General", "DatabasePath", folder, "");
    std::string dbPath = SQLManager::ResolveDatabasePath(folder, m_home);
    m_sql = std::make_unique<SQLManager>();
    std::string password;
    // The password is set only when ReadString reports success.
    if (m_settings->ReadString("General", "DatabasePassword", password, SQLManager::DefaultDatabasePassword))
        m_sql->SetDatabasePassword(password);
    if (!m_sql->Init(dbPath)) {
        error = "cannot open the library " + dbPath;
        return false;
    }
    return true;
}

int CliLibraryHome::ReadInt(const std::string& section, const std::string& key, int defaultValue) {
    int v = defaultValue;
    // Before Open has read the settings, the default comes back unchanged.
    if (m_settings) m_settings->ReadInt(section, key, v, defaultValue);
    return v;
}
