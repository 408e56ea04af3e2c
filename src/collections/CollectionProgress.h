#pragma once
// Progress of the running collection update, written by the job's thread and read by
// the user-interface thread for display only.
#include <atomic>
#include <cstdint>

struct CollectionProgress {
    enum Stage { Idle = 0, RemovingMissing = 1, Counting = 2, AddingAndUpdating = 3 };

    std::atomic<int32_t> done{0};     // files examined so far in the current stage
    std::atomic<int32_t> total{0};    // files the current stage will examine
    std::atomic<int32_t> changed{0};  // tracks added, updated or removed so far
    std::atomic<int32_t> stage{0};    // Stage

    void Reset() {
        done = 0;
        total = 0;
        changed = 0;
        stage = Idle;
    }
};
