#pragma once
// Remembers what the web services answered to a look-up (the identifier of an artist, the
// album groups of an album, "nothing found"), so that the same question is not asked twice.
// Keys and values are plain texts; an empty value remembers "nothing found". The program
// installs a store kept in the library database; without one, answers are kept in memory
// for the program run. Thread-safe: providers ask from worker threads.
#include <functional>
#include <string>

class IdentifierCache {
public:
    struct Store {
        std::function<bool(const std::string& key, std::string& value)> get;
        std::function<void(const std::string& key, const std::string& value)> put;
    };

    // Replaces the store (empty members: memory). Called at start-up and by tests.
    static void SetStore(Store store);
    static bool Get(const std::string& key, std::string& value);
    static void Put(const std::string& key, const std::string& value);
    // Forgets what memory holds (tests).
    static void ClearMemory();
};
