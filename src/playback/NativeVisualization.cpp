/*
 * Draws five picture modes into a fixed 368 x 127 buffer of palette indexes, turned into colours
 * through Palette. DrawFrame picks by m_mode: the oscilloscope reads interleaved float samples,
 * while bars, bands and spectrogram read the 4096-point spectrum. The spectrogram alone keeps the
 * picture between frames, writing one column at m_column, so SetEngine and NextMode both clear it
 * and rewind the column.
 */
#include "playback/NativeVisualization.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int W = NativeVisualization::kWidth;
constexpr int H = NativeVisualization::kHeight;
constexpr int kBins = 2048;  // of the 4096-point spectrum

int ClampHeight(double h) { return static_cast<int>(std::clamp(h, 0.0, static_cast<double>(H))); }
}  // namespace

NativeVisualization::NativeVisualization() : m_pixels(static_cast<size_t>(W) * H, 0) {}

const std::array<uint32_t, 256>& NativeVisualization::Palette() {
    static const std::array<uint32_t, 256> palette = [] {
        std::array<uint32_t, 256> p{};
        // Indexes 1..127 fade from green to red: i = 1 gives red 2 and green 254, i = 127 gives
        // red 254 and green 2; index 0 stays black.
        for (uint32_t i = 1; i < 128; ++i) p[i] = (2 * i) << 16 | (256 - 2 * i) << 8;
        // The spectrogram's ramp: black through blue and red to yellow.
        for (uint32_t k = 0; k < 127; ++k) {
            const uint32_t r = std::min<uint32_t>(255, k * 3);
            const uint32_t g = k > 85 ? std::min<uint32_t>(255, (k - 85) * 6) : 0;
            const uint32_t b = k < 64 ? k * 4 : std::max<int>(0, 255 - static_cast<int>(k - 64) * 4);
            p[128 + k] = r << 16 | g << 8 | b;
        }
        p[255] = 0xFFFFFF;
        return p;
    }();
    return palette;
}

void NativeVisualization::SetEngine(MediaPlayerEngine* engine) {
    m_engine = engine;
    Clear();  // a new picture for a new engine
    m_column = 0;
}

void NativeVisualization::Move(int x, int y, int width, int height) { m_area = {x, y, width, height}; }

void NativeVisualization::NextMode() {
    m_mode = (m_mode + 1) % kModes;
    Clear();
    m_column = 0;
}

void NativeVisualization::Clear() { std::fill(m_pixels.begin(), m_pixels.end(), 0); }

void NativeVisualization::Set(int x, int y, uint8_t colour) {
    if (x >= 0 && x < W && y >= 0 && y < H) m_pixels[static_cast<size_t>(y) * W + x] = colour;
}

void NativeVisualization::Bar(int x, int width, int height) {
    for (int i = 0; i < height; ++i)
        for (int dx = 0; dx < width; ++dx) Set(x + dx, H - 1 - i, static_cast<uint8_t>(1 + i));
}

bool NativeVisualization::DrawFrame() {
    if (!m_engine || m_mode == 4) return false;
    const int channels = m_engine->GetMediaInfo(MEI_Channels);
    if (channels <= 0) return false;
    if (m_mode == 3) {
        DrawScope(channels);
        return true;
    }
    float bins[kBins] = {};
    // A failed read returns before any drawing, so the previous picture stays on screen.
    if (m_engine->GetSoundData(MESD_Spectrum4096, bins, 4096) <= 0) return false;
    if (m_mode == 0) DrawBars(bins);
    else if (m_mode == 1) DrawBands(bins);
    else DrawSpectrogram(bins);
    return true;
}

void NativeVisualization::DrawBars(const float* bins) {
    Clear();
    int previous = 0;
    for (int f = 0; f < W / 2; ++f) {
        // Bin 0.01 gives sqrt 0.1 x 3 x 127 - 4 = 34 pixels; bin f fills column 2f, and each odd
        // column between two bins gets their mean height.
        const int h = ClampHeight(std::sqrt(std::max(bins[f], 0.0f)) * 3 * H - 4);
        Bar(2 * f, 1, h);
        if (f > 0) Bar(2 * f - 1, 1, (h + previous) / 2);
        previous = h;
    }
}

void NativeVisualization::DrawBands(const float* bins) {
    Clear();
    int from = 0;
    for (int b = 0; b < 10; ++b) {
        int to = BandEnd(b);
        if (to <= from) to = from + 1;  // at least one bin
        double sum = 0;
        for (int i = from; i < to; ++i) sum += std::max(bins[i], 0.0f);
        // The log divisor damps wide bands: a 1-bin band divides by log10(11), about 1.04, while
        // band 9 (bins 474..1022) divides by log10(559), about 2.75.
        const double level = std::sqrt(sum / std::log10(to - from + 10.0));
        // Bars start 36 columns apart and are 34 wide, so the ten cover columns 0..357 with
        // 2-pixel gaps.
        Bar(b * (W / 10), W / 10 - 2, ClampHeight(level * 1.7 * H - 4));
        from = to;
    }
}

int NativeVisualization::BandEnd(int band) {
    // An integer exponent would cut the bands at powers of two: 1, 2, 4, 8, 16...
    return std::min(static_cast<int>(std::pow(2.0, band * 10.0 / 9.0)), 1023);
}

void NativeVisualization::DrawSpectrogram(const float* bins) {
    for (int i = 0; i < H; ++i) {
        // Bin i lands on row 126 - i, low frequencies at the bottom; bin 0.04 gives 0.2 x 3 x 127
        // = 76.2, index 204 on the ramp.
        const double v = std::sqrt(std::max(bins[i], 0.0f)) * 3 * 127;
        Set(m_column, H - 1 - i, static_cast<uint8_t>(128 + std::min(127.0, v)));
    }
    m_column = (m_column + 1) % W;
    // The column after the newest is painted white as a moving cursor, overwritten by the next
    // frame's data.
    for (int y = 0; y < H; ++y) Set(m_column, y, 255);
}

void NativeVisualization::DrawScope(int channels) {
    m_samples.assign(static_cast<size_t>(W) * channels, 0.0f);
    const int bytes = m_engine->GetSoundData(MESD_FloatSamples, m_samples.data(),
                                             static_cast<unsigned>(m_samples.size() * sizeof(float)));
    Clear();
    if (bytes <= 0) return;
    const int frames = std::min(W, bytes / static_cast<int>(sizeof(float)) / channels);
    for (int c = 0; c < std::min(channels, 2); ++c) {
        const uint8_t colour = c == 0 ? 1 : 127;
        int last = -1;
        for (int x = 0; x < frames; ++x) {
            const float s = std::clamp(m_samples[static_cast<size_t>(x) * channels + c], -1.0f, 1.0f);
            // Sample 1 maps to row 0, 0 to row 63, and -1 to 127, clamped to 126.
            const int y = std::clamp(static_cast<int>((1 - s) * H / 2), 0, H - 1);
            if (last < 0) last = y;
            // A vertical run from the previous row keeps steep waves joined; the first frame
            // starts from its own row.
            for (int yy = std::min(last, y); yy <= std::max(last, y); ++yy) Set(x, yy, colour);
            last = y;
        }
    }
}
