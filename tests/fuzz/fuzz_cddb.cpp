// Replies of the CD database: query answers (matches) and read answers (disc entries).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "collections/AudioCDInfo.h"
#include "collections/FreeDB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    std::vector<FreeDB::Match> matches;
    FreeDB::ParseQueryAnswer(answer, matches);
    AudioCDInfo disc;
    disc.SetTableOfContents({150, 20000, 40000}, 60000);
    FreeDB::ParseReadAnswer(answer, disc);
    AudioCDInfo empty;
    FreeDB::ParseReadAnswer(answer, empty);
    return 0;
}
