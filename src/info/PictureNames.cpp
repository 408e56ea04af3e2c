#include "info/PictureNames.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/openssl/cMD5.h"

namespace {
// Decodes one UTF-8 sequence at s[i]; false (i unchanged) on a malformed one.
bool NextCodePoint(std::string_view s, size_t& i, char32_t& cp) {
    unsigned char c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || i + len > s.size()) return false;
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char d = s[i + k];
        if ((d >> 6) != 2) return false;
        cp = (cp << 6) | (d & 0x3F);
    }
    i += len;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 bytes 0x80..0x9F (0 where the code page has no character).
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool ToCp1252(char32_t cp, unsigned char& byte) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        byte = static_cast<unsigned char>(cp);
        return true;
    }
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] && kCp1252High[k] == cp) {
            byte = static_cast<unsigned char>(0x80 + k);
            return true;
        }
    return false;
}

char32_t LowerCodePoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178) {
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower) return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string CleanLegacy(const std::string& name) {
    std::string out;
    size_t i = 0;
    int count = 0;
    while (i < name.size() && count < 20) {
        char32_t cp;
        size_t start = i;
        if (!NextCodePoint(name, i, cp)) {
            ++i;
            out += '_';
        } else if (cp < 0x20 || cp == 0x7F || std::strchr("/\\:?*\"<>|", static_cast<int>(cp < 0x80 ? cp : 1))) {
            out += '_';
        } else {
            out.append(name, start, i - start);
        }
        ++count;
    }
    return out;
}

std::string Digest(const std::string& text) {
    std::string bytes = PictureNames::DigestBytes(text);
    return cMD5::CalcMD5FromString(bytes.c_str());
}
}  // namespace

std::string PictureNames::DigestBytes(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        unsigned char byte;
        if (!NextCodePoint(utf8, i, cp) || cp == 0 || !ToCp1252(cp, byte)) return utf8;
        out += static_cast<char>(byte);
    }
    return out;
}

std::string PictureNames::ArtistBase(const std::string& artist) { return Digest(artist); }

std::string PictureNames::AlbumBase(const std::string& artist, const std::string& album) {
    return Digest(artist + "-" + album);
}

std::string PictureNames::CacheFileName(const std::string& base, int slot) {
    char tail[8];
    std::snprintf(tail, sizeof tail, "%02X.jpg", static_cast<unsigned>(slot) & 0xFF);
    return base + tail;
}

std::string PictureNames::LegacyArtistPrefix(const std::string& artist) { return CleanLegacy(artist); }

std::string PictureNames::LegacyAlbumPrefix(const std::string& artist, const std::string& album) {
    return CleanLegacy(artist) + " - " + CleanLegacy(album);
}

bool PictureNames::Matches(const std::string& fileName, const std::string& prefix, bool jpgOnly) {
    if (prefix.empty() || fileName.size() < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (AsciiLower(fileName[k]) != AsciiLower(prefix[k])) return false;
    // The rest: exactly two characters, ".", three characters.
    std::string_view rest(fileName.data() + prefix.size(), fileName.size() - prefix.size());
    size_t i = 0;
    for (int k = 0; k < 2; ++k) {
        char32_t cp;
        if (i >= rest.size() || !NextCodePoint(rest, i, cp) || cp == '/') return false;
    }
    if (i >= rest.size() || rest[i] != '.') return false;
    ++i;
    std::string ext;
    for (int k = 0; k < 3; ++k) {
        char32_t cp;
        size_t start = i;
        if (i >= rest.size() || !NextCodePoint(rest, i, cp) || cp == '/') return false;
        ext.append(rest.substr(start, i - start));
    }
    if (i != rest.size()) return false;
    return !jpgOnly || Lower(ext) == "jpg";
}

std::string PictureNames::Lower(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        if (!NextCodePoint(text, i, cp)) {
            out += text[i++];
            continue;
        }
        AppendUtf8(out, LowerCodePoint(cp));
    }
    return out;
}

std::string PictureNames::ComparisonKey(const std::string& text) {
    std::string lower = Lower(text);
    std::string out;
    out.reserve(lower.size());
    for (char c : lower)
        if (!std::strchr("._ -'!?", c) || c == '\0') out += c;
    return out;
}
