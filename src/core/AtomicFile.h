#pragma once
// Whole-file rewrites that a crash can't leave half done.
#include <string>
#include <sys/types.h>

class AtomicFile {
public:
    // Writes `data` to a temporary file beside `path` (made with mkstemp), flushes it to disk
    // and renames it over `path`: readers see the old file or the new one, never part of one.
    // On failure nothing is left behind, the old file is untouched, and *error gets errno.
    static bool Write(const std::string& path, const std::string& data, mode_t mode, int* error = nullptr);
};
