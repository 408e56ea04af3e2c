#include "core/Disposer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {

class DisposalThread {
public:
    void Post(std::shared_ptr<void> garbage) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_started) {
                // Never joined: the process may end (or fork and end) with it running.
                std::thread([this] { Run(); }).detach();
                m_started = true;
            }
            m_queue.push_back(std::move(garbage));
        }
        m_cv.notify_all();
    }

    void Flush() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void Run() {
        pthread_setname_np(pthread_self(), "harmoria-free");
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return !m_queue.empty(); });
            std::shared_ptr<void> garbage = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            garbage.reset();
            lock.lock();
            m_busy = false;
            m_cv.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<void>> m_queue;
    bool m_started = false;
    bool m_busy = false;
};

// Made once and never destroyed, so no exit (of the program or of a forked child)
// waits for the thread.
DisposalThread& Instance() {
    static DisposalThread* thread = new DisposalThread;
    return *thread;
}

}  // namespace

void Disposer::Post(std::shared_ptr<void> garbage) { Instance().Post(std::move(garbage)); }

void Disposer::Flush() { Instance().Flush(); }
