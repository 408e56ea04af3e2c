/*
 * Builds and recognises picture file names. Cache names are an MD5 digest of the artist or
 * "artist-album" plus a two-digit hexadecimal slot and ".jpg". Older cache names start with
 * cleaned prefixes of at most 20 characters, and Matches checks a file name against either kind of
 * prefix.
 */
#include "info/PictureNames.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/TextEncoding.h"
#include "core/Utf8Text.h"
#include "platform/openssl/cMD5.h"

namespace {
std::string CleanLegacy(const std::string& name) {
    std::string out;
    size_t i = 0;
    int count = 0;
    // Counts characters, not bytes; an undecodable byte counts as one and becomes "_".
    while (i < name.size() && count < 20) {
        char32_t cp;
        size_t start = i;
        if (!Utf8Text::DecodeNext(name, i, cp)) {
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
    // Names Windows-1252 can hold are digested in it, so caches made before stay valid.
    std::string bytes;
    if (utf8.find('\0') != std::string::npos || !TextEncoding::Utf8ToCp1252(utf8, bytes)) return utf8;
    return bytes;
}

std::string PictureNames::ArtistBase(const std::string& artist) { return Digest(artist); }

std::string PictureNames::AlbumBase(const std::string& artist, const std::string& album) {
    return Digest(artist + "-" + album);
}

std::string PictureNames::CacheFileName(const std::string& base, int slot) {
    char tail[8];
    // Only the slot's low byte is used, so slot 10 gives "0A.jpg" and 256 gives "00.jpg". The
    // seven characters plus the terminator fit in tail.
    std::snprintf(tail, sizeof tail, "%02X.jpg", static_cast<unsigned>(slot) & 0xFF);
    return base + tail;
}

std::string PictureNames::LegacyArtistPrefix(const std::string& artist) { return CleanLegacy(artist); }

std::string PictureNames::LegacyAlbumPrefix(const std::string& artist, const std::string& album) {
    return CleanLegacy(artist) + " - " + CleanLegacy(album);
}

bool PictureNames::Matches(const std::string& fileName, const std::string& prefix, bool jpgOnly) {
    if (prefix.empty() || !Utf8Text::StartsWithNoCase(fileName, prefix)) return false;
    // The rest: exactly two characters, ".", three characters.
    std::string_view rest(fileName.data() + prefix.size(), fileName.size() - prefix.size());
    size_t i = 0;
    for (int k = 0; k < 2; ++k) {
        char32_t cp;
        if (i >= rest.size() || !Utf8Text::DecodeNext(rest, i, cp) || cp == '/') return false;
    }
    if (i >= rest.size() || rest[i] != '.') return false;
    ++i;
    std::string ext;
    for (int k = 0; k < 3; ++k) {
        char32_t cp;
        size_t start = i;
        if (i >= rest.size() || !Utf8Text::DecodeNext(rest, i, cp) || cp == '/') return false;
        ext.append(rest.substr(start, i - start));
    }
    if (i != rest.size()) return false;
    return !jpgOnly || Utf8Text::AsciiLower(ext) == "jpg";
}

std::string PictureNames::ComparisonKey(const std::string& text) {
    std::string lower = Utf8Text::Lower(text);
    std::string out;
    out.reserve(lower.size());
    for (char c : lower)
        if (!std::strchr("._ -'!?", c) || c == '\0') out += c;
    return out;
}
