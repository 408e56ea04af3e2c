/*
 * Finds the cover picture embedded in an album's audio files and keeps a copy of it in the picture
 * cache folder. BuildList first looks for a copy made earlier, checking one extension after
 * another. If there is none, it checks m_without, which records albums already found to have no
 * picture. Only then does Extract read tags with TagLibPictures, detect the format with
 * ExtensionOf and write the file with AtomicFile. SetStoragePath must be called before any
 * request, or no picture is offered.
 */
#include "info/EmbeddedImageInfoProvider.h"

#include <sys/stat.h>

#include "core/AtomicFile.h"
#include "core/Qlog.h"
#include "info/PictureNames.h"
#include "library/SQLManager.h"
#include "platform/taglib/TagLibPictures.h"

namespace {
const char* const kModuleInfo[] = {nullptr,
                                   "EMBD",
                                   "Embedded Pictures",
                                   "Harmoria developers",
                                   "1",
                                   "1",
                                   "Pictures embedded in the tracks' files",
                                   "",
                                   ""};
const char* const kExtensions[] = {"jpg", "png", "gif", "bmp", "webp"};

// The length is checked first, so a short buffer gives false instead of being read past its end.
// "at" lets a signature start at an offset.
bool StartsWith(const std::string& data, const char* magic, size_t size, size_t at = 0) {
    return data.size() >= at + size && data.compare(at, size, magic, size) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

EmbeddedImageInfoProvider::EmbeddedImageInfoProvider() : LocalPictureProvider(kModuleInfo) {}

void EmbeddedImageInfoProvider::SetStoragePath(const std::string& folder) {
    m_storagePath = folder;
    // A trailing "/" is added so file names can be appended directly. An empty path stays empty,
    // and BuildList then offers nothing.
    if (!m_storagePath.empty() && m_storagePath.back() != '/') m_storagePath += '/';
}

std::string EmbeddedImageInfoProvider::CacheFileName(const std::string& artist, const std::string& album,
                                                     const std::string& extension) {
    // For example, the extension "png" gives the album's digest base followed by "EMB.png".
    return PictureNames::AlbumBase(artist, album) + "EMB." + extension;
}

std::string EmbeddedImageInfoProvider::ExtensionOf(const std::string& data) {
    // The tag's MIME type is often missing or wrong; the bytes tell.
    if (StartsWith(data, "\xFF\xD8\xFF", 3)) return "jpg";
    if (StartsWith(data, "\x89PNG\r\n\x1A\n", 8)) return "png";
    if (StartsWith(data, "GIF87a", 6) || StartsWith(data, "GIF89a", 6)) return "gif";
    // Two letters alone are not enough for a bitmap: the data must also be longer than 26 bytes.
    if (StartsWith(data, "BM", 2) && data.size() > 26) return "bmp";
    // The second mark is checked at offset 8, not at the start.
    if (StartsWith(data, "RIFF", 4) && StartsWith(data, "WEBP", 4, 8)) return "webp";
    return {};
}

IInfoProvider* EmbeddedImageInfoProvider::Clone() {
    auto* copy = new EmbeddedImageInfoProvider;
    copy->m_sql = m_sql;
    copy->m_storagePath = m_storagePath;
    return copy;
}

std::string EmbeddedImageInfoProvider::FindCopy() const {
    // Extensions are tried in kExtensions order, so if copies exist in two formats the jpg copy
    // wins.
    for (const char* ext : kExtensions) {
        std::string path = m_storagePath + CacheFileName(m_request.Artist(), m_request.Album(), ext);
        if (IsRegularFile(path)) return path;
    }
    return {};
}

std::string EmbeddedImageInfoProvider::Extract() {
    FullTrackRecordCollection tracks;
    if (!AlbumTracks(*m_sql, tracks)) return {};
    int tried = 0;
    for (const auto& t : tracks) {
        const std::string& location = t->track.location;
        // Local files only: web links and virtual entries have nothing to open.
        if (location.empty() || location[0] != '/' || !IsRegularFile(location)) continue;
        if (++tried > MaxFilesTried) break;
        std::vector<TagLibPictures::Picture> pictures = TagLibPictures::Read(location);
        for (const auto& picture : pictures) {
            // A picture in an unknown format is skipped, and the next picture in the same file is
            // tried.
            std::string ext = ExtensionOf(picture.data);
            if (ext.empty()) {
                TRACE("@3 EmbeddedImageInfoProvider. Not a picture in %s\r\n", location.c_str());
                continue;
            }
            std::string target = m_storagePath + CacheFileName(m_request.Artist(), m_request.Album(), ext);
            int error = 0;
            // A failed write gives up at once. BuildList then records the album as having no
            // picture for the rest of the run.
            if (!AtomicFile::Write(target, picture.data, 0644, &error)) {
                TRACE("@1 EmbeddedImageInfoProvider. Cannot write %s (errno %d)\r\n", target.c_str(), error);
                return {};
            }
            TRACE("@3 EmbeddedImageInfoProvider. Picture of %s cached as %s\r\n", location.c_str(), target.c_str());
            return target;
        }
    }
    return {};
}

void EmbeddedImageInfoProvider::BuildList() {
    m_listed = true;
    m_files.clear();
    // Without a cache folder there is nowhere to look for a copy or to write one.
    if (m_storagePath.empty()) return;
    std::string copy = FindCopy();
    if (copy.empty()) {
        // The key is the album's digest base, which is also how the cache file names begin.
        const std::string key = PictureNames::AlbumBase(m_request.Artist(), m_request.Album());
        if (m_without.count(key)) return;
        copy = Extract();
        if (copy.empty()) {
            m_without.insert(key);
            return;
        }
    }
    m_files.push_back(copy);
}
