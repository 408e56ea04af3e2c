/*
 * One worker thread, under m_lock, waits until sending is possible and something is waiting. It
 * then sends a pending now-playing notice first, or else a batch peeked from the disk queue, and
 * releases the lock while the derived class's Send call runs. Apply folds each Result into the
 * shared state: last outcome and message, the earliest next send time, the failure count for
 * back-off, the needs-auth flag and the split marker. Callers on other threads feed it through
 * Queue, NowPlaying, SetEnabled and CredentialsChanged, and each of these wakes the thread.
 */
#include "tracking/QueuedScrobbler.h"

#include <algorithm>

#include "core/Qlog.h"

namespace {
std::vector<std::uint64_t> Ids(const std::vector<ScrobblePlay>& plays) {
    std::vector<std::uint64_t> ids;
    ids.reserve(plays.size());
    for (const ScrobblePlay& p : plays) ids.push_back(p.id);
    return ids;
}
}  // namespace

// A batch size of 0 is raised to 1, so a non-empty queue always yields at least one play to send.
QueuedScrobbler::QueuedScrobbler(std::string name, std::string queuePath, std::size_t batchMax, Timing timing)
    : m_name(std::move(name)), m_batchMax(std::max<std::size_t>(batchMax, 1)), m_timing(timing),
      m_queue(std::move(queuePath)) {}

QueuedScrobbler::~QueuedScrobbler() { Stop(); }

void QueuedScrobbler::Start() {
    std::lock_guard<std::mutex> lock(m_lock);
    // A second Start does not make a second thread. Start after Stop does nothing, because m_stop
    // is never cleared.
    if (!m_thread.joinable() && !m_stop.load()) m_thread = std::thread(&QueuedScrobbler::Run, this);
}

void QueuedScrobbler::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The flag is set under the lock, so the thread cannot test m_stop and then start waiting
        // after this notify, which would make it miss the notify.
        m_stop.store(true);
    }
    m_wake.notify_all();
    // The join waits for any request in flight; a derived sender can watch StopFlag to end that
    // request early.
    if (m_thread.joinable()) m_thread.join();
}

void QueuedScrobbler::Queue(ScrobblePlay play) {
    std::string why;
    // Prepare may rewrite the play, and the rewritten play is the one stored.
    if (!Prepare(play, why)) {
        TRACE("@3 %s: a play is not sent: %s\r\n", m_name.c_str(), why.c_str());
        return;
    }
    m_queue.Add(std::move(play));
    Notify();
}

void QueuedScrobbler::NowPlaying(ScrobblePlay play) {
    std::string why;
    if (!IsEnabled() || !HasCredentials() || !Prepare(play, why)) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The new notice replaces one not yet sent. Its arrival time is where the age check in Run
        // starts.
        m_nowPlaying = std::move(play);
        m_nowPlayingAt = Clock::now();
    }
    m_wake.notify_all();
}

void QueuedScrobbler::SetEnabled(bool on) {
    m_enabled.store(on);
    Notify();
}

void QueuedScrobbler::Notify() {
    // Under the lock: the thread is either before its look at the queue or already waiting.
    std::lock_guard<std::mutex> lock(m_lock);
    m_wake.notify_all();
}

void QueuedScrobbler::CredentialsChanged() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_needsAuth = false;
        m_failures = 0;
        // Resetting m_nextAt lets the thread send at once, even in the middle of a back-off.
        // m_splitUntil is kept.
        m_nextAt = Clock::now();
    }
    m_wake.notify_all();
}

bool QueuedScrobbler::NeedsAuthentication() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_needsAuth;
}

QueuedScrobbler::Outcome QueuedScrobbler::GetLastOutcome() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastOutcome;
}

std::string QueuedScrobbler::GetLastMessage() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastMessage;
}

