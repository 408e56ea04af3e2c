/*
 * Holds an INI file as a vector of parsed lines that keep their original text, so a rewrite
 * reproduces every line not changed through SetValue. Load reads the file, and Parse splits it
 * into lines and strips leading byte-order marks. GetValue and SetValue search those lines. Text
 * joins them back with LF endings for Save, which hands them to AtomicFile with mode 0600.
 */
#include "core/IniFile.h"

#include "core/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Only A to Z are folded; bytes of UTF-8 sequences compare exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool IniFile::EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

IniFile::Line IniFile::ParseLine(const std::string& text) {
    Line line;
    line.text = text;
    std::string t = Trim(text);
    // Comment markers count after leading blanks too: "  ; x" is a comment.
    if (t.empty() || t[0] == ';' || t[0] == '#') return line;
    if (t[0] == '[') {
        // A "[" without "]" stays an Other line. Anything after the "]" is ignored, so "[Main] ;
        // note" names the section "Main".
        size_t close = t.find(']');
        if (close != std::string::npos) {
            line.kind = Line::Section;
            line.section = Trim(t.substr(1, close - 1));
        }
        return line;
    }
    size_t eq = t.find('=');
    // "=x" has an empty key and is kept as an Other line.
    if (eq == std::string::npos || eq == 0) return line;
    line.kind = Line::Key;
    line.key = Trim(t.substr(0, eq));
    // Both sides are trimmed: "volume = 7 " gives key "volume" and value "7".
    line.value = Trim(t.substr(eq + 1));
    return line;
}

void IniFile::Parse(const std::string& text) {
    m_lines.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // Only one trailing \r is dropped per line, so CRLF files parse like LF files. A final \n
        // adds no empty last line, because pos then equals the size.
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        m_lines.push_back(ParseLine(raw));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    // A UTF-8 byte-order mark written by another editor does not belong to the first line.
    // Every leading mark goes: Text() writes none back, so a second one left here would be
    // stripped on the next read and the line would change meaning after a save.
    if (!m_lines.empty() && m_lines[0].text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        size_t skip = 0;
        while (m_lines[0].text.compare(skip, 3, "\xEF\xBB\xBF") == 0) skip += 3;
        m_lines[0] = ParseLine(m_lines[0].text.substr(skip));
    }
}

std::string IniFile::Text() const {
    std::string out;
    for (const Line& line : m_lines) {
        out += line.text;
        // Every line ends with LF, so a CRLF file is written back with LF endings and gains a
        // final newline.
        out += '\n';
    }
    return out;
}

bool IniFile::Load() {
    // Cleared first, so a missing file leaves an empty content to which SetValue can still add.
    m_lines.clear();
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    Parse(ss.str());
    return true;
}

bool IniFile::Save() const {
    return !m_path.empty() && AtomicFile::Write(m_path, Text(), 0600);
}

bool IniFile::GetValue(const std::string& section, const std::string& key, std::string& out) const {
    bool inSection = false;
    bool seenSection = false;
    for (const Line& line : m_lines) {
        if (line.kind == Line::Section) {
            // Only the first section of a name counts, as with the classic profile API.
            if (inSection) return false;
            inSection = !seenSection && EqualsNoCase(line.section, section);
            seenSection = seenSection || inSection;
        } else if (inSection && line.kind == Line::Key && EqualsNoCase(line.key, key)) {
            out = line.value;
            return true;
        }
    }
    return false;
}

bool IniFile::HasSection(const std::string& section) const {
    for (const Line& line : m_lines)
        if (line.kind == Line::Section && EqualsNoCase(line.section, section)) return true;
    return false;
}

bool IniFile::SetValue(const std::string& section, const std::string& key, const std::string& rawValue) {
    std::string value = rawValue;
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    // A key or section that would not read back as itself is refused.
    Line fresh = ParseLine(key + "=" + value);
    // Parsing "key=value" back catches keys holding "=" or starting with ";", "#" or "[", which
    // would read as something else. Blanks around the key pass, since the parsed key is compared
    // with the trimmed one.
    if (fresh.kind != Line::Key || fresh.key != Trim(key) || key.find_first_of("\r\n") != std::string::npos)
        return false;
    Line head = ParseLine("[" + section + "]");
    // A section name holding "]" would read back shorter ("a]b" as "a") and is refused.
    if (head.kind != Line::Section || head.section != Trim(section) || section.find_first_of("\r\n") != std::string::npos)
        return false;

    // Locate the first section of that name and the key inside it.
    size_t sectionLine = m_lines.size();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Section && EqualsNoCase(m_lines[i].section, section)) {
            sectionLine = i;
            break;
        }
    }
    if (sectionLine == m_lines.size()) {
        // A new section goes at the very end of the file, with no blank line before it.
        m_lines.push_back(head);
        m_lines.push_back(fresh);
        return true;
    }
    size_t lastContent = sectionLine;  // last key or foreign non-blank line of the section
    size_t i = sectionLine + 1;
    for (; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i) {
        Line& line = m_lines[i];
        if (line.kind == Line::Key && EqualsNoCase(line.key, key)) {
            // Values compare after trimming, so writing " 7" over "7" changes nothing and returns
            // false.
            if (line.value == fresh.value) return false;
            // The existing key's spelling is kept. The value is written as given, blanks included,
            // with line breaks already turned into blanks.
            line.text = line.key + "=" + value;
            line.value = fresh.value;
            return true;
        }
        // Comments count as content but blank lines do not, so a new key lands after the last key
        // or comment and before the blank lines that end the section. In "[A]\nx=1\n\n[B]", adding
        // y to A gives "x=1", then "y=...", then the blank line.
        if (!Trim(line.text).empty()) lastContent = i;
    }
    m_lines.insert(m_lines.begin() + long(lastContent + 1), fresh);
    return true;
}
