/*
 * Walks a folder tree through directory descriptors. Walk trims trailing slashes from the root and
 * opens it, and WalkFolder records each folder, recurses into sub-folders through openat with
 * O_NOFOLLOW, and appends media files as the given function classifies them. Each descriptor is
 * closed by the WalkFolder call that receives it. Counters and entries are shared by every level
 * of the recursion.
 */
#include "collections/CollectionFolderWalker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/Qlog.h"
#include "library/DataRecords.h"

CollectionFolderWalker::CollectionFolderWalker(MediaTypeFn mediaType) : m_mediaType(std::move(mediaType)) {
    // An empty function falls back to GetMediaTypeFromPath, so m_mediaType is always callable.
    if (!m_mediaType) m_mediaType = &GetMediaTypeFromPath;
}

void CollectionFolderWalker::Walk(const std::string& root, const std::atomic<bool>& abort, Counters& counters,
                                  std::vector<Entry>& entries) const {
    std::string folder = root;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The root itself may be a symbolic link (a collection added through a link):
    // that one link is followed, links inside the tree are not.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        TRACE("@1 CollectionManagerJob::RecurseDirectories. Cannot open '%s'\r\n", folder.c_str());
        return;
    }
    WalkFolder(fd, folder, abort, counters, entries);  // closes fd
}

void CollectionFolderWalker::WalkFolder(int dirFd, const std::string& folder, const std::atomic<bool>& abort,
                                        Counters& counters, std::vector<Entry>& entries) const {
    TRACE("@3 CollectionManagerJob::RecurseDirectories. Entering '%s'\r\n", folder.c_str());
    // Kept as an index, not a reference, because deeper push_back calls can reallocate the vector.
    const size_t self = entries.size();
    entries.push_back(Entry{folder, 0, 0});
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        // fdopendir did not take over the descriptor, so it is closed here.
        close(dirFd);
        return;
    }
    const std::string prefix = folder == "/" ? folder : folder + "/";
    while (!abort.load(std::memory_order_relaxed)) {
        errno = 0;
        dirent* de = readdir(dir);
        if (!de) break;
        const char* name = de->d_name;
        // Skips "." and ".."; other names starting with a dot are walked.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        unsigned char type = de->d_type;
        // Some file systems report no type; fstatat without following links decides it, and an
        // entry that cannot be stat'ed is skipped.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_LNK) {
            // A link counts as a file only when it ends at a regular file; links to
            // folders are not followed.
            struct stat st {};
            if (fstatat(dirfd(dir), name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
            type = DT_REG;
        }
        if (type == DT_DIR) {
            // The folder is counted even when opening fails; O_NOFOLLOW refuses a link swapped in
            // after the entry was classified.
            int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ++counters.folders;
            if (sub >= 0) WalkFolder(sub, prefix + name, abort, counters, entries);
            continue;
        }
        if (type != DT_REG) continue;  // devices, sockets, pipes
        ++counters.files;
        std::string path = prefix + name;
        int media = m_mediaType(path);
        // Type 0 means not media: the file counts only toward its folder's otherFiles and gets no
        // entry.
        if (media == 0) {
            ++entries[self].otherFiles;
            continue;
        }
        ++counters.mediaFiles;
        entries.push_back(Entry{std::move(path), media, 0});
    }
    // closedir also closes the descriptor, which takes care of the one handed in.
    closedir(dir);
}
