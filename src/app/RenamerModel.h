#pragma once
// What the "Renamer" dialog does, without widgets: it walks a list of library tracks,
// shows the first one's path and tag values, builds its new file name from the chosen
// pattern (with the casing applied to artist, album and title) and renames the file,
// storing the new path in the library. A file and its library track never disagree: when
// the library cannot take the new path the file gets its old name back.
#include <string>
#include <utility>
#include <vector>

#include "library/DataRecords.h"
#include "tagging/FileNameParser.h"

class PrgAPI;

class RenamerModel {
public:
    RenamerModel(PrgAPI& api, FullTrackRecordCollection tracks);

    // The renamer patterns, in order.
    static const std::vector<std::string>& Patterns();
    const std::string& Pattern() const { return m_pattern; }
    void SetPattern(const std::string& pattern) { m_pattern = pattern; }
    // The "Casing" list of the tags-from-file-name dialog (TagsFromFilenameModel::Casing).
    int Casing() const { return m_casing; }
    void SetCasing(int casing);

    bool Done() const { return m_tracks.empty(); }
    size_t Remaining() const { return m_tracks.size(); }
    std::string FileName() const;
    // The symbols and the first track's values: "$a" artist, "$l" album, "$n" track
    // ("%02d"), "$t" title, "$y" year; all empty when no track is left.
    std::vector<std::pair<std::string, std::string>> Symbols() const;
    // The new name (without folder or extension) of the first track.
    std::string Preview() const;
    // The values a track's name is built from, the casing applied.
    FileNameParser::NameValues ValuesOf(const FullTrackRecord& track) const;

    // Renames the first track's file and moves on to the next. On failure the report
    // "Operation Failed: Rename: '<path>'" goes to the user and the track stays first.
    bool Rename();
    // Renames every remaining track, reporting each failure; the number that failed.
    int RenameAll();
    void Skip();
    void SkipAll() { m_tracks.clear(); }
    // True once a file was renamed (the caller then refreshes what it shows).
    bool Changed() const { return m_changed; }
    // The failure reports so far, oldest first.
    const std::vector<std::string>& Failures() const { return m_failures; }
    // "%s: %s: '%s'" with the texts "Operation Failed" and "Rename" and the path.
    std::string FailureText(const std::string& path) const;

private:
    bool RenameFirst();

    PrgAPI& m_api;
    FullTrackRecordCollection m_tracks;
    std::string m_pattern;
    int m_casing = 0;
    bool m_changed = false;
    std::vector<std::string> m_failures;
};
