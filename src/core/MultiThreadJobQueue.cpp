/*
 * Runs queued jobs on a pool of reusable worker threads driven by one assigner thread. The owner's
 * calls touch only the Shared block, under its lock or through atomics, and call Wake. The
 * assigner is started by the first accepted job and passes at least every 100 ms. Each pass it
 * moves ended jobs to the finished FIFO, drops idle runners above maxThreads, handles abort and
 * exit, and starts pending jobs in FIFO order. Runners live only on the assigner's stack.
 */
#include "core/MultiThreadJobQueue.h"

#include "core/JobThreadRunner.h"
#include "core/Qlog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
}

// State shared by the queue object and its assigner thread. The assigner holds its own
// share, so a queue that stops waiting for it never leaves it with freed memory.
struct MultiThreadJobQueue::Shared {
    std::recursive_mutex lock;  // the FIFOs and the counters
    std::deque<JobPtr> pending;
    std::deque<JobPtr> finished;
    int totalAdded = 0;
    int runningCount = 0;
    Stats lastStats;

    // Read on every pass, so a new limit takes effect at the next pass.
    std::atomic<int> maxThreads{3};
    std::atomic<int> startDelay{0};
    std::atomic<bool> paused{false};
    std::atomic<bool> abortAll{false};
    std::atomic<bool> exit{false};

    // Wakes the assigner before its 100 ms pass when there is something to do.
    std::mutex wakeLock;
    std::condition_variable wake;
    // Set by Wake and cleared after the assigner's wait, so a Wake that arrives while the assigner
    // is busy ends its next wait at once.
    bool wakeRequested = false;

    std::thread assigner;
    bool assignerEnded = false;  // under wakeLock
    std::condition_variable assignerEndedCv;

    void Wake() {
        {
            std::lock_guard<std::mutex> l(wakeLock);
            wakeRequested = true;
        }
        wake.notify_all();
    }
};

MultiThreadJobQueue::MultiThreadJobQueue() : m_shared(std::make_shared<Shared>()) {}

MultiThreadJobQueue::~MultiThreadJobQueue() {
    TRACE("@2 MultiThreadJobQueue::~MultiThreadJobQueue\r\n");
    Shared& s = *m_shared;
    // exit makes the assigner move still-pending jobs to finished and leave its loop; abortAll
    // alone would only abort the running jobs.
    s.exit = true;
    s.abortAll = true;
    s.Wake();
    if (s.assigner.joinable()) {
        bool ended;
        {
            std::unique_lock<std::mutex> l(s.wakeLock);
            // The assigner asks all its runners to stop at about the same moment, and each
            // runner's destructor waits until 3 s after its own request. Jobs that ignore Abort
            // therefore cost about 3 s in total, not 3 s each.
            ended = s.assignerEndedCv.wait_for(l, std::chrono::milliseconds(5000), [&] { return s.assignerEnded; });
        }
        if (ended) {
            s.assigner.join();
        } else {
            TRACE("@1 *** MultiThreadJobQueue::~MultiThreadJobQueue. Thread Failed to be properly closed.");
            // The detached assigner keeps its own share of Shared, so its remaining work and the
            // clearing below touch live memory under the same lock.
            s.assigner.detach();
        }
    }
    std::lock_guard<std::recursive_mutex> l(s.lock);
    // Jobs still in either FIFO are released here; the owner cannot collect them afterwards.
    s.pending.clear();
    s.finished.clear();
}

bool MultiThreadJobQueue::AddJob(JobPtr job) {
    Shared& s = *m_shared;
    if (!job || s.exit.load()) return false;
    {
        std::lock_guard<std::recursive_mutex> l(s.lock);
        ++s.totalAdded;
        s.pending.push_back(std::move(job));
    }
    // Created on the first accepted job and kept until destruction, so a queue that never gets a
    // job never starts a thread.
    if (!s.assigner.joinable()) s.assigner = std::thread(&MultiThreadJobQueue::JobAssigner, m_shared);
    s.Wake();
    return true;
}

