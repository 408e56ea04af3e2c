#pragma once
// A small HTTP server on 127.0.0.1 for the tests of network code: one thread per
// connection, one request per connection, replies made by the test's handler. Nothing
// here ever talks to another address.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpRequest {
    std::string method, target, version;
    std::string headers;  // raw header lines
    std::string body;
    // Value of a header (name compared case-insensitively), empty when absent.
    std::string Header(const std::string& name) const;
    std::string Path() const;  // target before "?"
    // Raw (still encoded) value of a query parameter, empty when absent.
    std::string Query(const std::string& key) const;
};

struct HttpResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    bool contentLength = true;
    std::size_t truncateAt = std::string::npos;  // send this many body bytes, then hang up
    int delayMs = 0;                             // wait before answering (ends early on stop)
    std::string raw;                             // when set: sent as it stands, nothing else
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return m_port; }
    std::string Url(const std::string& path = "/") const;
    void SetHandler(Handler handler);
    std::vector<HttpRequest> Requests() const;
    std::size_t RequestCount() const;

    // A local port with nothing listening on it.
    static int UnusedPort();

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<HttpRequest> m_requests;
    std::vector<std::thread> m_threads;
    std::set<int> m_open;
    std::thread m_acceptor;
};

}  // namespace testsupport
