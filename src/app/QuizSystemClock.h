#pragma once
// The quiz's clock in the program: the monotonic clock and the system time.
#include "app/QuizClock.h"

class QuizSystemClock : public QuizClock {
public:
    int64_t TickMs() override;
    std::time_t Now() override;
};
