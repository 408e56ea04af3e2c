/*
 * Matches the last components of a path against a small pattern language, and builds file names
 * from tag values with the same codes. DecodeAs counts the folder boundaries in the pattern, takes
 * that many trailing path components and drops the extension. It then walks the pattern three
 * characters at a time ("$", code, divider), and ExtractAttribute cuts, trims and stores each
 * field in the public result members. ParseFileName tries the automatic list in order, and the
 * first match wins. BuildName substitutes values into a pattern; Rename moves the file to the
 * built name without replacing anything, and its callback overload moves the file back when
 * storing fails.
 */
#include "tagging/FileNameParser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "platform/taglib/TagNumber.h"

namespace {
// Besides ASCII whitespace, the no-break space (0xA0) and the ideographic space (0x3000) also
// count as blank.
bool IsBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0xA0 ||
           c == 0x3000;
}

// An all-blank field trims to an empty string.
std::u32string Trim(const std::u32string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Gives the UTF-8 text of one code point, for error messages.
std::string CharText(char32_t c) {
    std::string s;
    Utf8Text::Append(s, c);
    return s;
}

// Folder boundaries of a pattern are written "\" or "/"; paths use "/".
std::u32string NormalisePattern(const std::string& pattern) {
    std::u32string p = Utf8Text::Decode(pattern);
    for (char32_t& c : p)
        if (c == '\\') c = '/';
    return p;
}

// A name component made from a tag value: no folder separators, NUL or control characters.
std::string CleanValue(const std::string& value) {
    std::u32string s = Utf8Text::Decode(value);
    for (char32_t& c : s)
        if (c == '/' || c < 0x20 || c == 0x7F) c = '_';
    return Utf8Text::Encode(s);
}

// Moves without ever replacing an existing file. Returns 0 or an errno value.
int MoveNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    // These three errors mean the flag is unsupported, so other ways are tried. Any other error
    // ends the move, EEXIST included, which is what renameat2 gives for an existing target.
    if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP) return e;
    // The file system has no atomic no-replace rename: a hard link fails on an existing name.
    if (link(from.c_str(), to.c_str()) == 0) {
        // Both names now point at the file, and removing the old one completes the move. If that
        // fails, the new link is removed so the file keeps only its old name.
        if (unlink(from.c_str()) == 0) return 0;
        e = errno;
        unlink(to.c_str());
        return e;
    }
    e = errno;
    // The link failed because the target exists, which is the no-replace refusal.
    if (e == EEXIST) return e;
    // Only errors that mean hard links are unavailable fall through to the placeholder method.
    if (e != EPERM && e != EOPNOTSUPP && e != ENOSYS && e != EMLINK) return e;
    // No hard links either (FAT and the like): claim the name first, then move onto our claim.
    int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // The empty file only reserves the name, and rename then replaces this placeholder.
    close(fd);
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    e = errno;
    // The rename failed, so the placeholder is removed.
    unlink(to.c_str());
    return e;
}
}  // namespace

const std::vector<std::string>& FileNameParser::AutomaticPatterns() {
    // Tried in order, so patterns with more fields come before their shorter forms. "$t" is last:
    // with no divider it takes up to MaxFieldChars characters of any non-empty name. Patterns with
    // "\\" also need enough folders in the path.
    static const std::vector<std::string> patterns = {
        "$a-$l-$n-$t", "$a-$l-$n.$t", "$n-$a-$l-$t", "$a-$l-$t",     "$a-$n-$t",        "$n-$a-$t",
        "$a-$t",       "$a-$l\\$n-$t", "$a\\$l\\$n-$t", "$l\\$n.$t", "$n-$t",           "$n.$t",
        "$n $t",       "$a-$l\\$n $t", "$a-$l-$d\\$n $t", "$t"};
    return patterns;
}

const std::vector<std::string>& FileNameParser::RenamerPatterns() {
    // These are used with BuildName, which copies any text between codes. DecodeAs rejects them
    // because their dividers are longer than one character.
    static const std::vector<std::string> patterns = {"$a - $l - $n - $t", "$a - $l - $t", "$a - $t",
                                                      "$l - $n - $t",      "$l - $t",      "$n - $a - $t",
                                                      "$n - $t",           "$n $t"};
    return patterns;
}

