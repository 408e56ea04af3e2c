/*
 * Receives records from processes of the same user over a Unix stream socket. Each record is an
 * 8-byte header (little-endian tag, then little-endian size) followed by its data. Listen creates
 * the socket, and the owner then calls Poll repeatedly: it reads the connected clients and accepts
 * new ones. Read buffers partial records between polls, hands text with the expected tag to the
 * handler and answers every record with one byte, 1 or 0. A client is dropped when it closes,
 * fails or sends a record that is too large.
 */
#include "core/CopyDataReceiver.h"

#include "core/CopyDataViewer.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

uint32_t GetLE32(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Bytes 01 02 00 00 give 0x201 = 513. The caller makes sure four bytes are there.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

bool PeerIsSameUser(int fd) {
    ucred cred {};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

}  // namespace

CopyDataReceiver::CopyDataReceiver(LineHandler handler) : m_handler(std::move(handler)) {}

CopyDataReceiver::~CopyDataReceiver() {
    for (Client& c : m_clients) close(c.fd);
    if (m_listenFd >= 0) {
        close(m_listenFd);
        unlink(m_path.c_str());
    }
}

bool CopyDataReceiver::Listen(const std::string& socketPath) {
    sockaddr_un addr {};
    // The path must fit in sun_path together with its terminating zero.
    if (m_listenFd >= 0 || socketPath.empty() || socketPath.size() >= sizeof addr.sun_path) return false;
    if (CopyDataViewer::WindowExists(socketPath)) return false;
    struct stat st {};
    // Only a socket is replaced: a file of another kind at that name stays.
    if (lstat(socketPath.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;
        unlink(socketPath.c_str());
    }
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Mask 0177 creates the socket readable and writable by its owner only. It is restored right
    // after bind because the umask is process-wide.
    const mode_t oldMask = umask(0177);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    umask(oldMask);
    if (!bound || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    m_listenFd = fd;
    m_path = socketPath;
    return true;
}

void CopyDataReceiver::Poll(int timeoutMs) {
    if (m_listenFd < 0) return;
    std::vector<pollfd> fds;
    fds.push_back({m_listenFd, POLLIN, 0});
    for (const Client& c : m_clients) fds.push_back({c.fd, POLLIN, 0});
    int ready;
    do ready = poll(fds.data(), fds.size(), timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return;

    // Clients first (their indices match fds), then the new connections.
    std::vector<Client> kept;
    for (size_t i = 0; i < m_clients.size(); ++i) {
        Client& c = m_clients[i];
        const short events = fds[i + 1].revents;
        // A client stays when nothing happened or when Read finds it still open. A hangup or error
        // without POLLIN closes it.
        if (events == 0 || ((events & POLLIN) && Read(c))) kept.push_back(std::move(c));
        else close(c.fd);
    }
    m_clients = std::move(kept);
    if (fds[0].revents & POLLIN) {
        // The socket is non-blocking, so the loop accepts every waiting connection until accept4
        // fails.
        for (;;) {
            const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) break;
            if (!PeerIsSameUser(fd)) {
                close(fd);
                continue;
            }
            m_clients.push_back({fd, std::string()});
        }
    }
}

bool CopyDataReceiver::Read(Client& client) {
    char buf[4096];
    bool open = true;
    for (;;) {
        const ssize_t n = recv(client.fd, buf, sizeof buf, 0);
        if (n > 0) {
            client.buffer.append(buf, static_cast<size_t>(n));
            // Stops reading once the buffer holds more than one full record, so parsing frees it
            // first. The unread data stays in the socket and the next poll reports it again.
            if (client.buffer.size() > kMaxRecordBytes + 8) break;  // parse before reading on
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Closed or failed: the lines that came before still count.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) open = false;
        break;
    }
    size_t at = 0;
    while (client.buffer.size() - at >= 8) {
        const uint32_t tag = GetLE32(client.buffer, at);
        const uint32_t size = GetLE32(client.buffer, at + 4);
        // An oversized size drops the connection. An incomplete record waits in the buffer for
        // more data.
        if (size > kMaxRecordBytes) return false;
        if (client.buffer.size() - at - 8 < size) break;
        std::string line = client.buffer.substr(at + 8, size);
        at += 8 + size;
        // The data ends with its terminating zero; anything after a zero is not text.
        if (const size_t zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
        const char answer = tag == CopyDataViewer::kTag ? 1 : 0;
        if (answer && m_handler) m_handler(line);
        // A failed acknowledgement marks the client closed, but the records already buffered are
        // still parsed and handed on.
        if (open && send(client.fd, &answer, 1, MSG_NOSIGNAL) != 1) open = false;
    }
    client.buffer.erase(0, at);
    return open;
}
