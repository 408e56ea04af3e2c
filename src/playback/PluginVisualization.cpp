/*
 * Wraps a projectM renderer with a NativeVisualization fallback that receives the same engine, run
 * state and area, so it is ready whenever no renderer exists. OpenRenderer replaces any renderer
 * and restores the preset remembered by CloseRenderer; RenderFrame gathers up to two channels of
 * samples and draws. Preset calls do nothing or return neutral values without a renderer.
 */
#include "playback/PluginVisualization.h"

#include "core/Qlog.h"
#include "platform/projectm/ProjectMRenderer.h"

#include <algorithm>
#include <cstdlib>

std::string PluginVisualization::DefaultPresetFolder() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("HARMORIA_PRESETS"); env && *env) return env;
    return "/usr/share/projectM/presets";
}

PluginVisualization::PluginVisualization(std::string presetFolder) : m_presetFolder(std::move(presetFolder)) {}

PluginVisualization::~PluginVisualization() {
    if (m_renderer) {
        // Whoever opened it forgot to close it: leaking beats calling the library without
        // its context.
        TRACE("@0 PluginVisualization::~PluginVisualization. The renderer was still open\r\n");
        (void)m_renderer.release();
    }
}

void PluginVisualization::SetEngine(MediaPlayerEngine* engine) {
    m_engine = engine;
    m_fallback.SetEngine(engine);
}

void PluginVisualization::Start() {
    m_running = true;
    m_fallback.Start();
}

void PluginVisualization::Stop() {
    m_running = false;
    m_fallback.Stop();
}

void PluginVisualization::Move(int x, int y, int width, int height) {
    m_fallback.Move(x, y, width, height);
    // The renderer takes only the size, and Resize ignores it without a renderer or with a zero
    // size.
    Resize(width, height);
}

bool PluginVisualization::OpenRenderer(int width, int height) {
    // Closing first stores the current preset in m_lastPreset and frees the old renderer before a
    // new one is made.
    CloseRenderer();
    ProjectMRenderer::Options options;
    options.presetFolder = m_presetFolder;
    options.width = width;
    options.height = height;
    // Cleared so a later success does not report an earlier failure.
    m_error.clear();
    m_renderer = ProjectMRenderer::Create(options, &m_error);
    if (!m_renderer) {
        TRACE("@1 PluginVisualization::OpenRenderer. Using the built-in pictures: %s\r\n", m_error.c_str());
        return false;
    }
    TRACE("@2 PluginVisualization::OpenRenderer. %d presets in %s\r\n", m_renderer->PresetCount(),
          m_presetFolder.c_str());
    // A window opened again shows the preset the last one ended with.
    if (m_lastPreset > 0 && m_lastPreset < m_renderer->PresetCount()) m_renderer->SelectPreset(m_lastPreset);
    return true;
}

void PluginVisualization::CloseRenderer() {
    // Read before the reset, since afterwards there is nothing to ask.
    if (m_renderer) m_lastPreset = m_renderer->CurrentPreset();
    m_renderer.reset();
}

void PluginVisualization::Resize(int width, int height) {
    if (m_renderer && width > 0 && height > 0) m_renderer->Resize(width, height);
}

bool PluginVisualization::RenderFrame() {
    if (!m_renderer) return false;
    const int channels = m_engine ? std::min(2, m_engine->GetMediaInfo(MEI_Channels)) : 0;
    // Always 512 zeroed stereo frames, so a paused engine or a short read hands silence for the
    // rest.
    m_samples.assign(static_cast<size_t>(kFramesPerPicture) * 2, 0.0f);
    if (channels > 0 && m_engine->GetPlayState() == PS_Playing) {
        // The engine interleaves all its channels; ask for as many and keep the first two.
        const int all = m_engine->GetMediaInfo(MEI_Channels);
        std::vector<float> buffer(static_cast<size_t>(kFramesPerPicture) * all);
        const int bytes = m_engine->GetSoundData(MESD_FloatSamples, buffer.data(),
                                                 static_cast<unsigned>(buffer.size() * sizeof(float)));
        // Six channels and 12288 bytes give 12288 / 4 / 6 = 512 frames; a zero or negative byte
        // count gives none.
        const int frames = std::min(kFramesPerPicture, bytes / static_cast<int>(sizeof(float)) / all);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
                m_samples[static_cast<size_t>(i) * 2 + c] = buffer[static_cast<size_t>(i) * all + std::min(c, channels - 1)];
    }
    m_renderer->AddSamples(m_samples.data(), kFramesPerPicture, 2);
    m_renderer->Render();
    return true;
}

int PluginVisualization::PresetCount() const { return m_renderer ? m_renderer->PresetCount() : 0; }

std::string PluginVisualization::PresetName(int index) const {
    return m_renderer ? m_renderer->PresetName(index) : std::string();
}

int PluginVisualization::CurrentPreset() const { return m_renderer ? m_renderer->CurrentPreset() : -1; }

void PluginVisualization::SelectPreset(int index) {
    if (m_renderer) m_renderer->SelectPreset(index);
}

void PluginVisualization::NextPreset() {
    if (m_renderer) m_renderer->NextPreset();
}

void PluginVisualization::PreviousPreset() {
    if (m_renderer) m_renderer->PreviousPreset();
}
