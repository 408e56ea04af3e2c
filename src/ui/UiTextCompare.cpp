/*
 * Walks UTF-8 text one code point at a time, lower-casing each one, to compare, prefix-match or
 * build a folded sort key. The three functions share the same decoding and folding, so their
 * results agree with each other.
 */
#include "ui/UiTextCompare.h"

#include <cstdint>

#include "tagging/TextCase.h"

namespace {

// Decodes leniently: a stray continuation byte comes back as its own value, and a sequence cut
// short by the end or by a non-continuation byte returns the bits read so far. i always advances
// by at least one byte; for example, C3 A9 gives 0xE9.
char32_t NextChar(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) {
        const auto cc = static_cast<unsigned char>(s[i]);
        if ((cc & 0xC0) != 0x80) break;
        cp = (cp << 6) | (cc & 0x3F);
    }
    return cp;
}

// ASCII is folded directly here, and every other code point goes through TextCase::ToLower.
char32_t Fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return TextCase::ToLower(c);
}

}  // namespace

// When one text is a folded prefix of the other, the shorter one sorts first.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = Fold(NextChar(a, i));
        const char32_t cb = Fold(NextChar(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// An empty prefix always matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    size_t i = 0, j = 0;
    while (j < prefix.size()) {
        if (i >= text.size()) return false;
        if (Fold(NextChar(text, i)) != Fold(NextChar(prefix, j))) return false;
    }
    return true;
}

// Writes each folded code point in its shortest UTF-8 form, so malformed input yields well-formed
// bytes that differ from the source.
std::string FoldKey(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char32_t c = Fold(NextChar(text, i));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
