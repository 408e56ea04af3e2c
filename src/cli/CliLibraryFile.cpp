/*
 * Finds the library's track records for one file and changes them. Open first looks read-only,
 * without the lock, at whether a library exists and holds the file. Only then does it open the
 * library for change and collect the file's tracks, which UpdateFromTags and UpdateLocation then
 * act on.
 */
#include "cli/CliLibraryFile.h"

#include <filesystem>

#include "core/HomeFolder.h"
#include "core/IniAppSettings.h"
#include "library/SQLManager.h"

namespace fs = std::filesystem;

std::string CliLibraryFile::LibraryPath(const std::string& file) {
    std::error_code ec;
    fs::path abs = fs::weakly_canonical(fs::absolute(file, ec), ec);
    // When ec reports a failure, the text comes back as given; otherwise "../a.mp3" run from
    // /home/u/music becomes "/home/u/a.mp3".
    return ec ? file : abs.string();
}

bool CliLibraryFile::Open(std::string& error) {
    IniAppSettings settings;
    settings.Open(HomeFolder::Join(m_ctx.home, IniAppSettings::DefaultFileName));
    std::string folder;
    settings.ReadString("General", "DatabasePath", folder, "");
    std::error_code ec;
    if (!fs::exists(SQLManager::ResolveDatabasePath(folder, m_ctx.home), ec)) return true;
    {
        CliLibraryHome reader(m_ctx);
        std::string ignored;
        if (!reader.Open(CliLibraryHome::ReadOnly, ignored)) return true;
        FullTrackRecordCollection col;
        reader.Sql().GetFullTrackRecordsByLocation(col, m_path);
        if (col.empty()) return true;
    }
    // The tracks are read again under the lock, because the read-only look ended before the lock
    // was taken.
    m_home = std::make_unique<CliLibraryHome>(m_ctx);
    if (!m_home->Open(CliLibraryHome::Change, error)) {
        m_home.reset();
        return false;
    }
    FullTrackRecordCollection col;
    m_home->Sql().GetFullTrackRecordsByLocation(col, m_path);
    for (const FullTrackRecordSP& r : col)
        if (r) m_tracks.push_back(r->track);
    return true;
}

bool CliLibraryFile::UpdateFromTags(const TagInfo& info) {
    bool ok = true;
    for (const TrackRecord& t : m_tracks)
        ok = m_home->Sql().UpdateTrackFromTagInfo(t.ID, t.collectionID, m_path, info) && ok;
    return ok;
}

bool CliLibraryFile::UpdateLocation(const std::string& newPath) {
    bool ok = true;
    for (const TrackRecord& t : m_tracks) {
        TrackRecord rec;
        if (!m_home->Sql().GetTrackRecord(t.ID, rec)) {
            ok = false;
            continue;
        }
        rec.location = newPath;
        ok = m_home->Sql().UpdateTrackRecord(rec) && ok;
    }
    return ok;
}
