#include "ui/CHarmoriaApp.h"

#include "core/HomeFolder.h"
#include "core/Qlog.h"
#include "collections/CollectionManager.h"
#include "app/PrgAPI.h"
#include "platform/singleinstance/SingleInstance.h"
#include "ui/CGlobalHotKeys.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/MprisAdaptor.h"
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

int g_signalPipe[2] = {-1, -1};
bool g_terminating = false;  // user-interface thread only

void OnTerminate(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
}

}  // namespace

std::string CHarmoriaApp::TakeHomeOption(QStringList& args) {
    std::string home;
    for (int i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            home = args[i + 1].toStdString();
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
        const bool location = !a.isEmpty() && !a.startsWith('-') && !a.startsWith('\\') && !a.contains(QLatin1String("://"));
        out << (location && QFileInfo(a).isRelative() ? QFileInfo(a).absoluteFilePath() : a);
    }
    return out;
}

int CHarmoriaApp::Run(int argc, char** argv) {
    QApplication app(argc, argv);
    // Texts follow the user's locale; numbers in files and logs stay plain.
    setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Harmoria"));
    QApplication::setQuitOnLastWindowClosed(true);

    QStringList args = app.arguments().mid(1);
    std::string home = HomeFolder::Resolve(TakeHomeOption(args));
    args = AbsoluteLocations(args);
    if (!HomeFolder::Ensure(home)) {
        QMessageBox::critical(nullptr, QStringLiteral("Harmoria"),
                              QStringLiteral("Cannot create the home folder %1").arg(QString::fromStdString(home)));
        return 1;
    }
    home = QFileInfo(QString::fromStdString(home)).canonicalFilePath().toStdString();

    SingleInstance instance(QString::fromStdString(home));
    if (instance.IsAnotherRunning()) {
        instance.SendArguments(args);
        return 0;
    }
    const bool listening = instance.Listen();
    // A second start can hand over while this one still starts (a question at start runs
    // the event loop): its records wait for the window.
    CHarmoriaDlg* window = nullptr;
    QList<QPair<QString, bool>> early;
    QObject::connect(&instance, &SingleInstance::recordReceived, &app, [&window, &early](const QString& text, bool hasData) {
        if (window) window->OnArgumentRecord(text, hasData);
        else early.append({text, hasData});
    });

    Qlog::Instance()->LoadConfig(HomeFolder::Join(home, "log.me"));
    TRACE("@3@I Starting\r\n");
    if (!listening) TRACE("@1 CHarmoriaApp::InitInstance. Single instance socket not available\r\n");

    // SIGTERM / SIGINT end the program through its normal exit.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        signal(SIGTERM, OnTerminate);
        signal(SIGINT, OnTerminate);
    }
    QSocketNotifier terminate(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &app, [] {
        char buf[16];
        while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        g_terminating = true;
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    // The library is ours for the whole run; a harmoria-cli command that changes it
    // finishes first.
    const std::string lockPath = HomeFolder::Join(home, "library.lock");
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        TRACE("@1 CHarmoriaApp::InitInstance. Waiting for the library lock\r\n");
        flock(lockFd, LOCK_EX);
    }

    QtUserInterface ui;
    PrgAPI::SetHomeFolder(home);
    PrgAPI::SetUserInterface(&ui);
    std::vector<std::string> commandLine;
    for (const QString& a : args) commandLine.push_back(a.toStdString());
    PrgAPI::SetCommandLine(commandLine);
    PrgAPI* api = PrgAPI::Instance();

    int rc = 0;
    if (g_terminating) {
        // Asked to end while starting (a question at start was open): no window.
    } else if (!api->GetSQLManager()) {
        api->MessageBox("Cannot Open / Create Database. Aborting...", "Database Error",
                        PrgAPI::MB_OK | PrgAPI::MB_ICONERROR);
    } else {
        CHarmoriaDlg mainWindow;
        ui.SetMainWindow(&mainWindow);
        ui.SetAppCommandHandler([&mainWindow](int command) { mainWindow.OnAppCommand(command); });
        QObject::connect(&instance, &SingleInstance::activated, &mainWindow, &CHarmoriaDlg::BringToFront);
        if (mainWindow.StartsMinimized()) mainWindow.showMinimized();
        else mainWindow.show();
        for (const auto& [text, hasData] : early) mainWindow.OnArgumentRecord(text, hasData);
        early.clear();
        window = &mainWindow;
        // The desktop's media keys and panels reach the player through MPRIS; no session bus
        // is only logged.
        MprisAdaptor mpris([&mainWindow] { mainWindow.BringToFront(); }, [&mainWindow] {
            QMetaObject::invokeMethod(&mainWindow, &QWidget::close, Qt::QueuedConnection);  // after the reply
        });
        mpris.Register();
        CGlobalHotKeys hotKeys;  // gone before the exit step saves the keys
        hotKeys.Start();
        if (CollectionManager* collections = api->GetCollectionManager()) collections->ArmStartupRefresh();
        rc = app.exec();
        window = nullptr;
        ui.DestroyMiniPlayer();
        ui.SetAppCommandHandler({});
        ui.SetMainWindow(nullptr);
    }

    // Exit step: PrgAPI saves and deletes every service.
    PrgAPI::DeleteInstance();
    PrgAPI::SetUserInterface(nullptr);
    if (lockFd >= 0) close(lockFd);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    return rc;
}
