#pragma once
// Text of outside files into the program's UTF-8: byte-order marks, UTF-16 in either byte
// order, and Windows-1252 for the 8-bit files other systems wrote.
#include <cstddef>
#include <string>
#include <string_view>

class TextEncoding {
public:
    // A whole file: UTF-16 LE (FF FE) or BE (FE FF) by its mark, UTF-8 with or without its
    // mark, anything else (not valid UTF-8) as Windows-1252.
    static std::string DecodeFile(const std::string& bytes);

    // Unpaired surrogates become U+FFFD.
    static std::string Utf16ToUtf8(const char* data, size_t size, bool bigEndian);
    static std::string Utf8ToUtf16LE(const std::string& utf8);
    static std::string Cp1252ToUtf8(const std::string& bytes);
    // The text as valid UTF-8 for display: valid sequences kept, every other byte read
    // as CP1252 (a Latin-1 file name "caf\xe9" becomes "café").
    static std::string ToValidUtf8(const std::string& bytes);
    static bool IsValidUtf8(const std::string& bytes);
    // The text in Windows-1252; false when it is not valid UTF-8 or has a character that
    // code page lacks.
    static bool Utf8ToCp1252(const std::string& utf8, std::string& bytes);
};
