/*
 * Runs the program's life around the Qt event loop. Start resolves the home folder, then either
 * hands the arguments to a running instance or becomes the listening one. It starts logging, turns
 * SIGTERM and SIGINT into a normal quit, takes the library lock, and creates PrgAPI, then the main
 * window and its desktop services. All that a run owns lives in one Session, so Finish can take it
 * down in reverse order: the window and its helpers, PrgAPI's exit step, then the lock and signal
 * handling in Session's destructor. Finish resets m_session, so a second call returns at once; the
 * destructor calls it when the run never reached it.
 */
#include "ui/CHarmoriaApp.h"

#include "core/HomeFolder.h"
#include "core/Qlog.h"
#include "collections/CollectionManager.h"
#include "app/PrgAPI.h"
#include "platform/singleinstance/SingleInstance.h"
#include "ui/CGlobalHotKeys.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/LogWindows.h"
#include "ui/DesktopNotifier.h"
#include "ui/MprisAdaptor.h"
#include "ui/QtDownloadedInfoCheck.h"
#include "ui/QtUserInterface.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Self-pipe: the handler only writes a byte, and a socket notifier on the read end wakes the
// user-interface thread, where the real work happens.
int g_signalPipe[2] = {-1, -1};
bool g_terminating = false;  // user-interface thread only

void OnTerminate(int) {
    const char c = 1;
    // The result is ignored. The pipe is non-blocking, so a full pipe cannot stall the handler.
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
}

}  // namespace

std::string CHarmoriaApp::TakeHomeOption(QStringList& args) {
    std::string home;
    // Example: ["a", "--home", "/x", "--home=/y", "b"] gives home "/y" and args ["a", "b"]; the
    // last option wins. A "--home" with nothing after it stays in args.
    for (int i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            home = args[i + 1].toStdString();
            // i is not advanced after a removal, because the next argument has moved into slot i.
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--home="))) {
            home = args[i].mid(7).toStdString();
            args.remove(i);
        } else {
            ++i;
        }
    }
    return home;
}

QStringList CHarmoriaApp::AbsoluteLocations(const QStringList& args) {
    QStringList out;
    for (const QString& a : args) {
        // Options, arguments starting with a backslash, and URLs pass unchanged; only other paths
        // are made absolute.
        const bool location = !a.isEmpty() && !a.startsWith('-') && !a.startsWith('\\') && !a.contains(QLatin1String("://"));
        out << (location && QFileInfo(a).isRelative() ? QFileInfo(a).absoluteFilePath() : a);
    }
    return out;
}

struct CHarmoriaApp::Session {
    // The single-instance channel is built from the home folder's path.
    explicit Session(const std::string& homeFolder) : home(homeFolder), instance(QString::fromStdString(homeFolder)) {}
    ~Session() {
        // Closing the descriptor releases the library's flock.
        if (lockFd >= 0) close(lockFd);
        if (terminate) {
            // The notifier goes before the pipe closes, and the handlers return to default first,
            // so a late signal finds no closed descriptor.
            terminate.reset();
            signal(SIGTERM, SIG_DFL);
            signal(SIGINT, SIG_DFL);
            close(g_signalPipe[0]);
            close(g_signalPipe[1]);
            g_signalPipe[0] = g_signalPipe[1] = -1;
        }
    }

    std::string home;
    SingleInstance instance;
    int lockFd = -1;
    std::unique_ptr<QSocketNotifier> terminate;
    // A second start can hand over while this one still starts (a question at start runs
    // the event loop): its records wait for the window.
    QList<QPair<QString, bool>> early;
    QtUserInterface ui;
    QtDownloadedInfoCheck infoCheck;
    bool apiCreated = false;
    std::unique_ptr<CHarmoriaDlg> window;
    std::unique_ptr<MprisAdaptor> mpris;
    std::unique_ptr<DesktopNotifier> notifier;
    std::unique_ptr<CGlobalHotKeys> hotKeys;  // gone before the exit step saves the keys
};

CHarmoriaApp::CHarmoriaApp() = default;

CHarmoriaApp::~CHarmoriaApp() {
    if (m_session) Finish(m_exitCode);
}

CHarmoriaDlg* CHarmoriaApp::MainWindow() const { return m_session ? m_session->window.get() : nullptr; }

int CHarmoriaApp::Run(int argc, char** argv) {
    QApplication app(argc, argv);
    // When Start fails, there is no event loop and ExitCode holds the result.
    if (!Start(app.arguments().mid(1))) return ExitCode();
    return Finish(app.exec());
}

