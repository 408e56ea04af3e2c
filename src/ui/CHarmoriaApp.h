#pragma once
// The application object: one instance per user and home folder (a second start hands
// its arguments over and ends), the home folder, the log configuration "log.me",
// PrgAPI, the main window, and the orderly exit.
#include <QStringList>
#include <string>

class CHarmoriaApp {
public:
    // The whole program: returns the process exit code.
    int Run(int argc, char** argv);

    // "--home DIR" / "--home=DIR" taken out of args; the rest stays in order.
    static std::string TakeHomeOption(QStringList& args);
    // Media locations made absolute (a running instance has another current folder).
    static QStringList AbsoluteLocations(const QStringList& args);
};
