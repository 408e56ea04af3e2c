/*
 * Text helpers for fetched pages that change UTF-8 strings in place. Decoding looks for each
 * "&...;" of at most eight characters, reads it as a decimal number or looks it up in two name
 * tables, and writes the character back as UTF-8; HtmlToText drops tags first, then decodes and
 * trims. Trimming compares whole UTF-8 characters at both ends and falls back to single bytes on
 * broken sequences. ReplaceAll resumes after the text it wrote, and RemoveBetween resumes at the
 * point of the cut.
 */
#include "info/WebTextUtilities.h"

#include <cstring>

namespace {
// Latin-1 names of HTML 4 in code order (160..255), then the few others.
const char* const kLatin1Names[96] = {
    "nbsp;",   "iexcl;",  "cent;",   "pound;",  "curren;", "yen;",    "brvbar;", "sect;",
    "uml;",    "copy;",   "ordf;",   "laquo;",  "not;",    "shy;",    "reg;",    "macr;",
    "deg;",    "plusmn;", "sup2;",   "sup3;",   "acute;",  "micro;",  "para;",   "middot;",
    "cedil;",  "sup1;",   "ordm;",   "raquo;",  "frac14;", "frac12;", "frac34;", "iquest;",
    "Agrave;", "Aacute;", "Acirc;",  "Atilde;", "Auml;",   "Aring;",  "AElig;",  "Ccedil;",
    "Egrave;", "Eacute;", "Ecirc;",  "Euml;",   "Igrave;", "Iacute;", "Icirc;",  "Iuml;",
    "ETH;",    "Ntilde;", "Ograve;", "Oacute;", "Ocirc;",  "Otilde;", "Ouml;",   "times;",
    "Oslash;", "Ugrave;", "Uacute;", "Ucirc;",  "Uuml;",   "Yacute;", "THORN;",  "szlig;",
    "agrave;", "aacute;", "acirc;",  "atilde;", "auml;",   "aring;",  "aelig;",  "ccedil;",
    "egrave;", "eacute;", "ecirc;",  "euml;",   "igrave;", "iacute;", "icirc;",  "iuml;",
    "eth;",    "ntilde;", "ograve;", "oacute;", "ocirc;",  "otilde;", "ouml;",   "divide;",
    "oslash;", "ugrave;", "uacute;", "ucirc;",  "uuml;",   "yacute;", "thorn;",  "yuml;",
};
struct NamedChar {
    const char* name;
    unsigned code;
};
// The ";" is part of each name, as in the Latin-1 table, because the text looked up includes it.
const NamedChar kOtherNames[] = {
    {"quot;", 34},    {"amp;", 38},     {"apos;", 39},    {"lt;", 60},      {"gt;", 62},
    {"ndash;", 8211}, {"mdash;", 8212}, {"lsquo;", 8216}, {"rsquo;", 8217},
};

// Writes one to three bytes, which covers every code ReferencedChar returns (at most 0xFFFD).
// Example: 233 gives C3 A9, and 8212 gives E2 80 94.
void AppendUtf8(std::string& out, unsigned c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Character named by the reference text after "&" (n characters up to and including ";"),
// 0 when none.
unsigned ReferencedChar(std::string_view ref) {
    // Only "#" followed by a decimal digit is numeric; "#x41;" falls through to the name tables,
    // matches nothing there and gives 0.
    if (ref.size() >= 2 && ref[0] == '#' && ref[1] >= '0' && ref[1] <= '9') {
        unsigned value = 0;
        // Digits are read up to the ";" or the first non-digit. The caller's limit of eight
        // characters keeps this to at most six digits.
        for (size_t i = 1; i < ref.size() - 1 && ref[i] >= '0' && ref[i] <= '9'; ++i)
            value = value * 10 + static_cast<unsigned>(ref[i] - '0');  // at most 6 digits
        // Surrogate halves are not characters on their own: left as written.
        if (value >= 1 && value <= 0xFFFD && (value < 0xD800 || value > 0xDFFF)) return value;
        return 0;
    }
    // A name's position gives its code: index 73 ("eacute;") gives 160 + 73 = 233. Names compare
    // with case, so "Eacute;" is 201.
    for (int i = 0; i < 96; ++i)
        if (ref == kLatin1Names[i]) return 160u + static_cast<unsigned>(i);
    for (const NamedChar& named : kOtherNames)
        if (ref == named.name) return named.code;
    return 0;
}

bool InSet(std::string_view set, std::string_view ch) {
    for (size_t i = 0; i < set.size();) {
        size_t len = 1;
        const unsigned char lead = static_cast<unsigned char>(set[i]);
        // The lead byte gives each character's length, so a multi-byte character of the set is
        // compared whole rather than byte by byte.
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        if (set.substr(i, len) == ch) return true;
        i += len;
    }
    return false;
}

// Length of the UTF-8 character starting at text[i] (1 for a stray byte).
size_t CharLength(std::string_view text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end, or lacking continuation bytes, counts as one byte, so the
    // scans never step past the text.
    if (i + len > text.size()) return 1;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return len;
}
}  // namespace

int DecodeHtmlEntities(std::string& text) {
    int count = 0;
    size_t amp = text.find('&');
    while (amp != std::string::npos) {
        const size_t semi = text.find(';', amp + 1);
        if (semi == std::string::npos) break;
        const size_t other = text.find('&', amp + 1);
        // A second "&" before the ";" means this one starts no reference, and the scan moves to
        // the nearer one: in "a & b &amp;" only the last is decoded.
        if (other != std::string::npos && other < semi) {
            amp = other;
            continue;
        }
        const size_t n = semi - amp;
        size_t next = amp + 1;
        // n counts the name and its ";" ("&amp;" has n = 4); longer candidates are skipped without
        // a lookup.
        if (n <= 8) {
            if (const unsigned c = ReferencedChar(std::string_view(text).substr(amp + 1, n))) {
                std::string ch;
                AppendUtf8(ch, c);
                text.replace(amp, n + 1, ch);
                // Scanning resumes after the written character, so "&amp;lt;" becomes "&lt;" and
                // not "<".
                next = amp + ch.size();
                ++count;
            }
        }
        amp = text.find('&', next);
    }
    return count;
}

void HtmlToText(std::string& out, std::string_view html) {
    out.clear();
    const size_t zero = html.find('\0');
    if (zero != std::string_view::npos) html = html.substr(0, zero);
    bool inTag = false;
    // A ">" outside a tag is dropped too. Tags go before references are decoded, so "&lt;b&gt;"
    // ends as the text "<b>".
    for (char c : html) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) out += c;
    }
    if (out.empty()) return;
    DecodeHtmlEntities(out);
    TrimChars(out, " \t\n\r");
}

