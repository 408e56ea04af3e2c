/*
 * Serves HTTP on a kernel-chosen loopback port. The constructor binds and listens, then AcceptLoop
 * polls every 50 ms and gives each accepted socket its own Serve thread. Serve reads one request,
 * records it, calls the current handler outside the lock and writes one reply with Connection:
 * close. m_lock guards the handler, the recorded requests, the thread list and the open sockets.
 * The destructor sets m_stop, shuts the sockets down, wakes delayed replies, and joins the
 * acceptor before the connection threads.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {
std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Loops because send may write only part of the data. MSG_NOSIGNAL turns a closed peer into an
// error return rather than SIGPIPE, and any error ends the send silently.
void SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}
}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
    // Matching on the lowercased "name:" prefix makes "Content-Length" match a line such as
    // "content-length: 5". The first matching line wins.
    const std::string wanted = Lower(name) + ":";
    size_t from = 0;
    while (from < headers.size()) {
        size_t end = headers.find("\r\n", from);
        if (end == std::string::npos) end = headers.size();
        const std::string line = headers.substr(from, end - from);
        if (Lower(line).rfind(wanted, 0) == 0) {
            std::string value = line.substr(wanted.size());
            while (!value.empty() && value[0] == ' ') value.erase(0, 1);
            return value;
        }
        // After the last line, end equals size, so from goes past size and the loop stops.
        from = end + 2;
    }
    return {};
}

// With no '?', find returns npos and the whole target is kept.
std::string HttpRequest::Path() const { return target.substr(0, target.find('?')); }

std::string HttpRequest::Query(const std::string& key) const {
    const size_t q = target.find('?');
    if (q == std::string::npos) return {};
    // The leading "&" lets the first parameter match "&key=" like the others and stops "key" from
    // matching "xkey". For example, with "/a?x=1&y=2", Query("y") finds "&y=" at 4, starts at 7
    // and returns "2".
    const std::string query = "&" + target.substr(q + 1);
    const size_t at = query.find("&" + key + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 2;
    // When no '&' follows, npos minus start still takes the rest of the string.
    return query.substr(start, query.find('&', start) - start);
}

LocalHttpServer::LocalHttpServer(Handler handler) : m_handler(std::move(handler)) {
    // Requests to our own server must not go through a proxy from the environment.
    // Set once, before the first request of the process reads it.
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = getenv(name);
        // A value that is already "*" is left alone.
        if (!value || std::strcmp(value, "*") != 0) setenv(name, "*", 1);
    }
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back. If bind or listen
    // fails, m_port stays 0.
    addr.sin_port = 0;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(m_listen, 16) == 0) {
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    // The acceptor starts last, so it sees m_listen and m_port already set.
    m_acceptor = std::thread(&LocalHttpServer::AcceptLoop, this);
}

LocalHttpServer::~LocalHttpServer() {
    m_stop.store(true);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Shutting down the open sockets makes Serve threads that are blocked in recv return now
        // instead of after their 5 s timeout.
        for (int fd : m_open) shutdown(fd, SHUT_RDWR);
    }
    // Wakes Serve threads waiting out delayMs; their wait predicate sees m_stop.
    m_wake.notify_all();
    // The acceptor is joined first so that m_threads stops growing before it is taken.
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The threads are taken out under the lock and joined without it, because each Serve locks
        // m_lock at its end to erase its socket. Joining while holding the lock would deadlock.
        threads.swap(m_threads);
    }
    for (auto& t : threads) t.join();
    if (m_listen >= 0) close(m_listen);
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LocalHttpServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_handler = std::move(handler);
}

std::vector<HttpRequest> LocalHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

std::size_t LocalHttpServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests.size();
}

// Binds to port 0 to learn a free port from the kernel, then closes the socket before returning
// the number.
int LocalHttpServer::UnusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);  // bound but never listening: connections are refused
    return ntohs(addr.sin_port);
}

void LocalHttpServer::AcceptLoop() {
    while (!m_stop.load() && m_listen >= 0) {
        pollfd p{m_listen, POLLIN, 0};
        // The 50 ms poll timeout means m_stop is noticed within about 50 ms.
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        timeval timeout{5, 0};
        // The receive timeout limits how long a silent client can keep a Serve thread blocked.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // The socket is recorded and its thread added under the same lock, so the destructor can
        // shut down and join everything the acceptor has handed out.
        std::lock_guard<std::mutex> lock(m_lock);
        m_open.insert(fd);
        m_threads.emplace_back(&LocalHttpServer::Serve, this, fd);
    }
}

void LocalHttpServer::Serve(int fd) {
    std::string data;
    char buffer[8192];
    size_t headEnd = std::string::npos;
    // Reads until the blank line that ends the head, 1 MiB arrives, or the peer closes or times
    // out. If the head never completes, nothing is recorded and no reply is sent.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos && data.size() < (1u << 20)) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    HttpRequest request;
    if (headEnd != std::string::npos) {
        const size_t lineEnd = data.find("\r\n");
        const std::string line = data.substr(0, lineEnd);
        // The first and last spaces split the request line, so a target containing spaces stays
        // whole. A line with one space leaves method, target and version empty.
        const size_t s1 = line.find(' '), s2 = line.rfind(' ');
        if (s1 != std::string::npos && s2 > s1) {
            request.method = line.substr(0, s1);
            request.target = line.substr(s1 + 1, s2 - s1 - 1);
            request.version = line.substr(s2 + 1);
        }
        // Keeps the header lines with the CRLF of the last one, for example "Host: x\r\n", which
        // Header's line scan relies on.
        request.headers = data.substr(lineEnd + 2, headEnd + 2 - (lineEnd + 2));
        request.body = data.substr(headEnd + 4);
        // A missing Content-Length gives "", which strtoul reads as 0, so no more body is read.
        const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
        // A short body is kept as it stands when the peer closes or the timeout ends the wait.
        while (request.body.size() < length) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_requests.push_back(request);
            // The handler is copied under the lock and called outside it, so a slow handler holds
            // up neither other connections nor SetHandler.
            handler = m_handler;
        }
        // With no handler set, the reply is the default 200 OK with an empty body.
        HttpResponse response = handler ? handler(request) : HttpResponse{};
        if (response.delayMs > 0) {
            std::unique_lock<std::mutex> lock(m_lock);
            // wait_for releases m_lock while it waits, and it returns early once the destructor
            // sets m_stop and notifies.
            m_wake.wait_for(lock, std::chrono::milliseconds(response.delayMs), [this] { return m_stop.load(); });
        }
        if (!response.raw.empty()) {
            SendAll(fd, response.raw);
        } else {
            std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
            for (const std::string& h : response.headers) head += h + "\r\n";
            // Content-Length counts the whole body even when truncateAt cuts it short, so the
            // client receives fewer bytes than declared.
            if (response.contentLength) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            SendAll(fd, head);
            SendAll(fd, response.body.substr(0, response.truncateAt));
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The socket is removed from m_open before it is closed, so the destructor never shuts
        // down a socket number that may already be reused.
        m_open.erase(fd);
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

}  // namespace testsupport
