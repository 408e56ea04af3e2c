#pragma once
// One INI file in memory: "[Section]" lines and "key=value" lines. Sections and keys
// compare case-insensitively (ASCII); every other line (comments, blank lines, lines the
// program does not know) is kept as it stands when the file is rewritten.
#include <string>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }

    // Reads the file; false when it cannot be opened (the content is then empty).
    bool Load();
    // Writes the whole content to a temporary file in the same folder (mode 0600), syncs
    // it and renames it over the file. False on any failure; the old file is then intact.
    bool Save() const;

    void Parse(const std::string& text);
    std::string Text() const;

    // The first matching key of the first matching section; false when absent.
    bool GetValue(const std::string& section, const std::string& key, std::string& out) const;
    // Replaces the value in place, or adds the key at the end of its section (the section
    // at the end of the file when there is none). Line breaks in the value become blanks,
    // so a value can never add lines to the file. True when the content changed.
    bool SetValue(const std::string& section, const std::string& key, const std::string& value);
    bool HasSection(const std::string& section) const;

    static bool EqualsNoCase(const std::string& a, const std::string& b);

private:
    struct Line {
        std::string text;     // the line as read (or as built for a new key)
        std::string section;  // for a section line: its name
        std::string key;      // for a key line: its key
        std::string value;    // for a key line: its value
        enum Kind { Other, Section, Key } kind = Other;
    };
    static Line ParseLine(const std::string& text);

    std::string m_path;
    std::vector<Line> m_lines;
};
