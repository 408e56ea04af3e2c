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

// Bands in series, two per four-lane vector ("stage"): in stage q, lanes 0-1 run band
// 2q on frame t - 2q (left, right) while lanes 2-3 run band 2q + 1 on that band's output
// of the frame before. Each stage takes the previous stage's output of the step before,
// so within one step no stage waits on another and the recursions overlap instead of
// running one after the other. The result is exactly that of applying the bands one by
// one. Edges of the block, where some lanes have no frame, keep those lanes' state.
void AudioEqualizer::ProcessPipeline(float* p, size_t frames, const int* bands, int stages) {
    v4sf b0[kMaxBands / 2], b1[kMaxBands / 2], b2[kMaxBands / 2], a1[kMaxBands / 2], a2[kMaxBands / 2];
    v4sf z1[kMaxBands / 2], z2[kMaxBands / 2];
    float outA[kMaxBands / 2][2] = {}, outB[kMaxBands / 2][2] = {};  // each half's output of the last step
    for (int q = 0; q < stages; ++q) {
        const Coeffs& a = m_coeffs[bands[2 * q]];
        const Coeffs& b = m_coeffs[bands[2 * q + 1]];
        const State& sa = m_state[bands[2 * q]];
        const State& sb = m_state[bands[2 * q + 1]];
        b0[q] = v4sf{a.b0, a.b0, b.b0, b.b0};
        b1[q] = v4sf{a.b1, a.b1, b.b1, b.b1};
        b2[q] = v4sf{a.b2, a.b2, b.b2, b.b2};
        a1[q] = v4sf{a.a1, a.a1, b.a1, b.a1};
        a2[q] = v4sf{a.a2, a.a2, b.a2, b.a2};
        z1[q] = v4sf{sa.z1[0], sa.z1[1], sb.z1[0], sb.z1[1]};
        z2[q] = v4sf{sa.z2[0], sa.z2[1], sb.z2[0], sb.z2[1]};
    }
    const long n = static_cast<long>(frames);
    const long lastStep = n + 2L * stages - 2;
    const long lag = 2L * stages - 1;  // the frame leaving the last stage at step t is t - lag

    // One step with lanes that have no frame left out. Stages run last to first, so each
    // reads its predecessor's output of the previous step before that is overwritten.
    auto edgeStep = [&](long t) {
        for (int q = stages - 1; q >= 0; --q) {
            float inL = 0.0f, inR = 0.0f;
            if (q > 0) {
                inL = outB[q - 1][0];
                inR = outB[q - 1][1];
            } else if (t < n) {
                inL = p[2 * t];
                inR = p[2 * t + 1];
            }
            v4sf x = {inL, inR, outA[q][0], outA[q][1]};
            v4sf y = b0[q] * x + z1[q];
            v4sf nz1 = b1[q] * x - a1[q] * y + z2[q];
            v4sf nz2 = b2[q] * x - a2[q] * y;
            long fa = t - 2L * q, fb = fa - 1;
            bool va = fa >= 0 && fa < n, vb = fb >= 0 && fb < n;
#if defined(__clang__)
            // clang has no shuffle by run-time indices: take the lanes one by one.
            for (int k = 0; k < 4; ++k) {
                if (k < 2 ? !va : !vb) continue;
                z1[q][k] = nz1[k];
                z2[q][k] = nz2[k];
            }
#else
            const v4si pick = {va ? 0 : 4, va ? 1 : 5, vb ? 2 : 6, vb ? 3 : 7};
            z1[q] = __builtin_shuffle(nz1, z1[q], pick);
            z2[q] = __builtin_shuffle(nz2, z2[q], pick);
#endif
            if (va) outA[q][0] = y[0], outA[q][1] = y[1];
            if (vb) outB[q][0] = y[2], outB[q][1] = y[3];
        }
        long o = t - lag;
        if (o >= 0 && o < n) {
            p[2 * o] = outB[stages - 1][0];
            p[2 * o + 1] = outB[stages - 1][1];
        }
    };

    long t = 0;
    for (; t < std::min(lag, lastStep + 1); ++t) edgeStep(t);
    for (; t < n; ++t) {  // every lane has its frame
        for (int q = stages - 1; q >= 0; --q) {
            v4sf x = q > 0 ? v4sf{outB[q - 1][0], outB[q - 1][1], outA[q][0], outA[q][1]}
                           : v4sf{p[2 * t], p[2 * t + 1], outA[0][0], outA[0][1]};
            v4sf y = b0[q] * x + z1[q];
            z1[q] = b1[q] * x - a1[q] * y + z2[q];
            z2[q] = b2[q] * x - a2[q] * y;
            outA[q][0] = y[0];
            outA[q][1] = y[1];
            outB[q][0] = y[2];
            outB[q][1] = y[3];
        }
        p[2 * (t - lag)] = outB[stages - 1][0];
        p[2 * (t - lag) + 1] = outB[stages - 1][1];
    }
    for (; t <= lastStep; ++t) edgeStep(t);

    for (int q = 0; q < stages; ++q) {
        State& sa = m_state[bands[2 * q]];
        State& sb = m_state[bands[2 * q + 1]];
        sa.z1[0] = FlushDenormal(z1[q][0]);
        sa.z1[1] = FlushDenormal(z1[q][1]);
        sb.z1[0] = FlushDenormal(z1[q][2]);
        sb.z1[1] = FlushDenormal(z1[q][3]);
        sa.z2[0] = FlushDenormal(z2[q][0]);
        sa.z2[1] = FlushDenormal(z2[q][1]);
        sb.z2[0] = FlushDenormal(z2[q][2]);
        sb.z2[1] = FlushDenormal(z2[q][3]);
    }
}

void AudioEqualizer::Process(float* samples, size_t frames) {
    if (frames == 0) return;
    const int stages = m_activeCount / 2;
    if (stages > 0) ProcessPipeline(samples, frames, m_active.data(), stages);
    if (m_activeCount % 2) ProcessOne(samples, frames, m_active[m_activeCount - 1]);
}
