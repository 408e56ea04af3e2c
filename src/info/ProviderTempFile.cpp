#include "info/ProviderTempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/Qlog.h"

ProviderTempFile::ProviderTempFile(const char* prefix, int number) {
    const std::string& folder = Folder();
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

const std::string& ProviderTempFile::Folder() {
    static std::string folder;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : "/tmp";
        if (base.back() != '/') base += '/';
        std::string pattern = base + "harmoria-XXXXXX";
        if (mkdtemp(pattern.data())) {
            folder = pattern + "/";
            // Emptied by the providers' destructors; the folder itself goes at exit.
            std::atexit([] { rmdir(folder.c_str()); });
        } else {
            TRACE("@0 ProviderTempFile::Folder. Cannot create a folder in %s\r\n", base.c_str());
        }
    });
    return folder;
}
