#pragma once
// The library of the home, opened for a change, when it holds the file. A file outside
// the library (or a home without a library) needs no lock.
#include <memory>
#include <string>
#include <vector>

#include "cli/CliLibraryHome.h"
#include "library/DataRecords.h"
#include "platform/taglib/TagInfo.h"

class CliLibraryFile {
public:
    // The file's absolute path without links or dot parts, as the library stores it (the
    // text as given when it cannot be made).
    static std::string LibraryPath(const std::string& file);

    CliLibraryFile(const CliContext& ctx, const std::string& file) : m_ctx(ctx), m_path(LibraryPath(file)) {}

    // false with error set when the library holds the file but cannot be changed now.
    bool Open(std::string& error);

    bool InLibrary() const { return m_home && !m_tracks.empty(); }

    // The records take the file's tags as the library reads them.
    bool UpdateFromTags(const TagInfo& info);

    bool UpdateLocation(const std::string& newPath);

private:
    const CliContext& m_ctx;
    std::string m_path;
    std::unique_ptr<CliLibraryHome> m_home;
    std::vector<TrackRecord> m_tracks;
};
