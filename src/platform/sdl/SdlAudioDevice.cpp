/*
 * Plays float audio through an SDL2 library loaded at run time. Sdl() binds the needed entry
 * points once. Open brings up the audio subsystem and a device whose C callback, Trampoline,
 * forwards to the stored std::function. When no real device opens, Open retries on SDL's dummy
 * driver, and m_fallback and m_subsystem record which teardown Close owes.
 */
#include "platform/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include "platform/log/PlatformLog.h"
#include "platform/dl/SharedLibrary.h"

namespace {
// SDL is opened on first use, not linked: it pulls in some fifty libraries (X11, Wayland,
// sound servers) that a scan or a query never needs.
struct SdlApi {
// Each name listed here becomes both a function-pointer member typed from SDL's own prototype and
// a Bind call below, so a new entry point is added in this list alone.
#define HARMORIA_SDL_FUNCTIONS(X)                                                                         \
    X(SDL_GetError) X(SDL_QuitSubSystem) X(SDL_PauseAudioDevice) X(SDL_AudioQuit) X(SDL_OpenAudioDevice) \
    X(SDL_InitSubSystem) X(SDL_GetCurrentAudioDriver) X(SDL_CloseAudioDevice) X(SDL_AudioInit)
#define HARMORIA_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    HARMORIA_SDL_FUNCTIONS(HARMORIA_SDL_MEMBER)
#undef HARMORIA_SDL_MEMBER
    bool loaded = false;
};

const SdlApi& Sdl() {
    // Built once on the first call; later calls reuse the result, a failed load included.
    static const SdlApi api = [] {
        SdlApi a;
        // Static so the library stays loaded for as long as the bound pointers are used.
        static SharedLibrary lib({"libSDL2-2.0.so.0"});
#define HARMORIA_SDL_BIND(name) lib.Bind(#name, &a.name);
        HARMORIA_SDL_FUNCTIONS(HARMORIA_SDL_BIND)
#undef HARMORIA_SDL_BIND
        a.loaded = lib.Ok();
        if (!a.loaded) PlatformLog::Write("@0 SdlAudioDevice::Load. %s\r\n", lib.Error().c_str());
        return a;
    }();
    return api;
}
}  // namespace

SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Trampoline(void* self, unsigned char* stream, int len) {
    auto* me = static_cast<SdlAudioDevice*>(self);
    // SDL gives the buffer length in bytes; 4096 bytes of stereo float, for example, are 4096 / (4
    // * 2) = 512 frames.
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
    m_device = Sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) return false;
    // SDL may grant another buffer size than asked; BufferFrames reports the granted one.
    m_bufferFrames = have.samples;
    const char* driver = Sdl().SDL_GetCurrentAudioDriver();
    m_driver = driver ? driver : "";
    return true;
}

bool SdlAudioDevice::Open(int sampleRate, int channels, int bufferFrames, Callback callback) {
    // Callback and channel count are stored before anything can fail, so Trampoline reads
    // consistent values once a device runs.
    Close();
    m_callback = std::move(callback);
    m_channels = channels;
    if (!Sdl().loaded) return false;  // the reason was logged once
    if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        m_subsystem = true;
        if (OpenDevice(sampleRate, channels, bufferFrames)) {
            PlatformLog::Write("@2 SdlAudioDevice::Open. Driver: %s, buffer: %d frames\r\n", m_driver.c_str(), m_bufferFrames);
            Sdl().SDL_PauseAudioDevice(m_device, 0);
            return true;
        }
    }
    // Copied before the teardown below, since later SDL calls may replace the error text.
    std::string reason = Sdl().SDL_GetError();
    PlatformLog::Write("@1 SdlAudioDevice::Open. No audio device (%s); using the dummy driver, nothing will be heard\r\n",
          reason.c_str());
    if (m_subsystem) {
        Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    // The subsystem is quit first so the dummy driver can be brought up in its place.
    if (Sdl().SDL_AudioInit("dummy") != 0) {
        PlatformLog::Write("@0 SdlAudioDevice::Open. The dummy driver failed too: %s\r\n", Sdl().SDL_GetError());
        return false;
    }
    // Set before opening so that Close also shuts the dummy driver down from here on.
    m_fallback = true;
    if (!OpenDevice(sampleRate, channels, bufferFrames)) {
        PlatformLog::Write("@0 SdlAudioDevice::Open. The dummy driver failed too: %s\r\n", Sdl().SDL_GetError());
        Sdl().SDL_AudioQuit();
        m_fallback = false;
        return false;
    }
    Sdl().SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioDevice::Close() {
    // Device first, then the driver under it; each flag is cleared, so repeated calls do nothing.
    if (m_device) {
        Sdl().SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_fallback) {
        Sdl().SDL_AudioQuit();
        m_fallback = false;
    }
    if (m_subsystem) {
        Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
}