int UrlEncode(std::string& out, std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    out.reserve(out.size() + text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return 1;
}

void TrimChars(std::string& text, std::string_view chars) {
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t len = CharLength(text, begin);
        if (!InSet(chars, std::string_view(text).substr(begin, len))) break;
        begin += len;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const size_t len = CharLength(text, start);
        // If the character found does not end exactly at end, the sequence is broken and only the
        // last byte is tested.
        const size_t take = start + len == end ? len : 1;
        if (take == 1) start = end - 1;
        if (!InSet(chars, std::string_view(text).substr(start, take))) break;
        end = start;
    }
    text = text.substr(begin, end - begin);
}

int RemoveBetween(std::string& text, std::string_view start, std::string_view end) {
    // Empty markers would match everywhere, so nothing is removed.
    if (start.empty() || end.empty()) return 0;
    int count = 0;
    size_t from = 0;
    while (true) {
        const size_t s = text.find(start, from);
        if (s == std::string::npos) break;
        const size_t e = text.find(end, s + start.size());
        if (e == std::string::npos) break;
        text.erase(s, e + end.size() - s);
        // The search resumes where the cut was made, so a start that the join brings together is
        // still found. Example: "a<b>c<d>e" with "<" and ">" becomes "ace" and returns 2.
        from = s;
        ++count;
    }
    return count;
}

int ReplaceAll(std::string& text, std::string_view what, std::string_view by, int limit) {
    if (what.empty()) return 0;
    int count = 0;
    size_t at = text.find(what);
    while (at != std::string::npos && (limit <= 0 || count < limit)) {
        text.replace(at, what.size(), by);
        ++count;
        // The search resumes after the inserted text, so a replacement that contains what is not
        // replaced again: "aa" with "a" by "aa" gives "aaaa" and returns 2.
        at = text.find(what, at + by.size());
    }
    return count;
}
