// Two real processes of the desktop program on one home folder: the second hands its
// arguments to the first and ends.
#include "app/PrgAPI.h"
#include "core/IniFile.h"
#include "platform/singleinstance/SingleInstance.h"
#include "support/TestSupport.h"
#include "ui/CHarmoriaDlg.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char* const kProgram = HARMORIA_BINARY_DIR "/src/ui/harmoria";

pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits until the file holds the text (or the time is up).
bool WaitFor(const std::string& file, const std::string& text, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (ReadFile(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int WaitExit(pid_t pid, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 20) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

class TwoInstances : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        home = QFileInfo(QString::fromStdString(dir.path())).canonicalFilePath().toStdString();
        // Every log line to debug.log, so the test sees what the first instance received.
        ASSERT_TRUE(WriteFile(home + "/log.me", "[QLOG]\nViewer=1\nDepth=10\n"));
        log = home + "/debug.log";
    }
    void TearDown() override {
        if (first > 0) {
            kill(first, SIGKILL);
            waitpid(first, nullptr, 0);
        }
    }
    TempDir dir;
    std::string home, log;
    pid_t first = -1;
};

}  // namespace

TEST_F(TwoInstances, SecondStartHandsOverItsArgumentsInOrderAndExits) {
    first = Start({kProgram, "--home", home});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor(log, "Starting"));
    SingleInstance probe(QString::fromStdString(home));
    for (int i = 0; i < 200 && !probe.IsAnotherRunning(100); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // The socket is the user's alone.
    struct stat st {};
    ASSERT_EQ(stat(probe.SocketPath().toUtf8().constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Relative locations arrive absolute: the first instance has another current folder.
    const std::string cwd = QDir::currentPath().toStdString();
    EXPECT_EQ(testsupport::RunProgram({kProgram, "--home", home, "/m/a.mp3", "rel/b.ogg"}), 0);
    ASSERT_TRUE(WaitFor(log, "End of arguments"));
    EXPECT_EQ(testsupport::RunProgram({kProgram, "--home=" + home, "-Q", "/m/c.flac"}), 0);
    ASSERT_TRUE(WaitFor(log, "Enqueue: '/m/c.flac'"));

    const std::string text = ReadFile(log);
    const size_t a = text.find("Play: '/m/a.mp3'");
    const size_t b = text.find("Enqueue: '" + cwd + "/rel/b.ogg'");
    const size_t end = text.find("End of arguments");
    const size_t c = text.find("Enqueue: '/m/c.flac'");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, end);
    EXPECT_LT(end, c);
    EXPECT_EQ(text.find("Play: '/m/c.flac'"), std::string::npos);

    // A terminate request ends the first through its normal exit.
    kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first), 0);
    first = -1;
    IniFile mon(home + "/appmon.ini");
    mon.Load();
    std::string running;
    EXPECT_TRUE(mon.GetValue("AppMon", "Running", running));
    EXPECT_EQ(running, "0");
    EXPECT_TRUE(WaitFor(log, "<<<OUT: PrgAPI::~PrgAPI", 100));
}

TEST_F(TwoInstances, LibraryChangesFromTheCommandLineWaitForTheDesktopToEnd) {
    const std::string cli = HARMORIA_BINARY_DIR "/src/harmoria-cli";
    TempDir music;
    first = Start({kProgram, "--home", home});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor(log, "Starting"));
    ASSERT_TRUE(WaitFor(log, "{Creating SQL Manager Finished}"));
    EXPECT_EQ(testsupport::RunProgram({cli, "--home", home, "scan", music.path()}), 1);
    kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first), 0);
    first = -1;
    EXPECT_EQ(testsupport::RunProgram({cli, "--home", home, "scan", music.path()}), 0);
}

TEST_F(TwoInstances, DifferentHomesRunSideBySide) {
    first = Start({kProgram, "--home", home});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor(log, "Starting"));
    TempDir other;
    ASSERT_TRUE(WriteFile(other.file("log.me"), "[QLOG]\nViewer=1\n"));
    const pid_t second = Start({kProgram, "--home", other.path()});
    ASSERT_GT(second, 0);
    EXPECT_TRUE(WaitFor(other.file("debug.log"), "Starting"));
    kill(second, SIGTERM);
    EXPECT_EQ(WaitExit(second), 0);
}

