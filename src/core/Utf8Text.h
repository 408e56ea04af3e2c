#pragma once
// UTF-8 <-> code points for the tag code. Bytes that are not valid UTF-8 (file names
// may hold any bytes) decode to U+DC80..U+DCFF and encode back to the same byte, so a
// round trip never changes a name.
#include <string>

class Utf8Text {
public:
    static std::u32string Decode(const std::string& text);
    static std::string Encode(const std::u32string& text);
    static void Append(std::string& out, char32_t c);
    // Number of code points.
    static size_t Length(const std::string& text);
};
