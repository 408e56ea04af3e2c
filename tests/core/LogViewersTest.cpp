// The log viewers that show lines in windows: a window of the desktop program (through
// ILogWindow), a window opened on the first line, and the window of another program
// reached over a local socket; and the start of the external viewer program.
#include <gtest/gtest.h>

#include "core/AutoWindowViewer.h"
#include "core/CopyDataReceiver.h"
#include "core/CopyDataViewer.h"
#include "core/Qlog.h"
#include "core/SystemLanguage.h"
#include "core/WindowViewer.h"
#include "LogCapture.h"
#include "support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A window that keeps its lines; "closing" it makes it refuse more.
class FakeLogWindow : public ILogWindow {
public:
    // Returning false once closed is how viewers learn the window is gone.
    bool AppendLine(const std::string& line) override {
        std::lock_guard<std::mutex> l(lock);
        if (closed) return false;
        lines.push_back(line);
        return true;
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> l(lock);
        return lines;
    }
    std::mutex lock;
    std::vector<std::string> lines;
    bool closed = false;
};

// Installs a window factory for the test's lifetime; counts the windows it makes.
struct ScopedWindowFactory {
    explicit ScopedWindowFactory(bool makesWindows = true) {
        // The lambda holds this, so the destructor must clear the factory before the object dies,
        // or a later viewer would call into a freed object.
        AutoWindowViewer::SetWindowFactory([this, makesWindows]() -> std::shared_ptr<ILogWindow> {
            // Every attempt is counted, even a failed one, so tests can see that a window that
            // could not be made is not asked for again.
            ++made;
            if (!makesWindows) return nullptr;
            last = std::make_shared<FakeLogWindow>();
            return last;
        });
    }
    ~ScopedWindowFactory() { AutoWindowViewer::SetWindowFactory({}); }
    std::atomic<int> made{0};
    std::shared_ptr<FakeLogWindow> last;
};

