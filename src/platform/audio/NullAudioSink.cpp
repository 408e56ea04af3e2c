/*
 * Discards every sample but still reports playback progress. Paced, Writable and Heard compare the
 * frames written with a virtual clock taken from steady time elapsed since Open. Unpaced, one
 * block is accepted whenever something plays, and a frame counts as heard as soon as it is
 * written.
 */
#include "platform/audio/NullAudioSink.h"

#include <algorithm>

namespace {
// How far the mixer may run ahead of the virtual clock: what a sound card would buffer.
constexpr int64_t kAhead = 2048;
}

bool NullAudioSink::Open(const AudioOutputConfig& config, std::function<void()>) {
    m_stepped = config.stepped;
    // Stepped mode runs unpaced whatever the speed.
    m_paced = config.nullSpeed > 0 && !config.stepped;
    m_framesPerSecond = config.sampleRate * (config.nullSpeed > 0 ? config.nullSpeed : 1.0);
    m_start = std::chrono::steady_clock::now();
    m_written = 0;
    return true;
}

int64_t NullAudioSink::ClockFrames() const {
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
    return static_cast<int64_t>(elapsed.count() * m_framesPerSecond);
}

int64_t NullAudioSink::Writable(bool anyPlaying) {
    if (!m_paced) return anyPlaying ? static_cast<int64_t>(BlockFrames()) : 0;
    // Example: 1 s after Open at 44100 frames a second with 40000 written, 44100 + 2048 - 40000 =
    // 6148 frames may be written.
    return std::max<int64_t>(0, ClockFrames() + kAhead - m_written);
}

void NullAudioSink::Write(const float*, size_t count) { m_written += static_cast<int64_t>(count); }

int64_t NullAudioSink::Heard() const {
    int64_t written = m_written;
    return m_paced ? std::min(written, ClockFrames()) : written;
}