void QueuedScrobbler::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop.load()) {
        // Re-read under the lock on every pass. HasCredentials, a derived-class call, therefore
        // runs with m_lock held.
        const bool canSend = m_enabled.load() && !m_needsAuth && HasCredentials();
        // A notice that cannot go now is thrown away rather than kept, while queued plays stay for
        // later.
        if (m_nowPlaying && !canSend) m_nowPlaying.reset();
        if (!canSend || (!m_nowPlaying && m_queue.Size() == 0)) {
            // Any wake, spurious ones included, just runs the checks again.
            m_wake.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now < m_nextAt) {
            // An early wake goes back to the top, so a stop or a state change is seen before the
            // timer runs out.
            m_wake.wait_until(lock, m_nextAt);
            continue;
        }
        if (m_nowPlaying) {
            ScrobblePlay play = std::move(*m_nowPlaying);
            m_nowPlaying.reset();
            // A notice that waited out a pause longer than its track is no longer true.
            const auto age = now - m_nowPlayingAt;
            // E.g. a 180 s track whose notice waited 200 s is dropped. Shorter tracks, and those
            // of unknown length (0), get at least 60 s.
            if (age > std::chrono::seconds(std::max<std::uint32_t>(play.duration, 60))) continue;
            // The lock is released around the network call so that Queue, the status getters and
            // Stop are not blocked. m_nowPlaying may be set again meanwhile.
            lock.unlock();
            const Result r = SendNowPlaying(play);
            lock.lock();
            Apply(r, nullptr);
            continue;
        }
        // Peek returns copies; the plays stay queued until Apply removes them, so a failed or
        // interrupted send leaves them in place.
        std::vector<ScrobblePlay> plays = m_queue.Peek(m_batchMax);
        if (plays.empty()) continue;
        // After a refused batch its plays go one by one, so that only the bad one is dropped.
        if (plays.front().id <= m_splitUntil) plays.resize(1);
        lock.unlock();
        const Result r = SendPlays(plays);
        lock.lock();
        Apply(r, &plays);
    }
}

void QueuedScrobbler::Apply(const Result& r, const std::vector<ScrobblePlay>* plays) {
    const Clock::time_point now = Clock::now();
    m_lastOutcome = r.outcome;
    m_lastMessage = r.message;
    // Every outcome spaces requests by at least minGap. A wait the service asks for is capped at
    // longestWait and can only lengthen the gap.
    m_nextAt = now + m_timing.minGap;
    if (r.wait.count() > 0) {
        const auto wait = std::min<std::chrono::milliseconds>(r.wait, m_timing.longestWait);
        m_nextAt = std::max(m_nextAt, now + wait);
        TRACE("@2 %s: the service asks for %lld s of quiet\r\n", m_name.c_str(),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
    }
    switch (r.outcome) {
    case SO_Sent:
        m_failures = 0;
        if (plays) {
            // Removing by id rather than by position stays correct even when Add dropped the
            // oldest plays for capacity during the send.
            m_queue.Remove(Ids(*plays));
            TRACE("@4 %s: %zu plays sent, %zu waiting\r\n", m_name.c_str(), plays->size(), m_queue.Size());
        }
        break;
    case SO_Refused:
        // A refusal is still an answer, so it resets the back-off count.
        m_failures = 0;
        if (!plays) break;
        if (plays->size() > 1) {
            // The refused plays stay queued and nothing is removed here; Run resends them one at a
            // time.
            m_splitUntil = plays->back().id;
            TRACE("@1 %s: a batch of %zu plays was refused (%s); sending them one by one\r\n", m_name.c_str(),
                  plays->size(), r.message.c_str());
        } else {
            // A single refused play, whether from a split or a batch of one, is dropped for good.
            m_queue.Remove(Ids(*plays));
            TRACE("@1 %s: a play was refused and is dropped (%s)\r\n", m_name.c_str(), r.message.c_str());
        }
        break;
    case SO_NeedsAuth:
        // Run sends nothing more until CredentialsChanged clears this flag. A refused notice, with
        // plays null, sets it too.
        m_needsAuth = true;
        // The plays stay queued and are flagged as resent for their next send.
        if (plays) m_queue.MarkResent(Ids(*plays));
        TRACE("@1 %s: the credentials were refused (%s); %zu plays wait until they are renewed\r\n",
              m_name.c_str(), r.message.c_str(), m_queue.Size());
        break;
    default:
        // A failed notice is not retried and does not hold the plays back.
        if (!plays) break;
        m_queue.MarkResent(Ids(*plays));
        // When the service named a wait, that wait alone sets the delay and the failure count does
        // not rise.
        if (r.wait.count() == 0) {
            ++m_failures;
            auto delay = m_timing.firstRetry;
            // The delay doubles for each earlier failure in a row. With the default 30 s, failures
            // 1, 2 and 3 wait 30, 60 and 120 s, never beyond longestRetry.
            for (int i = 1; i < m_failures && delay < m_timing.longestRetry; ++i) delay *= 2;
            delay = std::min(delay, m_timing.longestRetry);
            m_nextAt = std::max(m_nextAt, now + delay);
            TRACE("@2 %s: sending failed (%s); next try in %lld ms\r\n", m_name.c_str(), r.message.c_str(),
                  static_cast<long long>(delay.count()));
        }
        break;
    }
}
