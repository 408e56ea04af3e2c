/*
 * Runs the work on a worker thread while a local event loop keeps painting. A timer polls a shared
 * flag every 20 ms and quits the loop once the work is done.
 */
#include "ui/AsideWork.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace AsideWork {

void Run(const std::function<void()>& work) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([work, done] {
        work();
        done->store(true);
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done->load()) loop.quit();
    });
    poll.start(20);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

}  // namespace AsideWork
