#pragma once
// The sound card through SDL2: a float output device whose callback pulls frames.
// When no device opens (no sound hardware, no sound server) it logs that and falls back
// to SDL's "dummy" driver, which runs the callback in real time without sound.
#include <functional>
#include <string>

class SdlAudioDevice {
public:
    // Fills `frames` interleaved float frames; runs on SDL's audio thread.
    using Callback = std::function<void(float* out, int frames)>;

    SdlAudioDevice() = default;
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool Open(int sampleRate, int channels, int bufferFrames, Callback callback);
    void Close();
    bool IsOpen() const { return m_device != 0; }
    // The frames of one device buffer (what SDL granted).
    int BufferFrames() const { return m_bufferFrames; }
    const std::string& DriverName() const { return m_driver; }
    bool IsFallback() const { return m_fallback; }

private:
    static void Trampoline(void* self, unsigned char* stream, int len);
    bool OpenDevice(int sampleRate, int channels, int bufferFrames);

    unsigned m_device = 0;
    int m_channels = 2;
    int m_bufferFrames = 0;
    bool m_fallback = false;
    bool m_subsystem = false;  // SDL_InitSubSystem(AUDIO) held
    std::string m_driver;
    Callback m_callback;
};