void MultiThreadJobQueue::AbortAllJobs() {
    Shared& s = *m_shared;
    {
        // The pending jobs are finished here and now, and the flag is raised under the
        // same lock: the assigner starts nothing while it is up, so a job added after this
        // call can only be started once the running ones have been told to abort.
        std::lock_guard<std::recursive_mutex> l(s.lock);
        while (!s.pending.empty()) {
            s.finished.push_back(std::move(s.pending.front()));
            s.pending.pop_front();
        }
        s.abortAll = true;
    }
    s.Wake();
}

void MultiThreadJobQueue::Pause() { m_shared->paused = true; }

void MultiThreadJobQueue::Resume() {
    m_shared->paused = false;
    // Wakes the assigner so pending jobs start now rather than at the next 100 ms pass; Pause
    // needs no Wake because the flag is read before each start.
    m_shared->Wake();
}

bool MultiThreadJobQueue::IsRunning() const { return !m_shared->paused.load(); }
int MultiThreadJobQueue::GetMaxThreads() const { return m_shared->maxThreads.load(); }

void MultiThreadJobQueue::SetMaxThreads(int maxThreads) {
    m_shared->maxThreads = maxThreads;
    m_shared->Wake();
}

int MultiThreadJobQueue::GetStartDelay() const { return m_shared->startDelay.load(); }
void MultiThreadJobQueue::SetStartDelay(int ms) { m_shared->startDelay = ms; }

MultiThreadJobQueue::Stats MultiThreadJobQueue::GetStats() {
    Shared& s = *m_shared;
    std::lock_guard<std::recursive_mutex> l(s.lock);
    s.lastStats.pending = int(s.pending.size());
    s.lastStats.running = s.runningCount;
    s.lastStats.finished = int(s.finished.size());
    s.lastStats.total = s.totalAdded;
    return s.lastStats;
}

bool MultiThreadJobQueue::GetFinishedJob(JobPtr& out) {
    Shared& s = *m_shared;
    std::lock_guard<std::recursive_mutex> l(s.lock);
    if (s.finished.empty()) return false;
    out = std::move(s.finished.front());
    s.finished.pop_front();
    return true;
}

