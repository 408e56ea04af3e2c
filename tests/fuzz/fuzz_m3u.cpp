// M3U play lists in every encoding the reader accepts (UTF-16 either way, UTF-8, 1252).
// A few files exist beside the list so that relative and absolute entries are found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "playback/M3UFile.h"
#include "support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScratch& scratch = FuzzScratch::Get();
    static const bool ready = [&] {
        for (const char* name : {"a.mp3", "b c.flac", "sub/d.ogg", "caf\xc3\xa9.mp3"})
            scratch.Write(name, std::string("x"));
        return true;
    }();
    (void)ready;
    const std::string path = scratch.Write("list.m3u", data, size);
    std::vector<M3UFile::Entry> entries;
    M3UFile::Read(path, entries);
    // What was read must write back and read again as the same entries.
    if (!entries.empty()) {
        const std::string copy = scratch.Folder() + "/copy.m3u";
        if (M3UFile::Write(copy, entries)) {
            std::vector<M3UFile::Entry> again;
            M3UFile::Read(copy, again);
            // Write leaves out paths holding a line break; every other entry comes back.
            size_t writable = 0;
            for (const M3UFile::Entry& e : entries) writable += e.path.find_first_of("\r\n") == std::string::npos;
            if (again.size() != writable) __builtin_trap();
        }
    }
    return 0;
}
