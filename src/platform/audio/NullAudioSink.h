#pragma once
// No sound: frames are consumed by a virtual clock running `nullSpeed` times the wall
// clock (or as fast as they come when the speed is 0 or less).
#include <atomic>
#include <chrono>

#include "platform/audio/AudioSink.h"

class NullAudioSink : public AudioSink {
public:
    bool Open(const AudioOutputConfig& config, std::function<void()> wake) override;
    void Close() override {}
    int64_t Writable(bool anyPlaying) override;
    void Write(const float* frames, size_t count) override;
    int64_t Heard() const override;
    size_t BlockFrames() const override { return m_paced ? 1024 : 4096; }
    bool TrimsTail() const override { return !m_paced && !m_stepped; }

private:
    int64_t ClockFrames() const;

    bool m_paced = true;
    bool m_stepped = false;
    double m_framesPerSecond = 44100;
    std::chrono::steady_clock::time_point m_start;
    std::atomic<int64_t> m_written{0};
};
