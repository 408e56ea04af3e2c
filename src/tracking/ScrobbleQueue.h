#pragma once
// Plays waiting for a scrobbling service, kept in a file of the user's data folder so that
// neither a network outage nor the end of the program loses them. Every change rewrites the
// file at once, atomically and readable by the user only. Thread-safe: the player's thread
// adds, the sending thread peeks and removes.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tracking/ScrobblePlay.h"

class ScrobbleQueue {
public:
    static constexpr std::size_t DefaultCapacity = 10000;

    // Loads what an earlier run left in the file (its plays come back marked as resent). A
    // file that cannot be read is moved aside to "<path>.bad" (logged) and the queue starts
    // empty. An empty path keeps the queue in memory only.
    explicit ScrobbleQueue(std::string path, std::size_t capacity = DefaultCapacity);

    // Appends the play and saves. When the queue is full the oldest play gives way (logged).
    void Add(ScrobblePlay play);
    // The oldest plays, at most max of them, in order.
    std::vector<ScrobblePlay> Peek(std::size_t max) const;
    // Removes the plays with these ids and saves.
    void Remove(const std::vector<std::uint64_t>& ids);
    // The plays with these ids will count as resent.
    void MarkResent(const std::vector<std::uint64_t>& ids);
    std::size_t Size() const;
    const std::string& GetPath() const { return m_path; }

private:
    void Load();
    void SaveLocked() const;

    std::string m_path;
    std::size_t m_capacity;
    mutable std::mutex m_lock;
    std::vector<ScrobblePlay> m_plays;
    std::uint64_t m_nextId = 1;
};
