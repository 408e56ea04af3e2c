#pragma once
// Counts the player's announcements of a newly opened track.
#include "core/Receiver.h"

class CliTrackStarts : public Receiver {
public:
    void OnMessage(int msg, std::intptr_t, std::intptr_t) override;
    int count = 0;
};
