/*
 * Checks that an HTTPS download refuses a local server whose certificate nobody trusts. The test
 * makes a one-day self-signed certificate with openssl and runs openssl s_server with it in a
 * child process on an unused local port. It waits for the port to accept connections, then
 * downloads from it and expects a failed call, an empty page and the client's verification error
 * in the captured log. When openssl cannot make the certificate, the test is skipped rather than
 * failed.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/LogCapture.h"
#include "info/InternetSession.h"
#include "info/WebPageDownload.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

namespace {

// A TLS server on 127.0.0.1 with a self-signed certificate nobody trusts: the request must
// fail rather than talk to an unverified peer.
TEST(TlsPeer, UntrustedCertificateIsRefused) {
    testsupport::TempDir dir;
    const std::string key = dir.file("key.pem"), cert = dir.file("cert.pem");
    if (testsupport::RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                 "-out", cert, "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                 "-days", "1"}) != 0)
        GTEST_SKIP() << "openssl cannot make a certificate";
    const int port = testsupport::LocalHttpServer::UnusedPort();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child's input and output go to /dev/null, so the server's own messages do not mix
        // with the test output.
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert",
               cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit ends the child without running the parent's test
        // code or destructors.
        _exit(127);
    }
    bool up = false;
    // Polls up to 200 times with 25 ms pauses, so it gives the server about five seconds to start
    // listening.
    for (int i = 0; i < 200 && !up; ++i) {
        up = testsupport::CanConnectLocal(port);
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::string page;
    bool fetched = false;
    {
        // The capture and the session are scoped so they end before the server is stopped.
        ScopedLogCapture log;
        InternetSession session;
        if (up) {
            fetched = DownloadWebPageW(page, &session, "https://127.0.0.1:" + std::to_string(port) + "/");
            // The HTTP client's "peer failed verification".
            EXPECT_TRUE(log.sink->Contains("DownloadWebPage. InternetOpenUrlW Failure: [60]"));
        }
    }
    // The server is stopped and reaped before any assertion, because a failing ASSERT returns at
    // once and would leave the child running.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(up) << "the TLS server did not start";
    EXPECT_FALSE(fetched);
    EXPECT_TRUE(page.empty());
}

}  // namespace
