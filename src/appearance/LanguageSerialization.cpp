#include "appearance/LanguageSerialization.h"

#include "appearance/BuiltInStrings.h"
#include "core/Qlog.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at i; returns 0xFFFD and advances one byte on bad input.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned ones (kept as C1 controls).
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    out = ss.str();
    return true;
}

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

std::string LanguageSerialization::Utf16LEToUtf8(const char* data, size_t size) {
    std::string out;
    out.reserve(size);
    const auto unit = [data](size_t i) {
        return static_cast<uint16_t>(static_cast<unsigned char>(data[2 * i]) |
                                     (static_cast<unsigned char>(data[2 * i + 1]) << 8));
    };
    const size_t n = size / 2;
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const uint32_t lo = unit(i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

std::string LanguageSerialization::Utf8ToUtf16LE(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto put = [&out](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = NextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::string LanguageSerialization::Cp1252ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char c : bytes) {
        if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) {
            AppendUtf8(out, kCp1252High[c - 0x80]);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

bool LanguageSerialization::IsValidUtf8(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t at = i;
        const uint32_t cp = NextCodePoint(bytes, i);
        // A real U+FFFD is three bytes long; a one-byte step means bad input.
        if (cp == 0xFFFD && i - at != 3) return false;
    }
    return true;
}

bool LanguageSerialization::Decode(const std::string& bytes, std::string& utf8) {
    if (bytes.size() <= 4) return false;
    const auto b = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (b(0) == 0xFF && b(1) == 0xFE) {
        utf8 = Utf16LEToUtf8(bytes.data() + 2, bytes.size() - 2);
    } else if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        utf8 = bytes.substr(3);
        if (!IsValidUtf8(utf8)) utf8 = Cp1252ToUtf8(utf8);
    } else if (IsValidUtf8(bytes)) {
        utf8 = bytes;
    } else {
        utf8 = Cp1252ToUtf8(bytes);
    }
    return true;
}

std::vector<std::string> LanguageSerialization::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            lines.push_back(text.substr(i));
            break;
        }
        if (end > i) lines.push_back(text.substr(i, end - i));
        i = text.find_first_not_of("\r\n", end);
        if (i == std::string::npos) break;
    }
    return lines;
}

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
        if (line[0] == '#' || line[0] == '@') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) break;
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
        language.SetString(number, Unescape(line.substr(eq + 1)));
    }
}

void LanguageSerialization::GetLanguageInfo(const std::vector<std::string>& lines, LanguageInfo& info) {
    for (const std::string& line : lines) {
        if (line[0] != '@') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 1 >= line.size()) {
            TRACE("@1CLanguage::LoadLanguageFile War: (Unknown info field). Near:'%.20s'\r", line.c_str());
            continue;
        }
        const std::string key = line.substr(1, eq - 1);
        if (key.size() > 20) continue;
        const std::string value = Unescape(line.substr(eq + 1));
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
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string bytes, text;
    if (!ReadWholeFile(path, bytes) || !Decode(bytes, text)) return false;
    const std::vector<std::string> lines = SplitLines(text);
    language.Clear();
    if (!headerOnly) GetLanguageStrings(lines, language);
    LanguageInfo& info = language.GetInfo();
    info = LanguageInfo();
    info.name = FileTitle(path);
    info.path = path;
    GetLanguageInfo(lines, info);
    return true;
}

std::string LanguageSerialization::BuildTemplate(ILanguage* included) {
    std::string out = kInstructions;
    LanguageInfo empty;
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
    infoLine("BUILD", included ? std::to_string(info.build) : std::string());
    infoLine("AUTOUPDATEURL", info.autoUpdateURL);
    out += "\r\n";
    // Number 0 is never a valid text line for the reader, so it is not offered.
    for (int id = 1; id <= BuiltInStrings::kMaxId; ++id) {
        const char* builtIn = BuiltInStrings::Get(id);
        if (!builtIn) continue;
        const std::string number = std::to_string(id);
        out += "#" + number + "=" + Escape(builtIn) + "\r\n";
        if (included) {
            if (const std::string* t = included->GetString(id)) out += number + "=" + Escape(*t) + "\r\n";
        }
    }
    return out;
}

bool LanguageSerialization::WriteUtf16File(const std::string& path, const std::string& utf8) {
    const std::string data = "\xFF\xFE" + Utf8ToUtf16LE(utf8);
    std::string folder = ".";
    if (const size_t slash = path.find_last_of('/'); slash != std::string::npos) folder = path.substr(0, slash + 1);
    std::string tmpl = (folder.back() == '/' ? folder : folder + "/") + ".lngXXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ok && fchmod(fd, 0644) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok) ok = rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmpl.c_str());
    return ok;
}
