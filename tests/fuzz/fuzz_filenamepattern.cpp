// File-name patterns against names: the input is "<pattern>\n<path>".
#include <cstddef>
#include <cstdint>
#include <string>

#include "tagging/FileNameParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Without a newline the whole input serves as both pattern and path; "ab\ncd" gives pattern
    // "ab" and path "cd", and a trailing newline leaves the path empty.
    const size_t nl = text.find('\n');
    const std::string pattern = nl == std::string::npos ? text : text.substr(0, nl);
    const std::string path = nl == std::string::npos ? text : text.substr(nl + 1);
    FileNameParser parser;
    parser.ParseFileName(path);
    parser.ParseFileName(path, pattern);
    parser.DecodeAs(path, pattern);
    // Values come from whatever the last DecodeAs left in the parser, with the raw path as title,
    // so BuildName meets decoded pieces as well as arbitrary text.
    FileNameParser::NameValues values;
    values.artist = parser.Artist;
    values.album = parser.Album;
    values.title = path;
    values.trackNo = parser.TrackNo;
    values.year = parser.Year;
    FileNameParser::BuildName(pattern, values);
    // size % 64 keeps the extra argument within 0..63 while varying it with the input's length.
    FileNameParser::BuildName(pattern, values, size % 64);
    return 0;
}
