/*
 * Feeds the sound card through a ring buffer. Write copies frames in under the mutex, and the
 * device callback Pull copies them out and then calls the wake function. m_written and m_taken are
 * running totals, so their difference is the fill level and a total modulo the ring size is a
 * slot.
 */
#include "platform/audio/SdlAudioSink.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kDeviceFrames = 1024;
constexpr size_t kFifoFrames = 2048;
}

SdlAudioSink::~SdlAudioSink() { Close(); }

bool SdlAudioSink::Open(const AudioOutputConfig& config, std::function<void()> wake) {
    m_wake = std::move(wake);
    m_channels = config.channels;
    m_rate = config.sampleRate;
    m_fifoFrames = kFifoFrames;
    m_fifo.assign(m_fifoFrames * m_channels, 0.0f);
    m_written = m_taken = m_lastHeard = 0;
    m_lastPull = std::chrono::steady_clock::now();
    return m_device.Open(config.sampleRate, config.channels, kDeviceFrames,
                         [this](float* out, int frames) { Pull(out, frames); });
}

void SdlAudioSink::Close() { m_device.Close(); }

void SdlAudioSink::Pull(float* out, int frames) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t available = static_cast<size_t>(m_written - m_taken);
        size_t n = std::min(available, static_cast<size_t>(frames));
        for (size_t i = 0; i < n; ++i) {
            // Example: with 2048 slots, frame total 2050 lands in slot 2.
            size_t slot = static_cast<size_t>((m_taken + static_cast<int64_t>(i)) % static_cast<int64_t>(m_fifoFrames));
            std::memcpy(out + i * m_channels, &m_fifo[slot * m_channels], sizeof(float) * m_channels);
        }
        // An underrun plays silence; the clock only counts real frames.
        if (n < static_cast<size_t>(frames))
            std::memset(out + n * m_channels, 0, sizeof(float) * m_channels * (frames - n));
        m_taken += static_cast<int64_t>(n);
        m_lastPull = std::chrono::steady_clock::now();
    }
    // Called after the lock is released, so the wake function could call Writable or Write without
    // deadlocking on the non-recursive m_mutex.
    if (m_wake) m_wake();
}

int64_t SdlAudioSink::Writable(bool) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int64_t>(m_fifoFrames) - (m_written - m_taken);
}

void SdlAudioSink::Write(const float* frames, size_t count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < count; ++i) {
        size_t slot = static_cast<size_t>((m_written + static_cast<int64_t>(i)) % static_cast<int64_t>(m_fifoFrames));
        std::memcpy(&m_fifo[slot * m_channels], frames + i * m_channels, sizeof(float) * m_channels);
    }
    m_written += static_cast<int64_t>(count);
}

// What the device took, less the buffer it is still playing, advanced by the time
// since it took it.
int64_t SdlAudioSink::Heard() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t buffer = m_device.BufferFrames();
    std::chrono::duration<double> since = std::chrono::steady_clock::now() - m_lastPull;
    // Time since the last pull is capped at one device buffer, so a late callback cannot push the
    // estimate past what was taken.
    int64_t played = std::min<int64_t>(buffer, static_cast<int64_t>(since.count() * m_rate));
    int64_t heard = std::clamp<int64_t>(m_taken - buffer + played, 0, m_taken);
    // Kept from going backwards: after a short pull in an underrun, the new estimate can be lower.
    // Example: taken 1024, buffer 1024, fully played gives 1024; a pull of 512 then gives 1536 -
    // 1024 + 0 = 512.
    if (heard < m_lastHeard) heard = m_lastHeard;
    m_lastHeard = heard;
    return heard;
}
