/*
 * Makes picture-test fixtures with external tools. ffmpeg draws cover images and attaches a
 * picture as a stream, MakeTone or mpcenc make the audio, and embed_picture.py adds or damages
 * pictures. MakeCover, MakeAudio and AttachWithFfmpeg report success as exit code 0, while Embed
 * and Damage return the script's exit code itself.
 */
#include "support/PictureFixtures.h"

#include <unistd.h>

#include "support/TestSupport.h"

namespace picturetest {
namespace {
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }
std::string Script() { return std::string(HARMORIA_SOURCE_DIR) + "/tests/scripts/embed_picture.py"; }
// Returns the text after the last '.'. With no '.', npos + 1 wraps to 0 and the whole path comes
// back.
std::string Extension(const std::string& path) { return path.substr(path.find_last_of('.') + 1); }
}  // namespace

// The list is built once, on first call, and shared afterwards.
const std::vector<std::string>& Extensions() {
    static const std::vector<std::string> all = {"mp3", "aiff", "wav", "tta", "flac", "ogg",
                                                 "opus", "m4a", "wv", "mpc", "wma"};
    return all;
}

bool MakeCover(const std::string& path, const std::string& colour) {
    // "pattern" selects a 64x64 test pattern. Any other value is used as a colour name for a 16x16
    // solid image.
    const std::string source = colour == "pattern" ? "testsrc=s=64x64" : "color=c=" + colour + ":s=16x16";
    return testsupport::RunProgram(
               {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", source, "-frames:v", "1", path}) ==
           0;
}

bool MakeAudio(const std::string& path) {
    const std::string ext = Extension(path);
    // MPC files are made from a 1 s, 440 Hz WAV beside the target, encoded with mpcenc. The WAV is
    // deleted whether or not encoding worked.
    if (ext == "mpc") {
        const std::string wav = path + ".wav";
        bool ok = testsupport::MakeTone(wav, 440, 1.0) &&
                  testsupport::RunProgram({"mpcenc", "--silent", "--overwrite", wav, path}) == 0;
        unlink(wav.c_str());
        return ok;
    }
    // Extensions not listed here (aiff, wav, tta, flac) pass no codec options, leaving the choice
    // to MakeTone.
    std::vector<std::string> codec;
    if (ext == "mp3") codec = {"-c:a", "libmp3lame", "-b:a", "64k"};
    else if (ext == "ogg") codec = {"-c:a", "libvorbis"};
    else if (ext == "opus") codec = {"-c:a", "libopus"};
    else if (ext == "m4a") codec = {"-c:a", "aac", "-b:a", "64k"};
    else if (ext == "wma") codec = {"-c:a", "wmav2", "-b:a", "64k"};
    else if (ext == "wv") codec = {"-c:a", "wavpack"};
    return testsupport::MakeTone(path, 440, 1.0, -6.0, codec);
}

int Embed(const std::string& file, const std::string& picture, int type, const std::string& mime) {
    return testsupport::RunProgram({Python(), Script(), "add", file, picture, std::to_string(type), mime});
}

int Damage(const std::string& file) { return testsupport::RunProgram({Python(), Script(), "damage", file}); }

bool AttachWithFfmpeg(const std::string& in, const std::string& picture, const std::string& out) {
    // Maps all streams of in plus the picture, copies them without re-encoding and marks the
    // picture as the attached cover. The ID3v2.3 option matters when out is MP3.
    return testsupport::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", in, "-i", picture,
                                    "-map", "0", "-map", "1", "-c", "copy", "-disposition:v", "attached_pic",
                                    "-id3v2_version", "3", out}) == 0;
}

}  // namespace picturetest
