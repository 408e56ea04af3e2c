#pragma once
// Where the quiz reads the time: a millisecond tick count for reaction times and the
// count-down, and the calendar time for the end of a game. Tests give their own clock so
// that nothing ever waits.
#include <cstdint>
#include <ctime>

class QuizClock {
public:
    virtual ~QuizClock() = default;
    // Milliseconds from an arbitrary start; never goes backwards.
    virtual int64_t TickMs() = 0;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::time_t Now() = 0;
};
