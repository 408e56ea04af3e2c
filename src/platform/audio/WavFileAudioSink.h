#pragma once
// Writes the mix to a WAV file (32-bit float or 16-bit PCM) as fast as it is rendered.
// The file is written beside its final name and renamed over it when closed, so an
// interrupted render never leaves half a file under that name.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/AudioSink.h"

class WavFileAudioSink : public AudioSink {
public:
    ~WavFileAudioSink() override;
    bool Open(const AudioOutputConfig& config, std::function<void()> wake) override;
    void Close() override;
    int64_t Writable(bool anyPlaying) override { return anyPlaying ? static_cast<int64_t>(BlockFrames()) : 0; }
    void Write(const float* frames, size_t count) override;
    int64_t Heard() const override { return m_written; }
    size_t BlockFrames() const override { return 4096; }
    bool TrimsTail() const override { return !m_stepped; }

private:
    bool WriteHeader(uint32_t dataBytes);

    FILE* m_file = nullptr;
    std::string m_path, m_tempPath;
    bool m_float = true;
    bool m_stepped = false;
    int m_rate = 44100, m_channels = 2;
    std::atomic<int64_t> m_written{0};
    std::vector<int16_t> m_pcm;
    std::vector<char> m_ioBuffer;  // outlives m_file
    bool m_failed = false;
};
