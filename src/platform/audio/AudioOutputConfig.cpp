/*
 * Turns the output text syntax into a config, one form per branch; anything else is rejected, and
 * `out` is written only on success.
 */
#include "platform/audio/AudioOutputConfig.h"

#include <cstdlib>

bool AudioOutputConfig::Parse(const std::string& text, AudioOutputConfig* out) {
    AudioOutputConfig c;
    if (text == "sdl" || text == "default") {
        c.kind = AudioOutputKind::Sdl;
    } else if (text == "null") {
        c.kind = AudioOutputKind::Null;
    } else if (text.rfind("null:", 0) == 0) {
        c.kind = AudioOutputKind::Null;
        char* end = nullptr;
        c.nullSpeed = std::strtod(text.c_str() + 5, &end);
        // Needs a number and nothing after it: "null:" or "null:2x" fail, "null:0.5" gives
        // nullSpeed 0.5.
        if (end == text.c_str() + 5 || *end != '\0') return false;
    } else if (text.rfind("wav:", 0) == 0 && text.size() > 4) {
        c.kind = AudioOutputKind::WavFile;
        c.wavPath = text.substr(4);
    } else {
        return false;
    }
    if (out) *out = c;
    return true;
}
