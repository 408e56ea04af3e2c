/*
 * Finds and expands an external player's enqueue command from desktop entries. EnqueueCommand
 * takes the user's ExternalPlayer/"Enqueue" setting first. Otherwise it asks DefaultDesktopFile
 * for the default application of a few audio types, FindDesktopFile for its entry and
 * EnqueueActionOf for an action named enqueue. Commands turns that Exec line into argument lists:
 * Unescape handles the value escapes, SplitExec the quoting, and the file codes decide whether one
 * command takes all the files or one command runs per file.
 */
#include "app/ExternalPlayer.h"

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

#include "core/AppSettings.h"
#include "core/IniFile.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Keeps only absolute entries, so empty or relative parts of the colon list are dropped.
std::vector<std::string> SplitDirs(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty() && dir[0] == '/') out.push_back(dir);
    return out;
}

// An empty or relative XDG_CONFIG_HOME falls back to $HOME/.config, just as the data home does
// below.
std::string ConfigHome() {
    std::string h = Env("XDG_CONFIG_HOME");
    return !h.empty() && h[0] == '/' ? h : Env("HOME") + "/.config";
}

std::string DataHome() {
    std::string h = Env("XDG_DATA_HOME");
    return !h.empty() && h[0] == '/' ? h : Env("HOME") + "/.local/share";
}

// An unset variable, or one with no absolute entry, gives the two standard folders.
std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs = SplitDirs(Env("XDG_DATA_DIRS"));
    if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The value escapes of desktop entries: "\s" a blank, "\\" a backslash and the like.
std::string Unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        // A backslash at the very end is kept as text.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        switch (c) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += c; break;  // left for the quoting rules of Exec
        }
    }
    return out;
}

// Words of an Exec line; quoted words keep their field codes as text (marked by quoted).
struct Word {
    std::string text;
    bool quoted = false;
};

// Splits on blanks. A quoted word ends at its closing quote, which must be followed by a blank or
// the end of the line, and inside it a backslash escapes only ", `, $ and backslash. Returns false
// for an unclosed quote, a quote inside an unquoted word or a line with no words: 'a"b' fails,
// while '"a b" c' gives two words.
bool SplitExec(const std::string& line, std::vector<Word>& words) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i == line.size()) break;
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && std::string("\"`$\\").find(line[i]) != std::string::npos) {
                    w.text += line[i++];
                    continue;
                }
                w.text += c;
            }
            if (!closed || (i < line.size() && line[i] != ' ')) return false;
        } else {
            while (i < line.size() && line[i] != ' ') {
                if (line[i] == '"') return false;  // quotes must enclose a whole word
                w.text += line[i++];
            }
        }
        words.push_back(std::move(w));
    }
    return !words.empty();
}

}  // namespace

std::vector<std::vector<std::string>> ExternalPlayer::Commands(const std::string& exec,
                                                                const std::vector<std::string>& files) {
    std::vector<Word> words;
    if (files.empty() || !SplitExec(Unescape(exec), words)) return {};
    // Which file code the line takes decides how many commands run.
    enum { None, One, Many } takes = None;
    // %F or %U anywhere wins, while %f or %u counts only when no other file code came before it:
    // 'p %f %F' takes Many and 'p %F %f' takes Many too.
    for (const Word& w : words) {
        if (w.quoted) continue;
        if (w.text == "%F" || w.text == "%U") takes = Many;
        else if ((w.text == "%f" || w.text == "%u") && takes == None) takes = One;
    }
    // Quoted words pass through as written. In unquoted words "%%" becomes "%", any other code and
    // a lone trailing "%" are dropped, and a word left empty is omitted.
    auto build = [&](const std::vector<std::string>& these) {
        std::vector<std::string> argv;
        bool placed = false;
        for (const Word& w : words) {
            if (w.quoted) {
                argv.push_back(w.text);
                continue;
            }
            if (w.text == "%F" || w.text == "%U" || w.text == "%f" || w.text == "%u") {
                // Only the first file code gets the files.
                if (!placed) argv.insert(argv.end(), these.begin(), these.end());
                placed = true;
                continue;
            }
            std::string arg;
            for (size_t i = 0; i < w.text.size(); ++i) {
                if (w.text[i] != '%') {
                    arg += w.text[i];
                } else if (i + 1 < w.text.size()) {
                    if (w.text[i + 1] == '%') arg += '%';
                    ++i;  // any other field code is dropped
                }
            }
            if (!arg.empty()) argv.push_back(arg);
        }
        // A line without any file code gets the files appended at the end.
        if (!placed) argv.insert(argv.end(), these.begin(), these.end());
        return argv;
    };
    std::vector<std::vector<std::string>> out;
    // Runs one command per file for %f or %u: 'p %u' with files a and b gives {p,a} and {p,b},
    // while 'p %U' gives {p,a,b}.
    if (takes == One) {
        for (const auto& f : files) out.push_back(build({f}));
    } else {
        out.push_back(build(files));
    }
    // The program is the first word; a line of file codes alone names none.
    for (const auto& argv : out)
        if (argv.empty() || argv.front().empty() || argv.front() == files.front()) return {};
    return out;
}

