// Global hot keys on a real X server of our own (Xvfb); skipped where none can be started.
#include "app/HotKeyManager.h"
#include "platform/x11/X11HotKeyGrabber.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A private X server on a free display number, stopped with the fixture.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        m_pid = fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p {fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) GTEST_SKIP() << "no X server could be started";
        m_display = ":" + number;
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t m_pid = -1;
    std::string m_display;
};

constexpr int kCtrlAltP = HotKeyManager::MakeKey('P', HotKeyManager::MOD_Control | HotKeyManager::MOD_Alt);
// X modifier bits: Shift 1, Lock 2, Control 4, Mod1 (Alt) 8, Mod2 (NumLock) 16.
constexpr unsigned kXCtrlAlt = 4 | 8;

}  // namespace

TEST_F(XvfbTest, GrabbedKeyIsTakenUntilReleased) {
    auto first = X11HotKeyGrabber::Open(m_display);
    auto second = X11HotKeyGrabber::Open(m_display);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->RegisterHotKey(101, kCtrlAltP));
    // Another client cannot have it; the refusal comes back as false, not as an abort.
    EXPECT_FALSE(second->RegisterHotKey(104, kCtrlAltP));
    EXPECT_TRUE(second->RegisterHotKey(104, HotKeyManager::MakeKey('P', HotKeyManager::MOD_Shift)));
    first->UnregisterHotKey(101);
    EXPECT_TRUE(second->RegisterHotKey(103, kCtrlAltP));
    // Released when the grabber goes.
    second.reset();
    EXPECT_TRUE(first->RegisterHotKey(102, kCtrlAltP));
}

TEST_F(XvfbTest, PressesAreMatchedWithAnyLockState) {
    auto grabber = X11HotKeyGrabber::Open(m_display);
    ASSERT_TRUE(grabber);
    ASSERT_TRUE(grabber->RegisterHotKey(101, kCtrlAltP));
    const unsigned code = grabber->KeyCodeOf(kCtrlAltP);
    ASSERT_NE(code, 0u);
    EXPECT_EQ(grabber->IdOfKeyPress(code, kXCtrlAlt), 101);
    EXPECT_EQ(grabber->IdOfKeyPress(code, kXCtrlAlt | 2 | 16), 101);  // CapsLock and NumLock on
    EXPECT_EQ(grabber->IdOfKeyPress(code, 4), 0);                    // Control alone
    EXPECT_EQ(grabber->IdOfKeyPress(code + 1, kXCtrlAlt), 0);
    // One key cannot serve two ids; a new key for an id replaces its old one.
    EXPECT_FALSE(grabber->RegisterHotKey(102, kCtrlAltP));
    ASSERT_TRUE(grabber->RegisterHotKey(101, HotKeyManager::MakeKey(0x70, 0)));
    EXPECT_EQ(grabber->IdOfKeyPress(code, kXCtrlAlt), 0);
    EXPECT_TRUE(grabber->RegisterHotKey(102, kCtrlAltP));
}

TEST_F(XvfbTest, KeysWithoutAKeyAreRefused) {
    auto grabber = X11HotKeyGrabber::Open(m_display);
    ASSERT_TRUE(grabber);
    EXPECT_FALSE(grabber->RegisterHotKey(101, HotKeyManager::MakeKey(0xFF, 0)));
    EXPECT_EQ(grabber->IdOfKeyPress(0, 0), 0);
}

TEST(X11HotKeyGrabber, NoDisplayGrabsNothing) {
    X11HotKeyGrabber grabber(nullptr);
    EXPECT_FALSE(grabber.RegisterHotKey(101, kCtrlAltP));
    EXPECT_EQ(X11HotKeyGrabber::Open(":9999"), nullptr);
}
