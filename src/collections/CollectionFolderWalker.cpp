#include "collections/CollectionFolderWalker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "core/Qlog.h"

CollectionFolderWalker::CollectionFolderWalker(MediaTypeFn mediaType) : m_mediaType(std::move(mediaType)) {
    if (!m_mediaType) m_mediaType = &CollectionFolderWalker::MediaTypeOfPath;
}

int CollectionFolderWalker::MediaTypeOfPath(const std::string& path) {
    if (path.compare(0, 7, "http://") == 0) return 200;
    if (path.size() <= 4 || path.find('.') == std::string::npos) return 0;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // Two-letter extensions sit in their slot padded with a blank.
    std::string tail3 = tail.substr(1);
    if (tail3 == ".xm") return 8;
    if (tail3 == ".it") return 9;
    static const char audio[] = ".mp3.mp2.wma.cda.ogg.mp1aiff.xm .it .s3m.mod.mtm.umx.mo3.mpcflac.midmidi.ac3.mp4.aac.ape.m4a.wav";
    static const char video[] = ".mpgmpeg.avi.wmv.ogm";
    std::string a(audio);
    size_t p = a.find(tail);
    if (p != std::string::npos) return p % 4 == 0 ? static_cast<int>(p / 4 + 1) : 0;
    std::string v(video);
    p = v.find(tail);
    if (p != std::string::npos && p % 4 == 0) return static_cast<int>(p / 4 + 100);
    return 0;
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
    entries.push_back(Entry{folder, 0});
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    const std::string prefix = folder == "/" ? folder : folder + "/";
    while (!abort.load(std::memory_order_relaxed)) {
        errno = 0;
        dirent* de = readdir(dir);
        if (!de) break;
        const char* name = de->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        unsigned char type = de->d_type;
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
            int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ++counters.folders;
            if (sub >= 0) WalkFolder(sub, prefix + name, abort, counters, entries);
            continue;
        }
        if (type != DT_REG) continue;  // devices, sockets, pipes
        ++counters.files;
        std::string path = prefix + name;
        int media = m_mediaType(path);
        if (media == 0) continue;
        ++counters.mediaFiles;
        entries.push_back(Entry{std::move(path), media});
    }
    closedir(dir);
}
