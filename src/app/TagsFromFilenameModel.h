#pragma once
// What the "Tags from filename" dialog does, without widgets: it walks a list of library
// tracks, shows what the chosen pattern cuts out of the first one's path (with underscores
// turned into spaces and the casing applied, as the user asks), and stores those values
// in the library — and, when "Save Tags" is checked, in the file too.
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "platform/taglib/TagInfo.h"

class PrgAPI;

class TagsFromFilenameModel {
public:
    // The "Casing" list, in its order.
    enum Casing { Casing_Automatic = 0, Casing_ProperCase, Casing_AllCaps, Casing_NoCaps, Casing_Count };
    static const char* CasingText(int casing);
    // Applies that entry of the list to the text ("Automatic" leaves it as it is).
    static void ApplyCasing(std::string& text, int casing);

    // One row of the preview list.
    struct PreviewRow {
        const char* code;   // "$a"
        const char* label;  // "Artist"
        std::string value;  // empty when the field was not found
    };

    TagsFromFilenameModel(PrgAPI& api, FullTrackRecordCollection tracks);

    // ---- The controls' state ----
    static const std::vector<std::string>& Patterns();  // the automatic patterns, in order
    const std::string& Pattern() const { return m_pattern; }
    // The user may type a pattern of his own.
    void SetPattern(const std::string& pattern);
    int Casing() const { return m_casing; }
    void SetCasing(int casing);
    bool RemoveUnderscores() const { return m_removeUnderscores; }
    void SetRemoveUnderscores(bool on) { m_removeUnderscores = on; }
    bool SaveTags() const { return m_saveTags; }
    void SetSaveTags(bool on) { m_saveTags = on; }
    // "Auto" stays enabled until it has gone round the whole list once.
    bool AutoEnabled() const { return m_autoEnabled; }

    // ---- The tracks ----
    bool Done() const { return m_tracks.empty(); }
    size_t Remaining() const { return m_tracks.size(); }
    // The first track's path; empty when none is left.
    std::string FileName() const;
    // True once anything went into the library (the caller then refreshes the sections).
    bool Changed() const { return m_changed; }

    // The values the current pattern gives for the first track, as they would be stored.
    // The bits of the fields found; 0 when the path does not match or no track is left.
    unsigned int Parse(TagInfo& tag) const;
    // The six rows "$a" "$l" "$n" "$t" "$y" "$d"; all empty when nothing matches.
    std::vector<PreviewRow> Preview() const;

    // ---- The buttons ----
    // Tries the patterns after the current one, wrapping round, and takes the first that
    // matches the first track. Coming back to the current one disables "Auto"; false then.
    bool Auto();
    // Stores the first track's values in the library (and in the file with "Save Tags"),
    // then moves on to the next track. False when the path does not match or a store
    // fails; the track stays first then.
    bool Accept();
    // Accept for every remaining track; a track that fails is passed over. The number of
    // tracks that failed.
    int All();
    // Drops the first track.
    void Skip();

private:
    PrgAPI& m_api;
    FullTrackRecordCollection m_tracks;
    std::string m_pattern;
    int m_casing = Casing_Automatic;
    bool m_removeUnderscores = false;
    bool m_saveTags = true;
    bool m_autoEnabled = true;
    bool m_changed = false;
};
