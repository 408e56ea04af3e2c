// The XML track-list import (any depth: the reader walks the tree without recursion).
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/DataRecordsXmlSerializer.h"
#include "support/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratch::Get().Write("tracks.xml", data, size);
    FullTrackRecordCollection col;
    std::string error;
    DataRecordsXmlSerializer::Import(path, col, &error);
    return 0;
}
