#include "tagging/BassTagger.h"

#include <cctype>
#include <cstring>

#include "core/FileSystem.h"
#include "core/Qlog.h"
#include "platform/audio/AudioStream.h"

namespace {
// The audio layer's own formats, then the extensions its decoders add (wma, mpc, flac,
// ac3, mp4/aac/m4a, ape), then the further formats it decodes (the rest of the MP4
// family, Opus, Speex, Ogg FLAC, WavPack, TrueAudio, AIFF, E-AC-3, DSD, TAK, Shorten).
// Four-character slots; names of five letters keep their last four, two-letter ones are
// padded with a blank.
constexpr const char* PlayableExtensions =
    ".mp3.mp2.mp1.oggaiff.xm .it .s3m.mod.mtm.umx.mo3.wav"
    ".wma.mpc.flac.ac3.mp4.aac.m4a.ape"
    ".m4b.m4p.m4r.3g2opus.spx.oga.wv .tta.aifaifceac3.dsf.dff.tak.shn";
}  // namespace

BassTagger::BassTagger() : m_length(&BassTagger::DefaultLength) {}

BassTagger::BassTagger(LengthFunction length) : m_length(std::move(length)) {}

bool BassTagger::IsPlayableExtension(const std::string& path) {
    const std::string tail = FileSystem::LowerTail(path, 4);
    if (!tail.empty() && std::strstr(PlayableExtensions, tail.c_str()) != nullptr) return true;
    // ".xm", ".it", ".wv": the last three characters against their padded slots.
    const std::string tail3 = FileSystem::LowerTail(path, 3);
    return tail3.size() == 3 && tail3[0] == '.' && std::strstr(PlayableExtensions, (tail3 + " ").c_str()) != nullptr;
}

double BassTagger::DefaultLength(const std::string& path) {
    if (!IsPlayableExtension(path)) return 0;
    // The audio layer's exact length (every packet scanned when the headers only
    // estimate); it needs no initialised output, so reading tags never opens a device.
    return AudioStream::ProbeLength(path);
}

unsigned int BassTagger::Read(const std::string& path, TagInfo& info) {
    TRACE("@2BassTagger::Read \r\n");
    if (!m_length) return 0;
    double seconds = m_length(path);
    if (!(seconds >= 1.0)) return 0;  // also NaN; a length under a second has no whole seconds
    info.Duration = seconds >= 4294967295.0 ? 4294967295u : static_cast<unsigned int>(seconds);
    return TIF_Duration;
}
