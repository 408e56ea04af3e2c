#pragma once
// Where the mixer's output goes. The mixer thread is the only writer; Heard() may be
// asked from any thread. Internal to the audio layer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/AudioOutputConfig.h"

class AudioSink {
public:
    virtual ~AudioSink() = default;

    // `wake` may be called by the sink (from any thread) when it wants more frames.
    virtual bool Open(const AudioOutputConfig& config, std::function<void()> wake) = 0;
    virtual void Close() = 0;
    // Frames the mixer may write now; 0 means wait. `anyPlaying`: some stream plays.
    virtual int64_t Writable(bool anyPlaying) = 0;
    virtual void Write(const float* frames, size_t count) = 0;
    // Frames heard so far: written minus what still waits in buffers.
    virtual int64_t Heard() const = 0;
    // Frames to render in one go.
    virtual size_t BlockFrames() const { return 1024; }
    // True when nothing paces the sink: the last block then ends with the last stream
    // instead of being padded with silence.
    virtual bool TrimsTail() const { return false; }

    // The sink for a config (SDL, null or WAV file); not yet opened.
    static std::unique_ptr<AudioSink> Create(const AudioOutputConfig& config);
};
