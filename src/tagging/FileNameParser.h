#pragma once
// Cuts artist, album, title, track number and year out of a path with a small pattern
// language ("$a-$l\$n-$t"), and builds file names from tag values with the same codes.
//
// A pattern is "$" + code fields, each but the last followed by exactly one divider
// character (any character; "\" and "/" both mean a folder boundary). Codes: a artist,
// l album, t title, n track number, y year, d discard. Texts are UTF-8; lengths and
// positions count characters (code points).
//
// An instance holds the result of its last match; use one per thread.
#include <functional>
#include <string>
#include <vector>

class FileNameParser {
public:
    static constexpr size_t MaxFieldChars = 99;

    // Results of the last attempt; all cleared at the start of every attempt.
    std::string Artist;
    std::string Album;
    std::string Title;
    int TrackNo = 0;
    int Year = 0;

    // Automatic pattern list, tried in order. 1 on a match, 0 otherwise (also for a
    // path without any ".").
    int ParseFileName(const std::string& path);
    // With an explicit pattern: DecodeAs(path, pattern) once the path has a ".".
    int ParseFileName(const std::string& path, const std::string& pattern);
    // Matches the last components of the path against the pattern. 1 on a match.
    int DecodeAs(const std::string& path, const std::string& pattern);
    // Cuts one field of the given code from the text up to the divider (0: no divider,
    // the field runs to the end). Returns the characters consumed including the
    // divider, 0 on failure.
    int ExtractAttribute(char32_t code, char32_t divider, const std::u32string& text);

    // Short reason of the last failure, e.g. "missing $", "Invalid code 'x'",
    // "Divider '-' not found"; empty after a success.
    const std::string& LastError() const { return m_lastError; }
    // The pattern that matched last (automatic or explicit).
    const std::string& MatchedPattern() const { return m_matchedPattern; }

    static const std::vector<std::string>& AutomaticPatterns();  // 16 patterns
    static const std::vector<std::string>& RenamerPatterns();    // 8 patterns

    // Values a name is built from. Empty texts and zero numbers are "missing".
    struct NameValues {
        std::string artist;
        std::string album;
        std::string title;
        std::string discard;
        int trackNo = 0;
        int year = 0;
    };
    // Replaces "$a" "$l" "$n" "$t" "$y" "$d" in one pass over the pattern (text inside
    // an inserted value is never read as a code). Missing values become "<artist>",
    // "<album>", "<track no>", "<title>", "<year>", "<discard>"; the track number is
    // written "%02d"; track number and year count only when a title is given. Inside
    // inserted values "/", NUL and control characters become "_". A value that would
    // make the name longer than maxChars characters is left out, its code kept.
    static std::string BuildName(const std::string& pattern, const NameValues& values,
                                 size_t maxChars = static_cast<size_t>(-1));

    // Renames the file to BuildName(pattern) + its old extension in the same folder.
    // Refuses an empty, "." or ".." name and a pattern that names a folder; never
    // replaces an existing file. On success newPath holds the new path; on failure
    // error (if given) says why.
    static bool Rename(const std::string& oldPath, const std::string& pattern, const NameValues& values,
                       std::string& newPath, std::string* error = nullptr);
    // Rename, then store(newPath) so the library follows the file. When store fails the
    // file is moved back and the result is false: file and library always agree.
    static bool Rename(const std::string& oldPath, const std::string& pattern, const NameValues& values,
                       const std::function<bool(const std::string& newPath)>& store, std::string& newPath,
                       std::string* error = nullptr);

private:
    void Clear();
    int Fail(const std::string& reason);
    std::string m_lastError;
    std::string m_matchedPattern;
};
