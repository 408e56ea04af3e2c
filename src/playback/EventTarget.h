#pragma once
// Receiver of an engine's events. Engines send events on the thread that drives them
// (the user-interface thread, or the CLI loop), never from the audio thread.

class MediaPlayerEngine;

enum MediaPlayerEngineEvent {
    MPE_Error = 0,             // a library call failed
    MPE_ReachedEnd = 1,        // the medium played to its end
    MPE_PlayStateChanged = 3,  // after open, close, start, pause and stop
};

class EventTarget {
public:
    virtual ~EventTarget() = default;
    virtual int OnEvent(MediaPlayerEngineEvent event, int value, MediaPlayerEngine* sender) = 0;
};
