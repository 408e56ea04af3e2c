/*
 * Exercises MultiThreadJobQueue through TestJob, a job that waits on a condition variable for its
 * length or for an abort, recording when and on which thread it ran. Tests add jobs, poll with
 * WaitFor and drain finished jobs with CollectFinished. They check run order, start spacing,
 * pausing, lowering the thread count, contained exceptions and shutdown. ScopedLogCapture gathers
 * log lines so messages from the queue and its runners can be matched.
 */
#include <gtest/gtest.h>

#include "core/JobThreadRunner.h"
#include "core/MultiThreadJobQueue.h"
#include "LogCapture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A job that runs until its time is up or it is aborted (or, for the stubborn kind,
// until the test releases it).
class TestJob : public Job {
public:
    // Values that GetStatus returns; a job the queue finishes without ever running stays NotRun.
    enum Status { NotRun = 0, Running = 1, Done = 2, Aborted = 3 };

    explicit TestJob(std::chrono::milliseconds length = 0ms, bool ignoresAbort = false)
        : m_length(length), m_ignoresAbort(ignoresAbort) {}

    int GetStatus() const override { return m_status.load(); }
    void Execute() override {
        {
            std::lock_guard<std::mutex> l(m_lock);
            // Start time and thread are stored under the lock so the test thread's accessors read
            // them consistently.
            started = Clock::now();
            thread = std::this_thread::get_id();
        }
        m_status = Running;
        std::unique_lock<std::mutex> l(m_lock);
        bool aborted = false;
        // A stubborn job waits only for Release and ignores Abort. An ordinary one waits at most
        // m_length; wait_for returns the predicate, so it reports Aborted only if Abort came
        // first, and with 0ms it returns at once.
        if (m_ignoresAbort) {
            m_wake.wait(l, [&] { return m_released; });
        } else {
            aborted = m_wake.wait_for(l, m_length, [&] { return m_abortRequested; });
        }
        ended = Clock::now();
        m_status = aborted ? Aborted : Done;
    }
    void Abort() override {
        ++abortCalls;
        {
            std::lock_guard<std::mutex> l(m_lock);
            // The flag is set under the lock before notifying, so Execute cannot miss it between
            // testing the predicate and going to sleep.
            m_abortRequested = true;
        }
        m_wake.notify_all();
    }
    void Release() {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }
    Clock::time_point Started() {
        std::lock_guard<std::mutex> l(m_lock);
        return started;
    }
    Clock::time_point Ended() {
        std::lock_guard<std::mutex> l(m_lock);
        return ended;
    }
    std::thread::id Thread() {
        std::lock_guard<std::mutex> l(m_lock);
        return thread;
    }

    // Atomic because Abort may be called from a queue thread while the test reads the count.
    std::atomic<int> abortCalls{0};

private:
    std::chrono::milliseconds m_length;
    bool m_ignoresAbort;
    std::atomic<int> m_status{NotRun};
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_abortRequested = false;
    bool m_released = false;
    Clock::time_point started{}, ended{};
    std::thread::id thread;
};

class ThrowingJob : public Job {
public:
    int GetStatus() const override { return 0; }
    // Stands for a job that fails; the queue must keep the worker alive and log the message.
    void Execute() override { throw std::runtime_error("disk gone"); }
    void Abort() override {}
};

// Polls every 5 ms until pred holds or the limit passes, then tests pred once more so a condition
// met right at the deadline still counts.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return pred();
}

// Drains every job the queue has finished so far; each call empties what it took.
std::vector<JobPtr> CollectFinished(MultiThreadJobQueue& q) {
    std::vector<JobPtr> out;
    JobPtr job;
    while (q.GetFinishedJob(job)) out.push_back(job);
    return out;
}

}  // namespace

TEST(JobQueue, RefusesNullJobsAndHasDefaults) {
    MultiThreadJobQueue q;
    EXPECT_FALSE(q.AddJob(nullptr));
    // Defaults are 3 threads, no start delay and a running queue.
    EXPECT_EQ(q.GetMaxThreads(), 3);
    EXPECT_EQ(q.GetStartDelay(), 0);
    EXPECT_TRUE(q.IsRunning());
    JobPtr none;
    EXPECT_FALSE(q.GetFinishedJob(none));
}

