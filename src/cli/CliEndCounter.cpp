/*
 * Counts every MPE_ReachedEnd event in pendingEnds and ignores all other events.
 */
#include "cli/CliEndCounter.h"

int CliEndCounter::OnEvent(MediaPlayerEngineEvent event, int, MediaPlayerEngine*) {
    if (event == MPE_ReachedEnd) ++pendingEnds;
    return 0;
}
