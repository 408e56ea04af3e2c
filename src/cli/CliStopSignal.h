#pragma once
// While one lives, Ctrl-C and SIGTERM only raise a flag that the command's loop checks, so
// a scan, a render or a play ends cleanly (what was written stays, a WAV file is finished,
// the output closed) instead of the process dying in the middle.
#include <signal.h>

class CliStopSignal {
public:
    CliStopSignal();
    ~CliStopSignal();
    CliStopSignal(const CliStopSignal&) = delete;
    CliStopSignal& operator=(const CliStopSignal&) = delete;

    // A stop was asked for since the newest guard was made.
    static bool Requested();

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
