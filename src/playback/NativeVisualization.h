#pragma once
// The built-in visualization: bars, ten bands, a spectrogram and an oscilloscope drawn
// into a 368 x 127 picture of 256 palette colours. This is the picture and its drawing; a
// thin widget shows it stretched to its window and calls DrawFrame every 25 ms while
// running, and NextMode on a left click.
#include <array>
#include <cstdint>
#include <vector>

#include "playback/MediaVisualization.h"

class NativeVisualization : public MediaVisualization {
public:
    static constexpr int kWidth = 368;
    static constexpr int kHeight = 127;
    static constexpr int kModes = 5;  // bars, bands, spectrogram, oscilloscope, blank

    NativeVisualization();

    void SetEngine(MediaPlayerEngine* engine) override;
    void SetParentWindow(VideoWindow window) override { m_parent = window; }
    VideoWindow GetParentWindow() override { return m_parent; }
    void Start() override { m_running = true; }
    void Stop() override { m_running = false; }
    bool IsRunning() override { return m_running; }
    void Move(int x, int y, int width, int height) override;

    // Draws one frame of the current mode from the engine's sound data. False when nothing
    // was drawn (no engine, no channels, blank mode).
    bool DrawFrame();
    int GetMode() const { return m_mode; }
    // The next mode (wrapping), on a cleared picture.
    void NextMode();
    // Where band b (0..9) of the ten-band picture ends: 2^(b * 10 / 9) taken on real
    // numbers, at most 1023 (before the at-least-one-bin rule).
    static int BandEnd(int band);

    // Row-major palette indexes, kWidth x kHeight, top row first.
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    // 0xRRGGBB per palette index: 1..127 green to red, 128..254 the spectrogram's ramp,
    // 255 white, 0 black.
    static const std::array<uint32_t, 256>& Palette();
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Rect GetArea() const { return m_area; }

private:
    void Clear();
    void Set(int x, int y, uint8_t colour);
    // A bar from the bottom, `height` pixels, coloured 1..height.
    void Bar(int x, int width, int height);
    void DrawBars(const float* bins);
    void DrawBands(const float* bins);
    void DrawSpectrogram(const float* bins);
    void DrawScope(int channels);

    MediaPlayerEngine* m_engine = nullptr;
    VideoWindow m_parent = 0;
    bool m_running = false;
    int m_mode = 0;
    int m_column = 0;  // the spectrogram's next column
    Rect m_area;
    std::vector<uint8_t> m_pixels;
    std::vector<float> m_samples;
};
