#include "platform/audio/AudioEqualizer.h"

#include <algorithm>
#include <cmath>

float AudioEqualizer::BandGainDb(int value) {
    float db = static_cast<float>(value) * 31.0f / 100.0f - 15.5f;
    return std::clamp(db, -15.0f, 15.0f);
}

AudioEqualizer::AudioEqualizer(int sampleRate) : m_sampleRate(sampleRate > 0 ? sampleRate : 44100) {
    RemoveAll();
}

void AudioEqualizer::RemoveAll() {
    m_params.fill(AudioEqBand{});
    m_used.fill(false);
    m_state.fill(State{});
    m_activeCount = 0;
    for (auto& c : m_coeffs) c = Coeffs{1, 0, 0, 0, 0};
}

void AudioEqualizer::SetBand(int band, const AudioEqBand& params) {
    if (band < 0 || band >= kMaxBands) return;
    m_params[band] = params;
    m_used[band] = true;
    Recompute(band);
    m_activeCount = 0;
    for (int i = 0; i < kMaxBands; ++i)
        if (m_used[i] && m_params[i].gainDb != 0.0f) m_active[m_activeCount++] = i;
}

// Peaking filter from the audio-EQ cookbook, bandwidth in octaves.
void AudioEqualizer::Recompute(int band) {
    const AudioEqBand& p = m_params[band];
    double nyquist = m_sampleRate / 2.0;
    double f0 = std::clamp(static_cast<double>(p.centreHz), 1.0, nyquist * 0.999);
    double bw = std::clamp(static_cast<double>(p.bandwidthOctaves), 0.05, 10.0);
    double A = std::pow(10.0, p.gainDb / 40.0);
    double w0 = 2.0 * M_PI * f0 / m_sampleRate;
    double sw = std::sin(w0), cw = std::cos(w0);
    double alpha = sw * std::sinh(std::log(2.0) / 2.0 * bw * w0 / sw);
    double a0 = 1.0 + alpha / A;
    Coeffs& c = m_coeffs[band];
    c.b0 = static_cast<float>((1.0 + alpha * A) / a0);
    c.b1 = static_cast<float>((-2.0 * cw) / a0);
    c.b2 = static_cast<float>((1.0 - alpha * A) / a0);
    c.a1 = static_cast<float>((-2.0 * cw) / a0);
    c.a2 = static_cast<float>((1.0 - alpha / A) / a0);
}

namespace {

typedef float v4sf __attribute__((vector_size(16)));
typedef int v4si __attribute__((vector_size(16)));

inline float FlushDenormal(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

}  // namespace

// One band over both channels; transposed direct form II.
void AudioEqualizer::ProcessOne(float* samples, size_t frames, int band) {
    const Coeffs c = m_coeffs[band];
    State& s = m_state[band];
    float z1l = s.z1[0], z2l = s.z2[0], z1r = s.z1[1], z2r = s.z2[1];
    float* p = samples;
    for (size_t i = 0; i < frames; ++i, p += 2) {
        float xl = p[0], xr = p[1];
        float yl = c.b0 * xl + z1l;
        float yr = c.b0 * xr + z1r;
        z1l = c.b1 * xl - c.a1 * yl + z2l;
        z1r = c.b1 * xr - c.a1 * yr + z2r;
        z2l = c.b2 * xl - c.a2 * yl;
        z2r = c.b2 * xr - c.a2 * yr;
        p[0] = yl;
        p[1] = yr;
    }
    s.z1[0] = FlushDenormal(z1l);
    s.z2[0] = FlushDenormal(z2l);
    s.z1[1] = FlushDenormal(z1r);
    s.z2[1] = FlushDenormal(z2r);
}

// Two bands in series at once, in one four-lane vector: lanes 0-1 run band A on frame
// i (left, right) while lanes 2-3 run band B on A's output of frame i - 1. The two
// recursions then overlap instead of waiting on each other; the result is exactly that
// of running A over the block and then B.
void AudioEqualizer::ProcessPair(float* p, size_t frames, int bandA, int bandB) {
    if (frames == 0) return;
    const Coeffs a = m_coeffs[bandA], b = m_coeffs[bandB];
    State& sa = m_state[bandA];
    State& sb = m_state[bandB];
    const v4sf b0 = {a.b0, a.b0, b.b0, b.b0}, b1 = {a.b1, a.b1, b.b1, b.b1}, b2 = {a.b2, a.b2, b.b2, b.b2};
    const v4sf a1 = {a.a1, a.a1, b.a1, b.a1}, a2 = {a.a2, a.a2, b.a2, b.a2};
    v4sf z1 = {sa.z1[0], sa.z1[1], sb.z1[0], sb.z1[1]};
    v4sf z2 = {sa.z2[0], sa.z2[1], sb.z2[0], sb.z2[1]};
    const v4si keepB = {0, 1, 6, 7};  // lanes 0-1 from the first vector, 2-3 from the second
    const v4si keepA = {4, 5, 2, 3};

    // Frame 0 through A only.
    v4sf x = {p[0], p[1], 0.0f, 0.0f};
    v4sf y = b0 * x + z1;
    z1 = __builtin_shuffle(b1 * x - a1 * y + z2, z1, keepB);
    z2 = __builtin_shuffle(b2 * x - a2 * y, z2, keepB);
    float prevL = y[0], prevR = y[1];
    for (size_t i = 1; i < frames; ++i) {
        x = v4sf{p[2 * i], p[2 * i + 1], prevL, prevR};
        y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        p[2 * i - 2] = y[2];
        p[2 * i - 1] = y[3];
        prevL = y[0];
        prevR = y[1];
    }
    // The last frame through B only.
    x = v4sf{0.0f, 0.0f, prevL, prevR};
    y = b0 * x + z1;
    z1 = __builtin_shuffle(b1 * x - a1 * y + z2, z1, keepA);
    z2 = __builtin_shuffle(b2 * x - a2 * y, z2, keepA);
    p[2 * frames - 2] = y[2];
    p[2 * frames - 1] = y[3];

    sa.z1[0] = FlushDenormal(z1[0]);
    sa.z1[1] = FlushDenormal(z1[1]);
    sb.z1[0] = FlushDenormal(z1[2]);
    sb.z1[1] = FlushDenormal(z1[3]);
    sa.z2[0] = FlushDenormal(z2[0]);
    sa.z2[1] = FlushDenormal(z2[1]);
    sb.z2[0] = FlushDenormal(z2[2]);
    sb.z2[1] = FlushDenormal(z2[3]);
}

void AudioEqualizer::Process(float* samples, size_t frames) {
    int k = 0;
    for (; k + 1 < m_activeCount; k += 2) ProcessPair(samples, frames, m_active[k], m_active[k + 1]);
    if (k < m_activeCount) ProcessOne(samples, frames, m_active[k]);
}
