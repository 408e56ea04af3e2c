#pragma once
// Walks a collection's folder tree depth first, in the order the file system returns
// the entries. Folders are opened relative to their parent (openat), so no path length
// limit applies, and symbolic links to folders are never followed (no loops, no walking
// out of the collection). Symbolic links to files count as files.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CollectionFolderWalker {
public:
    struct Counters {
        int32_t folders = 0;     // sub-folders entered
        int32_t files = 0;       // entries that are files
        int32_t mediaFiles = 0;  // files whose media type is not 0
    };

    // One step of the walk, in walk order: a folder entered (the root first) or a
    // media file found. Files that are not media are only counted.
    struct Entry {
        std::string path;        // full path
        int mediaType = 0;       // 0 for a folder
        int32_t otherFiles = 0;  // folder: files directly inside that are not media
        bool IsFolder() const { return mediaType == 0; }
    };

    // Media type of a path. By default the library's rule (GetMediaTypeFromPath),
    // decided on the whole path as the records do, so "d.xm" is a module.
    using MediaTypeFn = std::function<int(const std::string& path)>;

    explicit CollectionFolderWalker(MediaTypeFn mediaType = nullptr);

    // Walks the tree under root, appending every folder and media file to entries and
    // counting as it goes. Stops at the next entry once abort is set. A folder that
    // cannot be opened ends that branch quietly. Logs each folder entered.
    void Walk(const std::string& root, const std::atomic<bool>& abort, Counters& counters,
              std::vector<Entry>& entries) const;

private:
    void WalkFolder(int dirFd, const std::string& folder, const std::atomic<bool>& abort, Counters& counters,
                    std::vector<Entry>& entries) const;

    MediaTypeFn m_mediaType;
};
