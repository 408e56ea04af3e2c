#pragma once
// Where the "now playing" announcement for an instant messenger goes. No messenger on
// this system takes one, so the default sink drops it; the text is built all the same.
#include <string>

class MessengerSink {
public:
    virtual ~MessengerSink() = default;
    // Hands `text` (tag 1351) to every running messenger; nothing when none runs.
    virtual void Announce(const std::string& text) { (void)text; }
};
