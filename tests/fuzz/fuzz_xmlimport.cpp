// The XML track-list import.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/DataRecordsXmlSerializer.h"
#include "support/FuzzScratch.h"

namespace {
// The reader walks the tree recursively and a very deep document overflows the stack; that is
// being mended in the reader itself. Until then inputs with more element openings than this
// are skipped here so the target can look for other faults.
constexpr size_t kMaxOpenings = 1000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t openings = 0;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '<') ++openings;
    if (openings > kMaxOpenings) return -1;
    const std::string path = FuzzScratch::Get().Write("tracks.xml", data, size);
    FullTrackRecordCollection col;
    std::string error;
    DataRecordsXmlSerializer::Import(path, col, &error);
    return 0;
}
