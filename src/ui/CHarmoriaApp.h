#pragma once
// The application object: one instance per user and home folder (a second start hands
// its arguments over and ends), the home folder, the log configuration "log.me",
// PrgAPI, the main window, and the orderly exit.
//
// Run() is the whole program. Start() and Finish() are its two halves around the event
// loop, so that the desktop journeys start the very same program inside their process
// and restart it.
#include <QStringList>
#include <memory>
#include <string>

class CHarmoriaDlg;

class CHarmoriaApp {
public:
    CHarmoriaApp();
    ~CHarmoriaApp();
    CHarmoriaApp(const CHarmoriaApp&) = delete;
    CHarmoriaApp& operator=(const CHarmoriaApp&) = delete;

    // The whole program: returns the process exit code.
    int Run(int argc, char** argv);

    // The start step, once the QApplication exists; args are the command line without the
    // program's name. False when the program ends at once (the arguments went to a running
    // instance, or it cannot start): ExitCode() says how.
    bool Start(QStringList args);
    // The main window while the program runs (null before Start and after Finish).
    CHarmoriaDlg* MainWindow() const;
    // The exit step after the event loop: the window goes, PrgAPI saves and deletes every
    // service, the library lock is released. Returns rc.
    int Finish(int rc = 0);
    int ExitCode() const { return m_exitCode; }

    // "--home DIR" / "--home=DIR" taken out of args; the rest stays in order.
    static std::string TakeHomeOption(QStringList& args);
    // Media locations made absolute (a running instance has another current folder).
    static QStringList AbsoluteLocations(const QStringList& args);

private:
    struct Session;
    std::unique_ptr<Session> m_session;
    int m_exitCode = 0;
};
