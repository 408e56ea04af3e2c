#pragma once
// Reads and writes the nine tag fields through TagLib, plus length and bit rate from the
// audio properties. The TagLib file class is chosen by the extension (case-insensitive):
// ogg, mp3, flac, mpc, wma, and aac (read as an MPEG stream, ID3 tags only).
// Stateless: one instance may be used from several threads at once.
#include <string>

#include "platform/taglib/TagInfo.h"

class TagLibTagger {
public:
    // What a container can hold besides the generic fields.
    enum Format { FMT_None = 0, FMT_Ogg, FMT_Mpeg, FMT_Flac, FMT_Mpc, FMT_Asf, FMT_Aac };

    // Fills info; returns the mask of the fields found (not stored in info.ValidFields).
    unsigned int Read(const std::string& path, TagInfo& info);
    // Writes the fields set in info.ValidFields (TIF_WritableMask); the mask written, 0 on failure.
    unsigned int Write(const std::string& path, const TagInfo& info);

    // The format TagLib is asked to open the path as; FMT_None for other extensions.
    static Format FormatOf(const std::string& path);
    // Whether the format keeps lyrics and rating (FLAC and Musepack do not).
    static bool HasLyricsAndRating(Format format);

    // Owner written into a new "POPM" frame.
    static constexpr const char* PopmOwner = "rating@harmoria.invalid";
};
