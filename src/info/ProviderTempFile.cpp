#include "info/ProviderTempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "core/FileSystem.h"

ProviderTempFile::ProviderTempFile(const char* prefix, int number) {
    const std::string& folder = FileSystem::PrivateTempFolder();
    if (folder.empty()) return;
    char name[64];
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
