/*
 * Builds a download path in the private temporary folder from a prefix and a number. It writes
 * downloaded bytes there only when their first bytes match a picture signature, and it deletes the
 * file on Remove and on destruction. When no folder is available, the path stays empty and every
 * method then does nothing or fails.
 */
#include "info/ProviderTempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/FileSystem.h"

ProviderTempFile::ProviderTempFile(const char* prefix, int number) {
    const std::string& folder = FileSystem::PrivateTempFolder();
    if (folder.empty()) return;
    char name[64];
    // Names longer than the buffer are cut by snprintf. For example, prefix "cover" with number 3
    // gives "cover3.tmp".
    std::snprintf(name, sizeof name, "%s%d.tmp", prefix, number);
    m_path = folder + name;
}

ProviderTempFile::~ProviderTempFile() { Remove(); }

void ProviderTempFile::Remove() const {
    if (!m_path.empty()) unlink(m_path.c_str());
}

long long ProviderTempFile::Size() const {
    struct stat st;
    if (m_path.empty() || stat(m_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

bool ProviderTempFile::LooksLikePicture(const std::string& bytes) {
    auto starts = [&](const char* magic, size_t n) { return bytes.size() >= n && bytes.compare(0, n, magic, n) == 0; };
    return starts("\xFF\xD8\xFF", 3) || starts("\x89PNG", 4) || starts("GIF8", 4) ||
           (starts("RIFF", 4) && bytes.size() > 12 && bytes.compare(8, 4, "WEBP") == 0);
}

bool ProviderTempFile::WritePicture(const std::string& bytes) const {
    if (m_path.empty() || !LooksLikePicture(bytes)) return false;
    // Removing first means a failed open leaves no older picture behind under this path.
    Remove();
    FILE* f = std::fopen(m_path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        Remove();
        return false;
    }
    return true;
}
