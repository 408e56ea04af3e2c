/*
 * Streams parser callbacks into FullTrackRecord values. StartElement and EndElement count nesting
 * depth through a three-state machine: it waits for the collection element, then opens a record at
 * the first matching element and keeps one Open entry per element nested inside that record. Text
 * collects character data into the innermost open element, and EndRun settles that element's text
 * whenever a child starts or the element ends. When a field closes, ReadField stores its text into
 * m_record by local name; when the record closes, the record goes to the sink and is reset, and
 * Flush does the same for a record cut short.
 */
#include "library/TrackXmlReader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Compares in ASCII without regard to case; the unsigned char casts keep tolower defined for bytes
// above 127.
bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b))) return false;
    // Equal only when both strings end together, so "track" does not match "trackname".
    return *a == *b;
}

// The element's name without a namespace prefix.
const char* LocalName(const char* name) {
    // The last colon wins: "a:b:c" gives "c".
    const char* colon = strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsNamed(const char* name, const char* wanted) { return EqualsNoCase(LocalName(name), wanted); }

// Decimal text to an integer the way the format has always been read: leading blanks,
// a sign, digits up to the first other character; anything else is 0.
int ToInt(const std::string& s) {
    errno = 0;
    long long v = strtoll(s.c_str(), nullptr, 10);
    // Clamps to int: "99999999999" gives INT_MAX, "  -12abc" gives -12, and "abc" gives 0.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A path written percent-encoded (encoding="percent") back to the file system's bytes.
std::string DecodePercent(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int hi, lo;
        // Only a '%' followed by two hex digits is decoded, e.g. "a%20b" gives 'a', the byte
        // 2*16+0=32, then 'b'; a short or malformed escape such as "%4" at the end or "%zz" is
        // copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && (hi = HexValue(text[i + 1])) >= 0 &&
            (lo = HexValue(text[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Empty text counts as all space, so an empty run never becomes an element's text.
bool AllSpace(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// Moves the text into the record field that the local name selects; an unknown name leaves the
// record unchanged, and only the location is percent-decoded.
void ReadField(const char* name, std::string& text, bool percent, FullTrackRecord& r) {
    const char* n = LocalName(name);
    if (EqualsNoCase(n, "trackname")) r.track.name = std::move(text);
    else if (EqualsNoCase(n, "tracklocation")) r.track.location = percent ? DecodePercent(text) : std::move(text);
    else if (EqualsNoCase(n, "trackbitrate")) r.track.bitrate = ToInt(text);
    else if (EqualsNoCase(n, "trackduration")) r.track.duration = ToInt(text);
    else if (EqualsNoCase(n, "tracksize")) r.track.size = ToInt(text);
    else if (EqualsNoCase(n, "tracktrackNo")) r.track.trackNo = ToInt(text);
    else if (EqualsNoCase(n, "trackyear")) r.track.year = ToInt(text);
    else if (EqualsNoCase(n, "trackrating")) r.track.rating = ToInt(text);
    else if (EqualsNoCase(n, "albumname")) r.album.name = std::move(text);
    else if (EqualsNoCase(n, "albumrating")) r.album.rating = ToInt(text);
    else if (EqualsNoCase(n, "albumyear")) r.album.year = ToInt(text);
    else if (EqualsNoCase(n, "artistname")) r.artist.name = std::move(text);
    else if (EqualsNoCase(n, "artistrating")) r.artist.rating = ToInt(text);
    else if (EqualsNoCase(n, "genrename")) r.genre.name = std::move(text);
    // Dates, counts and the collection fields are not read back.
}

bool IsPercent(const char** attributes) {
    // Attributes come as name, value pairs ending in a null; the first encoding attribute decides,
    // and a null list means no encoding.
    for (const char** a = attributes; a && a[0] && a[1]; a += 2)
        if (EqualsNoCase(LocalName(a[0]), "encoding")) return EqualsNoCase(a[1], "percent");
    return false;
}

}  // namespace

void TrackXmlReader::EndRun(Open& e) {
    // Only the first run holding a non-blank character is kept and a blank run is dropped, e.g.
    // <trackname>  <x/>Song</trackname> yields "Song".
    if (!e.hasText && !AllSpace(e.run)) {
        e.text = std::move(e.run);
        e.hasText = true;
    }
    e.run.clear();
}

void TrackXmlReader::StartElement(const char* name, const char** attributes) {
    ++m_depth;
    if (m_state == BeforeCollection) {
        if (IsNamed(name, "fulltrackcollection")) {
            m_state = InCollection;
            m_collectionDepth = m_depth;
        }
        return;
    }
    if (m_state != InCollection) return;
    if (m_recordDepth == 0) {
        if (IsNamed(name, "fulltrackrecord")) {
            m_recordDepth = m_depth;
            m_record = FullTrackRecord();
        }
        return;
    }
    // A record's own subtree holds fields, not records.
    if (!m_open.empty()) EndRun(m_open.back());
    m_open.emplace_back();
    m_open.back().percent = IsPercent(attributes);
}

void TrackXmlReader::EndElement(const char* name) {
    // depth is the closing element's own level, taken before the decrement so it compares with the
    // levels stored in StartElement.
    const long depth = m_depth--;
    if (m_state != InCollection) return;
    // Any element below the record closes as a field, nested ones included.
    if (m_recordDepth != 0 && depth > m_recordDepth && !m_open.empty()) {
        Open& e = m_open.back();
        EndRun(e);
        ReadField(name, e.text, e.percent, m_record);
        m_open.pop_back();
        return;
    }
    if (depth == m_recordDepth) {
        m_recordDepth = 0;
        m_sink(std::move(m_record));
        m_record = FullTrackRecord();
        return;
    }
    // Once the collection closes, every later element is ignored.
    if (depth == m_collectionDepth) m_state = AfterCollection;
}

void TrackXmlReader::Text(const char* text, size_t length) {
    if (m_recordDepth != 0 && !m_open.empty() && !m_open.back().hasText) m_open.back().run.append(text, length);
}

void TrackXmlReader::Flush() {
    if (m_recordDepth == 0) return;
    m_recordDepth = 0;
    m_open.clear();
    m_sink(std::move(m_record));
    m_record = FullTrackRecord();
}
