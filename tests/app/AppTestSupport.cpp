/*
 * Reads a file's tags with EnhTagLibTagger, so tests can check what reached disk.
 */
#include "AppTestSupport.h"

#include "tagging/EnhTagLibTagger.h"

namespace apptest {

TagInfo ReadFileTags(const std::string& path) {
    EnhTagLibTagger tagger;
    tagger.SetOption(0, 100);
    TagInfo tag;
    tagger.Read(path, tag);
    return tag;
}

}  // namespace apptest
