#pragma once
// Remembers an engine's end notices; the command's loop acts on them after the tick,
// outside the engine.
#include "playback/EventTarget.h"

class CliEndCounter : public EventTarget {
public:
    int OnEvent(MediaPlayerEngineEvent event, int, MediaPlayerEngine*) override;
    int pendingEnds = 0;
};
