/*
 * Sends log lines to the external viewer over a Unix stream socket and waits for its confirmation
 * of each one. Connect makes the socket and checks that the listener runs as this user;
 * WindowExists and the constructor both go through it. Write frames a line with PutLE32, pushes it
 * with SendAll and reads a one-byte answer. Any failure closes the socket through Forget, after
 * which Write returns false.
 */
#include "core/CopyDataViewer.h"

#include "core/RuntimeFolder.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Least significant byte first: 6 appends the bytes 06 00 00 00.
void PutLE32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return instead of SIGPIPE, and 0 bytes sent counts as failure.
bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string CopyDataViewer::DefaultSocketPath() {
    const std::string folder = RuntimeFolder::Path();
    return folder.empty() ? std::string() : folder + "/" + kWindowName;
}

int CopyDataViewer::Connect(const std::string& socketPath) {
    sockaddr_un addr {};
    // The path must leave room for its terminating zero, which the memcpy below copies too.
    if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path) return -1;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // The log says much about the user's files: it goes only to the user's own viewer.
    ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

bool CopyDataViewer::WindowExists(const std::string& socketPath) {
    const int fd = Connect(socketPath);
    if (fd < 0) return false;
    close(fd);
    return true;
}

CopyDataViewer::CopyDataViewer(const std::string& socketPath) : m_fd(Connect(socketPath)) {}

CopyDataViewer::~CopyDataViewer() { Forget(); }

void CopyDataViewer::Forget() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool CopyDataViewer::Write(const std::string& line) {
    if (m_fd < 0) return false;
    const int savedErrno = errno;  // the log reports errno of its callers
    std::string record;
    record.reserve(line.size() + 9);
    PutLE32(record, kTag);
    // The length counts the terminating zero: "abc" gives 4, and the record is 4 + 4 + 4 = 12
    // bytes.
    PutLE32(record, static_cast<uint32_t>(line.size() + 1));
    record.append(line);
    record.push_back('\0');
    bool ok = SendAll(m_fd, record.data(), record.size());
    if (ok) {
        pollfd p {m_fd, POLLIN, 0};
        int ready;
        do ready = poll(&p, 1, kAnswerTimeoutMs);
        while (ready < 0 && errno == EINTR);
        char answer = 0;
        // A closed connection also wakes poll, but recv then returns 0 and the line counts as not
        // taken.
        ok = ready == 1 && recv(m_fd, &answer, 1, 0) == 1 && answer == 1;
    }
    if (!ok) Forget();
    errno = savedErrno;
    return ok;
}
