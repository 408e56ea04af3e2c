#pragma once
// What the play submitters of the web scrobbling services share: a queue of plays kept on
// disk, one sending thread, and the rules for failures. Plays are sent oldest first in
// batches; a play leaves the queue only when the service took it or refused that very play.
// A service that cannot be reached or asks to come back later is left alone for a while
// (doubling from the first retry delay up to the longest, or the time the service named);
// credentials it refuses stop the sending until they are renewed, the plays staying queued.
// "Now playing" notices are sent before queued plays, once, and never retried.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tracking/ScrobblePlay.h"
#include "tracking/ScrobbleQueue.h"

class QueuedScrobbler {
public:
    enum Outcome {
        SO_None = 0,       // nothing sent yet
        SO_Sent,           // the service took the request
        SO_Refused,        // the service refused the request itself: sending it again cannot help
        SO_RetryLater,     // no answer, a temporary failure or a rate limit
        SO_NeedsAuth,      // the credentials were refused
    };
    struct Result {
        Outcome outcome = SO_RetryLater;
        std::chrono::seconds wait{0};  // the service asked for this much quiet (any outcome)
        std::string message;           // for the log and the options page
    };
    struct Timing {
        std::chrono::milliseconds minGap{1000};         // between two requests
        std::chrono::milliseconds firstRetry{30000};    // after the first failure
        std::chrono::milliseconds longestRetry{3600000};
        std::chrono::milliseconds longestWait{6 * 3600000};  // cap on what a service may ask
        std::chrono::milliseconds requestTimeout{60000};     // one request, answer included
    };

    virtual ~QueuedScrobbler();
    QueuedScrobbler(const QueuedScrobbler&) = delete;
    QueuedScrobbler& operator=(const QueuedScrobbler&) = delete;

    // Any thread. A play the service could not take (see Prepare) is not queued (logged).
    void Queue(ScrobblePlay play);
    // Replaces a notice not yet sent; dropped when the service is off or lacks credentials.
    void NowPlaying(ScrobblePlay play);

    // Off: nothing is sent (plays still queued wait); on: the queue is sent again.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled.load(); }

    std::size_t GetQueueSize() const { return m_queue.Size(); }
    bool NeedsAuthentication() const;
    Outcome GetLastOutcome() const;
    std::string GetLastMessage() const;
    const std::string& GetName() const { return m_name; }

protected:
    QueuedScrobbler(std::string name, std::string queuePath, std::size_t batchMax, Timing timing);

    // Derived classes call Start at the end of their constructor and Stop first thing in
    // their destructor (the thread calls their virtual operations).
    void Start();
    void Stop();
    // Credentials changed: forget a refusal and the back-off, try again now.
    void CredentialsChanged();
    // Set while the object stops: requests in flight end early.
    const std::atomic<bool>* StopFlag() const { return &m_stop; }

    virtual bool HasCredentials() const = 0;
    // Fixes up a play for this service (cuts, cleans); false with a reason when it cannot go.
    virtual bool Prepare(ScrobblePlay& play, std::string& why) const = 0;
    virtual Result SendNowPlaying(const ScrobblePlay& play) = 0;
    virtual Result SendPlays(const std::vector<ScrobblePlay>& plays) = 0;

private:
    using Clock = std::chrono::steady_clock;
    void Run();
    void Notify();
    void Apply(const Result& r, const std::vector<ScrobblePlay>* plays);

    const std::string m_name;
    const std::size_t m_batchMax;
    const Timing m_timing;
    ScrobbleQueue m_queue;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;  // everything below
    std::condition_variable m_wake;
    std::optional<ScrobblePlay> m_nowPlaying;
    Clock::time_point m_nowPlayingAt{};
    Clock::time_point m_nextAt{};
    int m_failures = 0;
    bool m_needsAuth = false;
    std::uint64_t m_splitUntil = 0;  // plays up to this id go one by one (a batch was refused)
    Outcome m_lastOutcome = SO_None;
    std::string m_lastMessage;
    std::thread m_thread;
};
