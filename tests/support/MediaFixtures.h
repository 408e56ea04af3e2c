#pragma once
// Short media files of every format the program reads, made at test time by
// tests/support/make_media.py (ffmpeg for most, byte by byte for those Debian has no
// encoder for).
#include <string>

namespace testsupport {

enum class MediaResult { Made, CannotMake, Failed };

// Makes path (its extension names the format), a 440 Hz tone of the given length, with
// title and artist in the container's own tags where ffmpeg writes them (empty: none).
// Tracker modules always play 7.68 s and keep the title as their song name.
MediaResult MakeMedia(const std::string& path, double seconds = 3.5, const std::string& title = "",
                      const std::string& artist = "");

}  // namespace testsupport
