/*
 * Holds one projectM instance behind a private Impl. Create checks that an OpenGL context is
 * current, builds settings that keep presets from changing on their own, and returns null with a
 * logged reason on failure. AddSamples reduces any channel layout to mono or stereo for the
 * library's PCM buffer; Render and Resize forward to the library. Exceptions from the library are
 * caught and logged only in the destructor, Render, SelectPreset and Create.
 */
#include "platform/projectm/ProjectMRenderer.h"

#include "platform/log/PlatformLog.h"

#include <GL/gl.h>
#include <libprojectM/PCM.hpp>
#include <libprojectM/projectM.hpp>

#include <algorithm>
#include <exception>
#include <vector>

struct ProjectMRenderer::Impl {
    std::unique_ptr<projectM> pm;
    // Scratch buffer for the stereo pairs, reused from call to call so its capacity stays.
    std::vector<float> stereo;
};

ProjectMRenderer::ProjectMRenderer(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

ProjectMRenderer::~ProjectMRenderer() {
    try {
        // Exceptions must not leave a destructor, or the program terminates; they are logged
        // instead.
        d->pm.reset();
    } catch (const std::exception& e) {
        PlatformLog::Write("@0 ProjectMRenderer: %s\r\n", e.what());
    } catch (...) {
    }
}

std::unique_ptr<ProjectMRenderer> ProjectMRenderer::Create(const Options& options, std::string* error) {
    // Each failure is returned as a reason and logged at level @1.
    auto fail = [error](const std::string& why) -> std::unique_ptr<ProjectMRenderer> {
        if (error) *error = why;
        PlatformLog::WriteText("@1 ProjectMRenderer::Create. " + why + "\r\n");
        return nullptr;
    };
    // The library draws straight away in its constructor: without a context it would crash.
    if (!glGetString(GL_VERSION)) return fail("No OpenGL context is current");
    projectM::Settings s;
    s.presetURL = options.presetFolder;
    s.datadir = options.presetFolder;
    // Sizes and frame rate below 1 are raised to 1.
    s.windowWidth = std::max(1, options.width);
    s.windowHeight = std::max(1, options.height);
    s.fps = std::max(1, options.fps);
    s.meshX = options.meshX;
    s.meshY = options.meshY;
    s.textureSize = options.textureSize;
    // The user picks presets: none is switched behind their back.
    s.shuffleEnabled = false;
    // With shuffle and hard cuts off and the preset locked below, no timed switch takes place.
    s.presetDuration = 100000;
    s.smoothPresetDuration = 0;
    s.hardcutEnabled = false;
    auto impl = std::make_unique<Impl>();
    try {
        impl->pm = std::make_unique<projectM>(s);
    } catch (const std::exception& e) {
        return fail(std::string("The library failed: ") + e.what());
    } catch (...) {
        return fail("The library failed");
    }
    // A folder without presets counts as a failure.
    if (impl->pm->getPlaylistSize() == 0) {
        // Destroyed while the context is still current.
        impl->pm.reset();
        return fail("No preset in " + options.presetFolder);
    }
    impl->pm->setPresetLock(true);
    auto r = std::unique_ptr<ProjectMRenderer>(new ProjectMRenderer(std::move(impl)));
    // The first preset is shown at once.
    r->SelectPreset(0);
    return r;
}

void ProjectMRenderer::AddSamples(const float* samples, int frames, int channels) {
    if (!samples || frames <= 0 || channels <= 0) return;
    PCM* pcm = d->pm->pcm();
    if (!pcm) return;
    if (channels == 1) {
        pcm->addPCMfloat(samples, frames);
        return;
    }
    // Only the first two channels are used; any further ones are dropped.
    d->stereo.resize(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // With 6 channels and 2 frames the values taken are samples[0], samples[1], samples[6] and
        // samples[7].
        d->stereo[2 * i] = samples[static_cast<size_t>(i) * channels];
        d->stereo[2 * i + 1] = samples[static_cast<size_t>(i) * channels + 1];
    }
    // The count is of values, both channels together.
    pcm->addPCMfloat_2ch(d->stereo.data(), frames * 2);
}

void ProjectMRenderer::Render() {
    try {
        d->pm->renderFrame();
    } catch (const std::exception& e) {
        PlatformLog::Write("@0 ProjectMRenderer::Render. %s\r\n", e.what());
    }
}

// Sizes below 1 are raised to 1, as in Create.
void ProjectMRenderer::Resize(int width, int height) { d->pm->projectM_resetGL(std::max(1, width), std::max(1, height)); }

int ProjectMRenderer::PresetCount() const { return static_cast<int>(d->pm->getPlaylistSize()); }

std::string ProjectMRenderer::PresetName(int index) const {
    if (index < 0 || index >= PresetCount()) return {};
    return d->pm->getPresetName(static_cast<unsigned>(index));
}

int ProjectMRenderer::CurrentPreset() const {
    unsigned index = 0;
    // -1 when the library reports no selected preset.
    return d->pm->selectedPresetIndex(index) ? static_cast<int>(index) : -1;
}

void ProjectMRenderer::SelectPreset(int index) {
    if (index < 0 || index >= PresetCount()) return;
    try {
        d->pm->selectPreset(static_cast<unsigned>(index), true);
    } catch (const std::exception& e) {
        PlatformLog::Write("@0 ProjectMRenderer::SelectPreset. %s\r\n", e.what());
    }
}

void ProjectMRenderer::NextPreset() {
    const int n = PresetCount();
    // Wraps to the start: with 5 presets, 4 gives 0, and no selection (-1) also gives 0.
    if (n > 0) SelectPreset((std::max(CurrentPreset(), -1) + 1) % n);
}

void ProjectMRenderer::PreviousPreset() {
    const int n = PresetCount();
    // Wraps to the end: with 5 presets, 0 gives 4; no selection is treated as 0, so it also gives
    // 4.
    if (n > 0) SelectPreset((std::max(CurrentPreset(), 0) + n - 1) % n);
}
