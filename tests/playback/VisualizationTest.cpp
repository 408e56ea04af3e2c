// The ten-band picture's band edges, and the plug-in visualization's behaviour where no
// OpenGL context is current (the fallback the window then shows).
#include "playback/NativeVisualization.h"
#include "playback/NullEngine.h"
#include "playback/PluginVisualization.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Plays stereo sound whose spectrum is loud only in the bins asked for.
class SpectrumEngine : public NullEngine {
public:
    MediaPlayState GetPlayState() override { return PS_Playing; }
    // Reports stereo at 44100 Hz, and 0 for any other information asked for.
    int GetMediaInfo(MediaEngineInfo kind) override { return kind == MEI_Channels ? 2 : kind == MEI_SampleRate ? 44100 : 0; }
    int GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) override {
        float* f = static_cast<float*>(buffer);
        if (kind == MESD_Spectrum4096) {
            // Only a request of exactly 4096 is answered. It writes 2048 floats, all 0 except the
            // loud bins at 1.0, and returns the byte count, 8192.
            if (size != 4096) return 0;
            std::fill_n(f, 2048, 0.0f);
            for (int bin : loud) f[bin] = 1.0f;
            return 2048 * sizeof(float);
        }
        if (kind == MESD_FloatSamples) {
            // Counts each sample read, so a test can prove that nothing pulled sound.
            ++sampleReads;
            std::fill_n(f, size / sizeof(float), 0.25f);
            return static_cast<int>(size);
        }
        return 0;
    }
    // These are bin indices into the 2048-float spectrum, so each must be below 2048.
    std::vector<int> loud;
    int sampleReads = 0;
};

TEST(NativeVisualizationBands, EdgesAreTwoToTheRealPowerOfTenNinthsOfTheBand) {
    // These values are compared one by one with BandEnd. The last band ends at 1023.
    const int expected[10] = {1, 2, 4, 10, 21, 47, 101, 219, 474, 1023};
    for (int b = 0; b < 10; ++b) EXPECT_EQ(NativeVisualization::BandEnd(b), expected[b]) << "band " << b;
}

TEST(NativeVisualizationBands, EachBinLightsTheBandWhoseEdgesHoldIt) {
    // Bin -> band. With powers of two as edges, bins 8, 9, 17, 40, 70 and 300 would land
    // one band higher.
    const struct {
        int bin;
        int band;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {8, 3}, {9, 3}, {10, 4}, {17, 4}, {40, 5}, {70, 6},
                 {150, 7}, {300, 8}, {473, 8}, {474, 9}, {1022, 9}};
    const int W = NativeVisualization::kWidth, H = NativeVisualization::kHeight;
    for (const auto& c : cases) {
        SpectrumEngine engine;
        engine.loud = {c.bin};
        NativeVisualization vis;
        vis.SetEngine(&engine);
        vis.NextMode();  // ten bands
        ASSERT_TRUE(vis.DrawFrame());
        for (int band = 0; band < 10; ++band) {
            // The left column of band's strip of width W/10.
            const int x = band * (W / 10);
            // The bottom row, H-1, in the row-major pixel buffer. A lit bar reaches at least this
            // row.
            const bool lit = vis.Pixels()[static_cast<size_t>(H - 1) * W + x] != 0;
            EXPECT_EQ(lit, band == c.band) << "bin " << c.bin << ", band " << band;
        }
    }
}

// Starting the plug-in also starts its fallback. With no OpenGL context current, opening the
// renderer fails with an error that mentions OpenGL. After that, rendering draws nothing, preset
// queries give empty answers, and preset navigation leaves the current preset at -1.
TEST(PluginVisualization, WithoutAnOpenGLContextItKeepsToTheBuiltInPictures) {
    SpectrumEngine engine;
    engine.loud = {0, 1, 2};
    PluginVisualization vis("/usr/share/projectM/presets");
    vis.SetEngine(&engine);
    EXPECT_FALSE(vis.IsRunning());
    vis.Start();
    EXPECT_TRUE(vis.IsRunning());
    EXPECT_TRUE(vis.Fallback().IsRunning()) << "the fallback runs with it";

    EXPECT_FALSE(vis.OpenRenderer(320, 200));
    EXPECT_FALSE(vis.HasRenderer());
    EXPECT_NE(vis.GetError().find("OpenGL"), std::string::npos) << vis.GetError();
    EXPECT_FALSE(vis.RenderFrame());
    EXPECT_EQ(engine.sampleReads, 0) << "no sound is read for a picture that is not drawn";
    EXPECT_EQ(vis.PresetCount(), 0);
    EXPECT_EQ(vis.CurrentPreset(), -1);
    EXPECT_EQ(vis.PresetName(0), "");
    vis.NextPreset();
    vis.PreviousPreset();
    vis.SelectPreset(3);
    EXPECT_EQ(vis.CurrentPreset(), -1);

    // The fallback reads the same engine.
    ASSERT_TRUE(vis.Fallback().DrawFrame());
    // Bins 0 to 2 are loud, which covers bands 0 to 2, so the bottom-left pixel of band 0 must be
    // lit.
    EXPECT_NE(vis.Fallback().Pixels()[static_cast<size_t>(NativeVisualization::kHeight - 1) * NativeVisualization::kWidth], 0);
    vis.Stop();
    EXPECT_FALSE(vis.Fallback().IsRunning());
    vis.SetEngine(nullptr);
    // With no engine, the fallback has nothing to draw from and DrawFrame fails.
    EXPECT_FALSE(vis.Fallback().DrawFrame());
}

TEST(PluginVisualization, PresetsComeFromTheEnvironmentWhenItNamesAFolder) {
    // The variable is saved and restored so that later tests see the environment as it was.
    const char* old = std::getenv("HARMORIA_PRESETS");
    const std::string saved = old ? old : "";
    setenv("HARMORIA_PRESETS", "/tmp/some presets", 1);
    EXPECT_EQ(PluginVisualization::DefaultPresetFolder(), "/tmp/some presets");
    // A default-constructed visualization takes its folder from the variable when it is built.
    EXPECT_EQ(PluginVisualization().GetPresetFolder(), "/tmp/some presets");
    unsetenv("HARMORIA_PRESETS");
    EXPECT_EQ(PluginVisualization::DefaultPresetFolder(), "/usr/share/projectM/presets");
    // The variable is put back only if it had been set; otherwise it stays unset, as it was at the
    // start.
    if (old) setenv("HARMORIA_PRESETS", saved.c_str(), 1);
}

}  // namespace
