#pragma once
// Lets go of large structures on a thread of its own. Freeing a list of 100,000 track
// records takes tens of milliseconds; the window's thread hands the old list over and
// goes on with the new one.
#include <memory>
#include <type_traits>
#include <utility>

class Disposer {
public:
    // `value` is destroyed soon on the disposal thread (or not at all if the program
    // ends first).
    template <class T>
    static void Dispose(T&& value) {
        Post(std::make_shared<std::decay_t<T>>(std::forward<T>(value)));
    }
    // Returns when everything handed over so far has been destroyed.
    static void Flush();

private:
    static void Post(std::shared_ptr<void> garbage);
};
