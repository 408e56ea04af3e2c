#pragma once
// Something that listens to the message bus. Messages arrive on the bus owner's thread.
#include <cstdint>

class Receiver {
public:
    virtual ~Receiver() = default;
    // msg: an AppMessage id; param2 can carry a pointer (MessageDetails*).
    virtual void OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) = 0;
};
