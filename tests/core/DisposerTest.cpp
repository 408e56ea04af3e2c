/*
 * Checks that Disposer destroys what it is handed on a thread other than the caller's. Values are
 * moved in through Dispose, and after Flush the test can count their destructions at once. A
 * Dispose after an earlier Flush must still be carried out.
 */
#include "core/Disposer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Says where and whether it was destroyed.
struct Witness {
    std::atomic<int>* destroyed;
    std::thread::id* where;
    Witness(std::atomic<int>* d, std::thread::id* w) : destroyed(d), where(w) {}
    // The move nulls the source's counter so only the last owner counts a destruction; without it,
    // moved-from temporaries and vector reallocation would add extra counts.
    Witness(Witness&& o) noexcept : destroyed(std::exchange(o.destroyed, nullptr)), where(o.where) {}
    ~Witness() {
        if (!destroyed) return;
        *where = std::this_thread::get_id();
        ++*destroyed;
    }
};

}  // namespace

TEST(Disposer, DestroysWhatItIsHandedOnAThreadOfItsOwn) {
    std::atomic<int> destroyed{0};
    std::thread::id where;
    std::vector<Witness> list;
    for (int i = 0; i < 3; ++i) list.emplace_back(&destroyed, &where);
    // The three vector elements plus the single Witness make the expected 4, because moved-from
    // shells count nothing.
    Disposer::Dispose(std::move(list));
    Disposer::Dispose(Witness(&destroyed, &where));
    Disposer::Flush();
    EXPECT_EQ(destroyed.load(), 4);
    EXPECT_NE(where, std::this_thread::get_id());
    // Handed over again after a flush, it still goes.
    Disposer::Dispose(Witness(&destroyed, &where));
    Disposer::Flush();
    EXPECT_EQ(destroyed.load(), 5);
}
