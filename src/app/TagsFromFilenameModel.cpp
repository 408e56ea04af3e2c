/*
 * Works on a queue of library tracks; the front track is always the current one. Parse runs the
 * current pattern through FileNameTagger on that track's path, then cleans up artist, album and
 * title. Preview and Accept both start from Parse: Accept writes the values to the library,
 * reloads the record and, if asked, tags the file too. Auto cycles through the automatic patterns,
 * Skip drops the front track, and All repeats Accept until the queue is empty.
 */
#include "app/TagsFromFilenameModel.h"

#include <cstdio>

#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "core/OptionTable.h"
#include "core/Qlog.h"
#include "library/SQLManager.h"
#include "tagging/FileNameParser.h"
#include "tagging/FileNameTagger.h"
#include "tagging/TextCase.h"

namespace {
// Turns every underscore into a blank, then trims blanks and tabs from both ends: "_Foo_Bar_"
// becomes "Foo Bar", and "___" becomes "".
void SpacesForUnderscores(std::string& s) {
    for (char& c : s)
        if (c == '_') c = ' ';
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        s.clear();
        return;
    }
    s = s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

void TagsFromFilenameModel::ApplyCasing(std::string& text, int casing) {
    switch (casing) {
    case Casing_ProperCase: TextCase::Apply(text, CM_ProperCase); break;
    case Casing_AllCaps: TextCase::Apply(text, CM_AllCaps); break;
    case Casing_NoCaps: TextCase::Apply(text, CM_NoCaps); break;
    default: break;
    }
}

const char* TagsFromFilenameModel::CasingText(int casing) {
    static const char* const texts[] = {"Automatic", "Proper Case", "All Caps", "No Caps"};
    return casing >= 0 && casing < Casing_Count ? texts[casing] : nullptr;
}

// Starts on the first automatic pattern, so that list must not be empty; "Save Tags" starts from
// the tagging option.
TagsFromFilenameModel::TagsFromFilenameModel(PrgAPI& api, FullTrackRecordCollection tracks)
    : m_api(api), m_tracks(std::move(tracks)), m_pattern(Patterns().front()),
      m_saveTags(api.GetOption(OPT_TAG_Enabled) != 0) {}

const std::vector<std::string>& TagsFromFilenameModel::Patterns() { return FileNameParser::AutomaticPatterns(); }

void TagsFromFilenameModel::SetPattern(const std::string& pattern) {
    if (pattern == m_pattern) return;
    m_pattern = pattern;
    // A different pattern gives "Auto" a fresh round.
    m_autoEnabled = true;
}

void TagsFromFilenameModel::SetCasing(int casing) {
    // An out-of-range value falls back to Automatic, so Casing() always names an entry of the
    // list.
    m_casing = casing >= 0 && casing < Casing_Count ? casing : Casing_Automatic;
}

std::string TagsFromFilenameModel::FileName() const { return Done() ? std::string() : m_tracks.front()->track.location; }

unsigned int TagsFromFilenameModel::Parse(TagInfo& tag) const {
    // Cleared first, so a failed match never leaves stale values behind.
    tag = TagInfo();
    if (Done() || m_pattern.empty()) return 0;
    FileNameTagger tagger;
    unsigned int bits = tagger.Read(m_tracks.front()->track.location, tag, m_pattern);
    if (bits == 0) return 0;
    // Only artist, album and title are cleaned; track number and year keep what the tagger read.
    for (auto [text, bit] : {std::pair{&tag.Artist, TIF_Artist}, {&tag.Album, TIF_Album}, {&tag.Title, TIF_Title}}) {
        if (m_removeUnderscores) SpacesForUnderscores(*text);
        ApplyCasing(*text, m_casing);
        // Underscores alone leave nothing to store.
        if (text->empty()) bits &= ~static_cast<unsigned int>(bit);
    }
    tag.ValidFields = bits;
    return bits;
}

std::vector<TagsFromFilenameModel::PreviewRow> TagsFromFilenameModel::Preview() const {
    // The row order is fixed, because the indices below fill them by position; the "$d" row is
    // never filled here.
    std::vector<PreviewRow> rows = {{"$a", "Artist", {}}, {"$l", "Album", {}}, {"$n", "TrackNo", {}},
                                    {"$t", "Title", {}},  {"$y", "Year", {}},  {"$d", "Disabled", {}}};
    if (Done()) {
        TRACE("@1 CTagsFromFilenameDlg::UpdatePreview. col is empty\r\n");
        return rows;
    }
    TagInfo tag;
    const unsigned int bits = Parse(tag);
    char buf[16];
    if (bits & TIF_Artist) rows[0].value = tag.Artist;
    if (bits & TIF_Album) rows[1].value = tag.Album;
    if (bits & TIF_TrackNo) {
        // Zero-padded to two digits: track 7 shows as "07".
        snprintf(buf, sizeof buf, "%02d", tag.TrackNo);
        rows[2].value = buf;
    }
    if (bits & TIF_Title) rows[3].value = tag.Title;
    if (bits & TIF_Year) {
        snprintf(buf, sizeof buf, "%d", tag.Year);
        rows[4].value = buf;
    }
    return rows;
}

bool TagsFromFilenameModel::Auto() {
    const auto& list = Patterns();
    const int n = static_cast<int>(list.size());
    int current = -1;
    // With duplicates in the list, the last matching index counts as current.
    for (int i = 0; i < n; ++i)
        if (list[i] == m_pattern) current = i;
    const std::string original = m_pattern;
    // A pattern typed by the user is not in the list: the whole list is tried once.
    for (int k = 1; k <= n; ++k) {
        // With 4 patterns and current 2, this tries 3, 0 and 1, then k = 4 gives 2 again and
        // stops. A pattern that is not in the list is tried against 0..3 instead.
        const int i = current < 0 ? k - 1 : (current + k) % n;
        if (i == current) break;
        m_pattern = list[i];
        TagInfo tag;
        if (Parse(tag) != 0) return true;
    }
    // Nothing matched, so the user's pattern comes back.
    m_pattern = original;
    m_autoEnabled = false;
    return false;
}

bool TagsFromFilenameModel::Accept() {
    if (Done()) return false;
    TagInfo tag;
    if (Parse(tag) == 0) return false;
    FullTrackRecord& t = *m_tracks.front();
    SQLManager* sql = m_api.GetSQLManager();
    // The library is written first; if it fails, nothing has changed and the track stays first.
    if (!sql || !sql->UpdateTrackFromTagInfo(t.track.ID, t.track.collectionID, t.track.location, tag)) return false;
    m_changed = true;
    // The caller's record follows the library (new artist or album links included).
    FullTrackRecordSP stored;
    // Reloads the record so that it carries the links the library just made; if the reload fails,
    // the old record stays.
    if (sql->GetFullTrackRecord(t.track.ID, stored) && stored) t = *stored;
    // If the file write fails, the library has already been changed and the track stays first.
    if (m_saveTags && !m_api.GetActionManager()->TagTrack(t.track.location, tag)) return false;
    Skip();
    return true;
}

int TagsFromFilenameModel::All() {
    int failed = 0;
    while (!Done()) {
        // A failed Accept leaves the track first, so Skip is what lets the loop end.
        if (!Accept()) {
            ++failed;
            Skip();
        }
    }
    return failed;
}

void TagsFromFilenameModel::Skip() {
    if (Done()) return;
    m_tracks.erase(m_tracks.begin());
    // The new first track gets a fresh "Auto" round.
    m_autoEnabled = true;
}
