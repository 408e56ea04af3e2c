#pragma once
// The main player's visualization: Milkdrop-style presets (projectM) drawn with OpenGL in a
// window of their own, fed with the engine's latest samples. It carries the built-in
// pictures as its fallback, for when no OpenGL context can be had, the library refuses or
// no preset is installed: the window then shows Fallback() instead.
//
// The OpenGL side (OpenRenderer, RenderFrame, CloseRenderer and the preset calls) runs on
// the user-interface thread with the window's context current, so the engine is read from
// the thread that drives it.
#include <memory>
#include <string>
#include <vector>

#include "playback/MediaVisualization.h"
#include "playback/NativeVisualization.h"

class ProjectMRenderer;

class PluginVisualization : public MediaVisualization {
public:
    // Frames of sound handed to the presets with each picture.
    static constexpr int kFramesPerPicture = 512;

    // $HARMORIA_PRESETS when set, else the presets the distribution installs.
    static std::string DefaultPresetFolder();

    explicit PluginVisualization(std::string presetFolder = DefaultPresetFolder());
    // The renderer must have been closed (with its context current) before this.
    ~PluginVisualization() override;

    void SetEngine(MediaPlayerEngine* engine) override;
    void SetParentWindow(VideoWindow window) override { m_parent = window; }
    VideoWindow GetParentWindow() override { return m_parent; }
    void Start() override;
    void Stop() override;
    bool IsRunning() override { return m_running; }
    void Move(int x, int y, int width, int height) override;

    // Makes the preset renderer in the current OpenGL context. False, with GetError(), when
    // that cannot be done: the caller shows the fallback.
    bool OpenRenderer(int width, int height);
    // Drops the renderer; the same context must be current. The preset on screen is kept
    // for the next OpenRenderer.
    void CloseRenderer();
    bool HasRenderer() const { return m_renderer != nullptr; }
    const std::string& GetError() const { return m_error; }
    void Resize(int width, int height);
    // Hands the engine's latest samples to the presets (silence unless it plays) and draws
    // one picture into the bound framebuffer. False without a renderer.
    bool RenderFrame();

    int PresetCount() const;
    std::string PresetName(int index) const;
    int CurrentPreset() const;  // -1 when none
    void SelectPreset(int index);
    void NextPreset();
    void PreviousPreset();
    const std::string& GetPresetFolder() const { return m_presetFolder; }

    NativeVisualization& Fallback() { return m_fallback; }

private:
    std::string m_presetFolder;
    MediaPlayerEngine* m_engine = nullptr;
    VideoWindow m_parent = 0;
    bool m_running = false;
    std::unique_ptr<ProjectMRenderer> m_renderer;
    std::string m_error;
    int m_lastPreset = -1;
    std::vector<float> m_samples;
    NativeVisualization m_fallback;
};
