/*
 * Talks to a CDDB service over HTTP. Query turns a disc's track offsets and length into a query
 * command, Fetch sends it to the server with the hello string and decodes the answer, and
 * ParseQueryAnswer turns that text into Match records. Read then asks for one match by category
 * and disc ID, and ParseReadAnswer copies its key=value lines into the disc. The parsers are
 * static and take the answer text, so they work without a network; a failed download or an
 * unexpected status makes either call return false.
 */
#include "collections/FreeDB.h"

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

#include "core/Qlog.h"
#include "core/TextEncoding.h"
#include "info/WebPageDownload.h"
#include "info/WebTextUtilities.h"

const char* const FreeDB::DefaultServer = "http://freedb.freedb.org/~cddb/cddb.cgi";

namespace {

// Splits at newlines and drops a trailing CR, so CRLF answers still end on a line that equals ".".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "category discid title of the disc"
bool ParseMatch(const std::string& line, FreeDB::Match& m) {
    const size_t a = line.find(' ');
    if (a == std::string::npos) return false;
    const size_t b = line.find(' ', a + 1);
    m.category = line.substr(0, a);
    m.discID = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    m.title = b == std::string::npos ? "" : line.substr(b + 1);
    return !m.category.empty() && !m.discID.empty();
}

// The login name of the process's user, or "Unknown" when there is no entry or the name is empty.
std::string UserName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "Unknown";
}

std::string Encoded(const std::string& text) {
    std::string out;
    UrlEncode(out, text);
    return out;
}

}  // namespace

FreeDB::FreeDB(std::string client, std::string version, InternetSession* net)
    : m_client(std::move(client)), m_version(std::move(version)), m_net(net) {}

// For user "user", client "Player" and version "2.1" this gives "user+Unknown+Player+2.1&proto=5".
std::string FreeDB::Hello() const {
    return Encoded(UserName()) + "+Unknown+" + Encoded(m_client) + "+" + Encoded(m_version) + "&proto=5";
}

// The disc ID is written as 8 zero-padded lowercase hex digits. Two tracks starting at 150 and
// 20000 on a 600-second disc give "cddb+query+<id>+2+150+20000+600".
std::string FreeDB::QueryCommand(const AudioCDInfo& disc) {
    char id[16];
    std::snprintf(id, sizeof id, "%08x", disc.discID);
    std::string offsets;
    for (const AudioCDInfo::Track& t : disc.tracks) {
        if (!offsets.empty()) offsets += '+';
        offsets += std::to_string(t.start);
    }
    return std::string("cddb+query+") + id + "+" + std::to_string(disc.tracks.size()) + "+" + offsets + "+" +
           std::to_string(disc.totalSeconds);
}

bool FreeDB::Fetch(const std::string& server, const std::string& command, std::string& answer) {
    const std::string url = (server.empty() ? DefaultServer : server) + "?cmd=" + command + "&hello=" + Hello();
    std::string bytes;
    WebRequestOptions options;
    options.abort = m_abort;
    // The abort flag goes to the download, so another thread can cut a slow request short.
    if (!DownloadWebPageW(bytes, m_net, url, options)) {
        LogInternetError("FreeDB");
        return false;
    }
    // The service answers in an 8-bit code page (or UTF-8 at protocol level 6).
    answer = TextEncoding::DecodeFile(bytes);
    return true;
}

// Status 200 carries its one match on the status line itself. Statuses 210 and 211 list matches on
// the lines that follow, up to "."; lines that don't parse are skipped, and an empty list still
// returns true. Any other status returns false and leaves matches untouched.
bool FreeDB::ParseQueryAnswer(const std::string& answer, std::vector<Match>& matches) {
    const std::vector<std::string> lines = Lines(answer);
    const std::string status = answer.substr(0, 3);
    if (status == "200" && !lines.empty()) {
        Match m;
        // The size check keeps substr in range: a bare "200" line parses as empty and fails.
        if (!ParseMatch(lines[0].size() > 4 ? lines[0].substr(4) : "", m)) return false;
        matches.push_back(m);
        return true;
    }
    if (status == "210" || status == "211") {
        for (size_t i = 1; i < lines.size() && lines[i] != "."; ++i) {
            Match m;
            if (ParseMatch(lines[i], m)) matches.push_back(m);
        }
        return true;
    }
    TRACE("@1 FreeDB::Query Error: '%s'\r\n", answer.c_str());
    return false;
}

bool FreeDB::ParseReadAnswer(const std::string& answer, AudioCDInfo& disc) {
    if (answer.compare(0, 3, "210") != 0) {
        TRACE("@1 FreeDB::Read Error: '%s'\r\n", answer.c_str());
        return false;
    }
    const std::vector<std::string> lines = Lines(answer);
    // Comment lines and lines without '=' are skipped. The value is everything after the first
    // '=', and fields the answer lacks keep their old values.
    for (size_t i = 1; i < lines.size() && lines[i] != "."; ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "DYEAR") {
            disc.year = std::atoi(value.c_str());
        } else if (key == "DGENRE") {
            disc.genre = value;
        } else if (key == "DTITLE") {
            disc.title = value;
        } else if (key.compare(0, 6, "TTITLE") == 0 && key.size() > 6) {
            char* end = nullptr;
            // "TTITLE3" gives index 3. Its title is set only when the key ends right after the
            // digits and the disc already has more than 3 tracks.
            const long n = std::strtol(key.c_str() + 6, &end, 10);
            if (*end == '\0' && n >= 0 && static_cast<size_t>(n) < disc.tracks.size()) disc.tracks[n].title = value;
        }
    }
    return true;
}

bool FreeDB::Query(std::vector<Match>& matches, const AudioCDInfo& disc, const std::string& server) {
    // A disc without tracks is refused before any request is sent.
    if (disc.tracks.empty()) {
        TRACE("@1 FreeDB::Query. CDInfo.tracks.size() == 0\r\n");
        return false;
    }
    std::string answer;
    return Fetch(server, QueryCommand(disc), answer) && ParseQueryAnswer(answer, matches);
}

bool FreeDB::Read(const Match& match, AudioCDInfo& disc, const std::string& server) {
    std::string answer;
    return Fetch(server, "cddb+read+" + Encoded(match.category) + "+" + Encoded(match.discID), answer) &&
           ParseReadAnswer(answer, disc);
}
