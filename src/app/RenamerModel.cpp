/*
 * Renames library track files one at a time, always working on the front of m_tracks. The getters
 * describe that track, and Rename and RenameAll rename its file through FileNameParser with a
 * callback that stores the new path in the library. Skip drops the front track. A failure is
 * logged, kept in m_failures and shown to the user through PrgAPI, and m_changed turns true only
 * when a file's path actually changed.
 */
#include "app/RenamerModel.h"

#include <cstdio>

#include "app/PrgAPI.h"
#include "app/TagsFromFilenameModel.h"
#include "core/Qlog.h"
#include "library/SQLManager.h"

// The pattern starts as the first renamer pattern.
RenamerModel::RenamerModel(PrgAPI& api, FullTrackRecordCollection tracks)
    : m_api(api), m_tracks(std::move(tracks)), m_pattern(Patterns().front()) {}

const std::vector<std::string>& RenamerModel::Patterns() { return FileNameParser::RenamerPatterns(); }

void RenamerModel::SetCasing(int casing) {
    // An out-of-range casing falls back to 0.
    m_casing = casing >= 0 && casing < TagsFromFilenameModel::Casing_Count ? casing : 0;
}

std::string RenamerModel::FileName() const { return Done() ? std::string() : m_tracks.front()->track.location; }

std::vector<std::pair<std::string, std::string>> RenamerModel::Symbols() const {
    std::vector<std::pair<std::string, std::string>> rows = {{"$a", {}}, {"$l", {}}, {"$n", {}}, {"$t", {}}, {"$y", {}}};
    if (Done()) return rows;
    const FullTrackRecord& t = *m_tracks.front();
    char buf[16];
    rows[0].second = t.artist.name;
    rows[1].second = t.album.name;
    // Track number 7 shows as "07".
    snprintf(buf, sizeof buf, "%02d", t.track.trackNo);
    rows[2].second = buf;
    rows[3].second = t.track.name;
    rows[4].second = std::to_string(t.track.year);
    return rows;
}

FileNameParser::NameValues RenamerModel::ValuesOf(const FullTrackRecord& t) const {
    FileNameParser::NameValues v;
    v.artist = t.artist.name;
    v.album = t.album.name;
    v.title = t.track.name;
    v.trackNo = t.track.trackNo;
    v.year = t.track.year;
    TagsFromFilenameModel::ApplyCasing(v.artist, m_casing);
    TagsFromFilenameModel::ApplyCasing(v.album, m_casing);
    TagsFromFilenameModel::ApplyCasing(v.title, m_casing);
    return v;
}

std::string RenamerModel::Preview() const {
    if (Done()) return {};
    return FileNameParser::BuildName(m_pattern, ValuesOf(*m_tracks.front()));
}

std::string RenamerModel::FailureText(const std::string& path) const {
    auto text = [this](int id, const char* fallback) { return m_api.StringOr(id, fallback); };
    return text(227, "Operation Failed") + ": " + text(366, "Rename") + ": '" + path + "'";
}

bool RenamerModel::RenameFirst() {
    FullTrackRecord& t = *m_tracks.front();
    const std::string oldPath = t.track.location;
    SQLManager* sql = m_api.GetSQLManager();
    // The library follows the file; when it cannot, the file gets its old name back.
    auto store = [&](const std::string& path) {
        // The callback receives the candidate path and tries to save it in the library. On failure
        // it puts the old location back into the record and returns false, so the rename is
        // reported as failed.
        t.track.location = path;
        if (sql && sql->UpdateTrackRecord(t.track)) return true;
        t.track.location = oldPath;
        return false;
    };
    std::string newPath, error;
    if (!FileNameParser::Rename(oldPath, m_pattern, ValuesOf(t), store, newPath, &error)) {
        TRACE("@1 CRenamerDlg::Rename. '%s': %s\r\n", oldPath.c_str(), error.c_str());
        const std::string report = FailureText(oldPath);
        m_failures.push_back(report);
        m_api.NotifyUser(report, "", 1);
        return false;
    }
    // A pattern that reproduces the current name succeeds without marking the model changed.
    if (newPath != oldPath) m_changed = true;
    return true;
}

bool RenamerModel::Rename() {
    // On failure the track stays first, so the user can change the pattern and try again.
    if (Done() || !RenameFirst()) return false;
    Skip();
    return true;
}

int RenamerModel::RenameAll() {
    int failed = 0;
    while (!Done()) {
        // Skipping after a failure as well keeps the loop moving, so every track is tried exactly
        // once.
        if (!RenameFirst()) ++failed;
        Skip();
    }
    return failed;
}

void RenamerModel::Skip() {
    if (!Done()) m_tracks.erase(m_tracks.begin());
}
