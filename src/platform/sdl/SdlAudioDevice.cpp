#include "platform/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include "core/Qlog.h"

SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Trampoline(void* self, unsigned char* stream, int len) {
    auto* me = static_cast<SdlAudioDevice*>(self);
    int frames = len / static_cast<int>(sizeof(float) * me->m_channels);
    me->m_callback(reinterpret_cast<float*>(stream), frames);
}

bool SdlAudioDevice::OpenDevice(int sampleRate, int channels, int bufferFrames) {
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &SdlAudioDevice::Trampoline;
    want.userdata = this;
    // No changes allowed: SDL converts if the hardware wants another format.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) return false;
    m_bufferFrames = have.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    m_driver = driver ? driver : "";
    return true;
}

bool SdlAudioDevice::Open(int sampleRate, int channels, int bufferFrames, Callback callback) {
    Close();
    m_callback = std::move(callback);
    m_channels = channels;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        m_subsystem = true;
        if (OpenDevice(sampleRate, channels, bufferFrames)) {
            TRACE("@2 SdlAudioDevice::Open. Driver: %s, buffer: %d frames\r\n", m_driver.c_str(), m_bufferFrames);
            SDL_PauseAudioDevice(m_device, 0);
            return true;
        }
    }
    std::string reason = SDL_GetError();
    TRACE("@1 SdlAudioDevice::Open. No audio device (%s); using the dummy driver, nothing will be heard\r\n",
          reason.c_str());
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    if (SDL_AudioInit("dummy") != 0) {
        TRACE("@0 SdlAudioDevice::Open. The dummy driver failed too: %s\r\n", SDL_GetError());
        return false;
    }
    m_fallback = true;
    if (!OpenDevice(sampleRate, channels, bufferFrames)) {
        TRACE("@0 SdlAudioDevice::Open. The dummy driver failed too: %s\r\n", SDL_GetError());
        SDL_AudioQuit();
        m_fallback = false;
        return false;
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioDevice::Close() {
    if (m_device) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_fallback) {
        SDL_AudioQuit();
        m_fallback = false;
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
}
