#pragma once
// Length of a file as the audio layer's decoder sees it (exact, by scanning the stream).
#include <functional>

#include "tagging/FileTagger.h"

class BassTagger : public FileTagger {
public:
    // Seconds of audio in the file; <= 0 when unknown. Called from the reading thread.
    using LengthFunction = std::function<double(const std::string& path)>;

    // Uses DefaultLength.
    BassTagger();
    explicit BassTagger(LengthFunction length);

    unsigned int Read(const std::string& path, TagInfo& info) override;
    unsigned int Write(const std::string&, const TagInfo&) override { return 0; }
    void SetOption(int, int) override {}

    // Whether the audio layer plays files with this extension (the playable list of the
    // audio layer: its own formats plus those of the decoders present).
    static bool IsPlayableExtension(const std::string& path);
    // AudioStream::ProbeLength when the extension is playable; needs no output.
    static double DefaultLength(const std::string& path);

private:
    LengthFunction m_length;
};
