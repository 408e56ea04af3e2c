#pragma once
// The program's message bus. The thread that constructs it is its owner: only there are
// receivers (un)registered and messages delivered. A send from any other thread is
// queued and delivered by the owner's next ProcessPostedMessages (the owner's timer
// calls it; there is no event loop in the core).
#include "core/Transmitter.h"

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class VectorTransmitter : public Transmitter {
public:
    VectorTransmitter();
    // Delivers what is still queued, then sends AMSG_TransmitterClosing (0, 0, 0).
    ~VectorTransmitter() override;

    VectorTransmitter(const VectorTransmitter&) = delete;
    VectorTransmitter& operator=(const VectorTransmitter&) = delete;

    // Owner thread only (ignored elsewhere). A receiver registered twice is kept once.
    void RegisterReceiver(Receiver* receiver) override;
    // Owner thread only. Safe from inside OnMessage for the receiver being called (or
    // any other): a removed receiver is not called again, not even by the running send.
    void UnregisterReceiver(Receiver* receiver) override;
    // Owner thread: calls every receiver now. Other threads: logged and posted.
    void SendMessage(int msg, std::intptr_t param1, std::intptr_t param2) override;
    // Any thread. With unique set, a message whose id is already waiting is dropped.
    void PostMessage(int msg, std::intptr_t param1, std::intptr_t param2, bool unique) override;
    // Owner thread: delivers the messages waiting at entry, oldest first. They are taken
    // out under the lock and delivered outside it, so receivers may post freely; what
    // they post waits for the next call. Ignored on any other thread.
    void ProcessPostedMessages() override;

    // PrgAPI::Init makes the calling (main) thread the owner.
    void SetOwnerThread(std::thread::id id) { m_ownerThread = id; }
    std::thread::id GetOwnerThread() const { return m_ownerThread; }
    bool IsOwnerThread() const { return std::this_thread::get_id() == m_ownerThread; }
    size_t GetPostedCount() const;
    size_t GetReceiverCount() const;

private:
    struct Posted {
        int msg;
        std::intptr_t param1;
        std::intptr_t param2;
    };
    void Deliver(int msg, std::intptr_t param1, std::intptr_t param2);

    std::vector<Receiver*> m_receivers;  // owner thread only; null = removed during a send
    int m_sendDepth = 0;
    bool m_needsCompact = false;
    std::deque<Posted> m_queue;
    mutable std::recursive_mutex m_lock;
    std::thread::id m_ownerThread;
};
