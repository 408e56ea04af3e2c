#pragma once
// The message bus interface: numbered messages with two parameters, broadcast to the
// registered receivers in registration order on the owner's thread.
#include <cstdint>

class Receiver;

class Transmitter {
public:
    virtual ~Transmitter() = default;
    virtual void RegisterReceiver(Receiver* receiver) = 0;
    virtual void UnregisterReceiver(Receiver* receiver) = 0;
    virtual void SendMessage(int msg, std::intptr_t param1, std::intptr_t param2) = 0;
    virtual void PostMessage(int msg, std::intptr_t param1, std::intptr_t param2, bool unique) = 0;
    virtual void ProcessPostedMessages() = 0;
};
