#include "core/HomeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HARMORIA_DATA_FROM_BIN
#define HARMORIA_DATA_FROM_BIN "../share/harmoria"
#endif

namespace HomeFolder {

std::string Resolve(const std::string& explicitHome) {
    if (!explicitHome.empty()) return explicitHome;
    if (const char* h = getenv("HARMORIA_HOME"); h && *h) return h;
    if (const char* x = getenv("XDG_DATA_HOME"); x && *x) return Join(x, "harmoria");
    const char* home = getenv("HOME");
    return Join(Join(home && *home ? home : "/tmp", ".local/share"), "harmoria");
}

bool Ensure(const std::string& folder) {
    if (folder.empty()) return false;
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        path = folder.substr(0, pos);
        if (path.empty()) continue;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string InstalledDataFolder() {
    if (const char* d = getenv("HARMORIA_DATA_DIR"); d && *d) return d;
    // An installed tree can be moved or unpacked anywhere (a staging folder, another
    // prefix): the programs look beside themselves before the configured prefix.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        const std::string beside = DataFolderBesideProgram(std::string(exe, static_cast<size_t>(n)));
        if (!beside.empty()) return beside;
    }
    return HARMORIA_DATA_DIR;
}

std::string DataFolderBesideProgram(const std::string& exePath) {
    // Only an absolute location says where the program lies (/proc/self/exe always is one).
    if (exePath.empty() || exePath[0] != '/') return {};
    // Each leading "../" of the relative path climbs one folder, so the result reads
    // plainly ("<prefix>/share/harmoria") in the about box and the logs.
    std::string base = exePath.substr(0, exePath.rfind('/'));
    std::string rest = HARMORIA_DATA_FROM_BIN;
    while (rest.compare(0, 3, "../") == 0) {
        if (!base.empty()) base.resize(base.rfind('/'));  // "/bin" climbs to "" (the root)
        rest.erase(0, 3);
    }
    const std::string folder = Join(base.empty() ? "/" : base, rest);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return folder;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace HomeFolder
