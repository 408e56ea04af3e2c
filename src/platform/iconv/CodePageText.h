#pragma once
// Text in a Windows code page (as web pages name them: 1250-1258, 28591-28606 for the
// ISO-8859 sets, 65001 UTF-8, 65000 UTF-7) decoded to UTF-8.
#include <string>

class CodePageText {
public:
    // Bytes that do not belong to the code page become U+FFFD; an unknown code page is
    // read as 1252. Returns false only when the code page was unknown.
    static bool Decode(const std::string& bytes, int codePage, std::string& utf8);
    // The converter name of a code page ("CP1253", "ISO-8859-7", "UTF-8"...); empty if none.
    static std::string CharsetName(int codePage);
};
