#pragma once
// Play lists in M3U files. Written as UTF-8 "#EXTM3U" lists; read in any of the encodings
// other programs write (UTF-16 either way, UTF-8, Windows-1252), with CRLF or LF lines.
#include <string>
#include <vector>

class M3UFile {
public:
    struct Entry {
        std::string path;
        // From the "#EXTINF" line before the path, when there was one.
        bool hasInfo = false;
        int duration = 0;
        std::string artist;
        std::string title;
    };

    // The entries that name an existing file, in order. Relative paths are taken from the
    // list's own folder. Comment lines and missing files are skipped; an "#EXTINF" line's
    // values wait for the next existing file. False when the file can't be read.
    static bool Read(const std::string& path, std::vector<Entry>& entries);

    // "#EXTM3U", then per entry "#EXTINF:<duration>,<artist> - <title>" and the path, each
    // line ended by LF. Written to a temporary file and renamed over `path`. Entries whose
    // path holds a line break can't be written and are left out. False on a write error.
    static bool Write(const std::string& path, const std::vector<Entry>& entries);

    // "#EXTINF:100,AC-DC - Song" gives duration 100, artist "AC", title "DC - Song": the
    // artist ends at the first "-". Trimmed, each cut to 259 characters. False when the line
    // is not an "#EXTINF" line.
    static bool ParseExtInf(const std::string& line, Entry& entry);
};
