#pragma once
// Helpers for the engine tests: a stepped audio output (null or WAV file) that the test
// advances itself, a log capture, and a small WAV reader with a tone detector.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/Qlog.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/MediaPlayerEngine.h"

// Chooses a stepped output for the engines created after it (the audio layer opens it
// on the first engine's first use).
inline void UseSteppedOutput(const std::string& wavPath = {}) {
    AudioOutputConfig config;
    config.kind = wavPath.empty() ? AudioOutputKind::Null : AudioOutputKind::WavFile;
    config.wavPath = wavPath;
    config.stepped = true;
    AudioLibrary::SetOutputConfig(config);
}

// Renders `seconds` of output in steps, ticking the engine after each (as the UI's timer
// would); stops early when `until` returns true.
template <class Engine, class Until>
double RunFor(Engine& engine, double seconds, Until until, double step = 0.01) {
    double done = 0.0;
    while (done < seconds - 1e-9) {
        AudioLibrary::Advance(step);
        done += step;
        engine.Tick();
        if (until()) break;
    }
    return done;
}
template <class Engine>
double RunFor(Engine& engine, double seconds) {
    return RunFor(engine, seconds, [] { return false; });
}

class LogCapture : public AViewer {
public:
    struct Shared {
        std::mutex lock;
        std::vector<std::string> lines;
    };
    explicit LogCapture(Shared* shared) : m_shared(shared) {}
    bool Write(const std::string& line) override {
        std::lock_guard<std::mutex> l(m_shared->lock);
        m_shared->lines.push_back(line);
        return true;
    }
    const char* GetType() const override { return "capture"; }

private:
    Shared* m_shared;
};

// Attaches a capture to the log for the lifetime of the object.
class ScopedLogCapture {
public:
    ScopedLogCapture() { Qlog::Instance()->AddViewer(new LogCapture(&m_shared)); }
    ~ScopedLogCapture() { Qlog::Instance()->Reset(); }
    int Count(const std::string& text) {
        std::lock_guard<std::mutex> l(m_shared.lock);
        int n = 0;
        for (const auto& line : m_shared.lines) n += line.find(text) != std::string::npos;
        return n;
    }

private:
    LogCapture::Shared m_shared;
};

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    double Seconds() const { return channels ? samples.size() / double(channels) / sampleRate : 0.0; }
};

// Reads 16-bit PCM or 32-bit float WAV files (plain or extensible header).
inline bool ReadWav(const std::string& data, WavData* out) {
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return false;
    int format = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= data.size()) {
        std::string id = data.substr(at, 4);
        size_t size = u32(at + 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            format = u16(body);
            out->channels = u16(body + 2);
            out->sampleRate = int(u32(body + 4));
            bits = u16(body + 14);
            if (format == 0xFFFE && size >= 26) format = u16(body + 24);
        } else if (id == "data") {
            size = std::min(size, data.size() - body);
            if (format == 3 && bits == 32) {
                out->samples.resize(size / 4);
                std::memcpy(out->samples.data(), data.data() + body, out->samples.size() * 4);
            } else if (format == 1 && bits == 16) {
                out->samples.resize(size / 2);
                for (size_t i = 0; i < out->samples.size(); ++i)
                    out->samples[i] = int16_t(u16(body + 2 * i)) / 32768.0f;
            } else {
                return false;
            }
            return out->channels > 0 && out->sampleRate > 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

// Amplitude of a sine of the given frequency in the left channel over [from, from+len)
// seconds (Goertzel); a full-scale sine gives about 1.
inline double ToneAmplitude(const WavData& wav, double frequency, double from, double len) {
    size_t first = size_t(std::max(0.0, from) * wav.sampleRate);
    size_t count = size_t(len * wav.sampleRate);
    size_t frames = wav.samples.size() / wav.channels;
    if (first >= frames) return 0.0;
    count = std::min(count, frames - first);
    double w = 2.0 * M_PI * frequency / wav.sampleRate, coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        double s = wav.samples[(first + i) * wav.channels] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return count ? 2.0 * std::sqrt(std::max(0.0, power)) / count : 0.0;
}