// Leaves m_lastError alone, so the reason set by a Fail survives the Clear.
void FileNameParser::Clear() {
    Artist.clear();
    Album.clear();
    Title.clear();
    TrackNo = 0;
    Year = 0;
    m_matchedPattern.clear();
}

// Returns 0 so that int-returning methods can write "return Fail(...)".
int FileNameParser::Fail(const std::string& reason) {
    m_lastError = reason;
    return 0;
}

int FileNameParser::ParseFileName(const std::string& path) {
    Clear();
    // Checks the whole path, so a dot in a folder name passes. DecodeAs then keeps a name without
    // a dot whole.
    if (path.find('.') == std::string::npos) return Fail("the path has no extension");
    // Each DecodeAs clears the results first, so a pattern that fails leaves no fields behind for
    // the next one.
    for (const std::string& pattern : AutomaticPatterns()) {
        if (DecodeAs(path, pattern)) {
            TRACE("@4FileNameParser::ParseFileName [Automatic matched pattern: %s] %s\r\n", pattern.c_str(),
                  path.c_str());
            return 1;
        }
    }
    // The reason from the last pattern tried is replaced by this generic one.
    Clear();
    return Fail("no automatic pattern matches the name");
}

int FileNameParser::ParseFileName(const std::string& path, const std::string& pattern) {
    Clear();
    if (path.find('.') == std::string::npos) return Fail("the path has no extension");
    // On failure, LastError holds the reason set by DecodeAs or ExtractAttribute.
    return DecodeAs(path, pattern);
}

int FileNameParser::DecodeAs(const std::string& path, const std::string& patternText) {
    Clear();
    // Clears the error so that a reason from an earlier call does not survive a match.
    m_lastError.clear();
    const std::u32string pattern = NormalisePattern(patternText);
    // A valid pattern has 2 + 3k characters: "$a" has 2 and "$a-$t" has 5.
    if (pattern.size() < 2 || (pattern.size() - 2) % 3 != 0) {
        // Name the first syntax fault when there is one ("$a - $t" lacks a "$" after one divider).
        for (size_t i = 0; i < pattern.size(); i += 3) {
            if (pattern[i] != '$') {
                TRACE("@1 FileNameParser::DecodeAs pattern has an illegal syntax (missing $)\r\n");
                return Fail("missing $");
            }
            if (i + 1 >= pattern.size()) {
                TRACE("@1 FileNameParser::DecodeAs pattern has an illegal syntax (missing id)\r\n");
                return Fail("missing id");
            }
        }
        TRACE("@1 FileNameParser::DecodeAs pattern is not valid\r\n");
        return Fail("pattern is not valid");
    }

    // There is one path component per folder boundary plus the file name, so "$a\\$l\\$n-$t" gives
    // 3.
    size_t levels = 1;
    for (char32_t c : pattern)
        if (c == '/') ++levels;
    const std::u32string fullPath = Utf8Text::Decode(path);
    size_t start = fullPath.size();
    for (size_t k = 0; k < levels; ++k) {
        // Finds the levels-th '/' from the end. For "/m/A/B/01-x.mp3" with 3 levels, text becomes
        // "A/B/01-x.mp3", and the pattern's '/' dividers line up with the path's. A path with
        // fewer '/' than levels fails, so a bare name with no '/' matches no pattern.
        size_t slash = start == 0 ? std::u32string::npos : fullPath.rfind(U'/', start - 1);
        if (slash == std::u32string::npos) {
            TRACE("@2 FileNameParser::DecodeAs Not matching (dirDividers)\r\n");
            return Fail("the path has fewer folders than the pattern");
        }
        start = slash;
    }
    std::u32string text = fullPath.substr(start + 1);
    // Cuts at the last dot, so "x.y.mp3" leaves "x.y".
    size_t dot = text.rfind(U'.');
    if (dot == std::u32string::npos)
        TRACE("@2 FileNameParser::DecodeAs Filename does not have an extension (proceeding)\r\n");
    else
        text.resize(dot);

    // pos counts the characters of text consumed so far, and i is the start of the current field
    // in the pattern.
    size_t pos = 0;
    size_t i = 0;
    while (true) {
        if (i >= pattern.size()) break;  // ran past the last divider: matched
        if (pattern[i] != '$') {
            TRACE("@1 FileNameParser::DecodeAs pattern has an illegal syntax (missing $)\r\n");
            Clear();
            return Fail("missing $");
        }
        if (i + 1 >= pattern.size()) {
            TRACE("@1 FileNameParser::DecodeAs pattern has an illegal syntax (missing id)\r\n");
            Clear();
            return Fail("missing id");
        }
        const char32_t code = pattern[i + 1];
        // The last field has no divider (0) and runs to the end of the text. Trace "$n-$t" on
        // "03-Song": n takes "03" and consumes 3, then t takes "Song".
        const char32_t divider = i + 2 < pattern.size() ? pattern[i + 2] : 0;
        // Once pos is past the end, an empty text is passed so that ExtractAttribute fails with
        // "nothing left".
        int used = ExtractAttribute(code, divider, pos < text.size() ? text.substr(pos) : std::u32string());
        if (used == 0) {
            TRACE("@1 FileNameParser::DecodeAs Pattern:'%s' Filename:'%s' failed\r\n", patternText.c_str(),
                  path.c_str());
            Clear();
            return 0;  // ExtractAttribute named the reason
        }
        // The last field has been read, so the whole pattern matched.
        if (divider == 0) break;
        pos += static_cast<size_t>(used);
        i += 3;
    }
    // Stores the pattern as given, with its backslashes, not the normalised form.
    m_matchedPattern = patternText;
    m_lastError.clear();
    return 1;
}

