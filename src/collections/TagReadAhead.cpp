#include "collections/TagReadAhead.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

struct TagReadAhead::Shared {
    struct Slot {
        Result result;
        bool ready = false;
    };
    std::vector<std::string> paths;
    std::vector<Slot> ring;
    std::mutex lock;
    std::condition_variable readyCv, windowCv;
    size_t consumerPos = 0;  // files the consumer is done with (their slots are free again)
    size_t next = 0;         // next file a reader takes
    bool stop = false;
    // Wake-ups only for a side that really sleeps: most of the time neither does.
    bool consumerWaiting = false;
    int readersWaiting = 0;

    void Read(const TagReader& reader) {
        const size_t total = paths.size();
        for (;;) {
            size_t mine;
            {
                std::unique_lock<std::mutex> lk(lock);
                ++readersWaiting;
                windowCv.wait(lk, [&] { return stop || next >= total || next < consumerPos + ring.size(); });
                --readersWaiting;
                if (stop || next >= total) return;
                mine = next++;
            }
            // Read into a result of our own: after an abort the slot may be gone to nobody.
            Result r;
            const int64_t t0 = NowNs();
            r.mask = reader ? reader(paths[mine], r.info) : 0;
            r.readNs = NowNs() - t0;
            bool wake;
            {
                std::lock_guard<std::mutex> lk(lock);
                if (stop) return;
                Slot& slot = ring[mine % ring.size()];
                slot.result = std::move(r);
                slot.ready = true;
                wake = consumerWaiting;
            }
            if (wake) readyCv.notify_one();
        }
    }
};

TagReadAhead::TagReadAhead(std::vector<std::string> paths, int threads, const TagReaderFactory& makeReader,
                           const std::atomic<bool>& abort, size_t window)
    : m_shared(std::make_shared<Shared>()), m_abort(abort) {
    Shared& s = *m_shared;
    s.paths = std::move(paths);
    const size_t total = s.paths.size();
    s.ring.resize(std::max<size_t>(std::min(window, total), 1));
    if (total == 0) return;
    threads = static_cast<int>(std::clamp<size_t>(static_cast<size_t>(std::max(threads, 1)), 1, total));
    for (int t = 0; t < threads; ++t) {
        // Each thread owns its reader and a share of the state, so it may outlive us.
        m_readers.emplace_back([shared = m_shared, reader = makeReader ? makeReader() : TagReader()]() {
            shared->Read(reader);
        });
    }
}

TagReadAhead::~TagReadAhead() {
    {
        std::lock_guard<std::mutex> lk(m_shared->lock);
        m_shared->stop = true;
    }
    m_shared->windowCv.notify_all();
    for (auto& t : m_readers) {
        if (m_abort) t.detach();  // a read may hang; it ends on its own and finds stop set
        else t.join();
    }
}

TagReadAhead::Result* TagReadAhead::Wait(size_t n) {
    Shared& s = *m_shared;
    Shared::Slot& slot = s.ring[n % s.ring.size()];
    std::unique_lock<std::mutex> lk(s.lock);
    if (slot.ready) return &slot.result;
    s.consumerWaiting = true;
    // Abort() only sets the flag; look at it now and then rather than sleep through it.
    while (!slot.ready && !m_abort) s.readyCv.wait_for(lk, std::chrono::milliseconds(20));
    s.consumerWaiting = false;
    return slot.ready ? &slot.result : nullptr;
}

void TagReadAhead::Release(size_t n) {
    Shared& s = *m_shared;
    bool wake;
    {
        std::lock_guard<std::mutex> lk(s.lock);
        s.ring[n % s.ring.size()] = Shared::Slot();
        s.consumerPos = n + 1;
        wake = s.readersWaiting > 0;
    }
    if (wake) s.windowCv.notify_all();
}
