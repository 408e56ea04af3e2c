#pragma once
// One reusable worker thread of a MultiThreadJobQueue and the job it runs. Owned and
// driven by the queue's assigner thread alone.
#include "core/Job.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class JobThreadRunner {
public:
    enum State { Idle = 0, Running = 2 };

    JobThreadRunner();
    // Stops the thread: waits until 3 s after the stop request (10 ms when there was
    // none). A thread that does not end in time is abandoned: it keeps its own share of
    // the job and of the control block, so nothing it touches is freed under it.
    ~JobThreadRunner();

    JobThreadRunner(const JobThreadRunner&) = delete;
    JobThreadRunner& operator=(const JobThreadRunner&) = delete;

    // Refused (false) for a null job or when a job is already running.
    bool Run(const JobPtr& job);
    // Asks the thread to end after its current job and aborts that job.
    void RequestThreadAbort();
    // Calls Abort() of the running job, if any (logged as "RequestAbort").
    void RequestAbort();

    State GetState() const;
    JobPtr GetJob() const;
    // Called whenever a job of this runner finishes (from the worker thread).
    void SetOnFinished(std::function<void()> callback);

    static int InstanceCount();

private:
    struct Control;
    void StartThread();
    static void WorkerLoop(std::shared_ptr<Control> control);
    std::shared_ptr<Control> m_control;
    std::thread m_thread;
};
