#include "core/HomeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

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
    return HARMORIA_DATA_DIR;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace HomeFolder
