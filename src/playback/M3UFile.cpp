/*
 * Reads and writes M3U play lists. Read loads the whole file, decodes it to text and walks its
 * lines: an "#EXTINF" line fills a pending entry and other comment lines are ignored. Each path
 * that names an existing file takes the pending values and resets them. Write builds the whole
 * text in memory and hands it to AtomicFile in one call.
 */
#include "playback/M3UFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "core/AtomicFile.h"
#include "core/FileSystem.h"
#include "core/TextEncoding.h"
#include "core/Utf8Text.h"

namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    // The length runs from the first to the last kept character: "  ab " gives b = 2 and last = 3,
    // so substr(2, 2) is "ab".
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// At most `max` characters, never inside a UTF-8 sequence.
// A line break inside a name would split the entry into lines of its own.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

bool M3UFile::ParseExtInf(const std::string& line, Entry& entry) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, colon, "#EXTINF") != 0) return false;
    const std::string rest = line.substr(colon + 1);
    const size_t comma = rest.find(',');
    // atoi stops at the comma, and with no comma the whole rest is read. "-1,X" gives -1, which is
    // stored as 0.
    const int duration = std::atoi(rest.substr(0, comma).c_str());
    entry.duration = duration > 0 ? duration : 0;  // -1 is the usual "unknown"
    const std::string names = comma == std::string::npos ? "" : rest.substr(comma + 1);
    const size_t dash = names.find('-');
    entry.artist = Utf8Text::Cut(Trim(names.substr(0, dash)), 259);
    // With no dash, the whole name text becomes the artist and the title stays empty.
    entry.title = dash == std::string::npos ? "" : Utf8Text::Cut(Trim(names.substr(dash + 1)), 259);
    entry.hasInfo = true;
    return true;
}

bool M3UFile::Read(const std::string& path, std::vector<Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return false;
    const std::string text = TextEncoding::DecodeFile(bytes.str());
    const size_t slash = path.rfind('/');
    // The folder keeps its trailing slash so a relative line can be appended directly. A path
    // without a slash gives an empty folder, which leaves the line as it stands.
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);

    Entry pending;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            Entry info;
            if (ParseExtInf(line, info)) pending = info;
            continue;
        }
        // No path holds a NUL: the system would read only the part before it, another file.
        if (line.find('\0') != std::string::npos) continue;
        std::string file = line[0] == '/' ? line : folder + line;
        if (!FileSystem::IsFile(file)) continue;  // the pending values wait for the next existing file
        pending.path = std::move(file);
        entries.push_back(std::move(pending));
        // Reset so that one "#EXTINF" line never applies to two files.
        pending = Entry();
    }
    return true;
}

bool M3UFile::Write(const std::string& path, const std::vector<Entry>& entries) {
    std::string out = "#EXTM3U\n";
    for (const Entry& e : entries) {
        if (e.path.find_first_of("\r\n") != std::string::npos) continue;
        out += "#EXTINF:" + std::to_string(e.duration) + "," + OneLine(e.artist) + " - " + OneLine(e.title) + "\n";
        out += e.path + "\n";
    }
    // 0644 gives the owner read and write access and everyone else read access.
    return AtomicFile::Write(path, out, 0644);
}
