// The tag reader over generated files: the first byte picks the file's extension (and so the
// reader TagLib uses); the rest is the file, padded to 1 KiB because smaller files are not read
// at all. Seeds are tiny valid files to mutate. The read goes to the deepest level: tags, the
// name, then the decoder's and the prober's length, so damaged headers reach FFmpeg as a scan
// would hand them over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/FuzzScratch.h"
#include "tagging/EnhTagLibTagger.h"
#include "platform/taglib/TagInfo.h"

namespace {
const char* const kExtensions[] = {".mp3", ".flac", ".ogg", ".m4a", ".wav", ".wma", ".ape", ".mpc",
                                   ".opus", ".aiff", ".wv", ".spx", ".tta", ".mp4", ".oga", ".asf"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return -1;
    const uint8_t selector = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (bytes.size() < 1024) bytes.resize(1024, '\0');
    const std::string name = std::string("01 - Artist - Title") + kExtensions[selector & 0x0F];
    const std::string path = FuzzScratch::Get().Write(name, bytes);
    static EnhTagLibTagger tagger;
    static const bool deepest = (tagger.SetOption(0, 100), true);
    (void)deepest;
    TagInfo info;
    tagger.Read(path, info);
    return 0;
}
