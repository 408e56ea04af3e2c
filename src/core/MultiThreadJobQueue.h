#pragma once
// Runs jobs on a bounded pool of reusable worker threads. The owner adds jobs and
// collects finished ones (GetFinishedJob) on its own thread; one assigner thread per
// queue starts jobs, respects the start delay and the pause, and handles aborts.
#include "core/Job.h"

#include <memory>

class MultiThreadJobQueue {
public:
    struct Stats {
        int pending = 0;
        int running = 0;
        int finished = 0;
        int total = 0;  // jobs ever added
    };

    MultiThreadJobQueue();
    // Aborts everything and waits up to 5 s for the assigner (which waits up to 3 s per
    // worker after its stop request). Always returns; late threads are abandoned safely.
    virtual ~MultiThreadJobQueue();

    MultiThreadJobQueue(const MultiThreadJobQueue&) = delete;
    MultiThreadJobQueue& operator=(const MultiThreadJobQueue&) = delete;

    // False for a null job or once destruction has begun.
    virtual bool AddJob(JobPtr job);
    // Moves every pending job, unexecuted, to the finished list at once, and has the
    // assigner Abort() the running ones. A job added after this call runs normally.
    virtual void AbortAllJobs();
    // No new job starts while paused; running jobs go on.
    virtual void Pause();
    virtual void Resume();
    virtual bool IsRunning() const;  // true when not paused
    virtual int GetMaxThreads() const;
    virtual void SetMaxThreads(int maxThreads);
    virtual int GetStartDelay() const;  // milliseconds between two job starts
    virtual void SetStartDelay(int ms);
    virtual Stats GetStats();

    // The oldest finished (or never-started, aborted) job; false when there is none.
    bool GetFinishedJob(JobPtr& out);

private:
    struct Shared;
    static void JobAssigner(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> m_shared;
};
