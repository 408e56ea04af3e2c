#include "tagging/EnhTagLibTagger.h"

#include "core/TextEncoding.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>

#include "core/Qlog.h"

EnhTagLibTagger::EnhTagLibTagger() = default;

EnhTagLibTagger::EnhTagLibTagger(BassTagger::LengthFunction audioLength, DShowTagger::LengthFunction probeLength)
    : m_bass(std::move(audioLength)), m_dshow(std::move(probeLength)) {}

uint64_t EnhTagLibTagger::GetFileSize(const std::string& path) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        TRACE("EnhTagLibTagger::GetFileSize. Cant Open File");
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

void EnhTagLibTagger::SetOption(int option, int value) {
    if (option == 0) m_readDepth.store(std::clamp(value, 0, 100), std::memory_order_relaxed);
}

unsigned int EnhTagLibTagger::Read(const std::string& path, TagInfo& info) {
    TRACE("@2EnhTagLibTagger::Read: Reading: %s\n", path.c_str());
    info = TagInfo();
    const uint64_t kib = GetFileSize(path) / 1024;
    info.Size = static_cast<unsigned int>(std::min<uint64_t>(kib, UINT_MAX));
    if (info.Size == 0) return 0;  // missing, unreadable or under 1 KiB: nothing at all
    unsigned int mask = TIF_Size;
    const int depth = GetReadDepth();

    bool tagLibOpened = false;
    if (depth > 20) mask |= m_tagLib.Read(path, info, &tagLibOpened);

    if (info.Title.empty()) {
        // The name only fills what the tags left empty: an artist read from the tag is
        // never replaced by one guessed from the name (or by nothing).
        TagInfo parsed;
        if (m_fileName.Read(path, parsed)) {
            // A name is bytes, not always UTF-8 ("caf\xe9.mp3"): its texts are made valid.
            if (info.Artist.empty()) info.Artist = TextEncoding::ToValidUtf8(parsed.Artist);
            if (info.Album.empty()) info.Album = TextEncoding::ToValidUtf8(parsed.Album);
            if (info.Title.empty()) info.Title = TextEncoding::ToValidUtf8(parsed.Title);
            if (info.TrackNo <= 0) info.TrackNo = parsed.TrackNo;
            if (info.Year <= 0) info.Year = parsed.Year;
        }
        const unsigned int nameBits = TIF_Artist | TIF_Album | TIF_Title | TIF_TrackNo | TIF_Year;
        mask &= ~nameBits;
        if (!info.Artist.empty()) mask |= TIF_Artist;
        if (!info.Album.empty()) mask |= TIF_Album;
        if (!info.Title.empty()) mask |= TIF_Title;
        if (info.TrackNo > 0) mask |= TIF_TrackNo;
        if (info.Year > 0) mask |= TIF_Year;
    }

    if (depth > 50) {
        mask |= m_bass.Read(path, info);
    } else if (depth > 20 && !(mask & TIF_Duration) &&
               (tagLibOpened || !TagLibTagger::GivesLength(TagLibTagger::FormatOf(path)))) {
        // Formats TagLib has no length for (modules, DSD, AC-3, TAK, Shorten...), and files
        // it reads but can't measure (Ogg FLAC written as a stream), would otherwise come
        // in without one at the scan depth: the audio layer measures them.
        mask |= m_bass.Read(path, info);
    }

    if (depth > 80 && !(mask & TIF_Duration)) mask |= m_dshow.ReadWithOption(path, info, depth < 90 ? 20 : 80);

    if (info.Duration > 0 && info.Bitrate == 0) {
        const uint64_t rate = static_cast<uint64_t>(info.Size) * 8 / info.Duration;
        info.Bitrate = static_cast<unsigned int>(std::min<uint64_t>(rate, UINT_MAX));
        if (info.Bitrate > 0) mask |= TIF_Bitrate;
    }
    return mask;
}

unsigned int EnhTagLibTagger::Write(const std::string& path, const TagInfo& info) {
    TRACEST("EnhTagLibTagger::Write");
    return m_tagLib.Write(path, info);
}
