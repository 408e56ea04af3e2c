// Redirects: what was asked over https is never followed down to http, on any hop, while
// https-to-https, http-to-http and http-to-https still work. A TLS server of our own
// (openssl s_server with a certificate made here and trusted by the request) and the
// plain local server, both on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/curl/CurlEasy.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

namespace {

// openssl s_server in its file mode: each file of the folder holds a whole HTTP reply.
class LocalTlsServer {
public:
    LocalTlsServer() {
        const std::string key = m_dir.file("key.pem");
        m_cert = m_dir.file("cert.pem");
        if (testsupport::RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                     "-out", m_cert, "-subj", "/CN=127.0.0.1", "-addext",
                                     "subjectAltName=IP:127.0.0.1", "-days", "1"}) != 0)
            return;
        std::filesystem::create_directory(m_dir.file("www"));
        m_port = testsupport::LocalHttpServer::UnusedPort();
        m_pid = fork();
        if (m_pid == 0) {
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            if (chdir(m_dir.file("www").c_str()) != 0) _exit(127);
            const std::string accept = "127.0.0.1:" + std::to_string(m_port);
            execlp("openssl", "openssl", "s_server", "-quiet", "-HTTP", "-accept", accept.c_str(), "-cert",
                   m_cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && m_pid > 0 && !m_up; ++i) {
            m_up = testsupport::CanConnectLocal(m_port);
            if (!m_up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~LocalTlsServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool up() const { return m_up; }
    const std::string& cert() const { return m_cert; }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(m_port) + path; }
    void Serve(const std::string& name, const std::string& reply) {
        testsupport::WriteFile(m_dir.file("www/" + name), reply);
    }

private:
    testsupport::TempDir m_dir;
    std::string m_cert;
    int m_port = 0;
    pid_t m_pid = -1;
    bool m_up = false;
};

std::string Redirect(const std::string& to) {
    return "HTTP/1.0 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n";
}

TEST(CurlEasyRedirect, HttpsIsNeverFollowedDownToHttp) {
    LocalTlsServer tls;
    if (!tls.up()) GTEST_SKIP() << "openssl cannot serve TLS here";
    testsupport::LocalHttpServer plain([&](const testsupport::HttpRequest& r) {
        testsupport::HttpResponse reply;
        if (r.Path() == "/up") {
            reply.status = 302;
            reply.reason = "Found";
            reply.headers = {"Location: " + tls.Url("/page")};
        } else if (r.Path() == "/again") {
            reply.status = 302;
            reply.reason = "Found";
            reply.headers = {"Location: /plain"};
        } else {
            reply.body = "plain";
        }
        return reply;
    });
    tls.Serve("page", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nsecure");
    tls.Serve("same", Redirect("/page"));
    tls.Serve("down", Redirect(plain.Url("/plain")));
    // Down on the second hop: https, https, then http.
    tls.Serve("hop", Redirect(tls.Url("/down")));

    struct Case {
        std::string url;
        bool ok;
        std::string body;
    } cases[] = {
        {tls.Url("/page"), true, "secure"},
        {tls.Url("/same"), true, "secure"},
        {tls.Url("/down"), false, ""},
        {tls.Url("/hop"), false, ""},
        {plain.Url("/again"), true, "plain"},  // plain http was never protected: followed
        {plain.Url("/up"), true, "secure"},    // and may go up to https
    };
    for (const Case& c : cases) {
        CurlEasy easy;
        CurlEasy::Request request;
        request.url = c.url;
        request.caFile = tls.cert();
        request.connectTimeoutMs = 5000;
        request.stallSeconds = 10;
        std::string body;
        request.onData = [&](const char* data, std::size_t size) {
            body.append(data, size);
            return true;
        };
        const CurlEasy::Result r = easy.Perform(request);
        EXPECT_EQ(c.ok, r.ok()) << c.url << ": " << r.message;
        EXPECT_EQ(c.body, body) << c.url;
        if (!c.ok) {
            EXPECT_EQ(CurlEasy::F_BadUrl, r.failure) << c.url;
            EXPECT_EQ("refused a redirect away from https", r.message) << c.url;
        }
    }
    // The refused hops never reached the plain server: its one "/plain" is the http case's.
    int plainHits = 0;
    for (const auto& request : plain.Requests()) plainHits += request.Path() == "/plain";
    EXPECT_EQ(1, plainHits);
}

}  // namespace
