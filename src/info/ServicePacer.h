#pragma once
// Keeps the requests to one web service apart: at most one start per interval, shared by
// every provider and thread that talks to that service, and a later start for everybody
// once the service said "come back later" (503 / 429 with Retry-After).
#include <chrono>
#include <mutex>
#include <string>

class ServicePacer {
public:
    using Clock = std::chrono::steady_clock;

    // The process-wide pacer of a service (by name). The interval is the one given by the
    // first caller of a name; later callers share it.
    static ServicePacer& For(const std::string& service, std::chrono::milliseconds interval);

    explicit ServicePacer(std::chrono::milliseconds interval) : m_interval(interval) {}

    // Takes the next free start at or after `now` and says how long the caller waits for it.
    std::chrono::milliseconds Reserve(Clock::time_point now);
    // Nobody starts before now + wait (a later start already set stays).
    void BackOff(Clock::time_point now, std::chrono::milliseconds wait);
    // How long a caller asking now would wait (nothing reserved).
    std::chrono::milliseconds Pending(Clock::time_point now) const;

private:
    std::chrono::milliseconds m_interval;
    Clock::time_point m_next{};
    mutable std::mutex m_lock;
};
