// The log's windows: the one the menu opens, the one the log configuration opens on its
// first line, and the external log viewer program that other logs send lines to.
#include "core/AutoWindowViewer.h"
#include "core/CopyDataViewer.h"
#include "core/Qlog.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/CLogWindow.h"
#include "ui/LogWindowSink.h"
#include "ui/LogWindows.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <thread>

namespace {

// Looks for a top-level CLogWindow with exactly this title and returns null if there is none.
CLogWindow* FindLogWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* log = qobject_cast<CLogWindow*>(w); log && log->windowTitle() == title) return log;
    return nullptr;
}

// Qlog is a single shared instance, so SetUp and TearDown both reset it and set its seven
// parameters to the same fixed values. This way no test sees another's log settings.
void ResetLog() {
    Qlog* log = Qlog::Instance();
    log->Reset();
    const int defaults[7] = {10, 3, 1, 0, 1, 0, 0};
    for (int i = 0; i < 7; ++i) log->SetParam(i, defaults[i]);
}

class LogWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::App();
        ResetLog();
    }
    void TearDown() override {
        // Closes the log windows and runs pending events before resetting the log, so work from
        // the closing windows is handled first.
        LogWindows::CloseAll();
        QCoreApplication::processEvents();
        ResetLog();
    }
};

}  // namespace

TEST_F(LogWindowsTest, AutoWindowOpensOnTheFirstLineFromAnyThread) {
    // Installing the factory opens nothing: the window is made only when the viewer gets its first
    // line.
    LogWindows::InstallAutoWindowFactory();
    AutoWindowViewer viewer;
    QCoreApplication::processEvents();
    EXPECT_EQ(FindLogWindow(LogWindows::kAutoWindowTitle), nullptr) << "no window before a line";

    // The first line comes from a worker thread: the window still opens on the
    // user-interface thread, and the line waits for it.
    bool written = false;
    // The write from the worker succeeds at once although no window exists yet. The line is kept
    // and shown once the window opens on the user-interface thread.
    std::thread worker([&] { written = viewer.Write("[-L1] from a worker\r\n"); });
    worker.join();
    EXPECT_TRUE(written);
    CLogWindow* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = FindLogWindow(LogWindows::kAutoWindowTitle)) != nullptr; }, 2000));
    EXPECT_TRUE(viewer.Write("[-L2] second\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Text().contains("second"); }, 2000));
    // The \r\n endings are dropped and the lines are joined with \n.
    EXPECT_EQ(window->Text(), "[-L1] from a worker\n[-L2] second");
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose)) << "the log window never keeps the program running";
    const QPalette p = window->Edit()->palette();
    EXPECT_EQ(p.color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(p.color(QPalette::Text), QColor(150, 150, 255));

    // The user closes it: the viewer is dead from the next line on.
    window->close();
    // After the close is handled, Write returns false, which tells the log that this viewer no
    // longer takes lines.
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewer.Write("[-L2] after close\r\n"));
}

TEST_F(LogWindowsTest, MenuWindowShowsTheRunningLogUntilClosed) {
    testsupport::LogCapture cap;
    CLogWindow* window = LogWindows::ShowLogWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), LogWindows::kMenuWindowTitle);
    EXPECT_EQ(LogWindows::ShowLogWindow(), window) << "the menu brings the open window forward";
    TRACE("@2 a line for the window\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Text().contains("a line for the window"); }, 2000));
    // Exactly one copy shows that asking for the window twice did not add a second viewer.
    EXPECT_EQ(window->Text().count("a line for the window"), 1) << "one viewer for the one window";

    window->close();
    QCoreApplication::processEvents();
    // Closing clears the menu window, and the log keeps its other viewers.
    EXPECT_EQ(LogWindows::MenuWindow(), nullptr);
    TRACE("@2 after the window\r\n");
    TRACE("@2 still logged\r\n");
    EXPECT_TRUE(cap.Contains("still logged")) << "the other viewers go on";
    EXPECT_TRUE(Qlog::Instance()->HasViewer());
}

TEST_F(LogWindowsTest, SinkHoldsLinesUntilItsWindowIsThere) {
    // Lines given before SetWindow are held and then shown. Deleting the window closes the sink,
    // and later lines are refused.
    auto sink = std::make_shared<LogWindowSink>();
    EXPECT_TRUE(sink->AppendLine("early\r\n"));
    QCoreApplication::processEvents();
    auto* window = new CLogWindow(QStringLiteral("held"));
    sink->SetWindow(window);
    EXPECT_EQ(window->Text(), "early");
    delete window;
    EXPECT_TRUE(sink->IsClosed());
    EXPECT_FALSE(sink->AppendLine("late\r\n"));
}

TEST_F(LogWindowsTest, WindowKeepsTheNewestLines) {
    CLogWindow window(QStringLiteral("many"));
    QStringList lines;
    // Ten more lines than the window keeps: the oldest ten are dropped, so the last one shown is
    // number kMaxLines + 9.
    for (int i = 0; i < CLogWindow::kMaxLines + 10; ++i) lines << QStringLiteral("line %1\r\n").arg(i);
    window.AppendLines(lines);
    const QStringList shown = window.Text().split('\n');
    EXPECT_EQ(shown.size(), CLogWindow::kMaxLines);
    EXPECT_EQ(shown.last(), QStringLiteral("line %1").arg(CLogWindow::kMaxLines + 9));
}

TEST_F(LogWindowsTest, ExternalViewerProgramConfirmsTheLinesOfAnotherLog) {
    testsupport::TempDir runtime;
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    const QString program = QStringLiteral(HARMORIA_BINARY_DIR "/src/ui/harmoria-logviewer");
    QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the viewer program run without a display.
    penv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess viewer;
    viewer.setProcessEnvironment(penv);
    viewer.start(program, {});
    ASSERT_TRUE(viewer.waitForStarted(5000));
    const std::string socket = CopyDataViewer::DefaultSocketPath();
    ASSERT_EQ(socket, runtime.file("QlogDebugger2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return CopyDataViewer::WindowExists(socket); }, 10000));

    // The automatic viewer of a log configuration finds the window and sends to it.
    std::unique_ptr<AViewer> sender(Qlog::CreateViewer(0, runtime.file("log.me")));
    ASSERT_NE(sender, nullptr);
    EXPECT_STREQ(sender->GetType(), "COD");
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(sender->Write("[-L2] line " + std::to_string(i) + "\r\n")) << i;

    // A second viewer program finds the first one's window and ends.
    QProcess second;
    second.setProcessEnvironment(penv);
    second.start(program, {});
    // A second instance finds the first one's window and exits with code 1.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);

    // Once the program has ended, a write reports failure instead of succeeding.
    viewer.terminate();
    ASSERT_TRUE(viewer.waitForFinished(5000));
    EXPECT_FALSE(sender->Write("[-L2] nobody listens\r\n"));
}
