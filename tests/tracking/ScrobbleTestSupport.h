#pragma once
// What the tests of the web scrobbling services share: a service of our own on 127.0.0.1
// whose replies each test scripts, a session with short timeouts, fast retry timings, a
// private data folder, and a log that must never show a secret.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/LogCapture.h"
#include "info/InternetSession.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "tracking/QueuedScrobbler.h"
#include "tracking/ScrobblePlay.h"

namespace scrobbletest {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Nothing more happens for a while (what "no further request" is checked against).
inline void Settle(int ms = 300) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline HttpResponse Reply(int status, const std::string& body, std::vector<std::string> headers = {}) {
    HttpResponse r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Error";
    r.body = body;
    r.headers = std::move(headers);
    return r;
}

// application/x-www-form-urlencoded text to its fields.
inline std::map<std::string, std::string> FormFields(const std::string& form) {
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+') out += ' ';
            else if (s[i] == '%' && i + 2 < s.size()) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else out += s[i];
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    size_t from = 0;
    while (from <= form.size()) {
        size_t amp = form.find('&', from);
        if (amp == std::string::npos) amp = form.size();
        const std::string pair = form.substr(from, amp - from);
        const size_t eq = pair.find('=');
        if (!pair.empty()) fields[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
        from = amp + 1;
    }
    return fields;
}

inline ScrobblePlay Play(const std::string& artist, const std::string& title, std::uint32_t start,
                         std::uint32_t duration = 200, const std::string& album = "") {
    ScrobblePlay p;
    p.artist = artist;
    p.title = title;
    p.startTime = start;
    p.duration = duration;
    p.album = album;
    return p;
}

inline QueuedScrobbler::Timing FastTiming() {
    QueuedScrobbler::Timing t;
    t.minGap = std::chrono::milliseconds(5);
    t.firstRetry = std::chrono::milliseconds(40);
    t.longestRetry = std::chrono::milliseconds(160);
    t.longestWait = std::chrono::seconds(5);
    t.requestTimeout = std::chrono::milliseconds(2500);
    return t;
}

// A scripted service: the handler answers every request (200 "{}" by default). Every secret
// a test names must stay out of every log line.
class ServiceTest : public ::testing::Test {
protected:
    ServiceTest()
        : server([this](const HttpRequest& req) {
              std::lock_guard<std::mutex> lock(scriptLock);
              return handler ? handler(req) : Reply(200, "{}");
          }) {
        session.SetTimeouts(3000, 1);
    }
    ~ServiceTest() override {
        for (const std::string& line : log.sink->Take())
            for (const std::string& secret : secrets)
                EXPECT_EQ(line.find(secret), std::string::npos) << "a secret in the log: " << line;
    }
    void Script(std::function<HttpResponse(const HttpRequest&)> h) {
        std::lock_guard<std::mutex> lock(scriptLock);
        handler = std::move(h);
    }
    std::string QueueFile(const char* name) const { return dir.file(name); }

    ScopedLogCapture log;
    std::vector<std::string> secrets;
    testsupport::TempDir dir;
    InternetSession session{"HarmoriaTest/1.0"};
    std::mutex scriptLock;
    std::function<HttpResponse(const HttpRequest&)> handler;
    LocalHttpServer server;
};

}  // namespace scrobbletest
