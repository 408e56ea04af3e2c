/*
 * Picks the sink class for a config's kind, unopened; SDL serves AudioOutputKind::Sdl and any kind
 * value outside the listed enumerators.
 */
#include "platform/audio/AudioSink.h"

#include "platform/audio/NullAudioSink.h"
#include "platform/audio/SdlAudioSink.h"
#include "platform/audio/WavFileAudioSink.h"

std::unique_ptr<AudioSink> AudioSink::Create(const AudioOutputConfig& config) {
    switch (config.kind) {
        case AudioOutputKind::Null: return std::make_unique<NullAudioSink>();
        case AudioOutputKind::WavFile: return std::make_unique<WavFileAudioSink>();
        case AudioOutputKind::Sdl: break;
    }
    return std::make_unique<SdlAudioSink>();
}
