/*
 * Keeps one process-wide store and a memory map behind a single mutex, and every call holds that
 * mutex. Get and Put each use the installed store's function when it is set and fall back to the
 * map otherwise, so the map is never read while a store's get is installed.
 */
#include "info/IdentifierCache.h"

#include <map>
#include <mutex>

namespace {
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
IdentifierCache::Store& Current() {
    static IdentifierCache::Store store;
    return store;
}
std::map<std::string, std::string>& Memory() {
    static std::map<std::string, std::string> memory;
    return memory;
}
}  // namespace

void IdentifierCache::SetStore(Store store) {
    std::lock_guard<std::mutex> guard(Lock());
    Current() = std::move(store);
}

bool IdentifierCache::Get(const std::string& key, std::string& value) {
    std::lock_guard<std::mutex> guard(Lock());
    // The store's functions run while the mutex is held, so they must not call back into
    // IdentifierCache; the mutex is not recursive.
    if (Current().get) return Current().get(key, value);
    auto it = Memory().find(key);
    if (it == Memory().end()) return false;
    value = it->second;
    return true;
}

void IdentifierCache::Put(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(Lock());
    if (Current().put) Current().put(key, value);
    else Memory()[key] = value;
}

void IdentifierCache::ClearMemory() {
    std::lock_guard<std::mutex> guard(Lock());
    Memory().clear();
}
