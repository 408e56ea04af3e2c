#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioTestUtil.h"
#include "platform/audio/AudioEqualizer.h"

namespace {

std::vector<float> Sine(double freq, size_t frames, double amplitude = 0.1) {
    std::vector<float> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        float v = static_cast<float>(amplitude * std::sin(2 * M_PI * freq * i / 44100.0));
        s[2 * i] = v;
        s[2 * i + 1] = v;
    }
    return s;
}

// Gain in dB the equalizer gives a sine, measured after the filters settled.
double MeasureGain(AudioEqualizer& eq, double freq) {
    const size_t frames = 44100;
    auto in = Sine(freq, frames);
    auto out = in;
    eq.Process(out.data(), frames);
    size_t skip = frames / 2 * 2;
    return audiotest::Db(audiotest::Rms(out.data() + skip, out.size() - skip) /
                         audiotest::Rms(in.data() + skip, in.size() - skip));
}

void TenBands(AudioEqualizer& eq, const std::vector<int>& values) {
    for (int b = 0; b < 10; ++b)
        eq.SetBand(b, {AudioEqualizer::kTenBandCentres[b], AudioEqualizer::kTenBandWidth,
                       AudioEqualizer::BandGainDb(values[b])});
}

}  // namespace

TEST(AudioEqualizer, BandGainFromSetting) {
    struct Case {
        int value;
        float db;
    } cases[] = {{0, -15.0f}, {25, -7.75f}, {50, 0.0f}, {75, 7.75f}, {100, 15.0f}, {-10, -15.0f}, {200, 15.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(AudioEqualizer::BandGainDb(c.value), c.db) << c.value;
}

TEST(AudioEqualizer, TenBandCentreGetsItsGain) {
    AudioEqualizer eq;
    std::vector<int> values(10, 50);
    values[5] = 100;  // the 1000 Hz band
    TenBands(eq, values);
    EXPECT_NEAR(MeasureGain(eq, 1000.0), 15.0, 0.5);
    // Two octaves away the band has little effect.
    EXPECT_LT(MeasureGain(eq, 4000.0), 3.0);
}

TEST(AudioEqualizer, CutAndThreeBandLayout) {
    AudioEqualizer eq;
    for (int b = 0; b < 3; ++b)
        eq.SetBand(b, {AudioEqualizer::kThreeBandCentres[b], AudioEqualizer::kThreeBandWidth,
                       AudioEqualizer::BandGainDb(b == 1 ? 0 : 50)});
    EXPECT_NEAR(MeasureGain(eq, 1000.0), -15.0, 0.5);
}

TEST(AudioEqualizer, FlatBandsLeaveSamplesUntouched) {
    AudioEqualizer eq;
    TenBands(eq, std::vector<int>(10, 50));
    EXPECT_FALSE(eq.IsActive());
    auto in = Sine(1000.0, 4096);
    auto out = in;
    eq.Process(out.data(), 4096);
    EXPECT_EQ(in, out);
}

// Changing a band keeps the filter state: re-setting the same gain mid-stream gives
// exactly the output of an uninterrupted run.
TEST(AudioEqualizer, ChangingCoefficientsKeepsState) {
    AudioEqualizer a, b;
    std::vector<int> values(10, 70);
    TenBands(a, values);
    TenBands(b, values);
    auto in = Sine(440.0, 8192, 0.3);
    auto whole = in;
    a.Process(whole.data(), 8192);
    auto parts = in;
    b.Process(parts.data(), 4096);
    TenBands(b, values);
    b.Process(parts.data() + 8192, 4096);
    EXPECT_EQ(whole, parts);
}

// The filters run two bands at a time in a skewed pipeline; the result must be that of
// the bands applied one after the other, block edges included, for odd and even counts.
TEST(AudioEqualizer, MatchesPlainCascade) {
    for (int bands : {1, 2, 3, 10}) {
        SCOPED_TRACE(bands);
        AudioEqualizer eq;
        std::vector<AudioEqBand> params;
        for (int b = 0; b < bands; ++b) {
            params.push_back({AudioEqualizer::kTenBandCentres[b], 1.0f, static_cast<float>(b % 2 ? -9 : 6)});
            eq.SetBand(b, params.back());
        }
        auto in = Sine(300.0, 3000, 0.4);
        for (size_t i = 0; i < in.size(); i += 7) in[i] += 0.2f;  // broadband content
        auto out = in;
        for (size_t at : {size_t(0), size_t(1), size_t(1000), size_t(2999)})  // uneven blocks
            eq.Process(out.data() + at * 2, (at == 0 ? 1 : at == 1 ? 999 : at == 1000 ? 1999 : 1));

        std::vector<double> ref(in.begin(), in.end());
        for (const auto& p : params) {
            double A = std::pow(10.0, p.gainDb / 40.0), w0 = 2 * M_PI * p.centreHz / 44100.0;
            double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * p.bandwidthOctaves * w0 / std::sin(w0));
            double a0 = 1 + alpha / A, b0 = (1 + alpha * A) / a0, b1 = -2 * std::cos(w0) / a0,
                   b2 = (1 - alpha * A) / a0, a1 = b1, a2 = (1 - alpha / A) / a0;
            for (int c = 0; c < 2; ++c) {
                double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
                for (size_t i = c; i < ref.size(); i += 2) {
                    double x = ref[i], y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                    x2 = x1, x1 = x, y2 = y1, y1 = y;
                    ref[i] = y;
                }
            }
        }
        double maxDiff = 0;
        for (size_t i = 0; i < out.size(); ++i) maxDiff = std::max(maxDiff, std::fabs(out[i] - ref[i]));
        EXPECT_LT(maxDiff, 1e-3);  // single precision; a pipeline slip would be ~0.1
    }
}
