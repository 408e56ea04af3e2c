/*
 * Spaces out request starts for a named service by the pacer's interval, under the pacer's own
 * lock. One registry keyed by name makes every caller of a name share one pacer, and BackOff only
 * ever pushes the next start later.
 */
#include "info/ServicePacer.h"

#include <map>
#include <memory>

ServicePacer& ServicePacer::For(const std::string& service, std::chrono::milliseconds interval) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<ServicePacer>> pacers;
    std::lock_guard<std::mutex> guard(lock);
    auto& p = pacers[service];
    if (!p) p = std::make_unique<ServicePacer>(interval);
    return *p;
}

std::chrono::milliseconds ServicePacer::Reserve(Clock::time_point now) {
    std::lock_guard<std::mutex> guard(m_lock);
    const Clock::time_point start = m_next > now ? m_next : now;
    m_next = start + m_interval;
    // For example, with an interval of 1000 ms and m_next at now + 300 ms, the caller waits 300 ms
    // and the next start becomes now + 1300 ms. Rounding up never lets a caller start early.
    return std::chrono::ceil<std::chrono::milliseconds>(start - now);
}

void ServicePacer::BackOff(Clock::time_point now, std::chrono::milliseconds wait) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (now + wait > m_next) m_next = now + wait;
}

std::chrono::milliseconds ServicePacer::Pending(Clock::time_point now) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_next > now ? std::chrono::ceil<std::chrono::milliseconds>(m_next - now) : std::chrono::milliseconds(0);
}
