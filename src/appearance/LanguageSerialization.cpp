/*
 * Turns language file bytes into translations and back. LoadLanguageFile reads a file whole,
 * decodes it to UTF-8 and splits it into non-empty lines. GetLanguageStrings takes the numbered
 * texts from those lines and GetLanguageInfo takes the "@" fields, both undoing escapes with
 * Unescape. BuildTemplate goes the other way: it writes the instructions, the info fields and a
 * line pair per built-in text through Escape, and WriteUtf16File stores the result as UTF-16LE. No
 * state is kept between calls.
 */
#include "appearance/LanguageSerialization.h"

#include "appearance/BuiltInStrings.h"
#include "core/AtomicFile.h"
#include "core/Qlog.h"
#include "core/TextEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the raw bytes. Only a stream failure counts as an error, so an empty file gives true with
// an empty out.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    out = ss.str();
    return true;
}

// The file name without its folder and last extension: "Langs/el.lng" gives "el", and a name
// without "/" is used whole. ".lng" stays ".lng", because a dot at position 0 is not taken as an
// extension.
std::string FileTitle(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

const char* const kInstructions =
    "#**************How To Translate**************\r\n"
    "#1. All the lines that start with '#' are comments and will be ignored\r\n"
    "#2. The lines that starts with @ store info about the tranlation file. Specifically:\r\n"
    "#   @NAME=Language Name in English.\r\n"
    "#   @LOCALIZEDNAME=Native Language Name.\r\n"
    "#   @AUTH=Author Name.\r\n"
    "#   @EMAIL=Author's Email\r\n"
    "#   @DESC=Description of this language file\r\n"
    "#   @WWW=Author's WebSite\r\n"
    "#   @VERSION=Language File Version\r\n"
    "#   @BUILD=Program's build that this translation is based on\r\n"
    "#   @AUTOUPDATEURL= (future feature that will support live lang pack update)\r\n"
    "#3. All The following lines which start with (number)= are the ones that you\r\n"
    "#   must translate. Untranslated strings are initially commented.\r\n"
    "#   Already translated strings are (optionally) kept for reference as a comment\r\n"
    "#   CAUTION!!!\r\n"
    "#   Translation strings are ONE-LINERS.\r\n"
    "#   DO NOT CHANGE %s (strings) %d (integers) and other %_ as they placeholders.\r\n"
    "#   DO NOT CHANGE the numbers before the'='.\r\n"
    "#   Watch for special characters like '\\r\\n' or '\\n' which means new line.\r\n"
    "#   Take care of the HTML Tags.\r\n"
    "\r\n";

}  // namespace

bool LanguageSerialization::Decode(const std::string& bytes, std::string& utf8) {
    if (bytes.size() <= 4) return false;
    utf8 = TextEncoding::DecodeFile(bytes);
    return true;
}

// A run of CR and LF counts as one break, so blank lines vanish: "a\r\n\r\nb" gives {"a", "b"}. No
// returned line is ever empty, which lets the parsers read line[0] without a check.
std::vector<std::string> LanguageSerialization::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            lines.push_back(text.substr(i));
            break;
        }
        // end can equal i only when the text begins with CR or LF; every later pass starts after a
        // skipped run.
        if (end > i) lines.push_back(text.substr(i, end - i));
        i = text.find_first_not_of("\r\n", end);
        if (i == std::string::npos) break;
    }
    return lines;
}

// Only \r, \n and \t are changed. Any other backslash, including a trailing one, is copied as it
// stands.
std::string LanguageSerialization::Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if (n == 'r' || n == 'n' || n == 't') {
                out += n == 'r' ? '\r' : n == 'n' ? '\n' : '\t';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string LanguageSerialization::Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

void LanguageSerialization::GetLanguageStrings(const std::vector<std::string>& lines, ILanguage& language) {
    for (const std::string& line : lines) {
        // Comments and info lines are skipped before the "=" check, so they never end the scan.
        if (line[0] == '#' || line[0] == '@') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) break;
        // The number must be 1 to 5 decimal digits, so it stays below 100000 and cannot overflow.
        // "12=x" gives 12; "1a=x", "123456=x" and "0=x" are logged and skipped.
        bool good = eq > 0 && eq <= 5;
        int number = 0;
        for (size_t k = 0; good && k < eq; ++k) {
            if (line[k] < '0' || line[k] > '9') good = false;
            else number = number * 10 + (line[k] - '0');
        }
        if (!good || number <= 0) {
            TRACE("@1LanguageSerialization::GetLanguageStrings. LngFile error. Near:'%.20s'\r", line.c_str());
            continue;
        }
        // A repeated number overwrites the earlier text through SetString. The value may be empty.
        language.SetString(number, Unescape(line.substr(eq + 1)));
    }
}