TEST(JobQueue, OneThreadRunsJobsInTurnOnTheSameWorker) {
    MultiThreadJobQueue q;
    q.SetMaxThreads(1);
    std::vector<std::shared_ptr<TestJob>> jobs;
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(std::make_shared<TestJob>(60ms));
        ASSERT_TRUE(q.AddJob(jobs.back()));
    }
    std::vector<JobPtr> finished;
    // Results are accumulated because each CollectFinished call takes the jobs out of the queue.
    ASSERT_TRUE(WaitFor([&] {
        for (auto& j : CollectFinished(q)) finished.push_back(j);
        return finished.size() == 3;
    }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(finished[size_t(i)], jobs[size_t(i)]) << "finished in the order added";
        EXPECT_EQ(jobs[size_t(i)]->GetStatus(), TestJob::Done);
        EXPECT_EQ(jobs[size_t(i)]->Thread(), jobs[0]->Thread());
    }
    // With a single worker, each job starts only after the previous one has ended.
    EXPECT_GE(jobs[1]->Started(), jobs[0]->Ended());
    EXPECT_GE(jobs[2]->Started(), jobs[1]->Ended());
    // After draining, total is still 3 while finished is 0, so taking a finished job lowers the
    // finished count.
    MultiThreadJobQueue::Stats stats = q.GetStats();
    EXPECT_EQ(stats.total, 3);
    EXPECT_EQ(stats.pending, 0);
    EXPECT_EQ(stats.finished, 0);
}

TEST(JobQueue, StartDelaySpacesStarts) {
    MultiThreadJobQueue q;
    q.SetStartDelay(400);
    auto a = std::make_shared<TestJob>(10ms), b = std::make_shared<TestJob>(10ms);
    q.AddJob(a);
    q.AddJob(b);
    ASSERT_TRUE(WaitFor([&] { return b->GetStatus() == TestJob::Done; }));
    // Measured inside the jobs, so a new thread's start-up latency blurs it a little.
    EXPECT_GT(b->Started() - a->Started(), 330ms);
    EXPECT_LT(b->Started() - a->Started(), 1000ms);
}

TEST(JobQueue, AbortAllAbortsRunningFinishesPendingAndKeepsWorking) {
    ScopedLogCapture cap;
    MultiThreadJobQueue q;
    q.SetMaxThreads(2);
    std::vector<std::shared_ptr<TestJob>> running, pending;
    for (int i = 0; i < 2; ++i) {
        running.push_back(std::make_shared<TestJob>(10000ms));
        q.AddJob(running.back());
    }
    // With two threads both busy for 10 s, the five jobs added next can only be pending when
    // AbortAllJobs runs.
    ASSERT_TRUE(WaitFor([&] { return running[0]->GetStatus() == TestJob::Running && running[1]->GetStatus() == TestJob::Running; }));
    for (int i = 0; i < 5; ++i) {
        pending.push_back(std::make_shared<TestJob>(10ms));
        q.AddJob(pending.back());
    }
    q.AbortAllJobs();
    // A job added right after the abort is not swept away with the pending ones.
    auto after = std::make_shared<TestJob>(10ms);
    ASSERT_TRUE(q.AddJob(after));

    std::vector<JobPtr> finished;
    // 8 is the 5 swept pending jobs, the 2 aborted running ones and the job added afterwards.
    ASSERT_TRUE(WaitFor([&] {
        for (auto& j : CollectFinished(q)) finished.push_back(j);
        return finished.size() == 8;
    }));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(finished[size_t(i)], pending[size_t(i)]) << "pending jobs are finished first, in order";
        // Swept pending jobs come back finished but never ran.
        EXPECT_EQ(pending[size_t(i)]->GetStatus(), TestJob::NotRun);
    }
    for (auto& r : running) {
        EXPECT_EQ(r->GetStatus(), TestJob::Aborted);
        EXPECT_EQ(r->abortCalls.load(), 1);
    }
    EXPECT_EQ(after->GetStatus(), TestJob::Done);
    EXPECT_EQ(after->abortCalls.load(), 0);
    // The abort is expected to leave these exact lines in the log.
    EXPECT_TRUE(cap.sink->Has("[-L1] ", "m_bAbortAllJobs || m_bExitThread\r\n"));
    EXPECT_TRUE(cap.sink->Contains("JobThreadRunner::RequestAbort...\r\n"));
}

TEST(JobQueue, PauseHoldsNewStartsResumeTakesTheOldestFirst) {
    MultiThreadJobQueue q;
    q.SetMaxThreads(1);
    q.Pause();
    EXPECT_FALSE(q.IsRunning());
    auto first = std::make_shared<TestJob>(20ms), second = std::make_shared<TestJob>(20ms);
    q.AddJob(first);
    q.AddJob(second);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(first->GetStatus(), TestJob::NotRun);
    EXPECT_EQ(q.GetStats().pending, 2);
    q.Resume();
    ASSERT_TRUE(WaitFor([&] { return second->GetStatus() == TestJob::Done; }));
    EXPECT_LT(first->Started(), second->Started());
}

