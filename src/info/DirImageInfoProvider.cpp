/*
 * Lists candidate cover pictures for an album, taken from the folder of its first track. BuildList
 * finds that folder through the borrowed SQLManager and fills m_files for the LocalPictureProvider
 * base. ListFolderPictures decides which pictures to keep. The two integer settings set when a
 * folder counts as strict, and Clone copies them together with the SQLManager pointer.
 */
#include "info/DirImageInfoProvider.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/Qlog.h"
#include "core/Utf8Text.h"
#include "info/PictureNames.h"
#include "library/SQLManager.h"

namespace fs = std::filesystem;

namespace {
const char* const kModuleInfo[] = {nullptr,
                                   "FOLD",
                                   "Folder Images",
                                   "Harmoria developers",
                                   "1",
                                   "1",
                                   "Images from the tracks folder",
                                   "",
                                   ""};
const char* const kSettingNames[] = {"Strict Max Files Count", "Strict Max Files Size"};

// The ending is compared in any case, so "x.JPG" matches. A name that is only ".jpg" does not,
// because the name must be longer than four characters.
bool EndsWithJpg(const std::string& name) {
    return name.size() > 4 && Utf8Text::Lower(name.substr(name.size() - 4)) == ".jpg";
}
}  // namespace

DirImageInfoProvider::DirImageInfoProvider() : LocalPictureProvider(kModuleInfo) {}

bool DirImageInfoProvider::GetSettingInfo(int index, ProviderSettingInfo& info) {
    // There are only two settings, and both are integers. Index 2 returns false, which is what
    // ends the loop in Clone.
    if (index < 0 || index > 1) return false;
    info.type = PST_Int;
    info.name = kSettingNames[index];
    info.reserved = 0;
    info.choices = nullptr;
    return true;
}

int DirImageInfoProvider::GetIntSetting(int index) {
    if (index == StrictMaxFilesCount) return m_maxFilesCount;
    if (index == StrictMaxFilesSize) return m_maxFilesSize;
    return 0;
}

const char* DirImageInfoProvider::GetStringSetting(int) { return ""; }

void DirImageInfoProvider::SetIntSetting(int index, int value) {
    if (index == StrictMaxFilesCount) m_maxFilesCount = std::clamp(value, 1, 100);
    else if (index == StrictMaxFilesSize) m_maxFilesSize = std::clamp(value, 50000, 10000000);
}

void DirImageInfoProvider::SetStringSetting(int, const char*) {}

IInfoProvider* DirImageInfoProvider::Clone() {
    auto* copy = new DirImageInfoProvider;
    copy->m_sql = m_sql;
    ProviderSettingInfo info;
    // The values go through the setters, so the copy passes the same clamps as the original.
    for (int i = 0; GetSettingInfo(i, info); ++i) copy->SetIntSetting(i, GetIntSetting(i));
    return copy;
}

std::vector<std::string> DirImageInfoProvider::ListFolderPictures(const std::string& folder,
                                                                  const std::string& album) const {
    std::vector<std::string> all;     // every regular file
    int largeFiles = 0;
    std::error_code ec;
    // If the directory cannot be opened, or a read fails partway, the loop ends and keeps the
    // files gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        std::string name = it->path().filename().string();
        all.push_back(name);
        auto size = it->file_size(fec);
        // A file whose size cannot be read is not counted as large.
        if (!fec && size > static_cast<std::uintmax_t>(m_maxFilesSize)) ++largeFiles;
    }
    // directory_iterator gives entries in no set order, so sorting keeps the listing the same from
    // one run to the next.
    std::sort(all.begin(), all.end());
    // With the defaults, 25 or more files over 500000 bytes make the folder strict. 24 such files
    // do not.
    bool strict = largeFiles >= m_maxFilesCount;
    std::string albumKey = PictureNames::ComparisonKey(album);

    std::vector<std::string> kept;
    for (const auto& name : all) {
        if (!EndsWithJpg(name)) continue;
        std::string path = folder + name;
        // Small thumbnail copies are left out, whatever folder they are in.
        if (path.find("AlbumArtSmall.jpg") != std::string::npos || path.find("}_Small.jpg") != std::string::npos)
            continue;
        if (strict && PictureNames::ComparisonKey(path).find(albumKey) == std::string::npos) continue;
        kept.push_back(path);
    }
    if (kept.size() > 1) {
        // The front cover first. Only the file name is looked at: a folder named after a
        // "front" would otherwise match every picture in it.
        for (size_t k = 0; k < kept.size(); ++k) {
            std::string name = kept[k].substr(folder.size());
            if (Utf8Text::Lower(name).find("front") != std::string::npos) {
                // Only the first name that contains "front" moves. The file it swaps with takes
                // its old place, so [a, b, front] becomes [front, b, a].
                std::swap(kept[0], kept[k]);
                break;
            }
        }
    }
    return kept;
}

void DirImageInfoProvider::BuildList() {
    // The list is marked as built before the early returns below, so a listing that finds nothing
    // still counts as done.
    m_listed = true;
    m_files.clear();
    FullTrackRecordCollection tracks;
    // Only the first track of the album is looked at. If there is none, the list stays empty.
    if (!AlbumTracks(*m_sql, tracks, 1)) return;
    const std::string& location = tracks.front()->track.location;
    size_t slash = location.find_last_of('/');
    // A location with no "/" has no folder. The folder that is kept ends in "/", which
    // ListFolderPictures expects.
    if (slash == std::string::npos) return;
    m_files = ListFolderPictures(location.substr(0, slash + 1), m_request.Album());
}
