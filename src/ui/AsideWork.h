#pragma once
// Work that blocks on the network runs on a thread of its own while the window keeps
// painting; user input waits until it is done, so nothing is clicked twice.
#include <functional>

namespace AsideWork {
void Run(const std::function<void()>& work);
}
