/*
 * Reads artist, album, title, track number and year from a path with a fresh FileNameParser on
 * each call, then copies the parsed fields into a TagInfo.
 */
#include "tagging/FileNameTagger.h"

#include <sys/stat.h>

#include "core/Qlog.h"
#include "tagging/FileNameParser.h"

unsigned int FileNameTagger::Read(const std::string& path, TagInfo& info) { return Read(path, info, {}); }

unsigned int FileNameTagger::Read(const std::string& path, TagInfo& info, const std::string& pattern) {
    if (path.empty()) return 0;
    struct stat st;
    // Only an existing folder is refused. If stat fails, for example on a missing file, parsing
    // still goes ahead.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    TRACE("@2FileNameTagger::Read \r\n");
    FileNameParser parser;
    int ok = pattern.empty() ? parser.ParseFileName(path) : parser.ParseFileName(path, pattern);
    if (!ok) return 0;
    return CopyParsed(parser, info);
}

unsigned int FileNameTagger::CopyParsed(const FileNameParser& parser, TagInfo& info) {
    // All five fields are overwritten, including with empty values.
    info.Artist = parser.Artist;
    info.Album = parser.Album;
    info.Title = parser.Title;
    info.TrackNo = parser.TrackNo;
    info.Year = parser.Year;
    // The bits come from the copied values, so a "$t" match reports only TIF_Title.
    unsigned int mask = 0;
    if (!info.Artist.empty()) mask |= TIF_Artist;
    if (!info.Album.empty()) mask |= TIF_Album;
    if (!info.Title.empty()) mask |= TIF_Title;
    if (info.TrackNo > 0) mask |= TIF_TrackNo;
    if (info.Year > 0) mask |= TIF_Year;
    return mask;
}