void MultiThreadJobQueue::JobAssigner(std::shared_ptr<Shared> shared) {
    Shared& s = *shared;
    // working holds the runners that have a job, available the idle ones kept for reuse. Their
    // total stays within maxThreads unless the limit is lowered while jobs run.
    std::vector<std::unique_ptr<JobThreadRunner>> working;
    std::vector<std::unique_ptr<JobThreadRunner>> available;
    bool started = false;
    Clock::time_point lastStart{};
    // Mirrors working.size() into runningCount so GetStats can read it from the owner's thread.
    auto setRunning = [&] {
        std::lock_guard<std::recursive_mutex> l(s.lock);
        s.runningCount = int(working.size());
    };

    for (;;) {
        // 1. Collect the runners whose job has ended.
        for (size_t i = 0; i < working.size();) {
            // Idle means Execute returned or threw. The runner still holds its job, which goes to
            // finished while the runner becomes available; i is not advanced after the erase.
            if (working[i]->GetState() == JobThreadRunner::Idle) {
                TRACE("@3 MultiThreadJobQueue::JobAssigner. A Job Has Finished\r\n");
                {
                    std::lock_guard<std::recursive_mutex> l(s.lock);
                    s.finished.push_back(working[i]->GetJob());
                }
                available.push_back(std::move(working[i]));
                working.erase(working.begin() + long(i));
                setRunning();
            } else {
                ++i;
            }
        }

        // 2. Fewer threads allowed: drop idle ones.
        while (int(available.size() + working.size()) > s.maxThreads.load() && !available.empty()) {
            TRACE("MultiThreadJobQueue::JobAssigner. Destroy Thread (maxThreads reduced)\r\n");
            std::unique_ptr<JobThreadRunner> runner = std::move(available.back());
            available.pop_back();
            // The stop request stamps abortTime, so the destructor below waits up to 3 s instead
            // of 10 ms.
            runner->RequestThreadAbort();
            std::this_thread::yield();
            runner.reset();
        }

        // 3. Abort or exit.
        bool abortRequested;
        {
            std::lock_guard<std::recursive_mutex> l(s.lock);
            abortRequested = s.abortAll.load() || s.exit.load();
        }
        if (abortRequested) {
            TRACE("@2 m_bAbortAllJobs || m_bExitThread\r\n");
            for (auto& runner : working) runner->RequestAbort();
            {
                std::lock_guard<std::recursive_mutex> l(s.lock);
                // AbortAllJobs has already finished the pending jobs; on exit whatever was
                // added since goes unexecuted too.
                if (s.exit.load()) {
                    while (!s.pending.empty()) {
                        s.finished.push_back(std::move(s.pending.front()));
                        s.pending.pop_front();
                    }
                }
                // Cleared after one pass, during which no job starts. The abort applies to the
                // jobs running now; jobs added later start on later passes.
                s.abortAll = false;
            }
            if (s.exit.load()) break;
        } else if (!s.paused.load()) {
            // 4. Start jobs.
            for (;;) {
                const int delay = s.startDelay.load();
                if (int(working.size()) >= s.maxThreads.load()) break;
                // A start needs more than startDelay ms since the previous one: with a delay of
                // 200 and the last start 150 ms ago, this breaks. The first start never waits.
                if (started && std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastStart).count() <= delay)
                    break;
                JobPtr job;
                {
                    std::lock_guard<std::recursive_mutex> l(s.lock);
                    // Checked again under the lock so that no job is taken once AbortAllJobs or
                    // the destructor has raised its flag.
                    if (s.pending.empty() || s.abortAll.load() || s.exit.load()) break;
                    job = std::move(s.pending.front());
                    s.pending.pop_front();
                }
                TRACE("@3 MultiThreadJobQueue::JobAssigner. Assign a job\r\n");
                std::unique_ptr<JobThreadRunner> runner;
                if (!available.empty()) {
                    TRACE("@3 MultiThreadJobQueue::JobAssigner. Reusing Old Thread\r\n");
                    runner = std::move(available.back());
                    available.pop_back();
                } else {
                    TRACE("@3 MultiThreadJobQueue::JobAssigner. Creating New Thread\r\n");
                    runner = std::make_unique<JobThreadRunner>();
                    // Holds only a weak reference, so an abandoned worker does not keep Shared
                    // alive. When a job ends, it wakes the assigner at once.
                    runner->SetOnFinished([w = std::weak_ptr<Shared>(shared)] {
                        if (auto sh = w.lock()) sh->Wake();
                    });
                }
                started = true;
                lastStart = Clock::now();
                // Cannot be refused: pending never holds a null job, and the runner is either new
                // or taken from the idle list.
                runner->Run(job);
                working.push_back(std::move(runner));
                setRunning();
            }
        }

        // 5. Sleep until the next pass (100 ms), or earlier when woken; a start delay that
        // runs out sooner shortens the wait.
        auto waitFor = std::chrono::milliseconds(100);
        if (started) {
            // The +1 matches the strict comparison in step 4. With a delay of 120 and the last
            // start 50 ms ago, next is 71 ms away, so the wait is 71 ms.
            auto next = lastStart + std::chrono::milliseconds(s.startDelay.load() + 1);
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
            if (left > std::chrono::milliseconds(0) && left < waitFor) waitFor = left;
        }
        std::unique_lock<std::mutex> l(s.wakeLock);
        s.wake.wait_for(l, waitFor, [&] { return s.wakeRequested; });
        s.wakeRequested = false;
    }

    TRACE("@2 Deleting available threads\r\n");
    for (auto& runner : available) runner->RequestThreadAbort();
    available.clear();
    TRACE("@2 Deleting workingThreads threads\r\n");
    {
        std::lock_guard<std::recursive_mutex> l(s.lock);
        for (auto& runner : working) {
            // Jobs cut short by exit still go to finished. Every stop request goes out before
            // working.clear() destroys any runner, so their 3 s waits overlap.
            s.finished.push_back(runner->GetJob());
            runner->RequestThreadAbort();
        }
    }
    working.clear();
    TRACE("@2 Deleting workingThreads threads FINISHED\r\n");
    {
        std::lock_guard<std::recursive_mutex> l(s.lock);
        s.runningCount = 0;
    }
    std::lock_guard<std::mutex> l(s.wakeLock);
    // Set under wakeLock, which the destructor holds while it waits, so the notification cannot
    // slip in between its check and its wait.
    s.assignerEnded = true;
    s.assignerEndedCv.notify_all();
}
