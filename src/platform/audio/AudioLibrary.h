#pragma once
// The process-wide audio layer: decoding through FFmpeg, our own mixer and effects,
// output through SDL2, a null sink or a WAV file. Streams are made with AudioStream.
//
// Life cycle: Init takes a reference and the first successful one starts the mixer and
// opens the output; Free drops a reference and the last one closes everything. A
// failed Init takes no reference, so its caller must not call Free for it.
//
// Errors: calls that fail set a per-thread error code, read with GetLastError.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/AudioOutputConfig.h"

enum AudioError {
    AE_OK = 0,
    AE_MEM = 1,          // out of memory
    AE_FILEOPEN = 2,     // the file could not be opened (missing, unreadable, not a local file)
    AE_DRIVER = 3,       // no output could be opened, not even the fallback
    AE_HANDLE = 5,       // the stream is closed or was never opened
    AE_FORMAT = 6,       // the mixing format is not supported
    AE_POSITION = 7,     // position outside the medium
    AE_INIT = 8,         // the layer is not initialised
    AE_ALREADY = 14,     // already in that state
    AE_NOTAVAIL = 37,    // the requested data is not available (e.g. nothing playing)
    AE_ILLPARAM = 20,    // a parameter is out of range
    AE_FILEFORM = 41,    // no demuxer understands the file
    AE_CODEC = 44,       // no decoder for the file's audio, or the file has no audio
    AE_UNKNOWN = -1,
};

class AudioLibrary {
public:
    // The interface level callers check: the high word of every version word.
    static constexpr uint32_t kInterfaceLevel = 0x0204;
    // The version the layer reports: MakeVersion of this build.
    static uint32_t GetVersion();
    // Same for the effects part (equalizer).
    static uint32_t GetFxVersion();
    // A version word: high word the interface level, low word the build's low 16 bits.
    // The build is masked so that a large build number can never spill into the level.
    static constexpr uint32_t MakeVersion(uint32_t build) { return (kInterfaceLevel << 16) | (build & 0xFFFFu); }

    // Chooses the output for the next Init. Without a call, HARMORIA_AUDIO_OUTPUT, else
    // SDL.
    static void SetOutputConfig(const AudioOutputConfig& config);
    static AudioOutputConfig GetOutputConfig();

    // Takes a reference; the first one opens the output and starts the mixer thread.
    // false (AE_DRIVER) when nothing could be opened; no reference is taken then.
    static bool Init();
    // Drops a reference; the last one stops the mixer, closes the output (finishing a
    // WAV file) and invalidates every playing stream. Calling it without a reference
    // does nothing.
    static void Free();
    static int GetRefCount();
    static bool IsInitialised();

    // True when the mixer takes float samples (always; kept for the set-up check).
    static bool FloatOutputWorks();

    // Decoder "plug-ins". The layer has every decoder FFmpeg was built with; this maps
    // a plug-in file name of the original layout to the FFmpeg decoders behind it.
    // Returns a non-zero id when they are present, 0 (AE_FILEOPEN) when not, or when
    // the name is unknown. Known names: "basswma.dll", "bass_mpc.dll", "basscd.dll",
    // "bassflac.dll", "bassmidi.dll", "bass_ac3.dll", "bass_aac.dll", "bass_ape.dll".
    static int LoadPlugin(const std::string& fileName);
    // Whether FFmpeg has a decoder of that name ("flac", "wmav2", ...).
    static bool HasDecoder(const char* ffmpegName);

    // The output clock in seconds since Init: frames heard / sample rate. For SDL that
    // follows the device (wall time), for the null sink its virtual clock, for the WAV
    // sink the time written. Volume slides run on it. 0 when not initialised.
    static double Now();
    // The mixing format (from the output config).
    static int GetSampleRate();
    static int GetChannels();

    // Stepped null or WAV sink: renders `seconds` more output (rounded to whole frames)
    // and returns once it is written. The rendering, and the end callbacks it causes,
    // run inside this call on the caller's thread (a stepped output has no thread of
    // its own). Returns the seconds rendered; 0 for other sinks.
    static double Advance(double seconds);
    // Seconds written so far to the WAV file (0 for other sinks).
    static double GetRenderedSeconds();

    // Error code of the last failed call on this thread.
    static int GetLastError();
    static const char* ErrorText(int code);

    // Internal: set by the layer's own code.
    static void SetLastError(int code);
};

// Holds one AudioLibrary reference while alive, if Init succeeded.
class AudioLibraryRef {
public:
    AudioLibraryRef() : m_held(AudioLibrary::Init()) {}
    ~AudioLibraryRef() {
        if (m_held) AudioLibrary::Free();
    }
    AudioLibraryRef(const AudioLibraryRef&) = delete;
    AudioLibraryRef& operator=(const AudioLibraryRef&) = delete;
    bool ok() const { return m_held; }

private:
    bool m_held;
};