// Searches mimeapps.list in the config home, then in each config dir (/etc/xdg when the variable
// is unset). It then searches the applications folder of the data home and of each data dir, where
// defaults.list is read as well. The first listed desktop file that exists wins; the result is
// empty when none does.
std::string ExternalPlayer::DefaultDesktopFile(const std::string& mimeType) {
    std::vector<std::string> lists = {ConfigHome() + "/mimeapps.list"};
    for (const auto& d : SplitDirs(Env("XDG_CONFIG_DIRS").empty() ? "/etc/xdg" : Env("XDG_CONFIG_DIRS")))
        lists.push_back(d + "/mimeapps.list");
    lists.push_back(DataHome() + "/applications/mimeapps.list");
    for (const auto& d : DataDirs()) {
        lists.push_back(d + "/applications/mimeapps.list");
        lists.push_back(d + "/applications/defaults.list");
    }
    for (const auto& path : lists) {
        IniFile ini(path);
        if (!ini.Load()) continue;
        std::string value;
        if (!ini.GetValue("Default Applications", mimeType, value)) continue;
        std::stringstream in(value);
        std::string name;
        // The value is a semicolon list, and names that cannot be found give way to later ones.
        while (std::getline(in, name, ';'))
            if (!name.empty() && !FindDesktopFile(name).empty()) return name;
    }
    return {};
}

// A name containing a slash, or "." or "..", gives an empty result. The data home is searched
// before the data dirs.
std::string ExternalPlayer::FindDesktopFile(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
    std::vector<std::string> dirs = {DataHome()};
    for (const auto& d : DataDirs()) dirs.push_back(d);
    for (const auto& d : dirs) {
        const std::string path = d + "/applications/" + name;
        if (IsFile(path)) return path;
    }
    return {};
}

// Each id in the Actions list is matched, ignoring case, by the id itself or by its section's
// Name. The first such action with a nonempty Exec is returned.
std::string ExternalPlayer::EnqueueActionOf(const std::string& desktopFilePath) {
    IniFile ini(desktopFilePath);
    if (!ini.Load()) return {};
    std::string actions;
    if (!ini.GetValue("Desktop Entry", "Actions", actions)) return {};
    std::stringstream in(actions);
    std::string id;
    while (std::getline(in, id, ';')) {
        if (id.empty()) continue;
        const std::string section = "Desktop Action " + id;
        std::string name, exec;
        ini.GetValue(section, "Name", name);
        if (Lower(id) != "enqueue" && Lower(name) != "enqueue") continue;
        if (ini.GetValue(section, "Exec", exec) && !exec.empty()) return exec;
    }
    return {};
}

// The three types are tried in order. A type whose default application has no enqueue action moves
// on to the next, and the result is empty when none gives one.
std::string ExternalPlayer::EnqueueCommand(AppSettings* settings) {
    std::string exec;
    if (settings && settings->ReadString("ExternalPlayer", "Enqueue", exec, "") && !exec.empty()) return exec;
    for (const char* mime : {"audio/mpeg", "audio/x-vorbis+ogg", "audio/flac"}) {
        const std::string entry = FindDesktopFile(DefaultDesktopFile(mime));
        if (entry.empty()) continue;
        exec = EnqueueActionOf(entry);
        if (!exec.empty()) return exec;
    }
    return {};
}
