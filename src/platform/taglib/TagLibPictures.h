#pragma once
// Reads the pictures embedded in a media file's tags: ID3v2 "APIC" frames (MP3, AIFF, WAV,
// TrueAudio), FLAC picture blocks, Xiph "METADATA_BLOCK_PICTURE" comments (Ogg Vorbis,
// Opus, Speex, Ogg FLAC), MP4 "covr" items, APE "Cover Art (...)" binary items (APE,
// WavPack, Musepack, MP3) and ASF "WM/Picture" attributes.
// The file is opened read-only; the format is chosen by the extension, then by the content.
// Stateless: may be used from several threads at once.
#include <string>
#include <vector>

class TagLibPictures {
public:
    // Picture types as ID3v2 and FLAC number them.
    enum Type { PT_Other = 0, PT_FrontCover = 3, PT_BackCover = 4 };

    struct Picture {
        std::string data;      // the picture file's bytes, never empty
        std::string mimeType;  // as the tag declares it; may be empty or wrong
        int type = PT_Other;
    };

    // Every picture with data, front covers first, otherwise in the tag's order. Empty when
    // the file can't be opened or holds none; a damaged picture is left out.
    static std::vector<Picture> Read(const std::string& path);
};