void LanguageSerialization::GetLanguageInfo(const std::vector<std::string>& lines, LanguageInfo& info) {
    for (const std::string& line : lines) {
        if (line[0] != '@') continue;
        const size_t eq = line.find('=');
        // An info line with no "=" or with an empty value is logged and left out, so that field
        // keeps its earlier value.
        if (eq == std::string::npos || eq + 1 >= line.size()) {
            TRACE("@1CLanguage::LoadLanguageFile War: (Unknown info field). Near:'%.20s'\r", line.c_str());
            continue;
        }
        const std::string key = line.substr(1, eq - 1);
        // Keys longer than 20 characters are dropped without a log.
        if (key.size() > 20) continue;
        const std::string value = Unescape(line.substr(eq + 1));
        // An unknown key is only logged. BUILD goes through atoi, so text that is not a number
        // gives 0.
        if (key == "NAME") info.name = value;
        else if (key == "LOCALIZEDNAME") info.localizedName = value;
        else if (key == "AUTH") info.author = value;
        else if (key == "EMAIL") info.email = value;
        else if (key == "WWW") info.www = value;
        else if (key == "DESC") info.description = value;
        else if (key == "VERSION") info.version = value;
        else if (key == "AUTOUPDATEURL") info.autoUpdateURL = value;
        else if (key == "BUILD") info.build = atoi(value.c_str());
        else TRACE("LanguageManager::LoadLanguageInfoPriv. Unknown Key: '%s'\r\n", key.c_str());
    }
}

bool LanguageSerialization::LoadLanguageFile(const std::string& path, ILanguage& language, bool headerOnly) {
    // Installed language files are read only; reading is all that is needed.
    if (access(path.c_str(), R_OK) != 0) return false;
    // Only a regular file is read; a folder or device is refused before it is opened.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string bytes, text;
    if (!ReadWholeFile(path, bytes) || !Decode(bytes, text)) return false;
    const std::vector<std::string> lines = SplitLines(text);
    // Clearing waits until the file has been read and decoded, so any failure above leaves the
    // language as it was. With headerOnly the texts are still cleared.
    language.Clear();
    if (!headerOnly) GetLanguageStrings(lines, language);
    LanguageInfo& info = language.GetInfo();
    // The info is reset and named after the file title first, so a file without @NAME is listed
    // as, e.g., "el". A later @NAME line replaces that name.
    info = LanguageInfo();
    info.name = FileTitle(path);
    info.path = path;
    GetLanguageInfo(lines, info);
    return true;
}

std::string LanguageSerialization::BuildTemplate(ILanguage* included) {
    std::string out = kInstructions;
    LanguageInfo empty;
    // Without an included language, every info field is written from a default LanguageInfo.
    const LanguageInfo& info = included ? included->GetInfo() : empty;
    const auto infoLine = [&out](const char* key, const std::string& value) {
        out += "@";
        out += key;
        out += "=";
        out += Escape(value);
        out += "\r\n";
    };
    infoLine("NAME", info.name);
    infoLine("LOCALIZEDNAME", info.localizedName);
    infoLine("AUTH", info.author);
    infoLine("EMAIL", info.email);
    infoLine("DESC", info.description);
    infoLine("WWW", info.www);
    infoLine("VERSION", info.version);
    // Without an included language BUILD is left empty rather than written as the default's
    // number.
    infoLine("BUILD", included ? std::to_string(info.build) : std::string());
    infoLine("AUTOUPDATEURL", info.autoUpdateURL);
    out += "\r\n";
    // Number 0 is never a valid text line for the reader, so it is not offered.
    for (int id = 1; id <= BuiltInStrings::kMaxId; ++id) {
        const char* builtIn = BuiltInStrings::Get(id);
        // Numbers without a built-in text get no lines, so the template lists only the texts the
        // program has.
        if (!builtIn) continue;
        const std::string number = std::to_string(id);
        // The reference line starts with "#", so reading the template back loads only the
        // uncommented translations below it.
        out += "#" + number + "=" + Escape(builtIn) + "\r\n";
        if (included) {
            // A translation is written only where the included language has that number. The rest
            // stay commented for the translator.
            if (const std::string* t = included->GetString(id)) out += number + "=" + Escape(*t) + "\r\n";
        }
    }
    return out;
}

bool LanguageSerialization::WriteUtf16File(const std::string& path, const std::string& utf8) {
    // FF FE is the UTF-16LE mark that lets Decode recognise the program's own files. The file is
    // written with mode 0644.
    return AtomicFile::Write(path, "\xFF\xFE" + TextEncoding::Utf8ToUtf16LE(utf8), 0644);
}
