#pragma once
// Length of a file through the FFmpeg media probe (the video-capable engine's view).
// Option 0 (default 50): at 50 or less only files whose last four characters are in
// the probe list are tried; above 50 any file.
#include <atomic>
#include <functional>

#include "tagging/FileTagger.h"

class DShowTagger : public FileTagger {
public:
    using LengthFunction = std::function<double(const std::string& path)>;

    // Uses the container duration from MediaProbe.
    DShowTagger();
    explicit DShowTagger(LengthFunction length);

    unsigned int Read(const std::string& path, TagInfo& info) override;
    // Same with an explicit option 0 value, leaving the stored one alone (thread-safe).
    unsigned int ReadWithOption(const std::string& path, TagInfo& info, int option) const;
    unsigned int Write(const std::string&, const TagInfo&) override { return 0; }
    void SetOption(int option, int value) override;

    // ".mpgmpeg.avi.wmv.ogm.mp3.mp2.wma.cda.ogg.ac3.ape" holds the path's last four
    // characters (lower-cased).
    static bool IsListedExtension(const std::string& path);

private:
    LengthFunction m_length;
    std::atomic<int> m_option{50};
};
