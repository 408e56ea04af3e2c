#pragma once
// Reads and writes the nine tag fields through TagLib, plus length and bit rate from the
// audio properties. The TagLib file class is chosen by the extension (case-insensitive,
// see FormatOf); Ogg files are then told apart by their first packet, so an ".ogg" that
// holds Opus or FLAC is read all the same. Formats TagLib has no class for (DSD, AC-3,
// TAK, Shorten...) give nothing here: their names come from the file name and their
// length from the audio layer.
// Stateless: one instance may be used from several threads at once.
#include <string>

#include "platform/taglib/ReplayGainInfo.h"
#include "platform/taglib/TagInfo.h"

class TagLibTagger {
public:
    // What a container can hold besides the generic fields.
    enum Format {
        FMT_None = 0, FMT_Ogg, FMT_Mpeg, FMT_Flac, FMT_Mpc, FMT_Asf, FMT_Aac,
        FMT_Mp4,       // m4a m4b m4p m4r mp4 3g2: iTunes-style atoms
        FMT_Opus,      // Xiph comment, like Vorbis
        FMT_Speex,     // Xiph comment
        FMT_OggFlac,   // oga: FLAC in Ogg, Xiph comment (Vorbis in an .oga is read too)
        FMT_WavPack,   // APE tag
        FMT_Ape,       // APE tag
        FMT_TrueAudio, // ID3v2 (TagLib keeps no APE tag in TTA files)
        FMT_Aiff,      // ID3v2 chunk
        FMT_Wav,       // ID3v2 chunk; RIFF INFO read where ID3v2 has no value
        FMT_Mod, FMT_S3m, FMT_It, FMT_Xm,  // tracker modules: title only
    };

    // Fills info; returns the mask of the fields found (not stored in info.ValidFields).
    // opened, when given, tells whether TagLib could read the file at all.
    unsigned int Read(const std::string& path, TagInfo& info, bool* opened = nullptr);
    // Writes the fields set in info.ValidFields (TIF_WritableMask); the mask written, 0 on failure.
    unsigned int Write(const std::string& path, const TagInfo& info);

    // The loudness gains and peaks of the file's tags, in whichever convention its
    // container has (ID3v2 TXXX, Xiph comment, APE item, MP4 freeform atom, WMA attribute,
    // Opus R128_* converted to the ReplayGain reference). false when it can't be read.
    bool ReadReplayGain(const std::string& path, ReplayGainInfo& info);
    // Writes the fields set in info in the container's convention (other gains are kept;
    // an Opus file gets R128_* only). false when nothing could be written.
    bool WriteReplayGain(const std::string& path, const ReplayGainInfo& info);

    // The format TagLib is asked to open the path as; FMT_None for other extensions.
    static Format FormatOf(const std::string& path);
    // Whether the format keeps lyrics and rating (FLAC, Musepack and modules do not).
    static bool HasLyricsAndRating(Format format);
    // The TagInfo bits a write can store in the format (TIF_WritableMask at most).
    static unsigned int WritableFields(Format format);
    // Whether TagLib measures the length of the format (modules and unknown formats: no).
    static bool GivesLength(Format format);

    // Owner written into a new "POPM" frame.
    static constexpr const char* PopmOwner = "rating@harmoria.invalid";
};