// A receiver polled on a thread of its own, as the viewer program's loop would.
class ReceiverThread {
public:
    explicit ReceiverThread(const std::string& path)
        : m_receiver([this](const std::string& line) {
              std::lock_guard<std::mutex> l(m_lock);
              m_lines.push_back(line);
          }) {
        // The polling thread starts only if Listen succeeded; tests assert on listening before
        // relying on it.
        listening = m_receiver.Listen(path);
        if (listening)
            m_thread = std::thread([this] {
                while (!m_stop) m_receiver.Poll(20);
            });
    }
    ~ReceiverThread() {
        // The loop tests m_stop between Poll calls, so setting it before join lets the thread
        // finish.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> l(m_lock);
        return m_lines;
    }
    bool listening = false;

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    // Declared after m_lock and m_lines, so those are built before the receiver and destroyed
    // after it; m_thread, declared last, is destroyed first.
    CopyDataReceiver m_receiver;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A raw connection, for records the viewer would never send.
int RawConnect(const std::string& path) {
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // snprintf truncates the path to fit sun_path and always ends it with a zero.
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Frames a record as the tag and then the data length, each as four bytes lowest first, followed
// by the data; a tag with 7 data bytes makes 15 bytes in all.
std::string Record(uint32_t tag, const std::string& data) {
    std::string out;
    for (uint32_t v : {tag, static_cast<uint32_t>(data.size())})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out + data;
}

// Puts the singleton log back to the settings ScopedLogCapture uses, without adding any viewer.
void RestoreLogDefaults() {
    Qlog* log = Qlog::Instance();
    log->Reset();
    const int defaults[7] = {10, 3, 1, 0, 1, 0, 0};
    for (int i = 0; i < 7; ++i) log->SetParam(i, defaults[i]);
}

}  // namespace

TEST(WindowViewer, AppendsUntilTheWindowIsGone) {
    auto window = std::make_shared<FakeLogWindow>();
    WindowViewer viewer(window);
    EXPECT_STREQ(viewer.GetType(), "WIN");
    EXPECT_TRUE(viewer.Write("one\r\n"));
    EXPECT_TRUE(viewer.Write("two\r\n"));
    EXPECT_EQ(window->Lines(), (std::vector<std::string>{"one\r\n", "two\r\n"}));
    window->closed = true;
    EXPECT_FALSE(viewer.Write("three\r\n"));
    // A viewer with no window is dead from its first line.
    EXPECT_FALSE(WindowViewer(nullptr).Write("no window\r\n"));
}

TEST(WindowViewer, ClosedWindowLeavesTheOtherViewersWriting) {
    ScopedLogCapture cap;
    auto window = std::make_shared<FakeLogWindow>();
    Qlog::Instance()->AddViewer(new WindowViewer(window));
    // The window receives this as "[-L1] shown\r\n", so the logger replaces the leading tag with
    // the level prefix before viewers see it.
    TRACE("@2 shown\r\n");
    window->closed = true;
    TRACE("@2 after close\r\n");
    TRACE("@2 still logged\r\n");
    const auto lines = window->Lines();
    // No lines after the close reach the window, while the capture viewer still gets them and the
    // log still has viewers, so a false Write drops only that one viewer.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[-L1] shown\r\n");
    EXPECT_TRUE(cap.sink->Contains("still logged"));
    EXPECT_TRUE(Qlog::Instance()->HasViewer());
}

TEST(AutoWindowViewer, OpensItsWindowWhenTheFirstLineArrives) {
    ScopedWindowFactory factory;
    AutoWindowViewer viewer;
    EXPECT_STREQ(viewer.GetType(), "AUW");
    // The factory is not called until the first Write.
    EXPECT_EQ(factory.made, 0) << "no window before there is something to show";
    EXPECT_FALSE(viewer.HasWindow());
    EXPECT_TRUE(viewer.Write("first\r\n"));
    EXPECT_EQ(factory.made, 1);
    EXPECT_TRUE(viewer.Write("second\r\n"));
    EXPECT_EQ(factory.made, 1) << "one window for every line";
    ASSERT_NE(factory.last, nullptr);
    EXPECT_EQ(factory.last->Lines(), (std::vector<std::string>{"first\r\n", "second\r\n"}));
    factory.last->closed = true;
    EXPECT_FALSE(viewer.Write("third\r\n"));
}

TEST(AutoWindowViewer, DeadWithoutAWindow) {
    {
        ScopedWindowFactory factory(false);
        AutoWindowViewer viewer;
        EXPECT_FALSE(viewer.Write("line\r\n"));
        EXPECT_FALSE(viewer.Write("line\r\n"));
        // Two writes but one attempt: after the factory gives nothing, the viewer stays dead.
        EXPECT_EQ(factory.made, 1) << "a window that could not be made is not tried again";
    }
    AutoWindowViewer orphan;  // no factory: a program without windows
    EXPECT_FALSE(orphan.Write("line\r\n"));
}

TEST(AutoWindowViewer, LogConfigurationOpensTheWindowWithTheBanner) {
    TempDir dir;
    RestoreLogDefaults();
    WriteFile(dir.file("log.me"), "[QLOG]\nViewer=3\n");
    {
        // Without windows (the command-line program) there is no viewer 3.
        EXPECT_EQ(Qlog::CreateViewer(3, dir.file("log.me")), nullptr);
    }
    ScopedWindowFactory factory;
    std::unique_ptr<AViewer> made(Qlog::CreateViewer(3, dir.file("log.me")));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetType(), "AUW");
    // Creating the viewer opens no window; the start banner written by LoadConfig is what opens
    // it.
    EXPECT_EQ(factory.made, 0);

    ASSERT_TRUE(Qlog::Instance()->LoadConfig(dir.file("log.me")));
    EXPECT_EQ(factory.made, 1);
    TRACE("@2 hello window\r\n");
    ASSERT_NE(factory.last, nullptr);
    const auto lines = factory.last->Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find("------Start Logging:"), std::string::npos);
    EXPECT_EQ(lines.back(), "[-L1] hello window\r\n");
    RestoreLogDefaults();
}