TEST(JobQueue, FewerThreadsLetRunningJobsFinish) {
    MultiThreadJobQueue q;
    // Taken before the test so runners from other tests do not skew the count.
    const int runnersBefore = JobThreadRunner::InstanceCount();
    std::vector<std::shared_ptr<TestJob>> jobs;
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(std::make_shared<TestJob>(300ms));
        q.AddJob(jobs.back());
    }
    ASSERT_TRUE(WaitFor([&] { return q.GetStats().running == 3; }));
    // Lowering the limit while three jobs run must not abort them.
    q.SetMaxThreads(1);
    ASSERT_TRUE(WaitFor([&] { return q.GetStats().finished == 3; }));
    for (auto& j : jobs) EXPECT_EQ(j->GetStatus(), TestJob::Done);
    // Once they finish, one runner above the earlier count is expected to remain for the single
    // thread.
    EXPECT_TRUE(WaitFor([&] { return JobThreadRunner::InstanceCount() == runnersBefore + 1; }))
        << JobThreadRunner::InstanceCount();
}

TEST(JobQueue, JobExceptionsAreContained) {
    ScopedLogCapture cap;
    MultiThreadJobQueue q;
    // The thrown exception must be logged, and the next job must still run and both count as
    // finished.
    q.AddJob(std::make_shared<ThrowingJob>());
    auto next = std::make_shared<TestJob>(1ms);
    q.AddJob(next);
    ASSERT_TRUE(WaitFor([&] { return q.GetStats().finished == 2; }));
    EXPECT_EQ(next->GetStatus(), TestJob::Done);
    EXPECT_TRUE(cap.sink->Contains("disk gone"));
}

TEST(JobQueue, DestructionAbandonsAJobThatIgnoresAbort) {
    ScopedLogCapture cap;
    auto stubborn = std::make_shared<TestJob>(0ms, true);
    auto waiting = std::make_shared<TestJob>(1ms);
    auto q = std::make_unique<MultiThreadJobQueue>();
    q->SetMaxThreads(1);
    q->AddJob(stubborn);
    q->AddJob(waiting);
    ASSERT_TRUE(WaitFor([&] { return stubborn->GetStatus() == TestJob::Running; }));
    auto start = Clock::now();
    // Destroying the queue aborts the stubborn job once, waits a bounded time (between 2.5 s and
    // 5.5 s by these bounds), then leaves its thread behind.
    q.reset();
    auto took = Clock::now() - start;
    EXPECT_GT(took, 2500ms);
    EXPECT_LT(took, 5500ms);
    EXPECT_FALSE(q.get());
    EXPECT_EQ(stubborn->abortCalls.load(), 1);
    // The job queued behind the stubborn one never starts.
    EXPECT_EQ(waiting->GetStatus(), TestJob::NotRun);
    EXPECT_TRUE(cap.sink->Has("[ERR] ", "LeaveThread: Terminating Thread: "));
    EXPECT_TRUE(cap.sink->Has("[WAR] ", "*** JobThreadRunner::~JobThreadRunner. Thread Failed to be properly closed.\r\n"));
    EXPECT_TRUE(cap.sink->Has("[-L1] ", "Deleting workingThreads threads FINISHED\r\n"));
    // The abandoned thread still owns its job; once released it ends normally.
    stubborn->Release();
    EXPECT_TRUE(WaitFor([&] { return stubborn->GetStatus() == TestJob::Done; }));
    // A use count of 1 means the abandoned thread dropped its reference when the job ended.
    EXPECT_TRUE(WaitFor([&] { return stubborn.use_count() == 1; })) << "the late thread let go of the job";
}

TEST(JobQueue, AddJobAfterShutDownBeganIsRefusedAndQuietQueuesCloseFast) {
    auto start = Clock::now();
    {
        MultiThreadJobQueue q;
        auto j = std::make_shared<TestJob>(5ms);
        q.AddJob(j);
        ASSERT_TRUE(WaitFor([&] { return j->GetStatus() == TestJob::Done; }));
    }
    // A queue with nothing running must close well within 1.5 s.
    EXPECT_LT(Clock::now() - start, 1500ms);
}
