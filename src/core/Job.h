#pragma once
// A unit of slow work run by a MultiThreadJobQueue on a worker thread. Shared ownership:
// the queue, its worker and the owner all hold the same JobPtr.
#include <memory>

class Job {
public:
    virtual ~Job() = default;
    // The job's own progress state, read by the owner (values are the job's own).
    virtual int GetStatus() const = 0;
    // Runs the whole job on the worker thread; returns when done or aborted.
    virtual void Execute() = 0;
    // Asks a running job to stop early; called from another thread while Execute runs.
    virtual void Abort() = 0;
};

using JobPtr = std::shared_ptr<Job>;