int FileNameParser::ExtractAttribute(char32_t code, char32_t divider, const std::u32string& text) {
    if (text.empty()) return Fail("nothing left of the name for $" + CharText(code));
    std::u32string field;
    if (divider != 0) {
        size_t at = text.find(divider);
        // The divider must be at a position of at most MaxFieldChars, so a field holds no more
        // than 99 characters.
        if (at == std::u32string::npos || at > MaxFieldChars) {
            std::string d = CharText(divider);
            TRACE("@3 FileNameParser::ExtractAttribute. Divider '%s' not found\r\n", d.c_str());
            return Fail("Divider '" + d + "' not found");
        }
        field = text.substr(0, at);
    } else {
        // The last field keeps at most 99 characters, and anything after them is dropped without
        // failing.
        field = text.substr(0, MaxFieldChars);
    }
    // The +1 counts the divider, and it also keeps an empty field (two dividers in a row) from
    // returning 0, which would read as failure. The count uses the untrimmed field.
    const int consumed = static_cast<int>(field.size()) + 1;
    const std::u32string value = Trim(field);
    switch (code) {
    case 'a':
        Artist = Utf8Text::Encode(value);
        return consumed;
    case 'l':
        Album = Utf8Text::Encode(value);
        return consumed;
    case 't':
        Title = Utf8Text::Encode(value);
        return consumed;
    // The "d" field is consumed but not stored.
    case 'd':
        return consumed;
    case 'n':
    case 'y': {
        // A field that LeadingNumber reads as 0 fails the whole match, so number fields need a
        // positive number.
        int v = LeadingNumber(Utf8Text::Encode(value));
        if (v == 0) return Fail(code == 'n' ? "no track number" : "no year");
        (code == 'n' ? TrackNo : Year) = v;
        return consumed;
    }
    // An unknown code fails the match.
    default: {
        std::string c = CharText(code);
        TRACE("@1 FileNameParser::ExtractAttribute. Invalid code '%s'\r\n", c.c_str());
        return Fail("Invalid code '" + c + "'");
    }
    }
}

