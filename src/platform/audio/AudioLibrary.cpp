/*
 * Holds the process-wide audio state: a reference count and an optional chosen output config, both
 * behind one mutex, plus a per-thread error code. Init builds an AudioMixer from the effective
 * config, starts it and publishes it through AudioMixer::SetCurrent; Free unpublishes and stops it
 * when the count reaches zero. The clock and format queries read AudioMixer::Current() without the
 * mutex and fall back to the config when no mixer is published. Plug-in names are mapped to FFmpeg
 * decoder availability and involve no mixer.
 */
#include "platform/audio/AudioLibrary.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/log/PlatformLog.h"
#include "platform/audio/AudioMixer.h"
#include "platform/ffmpeg/FfmpegAudioDecoder.h"

namespace {

// Each thread sees only the codes set by its own calls; a new thread starts at AE_OK.
thread_local int t_lastError = AE_OK;

std::mutex g_mutex;  // guards the fields below
int g_refs = 0;
// Empty until SetOutputConfig is called; once set, it wins over the environment variable.
std::optional<AudioOutputConfig> g_chosen;

// Callers must hold g_mutex because this reads g_chosen. The environment is read on every call and
// never cached; an unparseable value is logged and the config is still returned.
AudioOutputConfig EffectiveConfig() {
    if (g_chosen) return *g_chosen;
    AudioOutputConfig config;
    if (const char* env = std::getenv("HARMORIA_AUDIO_OUTPUT"); env && *env) {
        if (!AudioOutputConfig::Parse(env, &config))
            PlatformLog::Write("@1 AudioLibrary. HARMORIA_AUDIO_OUTPUT not understood: %s\r\n", env);
    }
    return config;
}

// Returns "?" only for a value outside the three listed kinds.
const char* KindName(AudioOutputKind kind) {
    switch (kind) {
        case AudioOutputKind::Sdl: return "sdl";
        case AudioOutputKind::Null: return "null";
        case AudioOutputKind::WavFile: return "wav";
    }
    return "?";
}

// Decoder "plug-ins": the file names of the original layout and the FFmpeg decoders that
// stand in for them. An empty list means FFmpeg has nothing for it here (audio CDs are
// read elsewhere; MIDI needs a synthesizer).
struct PluginDecoders {
    const char* fileName;
    const char* decoders[4];
};
// Ids come from the position in this table, counted from 1 (e.g. "bassflac.dll" gives 4), so
// reordering the table changes the ids.
constexpr PluginDecoders kPlugins[] = {
    {"basswma.dll", {"wmav2", "wmav1", "wmapro", nullptr}},
    {"bass_mpc.dll", {"mpc7", "mpc8", nullptr, nullptr}},
    {"basscd.dll", {nullptr, nullptr, nullptr, nullptr}},
    {"bassflac.dll", {"flac", nullptr, nullptr, nullptr}},
    {"bassmidi.dll", {nullptr, nullptr, nullptr, nullptr}},
    {"bass_ac3.dll", {"ac3", nullptr, nullptr, nullptr}},
    {"bass_aac.dll", {"aac", nullptr, nullptr, nullptr}},
    {"bass_ape.dll", {"ape", nullptr, nullptr, nullptr}},
};

}  // namespace

uint32_t AudioLibrary::GetVersion() { return MakeVersion(HARMORIA_BUILD_NUMBER); }
uint32_t AudioLibrary::GetFxVersion() { return MakeVersion(HARMORIA_BUILD_NUMBER); }

void AudioLibrary::SetOutputConfig(const AudioOutputConfig& config) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_chosen = config;
}

AudioOutputConfig AudioLibrary::GetOutputConfig() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return EffectiveConfig();
}

bool AudioLibrary::Init() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Later calls only count, without re-reading the config, so a SetOutputConfig made while
    // initialised takes effect only after the count has dropped to zero.
    if (g_refs > 0) {
        ++g_refs;
        SetLastError(AE_OK);
        return true;
    }
    AudioOutputConfig config = EffectiveConfig();
    // Checked before anything is opened, so a rejection has nothing to undo and takes no
    // reference.
    if (config.sampleRate < 8000 || config.sampleRate > 384000 || config.channels < 1 || config.channels > 8) {
        SetLastError(AE_FORMAT);
        return false;
    }
    FfmpegAudioDecoder::InstallLogHandler();
    auto mixer = std::make_shared<AudioMixer>(config);
    if (!mixer->Start()) {
        PlatformLog::Write("@0 AudioLibrary::Init. No output could be opened (%s)\r\n", KindName(config.kind));
        SetLastError(AE_DRIVER);
        return false;  // no reference taken
    }
    // Published only after Start succeeds, so a failed start leaves Current unchanged.
    AudioMixer::SetCurrent(mixer);
    g_refs = 1;
    PlatformLog::Write("@2 AudioLibrary::Init. Output: %s, %d Hz, %d channels\r\n", KindName(config.kind), config.sampleRate,
          config.channels);
    SetLastError(AE_OK);
    return true;
}

