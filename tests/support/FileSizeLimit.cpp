/*
 * Lowers the process's soft file-size limit and ignores SIGXFSZ, so writes past the limit fail
 * instead of ending the process. Lift, which the destructor also runs, restores the saved limit
 * and handler once. InChild applies the limit only in a forked child.
 */
#include "support/FileSizeLimit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace testsupport {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit tight = m_old;
    // Only the soft limit changes and the hard limit is kept, so Lift can raise the soft limit
    // back.
    tight.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tight);
}

void FileSizeLimit::Lift() {
    // m_lifted stops the destructor from restoring a second time after an explicit Lift.
    if (m_lifted) return;
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
    m_lifted = true;
}

int FileSizeLimit::InChild(rlim_t bytes, const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        FileSizeLimit limit(bytes);
        // The child ends with fn's result, and the parent sees only its low 8 bits through
        // WEXITSTATUS.
        _exit(fn());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
