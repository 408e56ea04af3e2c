#pragma once
// Peaking equalizer of up to ten bands over interleaved stereo floats: biquads in
// single precision, both channels filtered together. Coefficients change without
// touching the filter state; a band at 0 dB is skipped.
#include <array>
#include <cstddef>

#include "platform/audio/AudioStream.h"

class AudioEqualizer {
public:
    static constexpr int kMaxBands = 10;

    // Band centres and widths of the player's two layouts.
    static constexpr std::array<float, 3> kThreeBandCentres = {125.0f, 1000.0f, 8000.0f};
    static constexpr float kThreeBandWidth = 2.5f;  // octaves
    static constexpr std::array<float, 10> kTenBandCentres = {
        32.0f, 64.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f};
    static constexpr float kTenBandWidth = 1.0f;  // octaves

    // Gain in dB of a 0-100 band setting (50 flat): value x 31 / 100 - 15.5 in floating
    // point, clamped to -15 ... +15 (25 gives -7.75, 100 gives +15).
    static float BandGainDb(int value);

    explicit AudioEqualizer(int sampleRate = 44100);

    void SetBand(int band, const AudioEqBand& params);
    const AudioEqBand& GetBand(int band) const { return m_params[band]; }
    bool IsBandUsed(int band) const { return m_used[band]; }
    void RemoveAll();  // forgets every band and its state
    bool IsActive() const { return m_activeCount > 0; }  // some band is not flat

    // Filters `frames` interleaved stereo frames in place.
    void Process(float* samples, size_t frames);

private:
    struct Coeffs {
        float b0, b1, b2, a1, a2;
    };
    struct State {
        float z1[2], z2[2];
    };
    void Recompute(int band);
    void ProcessOne(float* samples, size_t frames, int band);
    void ProcessPipeline(float* samples, size_t frames, const int* bands, int stages);

    int m_sampleRate;
    std::array<AudioEqBand, kMaxBands> m_params{};
    std::array<bool, kMaxBands> m_used{};
    std::array<Coeffs, kMaxBands> m_coeffs{};
    std::array<State, kMaxBands> m_state{};
    std::array<int, kMaxBands> m_active{};  // indices of non-flat bands, in order
    int m_activeCount = 0;
};
