#include "core/RuntimeFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

std::string Path() {
    if (const char* xdg = getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        struct stat st {};
        if (stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) return xdg;
    }
    const std::string dir = "/tmp/harmoria-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat st {};
    // A folder planted by another user, or a link, is never used.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return std::string();
    if ((st.st_mode & 0077) != 0) chmod(dir.c_str(), 0700);
    return dir;
}

}  // namespace RuntimeFolder
