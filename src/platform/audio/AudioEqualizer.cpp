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

void AudioEqualizer::Process(float* samples, size_t frames) {
    for (int k = 0; k < m_activeCount; ++k) {
        int band = m_active[k];
        const Coeffs c = m_coeffs[band];
        State& s = m_state[band];
        // Transposed direct form II; both channels in the same loop body so the compiler
        // keeps the pair in registers.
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
        // Flush denormals that a long silence would leave behind.
        auto flush = [](float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; };
        s.z1[0] = flush(z1l);
        s.z2[0] = flush(z2l);
        s.z1[1] = flush(z1r);
        s.z2[1] = flush(z2r);
    }
}
