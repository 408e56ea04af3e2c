#pragma once
// Helpers of the audio layer tests: a session of the layer on a chosen output, and
// measurements of float sample buffers.
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioStream.h"

namespace audiotest {

// Initialises the layer on `config` for the life of the object.
class LayerSession {
public:
    explicit LayerSession(const AudioOutputConfig& config) {
        AudioLibrary::SetOutputConfig(config);
        m_ok = AudioLibrary::Init();
    }
    ~LayerSession() {
        if (m_ok) AudioLibrary::Free();
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

inline AudioOutputConfig Stepped() {
    AudioOutputConfig c;
    c.kind = AudioOutputKind::Null;
    c.stepped = true;
    return c;
}

inline double Rms(const float* s, size_t count, size_t stride = 1) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < count; i += stride, ++n) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Every frame of a decode-only stream (interleaved stereo).
inline std::vector<float> DecodeAll(const std::string& path) {
    std::vector<float> all;
    auto s = AudioStream::OpenFile(path, AudioStream::DecodeOnly);
    if (!s) return all;
    std::vector<float> buf(4096 * 2);
    size_t n;
    while ((n = s->Decode(buf.data(), 4096)) > 0) all.insert(all.end(), buf.begin(), buf.begin() + n * 2);
    return all;
}

}  // namespace audiotest
