/*
 * Installs one handler for SIGINT and SIGTERM that only sets a sig_atomic_t flag. The constructor
 * clears the flag and saves the previous handlers, and the destructor restores them.
 */
#include "cli/CliStopSignal.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t g_stopRequested = 0;
void OnStopSignal(int) { g_stopRequested = 1; }
}  // namespace

CliStopSignal::CliStopSignal() {
    g_stopRequested = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &m_oldInt);
    sigaction(SIGTERM, &sa, &m_oldTerm);
}

CliStopSignal::~CliStopSignal() {
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
}

bool CliStopSignal::Requested() { return g_stopRequested != 0; }
