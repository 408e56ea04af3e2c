/*
 * Delivers messages to registered receivers on the owner thread, either at once through
 * SendMessage or later through PostMessage and ProcessPostedMessages. Deliver is the one place
 * receivers are called. It counts nesting in m_sendDepth, so UnregisterReceiver can null entries
 * instead of erasing them while a send walks the list, and the outermost send compacts them
 * afterwards. The posted queue is the only state shared across threads, guarded by m_lock.
 */
#include "core/VectorTransmitter.h"

#include "core/AppMessages.h"
#include "core/Qlog.h"
#include "core/Receiver.h"

#include <algorithm>

VectorTransmitter::VectorTransmitter() : m_ownerThread(std::this_thread::get_id()) {}

VectorTransmitter::~VectorTransmitter() {
    ProcessPostedMessages();
    SendMessage(AMSG_TransmitterClosing, 0, 0);
}

void VectorTransmitter::RegisterReceiver(Receiver* receiver) {
    if (!receiver || !IsOwnerThread()) return;
    // Registering is idempotent: a second call with the same pointer changes nothing.
    if (std::find(m_receivers.begin(), m_receivers.end(), receiver) != m_receivers.end()) return;
    m_receivers.push_back(receiver);
}

void VectorTransmitter::UnregisterReceiver(Receiver* receiver) {
    if (!receiver || !IsOwnerThread()) return;
    auto it = std::find(m_receivers.begin(), m_receivers.end(), receiver);
    if (it == m_receivers.end()) return;
    if (m_sendDepth > 0) {
        // A send is walking the list: leave a hole so its positions stay valid.
        *it = nullptr;
        m_needsCompact = true;
    } else {
        m_receivers.erase(it);
    }
}

// Nested sends (a receiver sending from OnMessage) raise m_sendDepth further. Only the outermost
// one, back at depth 0, removes the null holes, so no running loop sees the vector shrink under
// it.
void VectorTransmitter::Deliver(int msg, std::intptr_t param1, std::intptr_t param2) {
    ++m_sendDepth;
    // Receivers registered during this send get the next message, not this one.
    const size_t count = m_receivers.size();
    for (size_t i = 0; i < count; ++i) {
        if (Receiver* r = m_receivers[i]) r->OnMessage(msg, param1, param2);
    }
    if (--m_sendDepth == 0 && m_needsCompact) {
        m_receivers.erase(std::remove(m_receivers.begin(), m_receivers.end(), nullptr), m_receivers.end());
        m_needsCompact = false;
    }
}

void VectorTransmitter::SendMessage(int msg, std::intptr_t param1, std::intptr_t param2) {
    if (!IsOwnerThread()) {
        TRACE("@2BaseDirector::SendMessage. Message from another thread...Posted");
        PostMessage(msg, param1, param2, false);
        return;
    }
    Deliver(msg, param1, param2);
}

void VectorTransmitter::PostMessage(int msg, std::intptr_t param1, std::intptr_t param2, bool unique) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Only the queue is searched, so a message already taken out by a running
    // ProcessPostedMessages does not block an identical one.
    if (unique) {
        for (const Posted& p : m_queue) {
            if (p.msg == msg) {
                TRACE("4FlexDirector::PostMessage. Message Found. Discarding\r\n");
                return;
            }
        }
    }
    m_queue.push_back({msg, param1, param2});
}

void VectorTransmitter::ProcessPostedMessages() {
    if (!IsOwnerThread()) return;
    std::deque<Posted> batch;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        batch.swap(m_queue);
    }
    for (const Posted& p : batch) Deliver(p.msg, p.param1, p.param2);
}

size_t VectorTransmitter::GetPostedCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_queue.size();
}

size_t VectorTransmitter::GetReceiverCount() const {
    // Null holes left by removals during a send are not counted.
    return size_t(std::count_if(m_receivers.begin(), m_receivers.end(), [](Receiver* r) { return r != nullptr; }));
}
