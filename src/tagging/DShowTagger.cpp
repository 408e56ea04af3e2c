/*
 * Reads only a file's duration through a replaceable length function, by default the FFmpeg probe.
 * The check is gated by an atomic option that other threads may change while reads run.
 */
#include "tagging/DShowTagger.h"

#include <cctype>
#include <cstring>
#include <exception>

#include "core/FileSystem.h"
#include "core/Qlog.h"
#include "platform/ffmpeg/MediaProbe.h"

namespace {
double ProbeLength(const std::string& path) { return MediaProbe::ProbeDuration(path, false); }
}  // namespace

DShowTagger::DShowTagger() : m_length(&ProbeLength) {}

DShowTagger::DShowTagger(LengthFunction length) : m_length(std::move(length)) {}

bool DShowTagger::IsListedExtension(const std::string& path) {
    const std::string tail = FileSystem::LowerTail(path, 4);
    // "Film.AVI" gives ".avi" and is listed.
    return !tail.empty() && std::strstr(".mpgmpeg.avi.wmv.ogm.mp3.mp2.wma.cda.ogg.ac3.ape", tail.c_str()) != nullptr;
}

void DShowTagger::SetOption(int option, int value) {
    if (option == 0) m_option.store(value, std::memory_order_relaxed);
}

unsigned int DShowTagger::Read(const std::string& path, TagInfo& info) {
    return ReadWithOption(path, info, m_option.load(std::memory_order_relaxed));
}

unsigned int DShowTagger::ReadWithOption(const std::string& path, TagInfo& info, int option) const {
    if (option <= 50 && !IsListedExtension(path)) return 0;
    if (!m_length) return 0;
    try {
        double seconds = m_length(path);
        // NaN and lengths under a second give nothing; 5400.7 s is stored as 5400, and anything
        // beyond the 32-bit range as its maximum.
        if (!(seconds >= 1.0)) return 0;
        info.Duration = seconds >= 4294967295.0 ? 4294967295u : static_cast<unsigned int>(seconds);
        return TIF_Duration;
    } catch (const std::exception&) {
        TRACE("Error catched!!!");
        return 0;
    }
}