TEST(CopyDataViewer, DeliversLinesToTheReceivingWindow) {
    TempDir dir;
    const std::string path = dir.file("QlogDebugger2");
    auto receiver = std::make_unique<ReceiverThread>(path);
    ASSERT_TRUE(receiver->listening);
    struct stat st {};
    // Stat must find the socket file with no group or other permission bits set.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "only the user reaches the socket";

    CopyDataViewer viewer(path);
    EXPECT_STREQ(viewer.GetType(), "COD");
    ASSERT_TRUE(viewer.IsConnected());
    // A multi-byte text and a 1400-character line check that content and length pass through
    // unchanged.
    const std::vector<std::string> sent = {"[-L1] one\r\n", "[-L2] Grüße, ümlaut\r\n", std::string(1400, 'x') + "\r\n"};
    for (const std::string& line : sent) EXPECT_TRUE(viewer.Write(line)) << "the window confirms each line";
    EXPECT_EQ(receiver->Lines(), sent);

    // The window goes away: the next line is not confirmed and the viewer is dead.
    receiver.reset();
    EXPECT_FALSE(viewer.Write("lost\r\n"));
    EXPECT_FALSE(viewer.IsConnected());
    EXPECT_FALSE(viewer.Write("lost too\r\n"));
}

TEST(CopyDataViewer, WithoutAWindowIsDead) {
    TempDir dir;
    CopyDataViewer viewer(dir.file("QlogDebugger2"));
    EXPECT_FALSE(viewer.IsConnected());
    EXPECT_FALSE(viewer.Write("line\r\n"));
    EXPECT_FALSE(CopyDataViewer::WindowExists(dir.file("QlogDebugger2")));
}

TEST(CopyDataReceiver, ConfirmsOnlyLinesWithTheLogTag) {
    TempDir dir;
    const std::string path = dir.file("viewer.sock");
    ReceiverThread receiver(path);
    ASSERT_TRUE(receiver.listening);
    const int fd = RawConnect(path);
    ASSERT_GE(fd, 0);
    struct Case {
        uint32_t tag;
        std::string data;
        char answer;
    } cases[] = {{888, std::string("tagged\0", 7), 1}, {100, std::string("other\0", 6), 0},
                 {888, std::string("cut\0after zero", 14), 1}};
    for (const Case& c : cases) {
        const std::string r = Record(c.tag, c.data);
        ASSERT_EQ(send(fd, r.data(), r.size(), 0), static_cast<ssize_t>(r.size()));
        char answer = -1;
        // Each record must get exactly one answer byte before the next is sent.
        ASSERT_EQ(recv(fd, &answer, 1, 0), 1);
        EXPECT_EQ(answer, c.answer) << c.tag;
    }
    // A record claiming more than a line can be ends the connection.
    const std::string huge = Record(888, "").substr(0, 4) + std::string("\xff\xff\xff\x7f", 4);
    ASSERT_EQ(send(fd, huge.data(), huge.size(), 0), 8);
    char answer = -1;
    EXPECT_EQ(recv(fd, &answer, 1, 0), 0) << "the receiver hung up";
    close(fd);
    EXPECT_EQ(receiver.Lines(), (std::vector<std::string>{"tagged", "cut"}));
}

TEST(CopyDataReceiver, OneWindowPerSocketAndStaleSocketsReplaced) {
    TempDir dir;
    const std::string path = dir.file("QlogDebugger2");
    {
        ReceiverThread first(path);
        ASSERT_TRUE(first.listening);
        // A null callback is enough here, since Listen must fail while the first receiver holds
        // the path.
        CopyDataReceiver second(nullptr);
        EXPECT_FALSE(second.Listen(path)) << "a running window keeps its socket";
    }
    // A socket file left behind by a window that died is taken over.
    {
        // Binding and then closing without unlinking leaves a socket file that nothing listens on.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
    }
    CopyDataReceiver again(nullptr);
    EXPECT_TRUE(again.Listen(path));
    // Something that is not a socket is never removed.
    WriteFile(dir.file("plain"), "keep me");
    CopyDataReceiver onFile(nullptr);
    // A plain file at the path makes Listen fail, and its content is left as it was.
    EXPECT_FALSE(onFile.Listen(dir.file("plain")));
    EXPECT_EQ(ReadFile(dir.file("plain")), "keep me");
}

