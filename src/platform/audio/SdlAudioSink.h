#pragma once
// The sound card through SDL2. The mixer fills a small FIFO; SDL's callback drains it.
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "platform/sdl/SdlAudioDevice.h"

class SdlAudioSink : public AudioSink {
public:
    ~SdlAudioSink() override;
    bool Open(const AudioOutputConfig& config, std::function<void()> wake) override;
    void Close() override;
    int64_t Writable(bool anyPlaying) override;
    void Write(const float* frames, size_t count) override;
    int64_t Heard() const override;

private:
    void Pull(float* out, int frames);

    SdlAudioDevice m_device;
    std::function<void()> m_wake;
    mutable std::mutex m_mutex;
    std::vector<float> m_fifo;
    size_t m_fifoFrames = 0;
    int m_channels = 2;
    double m_rate = 44100;
    int64_t m_written = 0;  // guarded by m_mutex
    int64_t m_taken = 0;    // guarded by m_mutex
    std::chrono::steady_clock::time_point m_lastPull;
    mutable int64_t m_lastHeard = 0;
};
