#pragma once
// Where the audio layer sends what it mixes. Chosen before the layer is initialised
// (AudioLibrary::SetOutputConfig); the environment variable HARMORIA_AUDIO_OUTPUT
// ("sdl", "null", "null:SPEED", "wav:PATH") sets the default for programs and tests
// that don't choose.
#include <string>

enum class AudioOutputKind {
    Sdl,      // the sound card through SDL2; SDL's "dummy" driver when no device opens
    Null,     // no sound, a virtual clock
    WavFile,  // a WAV file, rendered as fast as the decoders go
};

struct AudioOutputConfig {
    AudioOutputKind kind = AudioOutputKind::Sdl;

    // Null sink: how fast the virtual clock runs against the wall clock. 1 is real
    // time, 4 four times faster; 0 or less consumes as fast as the mixer produces.
    double nullSpeed = 1.0;

    // WAV file sink: the file (replaced), and whether samples are 32-bit float
    // (default) or 16-bit PCM.
    std::string wavPath;
    bool wavFloat = true;
    // Null and WAV file sinks: when true nothing renders but what AudioLibrary::Advance
    // asks for (silence when nothing plays), on Advance's caller's thread, so a caller
    // can run its timers between steps and a render comes out the same every time.
    // Otherwise the null sink follows its virtual clock and the WAV sink renders
    // whenever something plays.
    bool stepped = false;

    // The mixing format. Everything is converted to this once, at decode time.
    int sampleRate = 44100;
    int channels = 2;

    // Parses the HARMORIA_AUDIO_OUTPUT syntax above. Returns false for an unknown form.
    static bool Parse(const std::string& text, AudioOutputConfig* out);
};
