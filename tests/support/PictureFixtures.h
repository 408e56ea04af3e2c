#pragma once
// Media files with pictures in their tags, made at test time: tones by ffmpeg (mpcenc for
// Musepack), pictures by ffmpeg, and the tags by mutagen through
// tests/scripts/embed_picture.py, or by ffmpeg's own cover attachment.
#include <string>
#include <vector>

namespace picturetest {

// The extensions of the containers the embedded-picture tests cover.
const std::vector<std::string>& Extensions();

// A small picture of one colour, or of ffmpeg's test pattern (several KiB) for "pattern";
// `path` ends in ".png" or ".jpg". False when ffmpeg failed.
bool MakeCover(const std::string& path, const std::string& colour);
// A one-second tone encoded by the extension. False when the tools can't make it.
bool MakeAudio(const std::string& path);

// Adds a picture to the file's tags in its container's own way. 0 on success, 77 when
// mutagen is missing, other values on failure.
int Embed(const std::string& file, const std::string& picture, int type, const std::string& mime);
// Adds a picture block that is damaged in the container's own way (see the script).
int Damage(const std::string& file);
// ffmpeg copies `in` to `out` with the picture attached as the cover stream.
bool AttachWithFfmpeg(const std::string& in, const std::string& picture, const std::string& out);

}  // namespace picturetest
