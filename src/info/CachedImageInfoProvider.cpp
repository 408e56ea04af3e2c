/*
 * Keeps downloaded artist and album pictures in a storage folder and offers them back as results.
 * SetStoragePath must come first. BuildList then collects the files matching the request's current
 * name base, followed by those with the legacy prefix, and DeleteCurrentResult unlinks the entry
 * at m_index. AddResult copies a picture into the first free numbered slot through a temporary
 * file linked in under the slot name.
 */
#include "info/CachedImageInfoProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/HomeFolder.h"
#include "core/Qlog.h"
#include "info/PictureNames.h"

namespace fs = std::filesystem;

namespace {
const char* const kModuleInfo[] = {nullptr,
                                   "CACH",
                                   "Cached Images",
                                   "Harmoria developers",
                                   "1",
                                   "1",
                                   "Cached Images",
                                   "",
                                   ""};

// Regular files of a folder, sorted by name (listing order differs between file systems).
std::vector<std::string> ListNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // Any listing error ends the loop quietly, keeping the names gathered so far; an entry whose
    // type cannot be read is skipped.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 counts as a failure, so a device that accepts nothing cannot loop
        // forever.
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies source to a temporary file in the folder and links it in as `target`, which must
// not exist: an existing file is never overwritten and no half-copied picture ever appears
// under a cache name. errno EEXIST when target appeared meanwhile.
bool CopyInto(const std::string& source, const std::string& folder, const std::string& target) {
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // The temporary file lives in the target folder (which ends in '/'), so link and rename stay
    // within one file system.
    std::string tmp = folder + ".harmoria-pic-XXXXXX";
    int out = mkstemp(tmp.data());
    if (out < 0) {
        close(in);
        return false;
    }
    // mkstemp creates the file readable by its owner only; the cached picture is made readable by
    // others.
    fchmod(out, 0644);
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!WriteAll(out, buf, n)) {
            ok = false;
            break;
        }
    }
    close(in);
    // A failing close counts as a failure, as deferred write errors may only be reported there.
    if (close(out) != 0) ok = false;
    int err = 0;
    // link fails with EEXIST when target exists, which keeps an existing cache file from being
    // replaced.
    if (ok && link(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        ok = false;
        if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV) {
            // A file system without hard links: rename, after one more look.
            struct stat st;
            if (lstat(target.c_str(), &st) == 0) {
                err = EEXIST;
            } else if (rename(tmp.c_str(), target.c_str()) == 0) {
                return true;
            } else {
                err = errno;
            }
        }
    }
    // The temporary name is removed on every path that reaches here; after a successful link the
    // picture stays under target. errno is set afterwards because unlink may change it.
    unlink(tmp.c_str());
    errno = err;
    return ok;
}
}  // namespace

CachedImageInfoProvider::CachedImageInfoProvider() : LocalPictureProvider(kModuleInfo) {}

bool CachedImageInfoProvider::SetStoragePath(const std::string& folder) {
    m_storagePath = folder;
    // A trailing '/' is added so that file names can simply be appended, as BuildList and
    // AddResult do.
    if (m_storagePath.empty() || m_storagePath.back() != '/') m_storagePath += '/';
    if (!HomeFolder::Ensure(m_storagePath)) {
        TRACE("@0 CachedImageInfoProvider::SetStoragePath. Cannot create %s\r\n", m_storagePath.c_str());
        return false;
    }
    return true;
}

IInfoProvider* CachedImageInfoProvider::Clone() {
    auto* copy = new CachedImageInfoProvider;
    // Only the folder is copied; the clone starts with no file list.
    copy->m_storagePath = m_storagePath;
    return copy;
}

bool CachedImageInfoProvider::CanHandle(int kind) { return kind == IRK_ArtistPicture || kind == IRK_AlbumPicture; }

std::string CachedImageInfoProvider::Base() const {
    if (m_request.Kind() == IRK_AlbumPicture) return PictureNames::AlbumBase(m_request.Artist(), m_request.Album());
    return PictureNames::ArtistBase(m_request.Artist());
}

void CachedImageInfoProvider::BuildList() {
    m_listed = true;
    m_files.clear();
    if (m_storagePath.empty()) return;
    std::vector<std::string> names = ListNames(m_storagePath);
    std::string base = Base();
    std::string legacy = m_request.Kind() == IRK_AlbumPicture
                             ? PictureNames::LegacyAlbumPrefix(m_request.Artist(), m_request.Album())
                             : PictureNames::LegacyArtistPrefix(m_request.Artist());
    // Files under the current name base come first, in sorted order. Legacy-prefix matches follow,
    // also sorted, skipping any path already listed.
    for (const auto& n : names)
        if (PictureNames::Matches(n, base, false)) m_files.push_back(m_storagePath + n);
    for (const auto& n : names) {
        if (!PictureNames::Matches(n, legacy, false)) continue;
        std::string path = m_storagePath + n;
        if (std::find(m_files.begin(), m_files.end(), path) == m_files.end()) m_files.push_back(path);
    }
}

bool CachedImageInfoProvider::AddResult(const InfoResult* result) {
    // The result text is the path of the picture to store. Nothing is stored without a request
    // kind, a folder and a non-empty source path.
    if (!result || !result->text || !*result->text || m_request.Kind() == 0 || m_storagePath.empty()) return false;
    std::string source = result->text;
    struct stat src;
    if (stat(source.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) {
        TRACE("@1 CachedImageInfoProvider::AddResult. Cannot read %s\r\n", source.c_str());
        return false;
    }
    std::string base = Base();
    // A stored picture of exactly the same size under this base is taken as the same picture, and
    // nothing is copied.
    for (const auto& n : ListNames(m_storagePath)) {
        if (!PictureNames::Matches(n, base, true)) continue;
        struct stat st;
        if (stat((m_storagePath + n).c_str(), &st) == 0 && st.st_size == src.st_size) return false;
    }
    // Slots already present are skipped. EEXIST from CopyInto means another writer took the slot
    // meanwhile, so the next slot is tried. With all SlotCount slots in use, the picture is not
    // stored.
    for (int slot = 0; slot < SlotCount; ++slot) {
        std::string target = m_storagePath + PictureNames::CacheFileName(base, slot);
        struct stat st;
        if (lstat(target.c_str(), &st) == 0) continue;
        if (CopyInto(source, m_storagePath, target)) return true;
        if (errno != EEXIST) {
            TRACE("@1 CachedImageInfoProvider::AddResult. Copy failed: %s\r\n", target.c_str());
            return false;
        }
    }
    return false;
}

bool CachedImageInfoProvider::DeleteCurrentResult() {
    if (m_index < 0 || m_index >= static_cast<int>(m_files.size())) return false;
    // Only the file is removed; m_files still lists the path until the next BuildList.
    return unlink(m_files[m_index].c_str()) == 0;
}