bool CHarmoriaApp::Start(QStringList args) {
    // Texts follow the user's locale; numbers in files and logs stay plain.
    setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Harmoria"));
    QApplication::setQuitOnLastWindowClosed(true);
    m_exitCode = 0;
    // Cleared for a Start that follows an earlier run in the same process.
    g_terminating = false;

    std::string home = HomeFolder::Resolve(TakeHomeOption(args));
    args = AbsoluteLocations(args);
    if (!HomeFolder::Ensure(home)) {
        QMessageBox::critical(nullptr, QStringLiteral("Harmoria"),
                              QStringLiteral("Cannot create the home folder %1").arg(QString::fromStdString(home)));
        m_exitCode = 1;
        return false;
    }
    // Made canonical only after Ensure, because canonicalFilePath is empty for a folder that does
    // not exist.
    home = QFileInfo(QString::fromStdString(home)).canonicalFilePath().toStdString();

    m_session = std::make_unique<Session>(home);
    Session& s = *m_session;
    if (s.instance.IsAnotherRunning()) {
        s.instance.SendArguments(args);
        // The session goes without Finish; nothing of PrgAPI exists yet, and the exit code stays
        // 0.
        m_session.reset();
        return false;
    }
    const bool listening = s.instance.Listen();
    // The lambda holds the Session by reference, which stays valid until Finish resets it. Records
    // that arrive before the window exists queue in early.
    QObject::connect(&s.instance, &SingleInstance::recordReceived, qApp, [&s](const QString& text, bool hasData) {
        if (s.window) s.window->OnArgumentRecord(text, hasData);
        else s.early.append({text, hasData});
    });

    LogWindows::InstallAutoWindowFactory();  // the log configuration may ask for a window
    PrgAPI::StartLogging(home);
    TRACE("@3@I Starting\r\n");
    if (!listening) TRACE("@1 CHarmoriaApp::InitInstance. Single instance socket not available\r\n");

    // SIGTERM / SIGINT end the program through its normal exit.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        signal(SIGTERM, OnTerminate);
        signal(SIGINT, OnTerminate);
        s.terminate = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(s.terminate.get(), &QSocketNotifier::activated, qApp, [] {
            char buf[16];
            // Drains every byte, so several signals end in one close and quit.
            while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
            }
            g_terminating = true;
            // Closing the windows first lets their close handling, such as saving the window
            // state, run before the loop ends.
            QApplication::closeAllWindows();
            QApplication::quit();
        });
    }

    // The library is ours for the whole run; a harmoria-cli command that changes it
    // finishes first.
    const std::string lockPath = HomeFolder::Join(home, "library.lock");
    s.lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A non-blocking try first, so the wait is logged before the blocking flock. When open fails,
    // the run goes on without a lock.
    if (s.lockFd >= 0 && flock(s.lockFd, LOCK_EX | LOCK_NB) != 0) {
        TRACE("@1 CHarmoriaApp::InitInstance. Waiting for the library lock\r\n");
        flock(s.lockFd, LOCK_EX);
    }

    PrgAPI::SetHomeFolder(home);
    PrgAPI::SetUserInterface(&s.ui);
    PrgAPI::SetDownloadedInfoCheck(&s.infoCheck);
    std::vector<std::string> commandLine;
    for (const QString& a : args) commandLine.push_back(a.toStdString());
    PrgAPI::SetCommandLine(commandLine);
    // Instance() creates PrgAPI, so the home folder, user interface, info check and command line
    // are all set just before it.
    PrgAPI* api = PrgAPI::Instance();
    s.apiCreated = true;

    if (g_terminating) {
        // Asked to end while starting (a question at start was open): no window.
        Finish(0);
        return false;
    }
    // Without a database no window is made, and the exit step still runs.
    if (!api->GetSQLManager()) {
        api->MessageBox("Cannot Open / Create Database. Aborting...", "Database Error",
                        PrgAPI::MB_OK | PrgAPI::MB_ICONERROR);
        Finish(0);
        return false;
    }
    s.window = std::make_unique<CHarmoriaDlg>();
    CHarmoriaDlg& mainWindow = *s.window;
    // The user interface reaches the window and its commands through these two, both cleared again
    // in Finish.
    s.ui.SetMainWindow(&mainWindow);
    s.ui.SetAppCommandHandler([&mainWindow](int command) { mainWindow.OnAppCommand(command); });
    QObject::connect(&s.instance, &SingleInstance::activated, &mainWindow, &CHarmoriaDlg::BringToFront);
    if (mainWindow.StartsMinimized()) mainWindow.showMinimized();
    else mainWindow.show();
    // Records queued during start-up are replayed in order, then dropped.
    for (const auto& [text, hasData] : s.early) mainWindow.OnArgumentRecord(text, hasData);
    s.early.clear();
    // The desktop's media keys and panels reach the player through MPRIS; no session bus
    // is only logged.
    s.mpris = std::make_unique<MprisAdaptor>([&mainWindow] { mainWindow.BringToFront(); }, [&mainWindow] {
        QMetaObject::invokeMethod(&mainWindow, &QWidget::close, Qt::QueuedConnection);  // after the reply
    });
    s.mpris->Register();
    // Track changes as desktop notifications, when the user turned them on.
    s.notifier = std::make_unique<DesktopNotifier>();
    s.hotKeys = std::make_unique<CGlobalHotKeys>();
    // Its result is ignored; on a desktop without global keys Start logs and returns false.
    s.hotKeys->Start();
    if (CollectionManager* collections = api->GetCollectionManager()) collections->ArmStartupRefresh();
    return true;
}

int CHarmoriaApp::Finish(int rc) {
    if (!m_session) return rc;
    Session& s = *m_session;
    if (s.window) {
        // The user interface lets go of the window before the window is deleted, so nothing calls
        // into a dead window. The hot keys go before DeleteInstance, because their destructor
        // detaches the manager through PrgAPI.
        s.ui.DestroyMiniPlayer();
        s.ui.SetAppCommandHandler({});
        s.ui.SetMainWindow(nullptr);
        s.hotKeys.reset();
        s.mpris.reset();
        s.notifier.reset();
        s.window.reset();
    }
    if (s.apiCreated) {
        // Exit step: PrgAPI saves and deletes every service.
        PrgAPI::DeleteInstance();
        // Cleared after the exit step, since the objects they point to die with the session below.
        PrgAPI::SetUserInterface(nullptr);
        PrgAPI::SetDownloadedInfoCheck(nullptr);
    }
    LogWindows::CloseAll();
    // The session's destructor closes the lock file and restores the signal handlers.
    m_session.reset();
    m_exitCode = rc;
    return rc;
}