TEST(Qlog, AutomaticViewerSendsToARunningExternalViewer) {
    TempDir dir;
    // XDG_RUNTIME_DIR sets where the default socket path lies.
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    ASSERT_EQ(CopyDataViewer::DefaultSocketPath(), dir.file("QlogDebugger2"));
    ReceiverThread receiver(CopyDataViewer::DefaultSocketPath());
    ASSERT_TRUE(receiver.listening);
    // With a receiver already listening, viewer 0 connects to it.
    std::unique_ptr<AViewer> viewer(Qlog::CreateViewer(0, dir.file("log.me")));
    ASSERT_NE(viewer, nullptr);
    EXPECT_STREQ(viewer->GetType(), "COD");
    EXPECT_TRUE(viewer->Write("to the other window\r\n"));
    EXPECT_EQ(receiver.Lines(), std::vector<std::string>{"to the other window\r\n"});
}

TEST(Qlog, AutomaticViewerStartsTheExternalProgramWithoutAShell) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    // A program name a shell would split and run twice; as an argument list it is one
    // program, started with no arguments.
    const std::string program = dir.file("log viewer; touch injected");
    const std::string marker = dir.file("started");
    // The script writes its argument count into the marker file.
    WriteFile(program, "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
    chmod(program.c_str(), 0700);
    // The viewer program's path is given through appmon.ini in the same folder as log.me.
    WriteFile(dir.file("appmon.ini"), "[QlogDebugger2]\nPath=" + program + "\n");
    WriteFile(dir.file("log.me"), "[QLOG]\nViewer=0\n");

    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<AViewer> viewer(Qlog::CreateViewer(0, dir.file("log.me")));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Waits up to 100 rounds of 20 ms for the script to write the marker.
    for (int i = 0; i < 100 && ReadFile(marker).empty(); ++i) usleep(20 * 1000);
    EXPECT_EQ(ReadFile(marker), "0\n") << "the program ran, with no arguments";
    EXPECT_EQ(access(dir.file("injected").c_str(), F_OK), -1) << "no shell ran the name";
    EXPECT_EQ(access("injected", F_OK), -1);
    // The program opened no window: after waiting for one, the lines go to a file.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    ASSERT_NE(viewer, nullptr);
    const std::string status = ReadFile("/proc/self/status");
    // A nonzero TracerPid means a debugger is attached, in which case a DEB viewer is expected
    // instead of FIL.
    const bool traced = status.find("TracerPid:\t0\n") == std::string::npos;
    EXPECT_STREQ(viewer->GetType(), traced ? "DEB" : "FIL");
}

TEST(SystemLanguage, LanguageIdsFromTheLocale) {
    struct Case {
        const char* locale;
        int langId;
        int primary;
    } cases[] = {
        {"en_US.UTF-8", 1033, 9}, {"en_GB.UTF-8", 2057, 9}, {"de_DE.UTF-8@euro", 1031, 7}, {"de_AT", 3079, 7},
        {"fr_CA.UTF-8", 3084, 12}, {"pt_BR", 1046, 22},    {"pt_PT", 2070, 22},         {"zh_CN.GB2312", 2052, 4},
        {"el_GR", 1032, 8},        {"nb_NO", 1044, 20},    {"de", 1031, 7},             {"C", 1033, -1},
        {"C.UTF-8", 1033, -1},     {"POSIX", 1033, -1},    {"xx_YY", 1024, -1},         {"", 1024, -1},
    };
    for (const Case& c : cases) {
        // The territory changes the language id while the primary id comes from the language
        // alone; C and POSIX give 1033 with no primary, and unknown or empty locales give 1024.
        EXPECT_EQ(SystemLanguage::LangIdFromLocale(c.locale), c.langId) << c.locale;
        EXPECT_EQ(SystemLanguage::PrimaryLangId(c.locale), c.primary) << c.locale;
    }
    // With LC_ALL unset, LC_MESSAGES must take precedence over LANG, and fr_FR gives 1036.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", "fr_FR.UTF-8");
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(SystemLanguage::UserLocale(), "fr_FR.UTF-8");
    EXPECT_EQ(SystemLanguage::DefaultLangId(), 1036);
}
