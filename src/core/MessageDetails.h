#pragma once
// Records passed by pointer in param2 of a message. The sender owns the record and it
// lives only for the send, so messages carrying one are sent, never posted.
#include <cstdint>

class MessageDetails {
public:
    virtual ~MessageDetails() = default;
};

class InfoChangedDetails : public MessageDetails {
public:
    InfoChangedDetails() = default;
    InfoChangedDetails(std::int32_t kind, std::int32_t id) : recordKind(kind), recordID(id) {}
    // 2 = artist, 3 = album, 8 = track.
    std::int32_t recordKind = 0;
    // The record's id in the library.
    std::int32_t recordID = 0;
};