void AudioLibrary::Free() {
    std::shared_ptr<AudioMixer> mixer;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // With no references held this returns at once, so an extra Free can never make the count
        // negative.
        if (g_refs == 0) return;
        if (--g_refs > 0) return;
        // The local keeps the mixer alive past the lock; unless another holder remains, it is
        // destroyed at the end of this function, outside g_mutex.
        mixer = AudioMixer::Current();
        AudioMixer::SetCurrent(nullptr);
        // Stopped while the lock is held, so a new Init can't open the output twice.
        if (mixer) mixer->Stop();
    }
    PlatformLog::Write("@2 AudioLibrary::Free. Output closed\r\n");
}

int AudioLibrary::GetRefCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_refs;
}

bool AudioLibrary::IsInitialised() { return GetRefCount() > 0; }

bool AudioLibrary::FloatOutputWorks() { return true; }

// Needs no Init. A known name whose list is empty or absent from FFmpeg (basscd, bassmidi) breaks
// out of the loop and fails with AE_FILEOPEN, just like an unknown name.
int AudioLibrary::LoadPlugin(const std::string& fileName) {
    int id = 0;
    for (const auto& plugin : kPlugins) {
        ++id;
        if (fileName != plugin.fileName) continue;
        for (const char* decoder : plugin.decoders)
            if (decoder && FfmpegAudioDecoder::HasDecoder(decoder)) {
                SetLastError(AE_OK);
                return id;
            }
        break;
    }
    SetLastError(AE_FILEOPEN);
    return 0;
}

bool AudioLibrary::HasDecoder(const char* ffmpegName) { return FfmpegAudioDecoder::HasDecoder(ffmpegName); }

double AudioLibrary::Now() {
    auto mixer = AudioMixer::Current();
    // Frames heard divided by the rate: for example, 88200 frames at 44100 Hz gives 2.0 seconds.
    return mixer ? static_cast<double>(mixer->Heard()) / mixer->SampleRate() : 0.0;
}

int AudioLibrary::GetSampleRate() {
    auto mixer = AudioMixer::Current();
    // Before Init this reports what the next Init would use.
    return mixer ? mixer->SampleRate() : GetOutputConfig().sampleRate;
}

int AudioLibrary::GetChannels() {
    auto mixer = AudioMixer::Current();
    return mixer ? mixer->Channels() : GetOutputConfig().channels;
}

double AudioLibrary::Advance(double seconds) {
    auto mixer = AudioMixer::Current();
    return mixer ? mixer->Advance(seconds) : 0.0;
}

double AudioLibrary::GetRenderedSeconds() {
    auto mixer = AudioMixer::Current();
    if (!mixer || mixer->Config().kind != AudioOutputKind::WavFile) return 0.0;
    // Counts frames written to the file, which may run ahead of Heard.
    return static_cast<double>(mixer->Written()) / mixer->SampleRate();
}

int AudioLibrary::GetLastError() { return t_lastError; }

// Successful calls also set AE_OK here, so the code reflects the last call that set it, not only
// failures.
void AudioLibrary::SetLastError(int code) { t_lastError = code; }

const char* AudioLibrary::ErrorText(int code) {
    switch (code) {
        case AE_OK: return "no error";
        case AE_MEM: return "out of memory";
        case AE_FILEOPEN: return "the file could not be opened";
        case AE_DRIVER: return "no audio output could be opened";
        case AE_HANDLE: return "the stream is not open";
        case AE_FORMAT: return "unsupported output format";
        case AE_POSITION: return "position outside the medium";
        case AE_INIT: return "the audio layer is not initialised";
        case AE_ALREADY: return "already in that state";
        case AE_ILLPARAM: return "invalid parameter";
        case AE_NOTAVAIL: return "not available";
        case AE_FILEFORM: return "unsupported file format";
        case AE_CODEC: return "no audio or no decoder for it";
        default: return "unknown error";
    }
}
