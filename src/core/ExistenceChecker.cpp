/*
 * Exists keeps one folder descriptor open and looks up each file's name relative to it with
 * fstatat. It reopens only when the folder part of the path changes.
 */
#include "core/ExistenceChecker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileSystem.h"

ExistenceChecker::~ExistenceChecker() {
    if (m_fd >= 0) close(m_fd);
}

bool ExistenceChecker::Exists(const std::string& path) {
    const size_t slash = path.rfind('/');
    // No slash, a file at the root or a trailing slash leaves no folder and name to split, so the
    // plain check decides.
    if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) return FileSystem::Exists(path);
    // m_open stays true after a failed open too, so a folder that cannot be opened is not retried
    // for each of its files.
    if (!m_open || m_dir.size() != slash || path.compare(0, slash, m_dir) != 0) {
        if (m_fd >= 0) close(m_fd);
        m_dir.assign(path, 0, slash);
        m_fd = open(m_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_open = true;
    }
    // A folder that cannot be opened gets the plain check, which decides as before.
    if (m_fd < 0) return FileSystem::Exists(path);
    struct stat st {};
    return fstatat(m_fd, path.c_str() + slash + 1, &st, 0) == 0;
}
