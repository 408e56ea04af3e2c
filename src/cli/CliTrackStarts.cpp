/*
 * Bumps count once for each AMSG_NewTrackStarted message and ignores every other message.
 */
#include "cli/CliTrackStarts.h"

#include "core/AppMessages.h"

void CliTrackStarts::OnMessage(int msg, std::intptr_t, std::intptr_t) {
    if (msg == AMSG_NewTrackStarted) ++count;
}
