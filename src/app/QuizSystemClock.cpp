/*
 * Gives the quiz a monotonic millisecond tick for reaction and pause times, and the wall-clock
 * time for end-of-game dates.
 */
#include "app/QuizSystemClock.h"

#include <chrono>

int64_t QuizSystemClock::TickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::time_t QuizSystemClock::Now() { return std::time(nullptr); }
