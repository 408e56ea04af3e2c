#include "core/Disposer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {

std::atomic<bool> g_gone{false};

class DisposalThread {
public:
    ~DisposalThread() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) m_thread.join();
        g_gone = true;
    }

    void Post(std::shared_ptr<void> garbage) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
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
            m_cv.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty()) return;  // quitting with nothing left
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
    std::thread m_thread;
    bool m_quit = false;
    bool m_busy = false;
};

DisposalThread& Instance() {
    static DisposalThread thread;
    return thread;
}

}  // namespace

void Disposer::Post(std::shared_ptr<void> garbage) {
    if (g_gone) return;  // destroyed here, as `garbage` goes out of scope
    Instance().Post(std::move(garbage));
}

void Disposer::Flush() {
    if (!g_gone) Instance().Flush();
}
