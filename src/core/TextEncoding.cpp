/*
 * Converts between UTF-8 and UTF-16 or Windows-1252, built on Utf8Text's DecodeNext and Append.
 * DecodeFile picks a path by the byte-order mark and falls back to Windows-1252 for text that is
 * not valid UTF-8, while ToValidUtf8 repairs text byte by byte. Utf8ToCp1252 fails on input it
 * cannot convert; the other converters put U+FFFD or a Windows-1252 reading in its place.
 */
#include "core/TextEncoding.h"

#include <cstdint>

#include "core/Utf8Text.h"

namespace {

// Decodes one UTF-8 sequence at i; returns 0xFFFD and advances one byte on bad input.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    char32_t cp = 0;
    if (Utf8Text::DecodeNext(s, i, cp)) return cp;
    ++i;
    return 0xFFFD;
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned ones (kept as C1 controls).
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool TextEncoding::Utf8ToCp1252(const std::string& utf8, std::string& bytes) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        if (!Utf8Text::DecodeNext(utf8, i, cp)) return false;
        // ASCII and U+00A0..U+00FF are the same byte in Windows-1252. U+0080..U+009F go to the
        // table search, where none is listed, so they fail.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        int k = 0;
        while (k < 32 && (kCp1252High[k] == 0 || kCp1252High[k] != cp)) ++k;
        // On failure bytes is left untouched, since it is only assigned at the end.
        if (k == 32) return false;
        out += static_cast<char>(0x80 + k);
    }
    bytes = std::move(out);
    return true;
}

std::string TextEncoding::Utf16ToUtf8(const char* data, size_t size, bool bigEndian) {
    std::string out;
    out.reserve(size);
    // lo and hi are the offsets of the low and high byte in each two-byte unit; a trailing odd
    // byte is ignored.
    const size_t lo = bigEndian ? 1 : 0, hi = 1 - lo;
    const auto unit = [data, lo, hi](size_t i) {
        return static_cast<uint16_t>(static_cast<unsigned char>(data[2 * i + lo]) |
                                     (static_cast<unsigned char>(data[2 * i + hi]) << 8));
    };
    const size_t n = size / 2;
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                Utf8Text::Append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Lone surrogates must not reach Append, which writes U+DC80..U+DCFF back as raw single
        // bytes.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        Utf8Text::Append(out, u);
    }
    return out;
}

std::string TextEncoding::Utf8ToUtf16LE(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto put = [&out](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = NextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            // For U+1F600, 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::string TextEncoding::Cp1252ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char c : bytes) {
        // The five unassigned bytes, like every byte below 0x80 or from 0xA0 up, become the code
        // point of the same value.
        if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) {
            Utf8Text::Append(out, kCp1252High[c - 0x80]);
        } else {
            Utf8Text::Append(out, c);
        }
    }
    return out;
}

bool TextEncoding::IsValidUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t at = i;
        const uint32_t cp = NextCodePoint(bytes, i);
        // A real U+FFFD is three bytes long; a one-byte step means bad input.
        if (cp == 0xFFFD && i - at != 3) return false;
    }
    return true;
}

std::string TextEncoding::ToValidUtf8(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (size_t i = 0; i < bytes.size();) {
        const size_t at = i;
        const uint32_t cp = NextCodePoint(bytes, i);
        if (cp == 0xFFFD && i - at != 3) {
            // A bad byte is converted alone and decoding restarts at the next byte, so one bad
            // byte never swallows a valid sequence after it.
            i = at + 1;
            out += Cp1252ToUtf8(bytes.substr(at, 1));
        } else {
            out.append(bytes, at, i - at);
        }
    }
    return out;
}

std::string TextEncoding::DecodeFile(const std::string& bytes) {
    // Reads past the end give 0, so input shorter than a mark is compared without reading out of
    // range.
    const auto b = [&bytes](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
    if (b(0) == 0xFF && b(1) == 0xFE) return Utf16ToUtf8(bytes.data() + 2, bytes.size() - 2, false);
    if (b(0) == 0xFE && b(1) == 0xFF) return Utf16ToUtf8(bytes.data() + 2, bytes.size() - 2, true);
    // A UTF-8 mark is removed before the validity check and is not part of the result.
    std::string text = b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF ? bytes.substr(3) : bytes;
    return IsValidUtf8(text) ? text : Cp1252ToUtf8(text);
}
