#pragma once
// Something that draws what the engine plays. The virtual operations keep a fixed order
// that the rest of the program relies on.
#include "playback/MediaPlayerEngine.h"

class MediaVisualization {
public:
    virtual ~MediaVisualization() = default;                         // 0
    virtual void SetEngine(MediaPlayerEngine* engine) = 0;           // 1: not owned
    virtual void SetParentWindow(VideoWindow window) = 0;            // 2
    virtual VideoWindow GetParentWindow() = 0;                       // 3
    virtual void Start() = 0;                                        // 4
    virtual void Stop() = 0;                                         // 5
    virtual bool IsRunning() = 0;                                    // 6
    virtual void Move(int x, int y, int width, int height) = 0;      // 7
};
