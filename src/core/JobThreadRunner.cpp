#include "core/JobThreadRunner.h"
struct JobThreadRunner::Control {};
JobThreadRunner::JobThreadRunner() {}
JobThreadRunner::~JobThreadRunner() {}
bool JobThreadRunner::Run(const JobPtr&) { return false; }
void JobThreadRunner::RequestThreadAbort() {}
void JobThreadRunner::RequestAbort() {}
JobThreadRunner::State JobThreadRunner::GetState() const { return Idle; }
JobPtr JobThreadRunner::GetJob() const { return nullptr; }
void JobThreadRunner::SetOnFinished(std::function<void()>) {}
int JobThreadRunner::InstanceCount() { return 0; }
void JobThreadRunner::StartThread() {}
