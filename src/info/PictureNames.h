#pragma once
// Names of picture files: the picture cache's names (derived from artist and album names,
// which an existing cache depends on), the older names it still recognises, and the
// comparison key the folder-images provider matches album names with.
#include <string>

class PictureNames {
public:
    // 32 upper-case hexadecimal digits of the MD5 digest of the artist name. The name is
    // digested in Windows-1252 when every character of it exists there (the names a cache
    // made on that system used), else as its UTF-8 bytes, so that two names never share a
    // digest merely because neither fits that code page.
    static std::string ArtistBase(const std::string& artist);
    // The same digest of "artist-album".
    static std::string AlbumBase(const std::string& artist, const std::string& album);
    // base + slot (00..FE) + ".jpg".
    static std::string CacheFileName(const std::string& base, int slot);

    // Older cache names start with the first 20 characters of the names, cleaned: the
    // characters / \ : ? * " < > | and control characters become "_".
    static std::string LegacyArtistPrefix(const std::string& artist);
    static std::string LegacyAlbumPrefix(const std::string& artist, const std::string& album);

    // fileName is prefix + two characters + "." + three characters (ASCII letters compare
    // without case); with jpgOnly the three are "jpg".
    static bool Matches(const std::string& fileName, const std::string& prefix, bool jpgOnly);

    // Lower-cased copy without the characters . _ space - ' ! ?
    static std::string ComparisonKey(const std::string& text);

    // The bytes digested for a name (see ArtistBase).
    static std::string DigestBytes(const std::string& utf8);
};
