/*
 * Answers small file-system questions through stat. Also makes one private temporary folder per
 * process, which an atexit handler removes.
 */
#include "core/FileSystem.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/Qlog.h"
#include "core/Utf8Text.h"

namespace {
// An empty path never counts as existing.
bool Stat(const std::string& path, struct stat& st) { return !path.empty() && stat(path.c_str(), &st) == 0; }

std::string g_tempFolder;

void RemoveTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(g_tempFolder, ec);
}
}  // namespace

bool FileSystem::Exists(const std::string& path) {
    struct stat st {};
    return Stat(path, st);
}

bool FileSystem::IsFile(const std::string& path) {
    struct stat st {};
    return Stat(path, st) && !S_ISDIR(st.st_mode);
}

bool FileSystem::IsFolder(const std::string& path) {
    struct stat st {};
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

std::string FileSystem::LowerTail(const std::string& path, size_t n) {
    // "ab" with n = 4 gives "" rather than a shorter tail.
    return path.size() < n ? std::string() : Utf8Text::AsciiLower(path.substr(path.size() - n));
}

const std::string& FileSystem::PrivateTempFolder() {
    static std::once_flag once;
    // A failed mkdtemp also completes the call_once, so later calls return the empty path without
    // trying again.
    std::call_once(once, [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : "/tmp";
        if (base.back() != '/') base += '/';
        std::string pattern = base + "harmoria-XXXXXX";
        // mkdtemp replaces the six X characters in place and creates the folder with mode 0700.
        if (!mkdtemp(pattern.data())) {
            TRACE("@0 FileSystem::PrivateTempFolder. Cannot create a folder in %s\r\n", base.c_str());
            return;
        }
        g_tempFolder = pattern + "/";
        // Registered only when the folder was made, and only once because of call_once.
        std::atexit(RemoveTempFolder);
    });
    return g_tempFolder;
}
