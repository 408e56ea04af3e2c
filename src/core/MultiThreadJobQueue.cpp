#include "core/MultiThreadJobQueue.h"
struct MultiThreadJobQueue::Shared {};
MultiThreadJobQueue::MultiThreadJobQueue() {}
MultiThreadJobQueue::~MultiThreadJobQueue() {}
bool MultiThreadJobQueue::AddJob(JobPtr) { return false; }
void MultiThreadJobQueue::AbortAllJobs() {}
void MultiThreadJobQueue::Pause() {}
void MultiThreadJobQueue::Resume() {}
bool MultiThreadJobQueue::IsRunning() const { return true; }
int MultiThreadJobQueue::GetMaxThreads() const { return 3; }
void MultiThreadJobQueue::SetMaxThreads(int) {}
int MultiThreadJobQueue::GetStartDelay() const { return 0; }
void MultiThreadJobQueue::SetStartDelay(int) {}
MultiThreadJobQueue::Stats MultiThreadJobQueue::GetStats() { return {}; }
bool MultiThreadJobQueue::GetFinishedJob(JobPtr&) { return false; }
void MultiThreadJobQueue::JobAssigner(std::shared_ptr<Shared>) {}
