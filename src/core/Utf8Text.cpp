/*
 * UTF-8 helpers built on one decoder, DecodeNext, and one encoder, Append. Decode turns bytes that
 * do not decode into U+DC80..U+DCFF, and Append writes those back as the same single bytes, so
 * Encode(Decode(s)) gives back s even when s is not UTF-8. Length, Cut, CutBytes and CharLength go
 * by lead and continuation bytes without validating. ToUpper and ToLower map ASCII directly and
 * other code points through one shared C.UTF-8 locale, while the NoCase comparisons fold ASCII
 * only.
 */
#include "core/Utf8Text.h"

#include <locale.h>
#include <wctype.h>

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// glibc's C.UTF-8 carries the full Unicode simple case mappings; made once, read-only after.
locale_t CaseLocale() {
    // Built on first use, once, and only read afterwards; if neither locale can be made it stays
    // null and ToUpper and ToLower leave non-ASCII characters unchanged.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

bool IsMappable(char32_t c) {
    // Not the escaped raw bytes of a non-UTF-8 name.
    return !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

char AsciiLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

std::u32string Utf8Text::Decode(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        // ASCII always decodes, so only bytes 0x80 and above fail and their escapes fall in
        // U+DC80..U+DCFF.
        if (DecodeNext(text, i, c)) {
            out.push_back(c);
        } else {
            out.push_back(0xDC00 + static_cast<unsigned char>(text[i]));  // lone byte, kept for the way back
            ++i;
        }
    }
    return out;
}

bool Utf8Text::DecodeNext(std::string_view s, size_t& i, char32_t& cp) {
    if (i >= s.size()) return false;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4.
    // Continuation bytes and 0xF8..0xFF give 0 and fail.
    const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // On failure i is left where it was; each caller decides how far to skip.
    if (len == 0 || i + len > s.size()) return false;
    char32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(cc)) return false;
        v = (v << 6) | (cc & 0x3F);
    }
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin rejects overlong forms: C0 80 decodes to 0, below 0x80. Values above U+10FFFF and
    // surrogates fail as well.
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    cp = v;
    i += len;
    return true;
}

void Utf8Text::Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
        out.push_back(static_cast<char>(c - 0xDC00));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Any other surrogate becomes U+FFFD, as does anything past U+10FFFF below.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        Append(out, 0xFFFD);
    }
}

std::string Utf8Text::Encode(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) Append(out, c);
    return out;
}

size_t Utf8Text::Length(std::string_view text) {
    size_t n = 0;
    // Counts every byte that is not a continuation byte, so each stray lead or invalid byte counts
    // as one character.
    for (unsigned char c : text) n += !IsContinuation(c);
    return n;
}

std::string Utf8Text::Cut(const std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
        // Cut("héllo", 2) stops at the 'l' at byte 3 and returns "hé"; a cut never falls on a
        // continuation byte, so no character is split.
        if (chars++ == maxChars) return text.substr(0, i);
    }
    return text;
}

std::string Utf8Text::CutBytes(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = 0;
    while (end < text.size()) {
        const size_t len = CharLength(text, end);
        // Whole characters only: CutBytes("héllo", 2) keeps "h", because "é" would end at byte 3.
        if (end + len > maxBytes) break;
        end += len;
    }
    return text.substr(0, end);
}

size_t Utf8Text::CharLength(std::string_view text, size_t i) {
    if (i >= text.size()) return 0;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A truncated sequence, a missing continuation byte or a stray continuation lead counts as one
    // byte, so callers always move forward.
    if (i + len > text.size()) return 1;
    for (size_t k = 1; k < len; ++k)
        if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return 1;
    return len;
}

char32_t Utf8Text::ToUpper(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // Surrogates, escaped bytes among them, stay as they are, so Encode still writes them back as
    // raw bytes.
    if (!IsMappable(c) || !CaseLocale()) return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), CaseLocale()));
}

char32_t Utf8Text::ToLower(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (!IsMappable(c) || !CaseLocale()) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), CaseLocale()));
}

std::string Utf8Text::Lower(const std::string& text) {
    std::u32string s = Decode(text);
    for (char32_t& c : s) c = ToLower(c);
    return Encode(s);
}

std::string Utf8Text::AsciiLower(std::string text) {
    for (char& c : text) c = AsciiLowerChar(c);
    return text;
}

bool Utf8Text::StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool Utf8Text::EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only A..Z are folded; every other byte, multi-byte UTF-8 included, must match exactly.
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i]) != AsciiLowerChar(b[i])) return false;
    return true;
}
