#include "core/JobThreadRunner.h"

#include "core/Qlog.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <unistd.h>

namespace {
std::atomic<int> g_runnerCount{0};

using Clock = std::chrono::steady_clock;
}  // namespace

// Everything the worker thread touches. The thread holds its own share, so a runner that
// gives up on a late thread can be destroyed while that thread still finishes its job.
struct JobThreadRunner::Control {
    std::mutex lock;
    std::condition_variable wake;   // the worker waits here for a job or the stop request
    std::condition_variable ended;  // the destroying thread waits here for the worker's end
    JobPtr job;
    std::atomic<int> state{Idle};
    std::atomic<bool> abort{false};
    bool threadEnded = true;
    long threadId = 0;
    Clock::time_point abortTime{};  // zero: no stop request yet
    std::function<void()> onFinished;
};

JobThreadRunner::JobThreadRunner() : m_control(std::make_shared<Control>()) {
    int count = ++g_runnerCount;
    TRACE("JobThreadRunner Instances (+) %d\r\n", count);
}

int JobThreadRunner::InstanceCount() { return g_runnerCount.load(); }

void JobThreadRunner::SetOnFinished(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(m_control->lock);
    m_control->onFinished = std::move(callback);
}

JobThreadRunner::State JobThreadRunner::GetState() const { return State(m_control->state.load()); }

JobPtr JobThreadRunner::GetJob() const {
    std::lock_guard<std::mutex> lock(m_control->lock);
    return m_control->job;
}

bool JobThreadRunner::Run(const JobPtr& job) {
    if (!job || m_control->state.load() != Idle) return false;
    bool alive;
    {
        std::lock_guard<std::mutex> lock(m_control->lock);
        m_control->abort = false;
        m_control->abortTime = {};
        m_control->job = job;
        m_control->state = Running;
        alive = m_thread.joinable() && !m_control->threadEnded;
    }
    if (alive) {
        m_control->wake.notify_all();
        return true;
    }
    if (m_thread.joinable()) m_thread.join();  // it has ended: start afresh
    StartThread();
    return true;
}

void JobThreadRunner::StartThread() {
    {
        std::lock_guard<std::mutex> lock(m_control->lock);
        m_control->threadEnded = false;
    }
    m_thread = std::thread([c = m_control] { WorkerLoop(c); });
}

void JobThreadRunner::WorkerLoop(std::shared_ptr<Control> c) {
    {
        std::lock_guard<std::mutex> lock(c->lock);
        c->threadId = long(gettid());
    }
    while (!c->abort.load()) {
        if (c->state.load() == JobThreadRunner::Running) {
            JobPtr job;
            {
                std::lock_guard<std::mutex> lock(c->lock);
                job = c->job;
            }
            try {
                job->Execute();
            } catch (const std::exception& e) {
                TRACE("@0 JobThreadRunner. The job failed with an exception: %s\r\n", e.what());
            } catch (...) {
                TRACE("@0 JobThreadRunner. The job failed with an exception\r\n");
            }
            std::function<void()> onFinished;
            {
                std::lock_guard<std::mutex> lock(c->lock);
                c->state = JobThreadRunner::Idle;
                onFinished = c->onFinished;
            }
            if (onFinished) onFinished();
            continue;
        }
        // Waiting on the condition instead of polling every millisecond: a new job or a
        // stop request wakes the thread at once.
        std::unique_lock<std::mutex> lock(c->lock);
        c->wake.wait(lock, [&] { return c->abort.load() || c->state.load() == JobThreadRunner::Running; });
    }
    std::lock_guard<std::mutex> lock(c->lock);
    c->state = JobThreadRunner::Idle;
    c->threadEnded = true;
    c->ended.notify_all();
}

void JobThreadRunner::RequestThreadAbort() {
    TRACE("JobThreadRunner::RequestThreadAbort...\r\n");
    {
        std::lock_guard<std::mutex> lock(m_control->lock);
        m_control->abort = true;
        m_control->abortTime = Clock::now();
    }
    m_control->wake.notify_all();
}

void JobThreadRunner::RequestAbort() {
    TRACE("JobThreadRunner::RequestAbort...\r\n");
    JobPtr job;
    {
        std::lock_guard<std::mutex> lock(m_control->lock);
        if (m_control->state.load() == Running) job = m_control->job;
    }
    if (job) job->Abort();
}

JobThreadRunner::~JobThreadRunner() {
    Clock::time_point abortTime;
    {
        std::lock_guard<std::mutex> lock(m_control->lock);
        abortTime = m_control->abortTime;
        m_control->abort = true;
    }
    m_control->wake.notify_all();
    if (abortTime == Clock::time_point{}) RequestAbort();

    long timeoutMs = 10;
    if (abortTime != Clock::time_point{}) {
        long left = long(std::chrono::duration_cast<std::chrono::milliseconds>(abortTime - Clock::now()).count()) + 3000;
        timeoutMs = std::max(left, 10L);
    }
    TRACE("JobThreadRunner::~JobThreadRunner. Timeout: %ld\r\n", timeoutMs);

    if (m_thread.joinable()) {
        bool ended;
        long threadId;
        {
            std::unique_lock<std::mutex> lock(m_control->lock);
            ended = m_control->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                              [&] { return m_control->threadEnded; });
            threadId = m_control->threadId;
        }
        if (ended) {
            m_thread.join();
        } else {
            // The job ignores its abort. The thread cannot be killed safely; it keeps its
            // own share of the control block and the job and ends whenever the job does.
            TRACE("@0 LeaveThread: Terminating Thread: %ld\r\n", threadId);
            TRACE("@1 *** JobThreadRunner::~JobThreadRunner. Thread Failed to be properly closed.");
            m_thread.detach();
        }
    }
    int count = --g_runnerCount;
    TRACE("JobThreadRunner Instances (-) %d\r\n", count);
    std::lock_guard<std::mutex> lock(m_control->lock);
    m_control->job.reset();
    m_control->onFinished = nullptr;
}