std::string FileNameParser::BuildName(const std::string& patternText, const NameValues& v, size_t maxChars) {
    const std::u32string pattern = Utf8Text::Decode(patternText);
    // A missing title turns $n and $y into placeholders even when their numbers are set.
    const bool hasTitle = !v.title.empty();
    std::u32string out;
    auto put = [&](const std::u32string& s) {
        // put refuses a piece that would pass maxChars instead of cutting it. With the default
        // maxChars, nothing is refused.
        if (out.size() + s.size() > maxChars) return false;
        out += s;
        return true;
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        // A "$" at the end, or before an unknown code, falls through and is copied as text.
        if (c == '$' && i + 1 < pattern.size()) {
            std::string value;
            bool known = true;
            char buf[16];
            switch (pattern[i + 1]) {
            case 'a': value = v.artist.empty() ? "<artist>" : CleanValue(v.artist); break;
            case 'l': value = v.album.empty() ? "<album>" : CleanValue(v.album); break;
            case 't': value = hasTitle ? CleanValue(v.title) : "<title>"; break;
            case 'd': value = v.discard.empty() ? "<discard>" : CleanValue(v.discard); break;
            case 'n':
                if (hasTitle && v.trackNo > 0) {
                    // "%02d" pads to two digits (3 gives "03", 123 stays "123").
                    snprintf(buf, sizeof buf, "%02d", v.trackNo);
                    value = buf;
                } else {
                    value = "<track no>";
                }
                break;
            case 'y':
                if (hasTitle && v.year > 0) {
                    snprintf(buf, sizeof buf, "%d", v.year);
                    value = buf;
                } else {
                    value = "<year>";
                }
                break;
            default: known = false;
            }
            if (known) {
                // A value that does not fit is left out; its code stays where it was.
                if (!put(Utf8Text::Decode(value)) && !put(pattern.substr(i, 2))) break;
                // Skips the code letter, which has already been handled.
                ++i;
                continue;
            }
        }
        // Once any character does not fit, the rest of the pattern is dropped.
        if (!put(std::u32string(1, c))) break;
    }
    return Utf8Text::Encode(out);
}

bool FileNameParser::Rename(const std::string& oldPath, const std::string& pattern, const NameValues& values,
                            std::string& newPath, std::string* error) {
    auto fail = [&](const std::string& why) {
        TRACE("@1 FileNameParser::Rename. %s: %s\r\n", why.c_str(), oldPath.c_str());
        if (error) *error = why;
        return false;
    };
    newPath.clear();
    // Without a '/' there is no folder to keep.
    const size_t slash = oldPath.rfind('/');
    if (slash == std::string::npos) return fail("the path has no folder");
    const std::string name = oldPath.substr(slash + 1);
    // The extension is searched in the file name only, so dots in folders do not count.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return fail("the file has no extension");
    // Inserted values already have '/' replaced, so only the pattern itself could name a folder.
    if (pattern.find('/') != std::string::npos || pattern.find('\\') != std::string::npos)
        return fail("the pattern names a folder");
    const std::string stem = BuildName(pattern, values);
    if (stem.empty() || stem == "." || stem == "..") return fail("the new name would be '" + stem + "'");
    // Keeps the folder with its trailing '/' and the extension with its dot.
    const std::string target = oldPath.substr(0, slash + 1) + stem + name.substr(dot);
    // Without this check, MoveNoReplace would find the file itself at the target and fail with
    // EEXIST.
    if (target == oldPath) {
        newPath = target;
        return true;
    }
    int e = MoveNoReplace(oldPath, target);
    if (e == EEXIST) return fail("'" + target + "' already exists");
    if (e != 0) return fail(std::string(strerror(e)) + " (to '" + target + "')");
    newPath = target;
    return true;
}

bool FileNameParser::Rename(const std::string& oldPath, const std::string& pattern, const NameValues& values,
                            const std::function<bool(const std::string& newPath)>& store, std::string& newPath,
                            std::string* error) {
    if (!Rename(oldPath, pattern, values, newPath, error)) return false;
    // There is nothing to undo when the name is unchanged, no store is given, or store succeeded.
    if (newPath == oldPath || !store || store(newPath)) return true;
    // Also refuses to replace anything. If the old name was taken in the meantime, the file stays
    // at newPath.
    const int e = MoveNoReplace(newPath, oldPath);
    const std::string why = e == 0 ? "the library could not be updated; the file keeps its old name"
                                   : "the library could not be updated, and moving the file back to its old name failed: " +
                                         std::string(strerror(e)) + " (it is now '" + newPath + "')";
    TRACE("@1 FileNameParser::Rename. %s: %s\r\n", why.c_str(), oldPath.c_str());
    if (error) *error = why;
    // newPath tells where the file really is: the old path after a successful move back, otherwise
    // the new one.
    if (e == 0) newPath = oldPath;
    return false;
}