TEST_F(TwoInstances, StartsAfterAKilledInstanceAndDetectsTheCrash) {
    // Crash logging already on: no question at start. Its "debug.log" is not the trace.
    ASSERT_TRUE(WriteFile(home + "/harmoria.ini", "[General]\nDebugging=1\n"));
    ASSERT_TRUE(WriteFile(home + "/log.me", "[QLOG]\nViewer=1\nDepth=10\nLogFilePath=trace.log\n"));
    log = home + "/trace.log";
    first = Start({kProgram, "--home", home});
    ASSERT_GT(first, 0);
    // Logged once the crash monitor has marked the run (a fresh home: a new version).
    ASSERT_TRUE(WaitFor(log, "New Version detected"));
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    first = -1;
    unlink(log.c_str());

    // The socket file is left behind; the next start takes it over.
    first = Start({kProgram, "--home", home});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor(log, "Abnormal Ending (Crash?) Detected"));
    EXPECT_EQ(testsupport::RunProgram({kProgram, "--home", home, "/m/x.mp3"}), 0);
    EXPECT_TRUE(WaitFor(log, "Play: '/m/x.mp3'"));
    kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first), 0);
    first = -1;
}

TEST(SingleInstance, NobodyListening) {
    TempDir dir;
    SingleInstance si(QString::fromStdString(dir.path()));
    EXPECT_FALSE(si.SocketPath().isEmpty());
    EXPECT_FALSE(si.IsAnotherRunning(100));
    EXPECT_FALSE(si.SendArguments({"/m/a.mp3"}, 100));
    SingleInstance other(QString::fromStdString(dir.path()) + "/x");
    EXPECT_NE(si.SocketPath(), other.SocketPath());
}

namespace {

// Connects to the socket as a plain client and sends one record "abc" and the end record;
// exit status 0 when the connection was made.
pid_t RawClient(const std::string& path, bool asOtherUser) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (asOtherUser && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(1);
    const char data[] = "\x03\x00\x00\x00" "abc" "\x00\x00\x00\x00";
    if (write(fd, data, sizeof data - 1) != static_cast<ssize_t>(sizeof data - 1)) _exit(2);
    usleep(300000);
    close(fd);
    _exit(0);
}

int WaitServing(pid_t pid) {
    int status = -1;
    for (int i = 0; i < 500; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        usleep(10000);
    }
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SingleInstance, OnlyTheSameUserIsHeard) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);

    TempDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    SingleInstance server(QStringLiteral("peer-test"));
    ASSERT_TRUE(server.Listen());
    std::vector<std::pair<QString, bool>> got;
    QObject::connect(&server, &SingleInstance::recordReceived,
                     [&got](const QString& text, bool hasData) { got.emplace_back(text, hasData); });
    const std::string path = server.SocketPath().toStdString();

    // Open the folder and the socket to everybody, so only the peer check stands.
    ASSERT_EQ(chmod(runtime.path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(WaitServing(RawClient(path, true)), 0);  // it got in...
    EXPECT_TRUE(got.empty());                          // ...and was not heard

    EXPECT_EQ(WaitServing(RawClient(path, false)), 0);
    // On a busy machine the server may read the records a little after the client ended.
    for (int i = 0; i < 250 && got.size() < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(QString("abc"), true));
    EXPECT_EQ(got[1], std::make_pair(QString(), false));

    if (oldRuntime.isEmpty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", oldRuntime.constData(), 1);
}

// A second start without arguments raises the running window, even from the task bar
// (minimised) or the tray (hidden); one with arguments too, after its records.
TEST(SingleInstance, ASecondStartRaisesTheWindow) {
    uitest::App();
    TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI::Instance();
    {
        SingleInstance server(QString::fromStdString(home.path()));
        ASSERT_TRUE(server.Listen());
        CHarmoriaDlg window;
        QObject::connect(&server, &SingleInstance::activated, &window, &CHarmoriaDlg::BringToFront);
        int activations = 0;
        QObject::connect(&server, &SingleInstance::activated, [&activations] { ++activations; });
        const struct {
            const char* how;
            QStringList args;
        } cases[] = {{"minimised", {}}, {"hidden", {}}, {"minimised", {"/m/a.mp3"}}};
        for (const auto& c : cases) {
            if (std::string(c.how) == "hidden") {
                window.show();
                window.hide();
            } else {
                window.showMinimized();
            }
            QApplication::processEvents();
            const int before = activations;
            // The second start is another process: its blocking hand-over runs beside our loop.
            bool sent = false;
            std::thread second([&] { sent = SingleInstance(QString::fromStdString(home.path())).SendArguments(c.args); });
            const bool heard = QTest::qWaitFor([&] { return activations > before; }, 5000);
            second.join();
            EXPECT_TRUE(sent) << c.how;
            ASSERT_TRUE(heard) << c.how;
            EXPECT_EQ(activations, before + 1) << c.how;
            EXPECT_TRUE(window.isVisible()) << c.how;
            EXPECT_FALSE(window.isMinimized()) << c.how;
        }
    }
    PrgAPI::DeleteInstance();
}
