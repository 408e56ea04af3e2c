#include "core/VectorTransmitter.h"
#include "core/Receiver.h"
VectorTransmitter::VectorTransmitter() : m_ownerThread(std::this_thread::get_id()) {}
VectorTransmitter::~VectorTransmitter() = default;
void VectorTransmitter::RegisterReceiver(Receiver*) {}
void VectorTransmitter::UnregisterReceiver(Receiver*) {}
void VectorTransmitter::SendMessage(int, std::intptr_t, std::intptr_t) {}
void VectorTransmitter::PostMessage(int, std::intptr_t, std::intptr_t, bool) {}
void VectorTransmitter::ProcessPostedMessages() {}
size_t VectorTransmitter::GetPostedCount() const { return 0; }
size_t VectorTransmitter::GetReceiverCount() const { return 0; }
void VectorTransmitter::Deliver(int, std::intptr_t, std::intptr_t) {}
