#pragma once
// The one home of the small questions asked of the file system: does a path exist, is it a
// folder, what is its extension, and where this process keeps its private temporary files.
#include <string>

class FileSystem {
public:
    // Anything at the path (a dangling link counts only with lstat, which this does not use).
    static bool Exists(const std::string& path);
    // Exists and is not a folder.
    static bool IsFile(const std::string& path);
    static bool IsFolder(const std::string& path);
    // The last n characters in ASCII lower case ("song.MP3", 4 -> ".mp3"); empty when shorter.
    static std::string LowerTail(const std::string& path, size_t n);

    // "$TMPDIR/harmoria-XXXXXX/" (or under /tmp), owner-only, made on the first call and
    // removed with everything in it when the process ends; empty when it cannot be made.
    // A folder of our own: a fixed name in the shared folder could be taken by someone else first.
    static const std::string& PrivateTempFolder();
};
