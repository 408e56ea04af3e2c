#pragma once
// The one home of UTF-8 text handling: code points, counting and cutting by character,
// and case mapping. Bytes that are not valid UTF-8 (file names may hold any bytes) decode
// to U+DC80..U+DCFF and encode back to the same byte, so a round trip never changes a name.
#include <cstddef>
#include <string>
#include <string_view>

class Utf8Text {
public:
    static std::u32string Decode(const std::string& text);
    static std::string Encode(const std::u32string& text);
    // Surrogates become U+FFFD, except the escaped raw bytes, which become their byte.
    static void Append(std::string& out, char32_t c);
    // One sequence at s[i] into cp, advancing i; false (i unchanged) on a malformed,
    // overlong or surrogate one.
    static bool DecodeNext(std::string_view s, size_t& i, char32_t& cp);

    // Number of characters: every byte but a continuation byte starts one.
    static size_t Length(std::string_view text);
    // The first maxChars characters.
    static std::string Cut(const std::string& text, size_t maxChars);
    // The longest start of the text that fits in maxBytes without splitting a character.
    static std::string CutBytes(const std::string& text, size_t maxBytes);
    // Bytes of the character that starts at text[i] (1 for a stray byte), never past the end.
    static size_t CharLength(std::string_view text, size_t i);

    // Unicode simple case mappings (the escaped raw bytes stay as they are).
    static char32_t ToUpper(char32_t c);
    static char32_t ToLower(char32_t c);
    static std::string Lower(const std::string& text);
    // ASCII letters only: for extensions, schemes and keys.
    static std::string AsciiLower(std::string text);
    static bool StartsWithNoCase(std::string_view text, std::string_view prefix);
    static bool EqualsNoCase(std::string_view a, std::string_view b);
};
