#pragma once
// Thin RAII wrapper over one projectM instance (Milkdrop-style presets drawn with OpenGL).
// Every call, construction and destruction included, needs the OpenGL context it was made
// in to be current on the calling thread; the wrapper never makes a context of its own.
#include <memory>
#include <string>

class ProjectMRenderer {
public:
    struct Options {
        std::string presetFolder;  // searched for presets, sub-folders too
        int width = 512;
        int height = 512;
        int fps = 40;              // the rate frames are asked for; drives the presets' timing
        int meshX = 32;
        int meshY = 24;
        int textureSize = 512;
    };

    // Null, with a reason, when no OpenGL context is current, the library refuses, or the
    // folder holds no preset.
    static std::unique_ptr<ProjectMRenderer> Create(const Options& options, std::string* error = nullptr);
    ~ProjectMRenderer();
    ProjectMRenderer(const ProjectMRenderer&) = delete;
    ProjectMRenderer& operator=(const ProjectMRenderer&) = delete;

    // Sound for the next frames: `frames` frames of interleaved float samples, one or two
    // channels (more are cut to the first two).
    void AddSamples(const float* samples, int frames, int channels);
    // Draws one frame into the framebuffer that is bound now.
    void Render();
    void Resize(int width, int height);

    int PresetCount() const;
    std::string PresetName(int index) const;
    // The preset on screen, -1 when none.
    int CurrentPreset() const;
    // Switches at once; an index outside the list does nothing.
    void SelectPreset(int index);
    void NextPreset();
    void PreviousPreset();

private:
    struct Impl;
    explicit ProjectMRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
