/*
 * Holds the rows of the track list and everything a list control needs to draw and drive them,
 * without owning a widget. Refresh or SetRecords replaces the rows, and Sort then orders them by
 * m_sort. HeaderClick edits that key list, and Load and Save store it as text through ParseSorting
 * and FormatSorting. kColumns maps each column index to a sort key, so the two differ, while
 * CellText switches on the column index itself. The static helpers turn cell offsets and values
 * into icon indices, ratings and control hits, and GetInfoMask caches one flag mask per track id.
 */
#include "ui/TrackListModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/AppSettings.h"
#include "core/Disposer.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "ui/UiTextCompare.h"

namespace {

// Each row holds the sort key passed to CompareKey (0 for none), the text id looked up through
// Text, the English title, the default width and the alignment. The row's position is the column
// index: for example, column 5 (TrackNo) sorts by key 2.
const TrackListModel::ColumnInfo kColumns[TrackListModel::kColumnCount] = {
    {0, 498, "Controls", 50, TrackListModel::AlignLeft},
    {1, 285, "Title", 200, TrackListModel::AlignLeft},
    {3, 103, "Album", 100, TrackListModel::AlignLeft},
    {4, 286, "Artist", 100, TrackListModel::AlignLeft},
    {5, 115, "Rating", 80, TrackListModel::AlignLeft},
    {2, 105, "TrackNo", 50, TrackListModel::AlignCenter},
    {6, 106, "Location", 120, TrackListModel::AlignLeft},
    {12, 377, "Collection", 60, TrackListModel::AlignLeft},
    {7, 107, "Size", 60, TrackListModel::AlignRight},
    {8, 109, "Duration", 60, TrackListModel::AlignRight},
    {9, 110, "Bitrate", 60, TrackListModel::AlignRight},
    {10, 274, "Year", 60, TrackListModel::AlignRight},
    {11, 112, "Genre", 100, TrackListModel::AlignLeft},
    {13, 114, "Date Added", 100, TrackListModel::AlignLeft},
};

// Three-way result from operator< alone (-1, 0 or 1), so a descending key can simply negate it.
template <class T>
int Cmp(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The first differing field, from year down to second, decides, which gives chronological order
// without converting to a time value.
int CompareDates(const DbDateTime& a, const DbDateTime& b) {
    if (int c = Cmp(a.year, b.year)) return c;
    if (int c = Cmp(a.month, b.month)) return c;
    if (int c = Cmp(a.day, b.day)) return c;
    if (int c = Cmp(a.hour, b.hour)) return c;
    if (int c = Cmp(a.minute, b.minute)) return c;
    return Cmp(a.second, b.second);
}

// Maps a sort key to one field: text fields use the case-insensitive UTF-8 comparison and numbers
// use Cmp.
int CompareKey(const FullTrackRecord& a, const FullTrackRecord& b, int key) {
    switch (key) {
    case 1: return CompareNoCase(a.track.name, b.track.name);
    case 2: return Cmp(a.track.trackNo, b.track.trackNo);
    case 3: return CompareNoCase(a.album.name, b.album.name);
    case 4: return CompareNoCase(a.artist.name, b.artist.name);
    case 5: return Cmp(a.track.rating, b.track.rating);
    case 6: return CompareNoCase(a.track.location, b.track.location);
    case 7: return Cmp(a.track.size, b.track.size);
    case 8: return Cmp(a.track.duration, b.track.duration);
    case 9: return Cmp(a.track.bitrate, b.track.bitrate);
    case 10: return Cmp(a.track.year, b.track.year);
    case 11: return CompareNoCase(a.genre.name, b.genre.name);
    case 13: return CompareDates(a.track.dateAdded, b.track.dateAdded);
    default: return 0;  // 0, 12 and 14 do not sort tracks
    }
}

// Output longer than 255 characters is cut off by the buffer, and fmt must match the argument
// types.
std::string Format(const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

}  // namespace

// Every column starts visible, at its default width and in its own position (order equals index).
TrackListModel::TrackListModel(TextSource texts) : m_texts(std::move(texts)) {
    for (int i = 0; i < kColumnCount; ++i) m_columns[i] = {kColumns[i].defaultWidth, i, true};
}

// Out-of-range indexes are clamped: -3 gives column 0 and 20 gives column 13.
const TrackListModel::ColumnInfo& TrackListModel::Column(int index) {
    return kColumns[std::clamp(index, 0, kColumnCount - 1)];
}

// A non-empty translated text wins. Otherwise id 144 gives the built-in "[Unknown]", a column's
// text id gives its English title, and any other id gives an empty string.
std::string TrackListModel::Text(int id) const {
    if (m_texts) {
        std::string s = m_texts(id);
        if (!s.empty()) return s;
    }
    if (id == 144) return "[Unknown]";
    for (const auto& c : kColumns)
        if (c.titleId == id) return c.title;
    return {};
}

void TrackListModel::Refresh(SQLManager* sql) {
    // The old rows are freed aside: a search over a large library lets go of tens of
    // thousands of records at each key.
    Disposer::Dispose(std::move(m_records));
    // A moved-from vector is valid but unspecified, so it is emptied before being filled.
    m_records.clear();
    // With no SQLManager, or in ModeEmpty, the list stays empty, and Sort then returns at once.
    if (sql) {
        bool ok = true;
        if (m_mode == ModeFilter)
            ok = sql->GetFullTrackRecordCollection(m_records, m_filter, 0);
        else if (m_mode == ModeSearch)
            ok = sql->SimpleSearch(m_records, m_searchText);
        // Whatever the query put in before failing is dropped, so a failure shows an empty list.
        if (!ok) m_records.clear();
    }
    Sort();
}

void TrackListModel::SetRecords(FullTrackRecordCollection records) {
    // The old rows are swapped out and handed to Disposer in one step, and the new ones are sorted
    // by the current key list.
    Disposer::Dispose(std::exchange(m_records, std::move(records)));
    Sort();
}

// Returns false and leaves rec untouched for an index outside 0..count-1.
bool TrackListModel::GetItem(FullTrackRecordSP& rec, int index) const {
    if (index < 0 || index >= GetItemCount()) return false;
    rec = m_records[index];
    return true;
}

int TrackListModel::FindTrack(int trackID) const {
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_records[i]->track.ID == trackID) return i;
    return -1;
}

// Removes null rows and rows whose track id is 0, keeping the others in order, and returns how
// many went (0 when none).
int TrackListModel::RemoveDeleted() {
    const auto before = m_records.size();
    std::erase_if(m_records, [](const FullTrackRecordSP& r) { return !r || r->track.ID == 0; });
    return static_cast<int>(before - m_records.size());
}

// Keys are tried in list order and the first non-zero result wins, negated for a descending key.
// For example, with {(4, true), (10, false)} two tracks by the same artist are ordered by year,
// newest first. An empty list makes every pair equal.
int TrackListModel::Compare(const FullTrackRecord& a, const FullTrackRecord& b, const SortList& sort) {
    for (const auto& [key, ascending] : sort) {
        const int c = CompareKey(a, b, key);
        if (c != 0) return ascending ? c : -c;
    }
    return 0;
}

namespace {
// These are the keys whose fields are text and which Sort folds up front. TextOf must cover
// exactly these keys, since its default answers the genre name.
bool IsTextKey(int key) { return key == 1 || key == 3 || key == 4 || key == 6 || key == 11; }
const std::string& TextOf(const FullTrackRecord& r, int key) {
    switch (key) {
    case 1: return r.track.name;
    case 3: return r.album.name;
    case 4: return r.artist.name;
    case 6: return r.track.location;
    default: return r.genre.name;
    }
}
}  // namespace

// The sort is stable, so rows equal on every key keep their previous order. With no text key the
// records are sorted directly. Otherwise an index permutation is sorted against a table of folded
// texts, and the records are moved into that order at the end.
void TrackListModel::Sort() {
    if (m_sort.empty() || m_records.size() < 2) return;
    // Texts are folded once per record instead of once per comparison, which on a large
    // list is most of the sorting time.
    const size_t n = m_records.size();
    // textSlot[k] is key k's column in the folded table, or -1 for a non-text key. For example,
    // sort {(4,true),(10,false)} gives textSlot {0,-1} and slots 1.
    std::vector<int> textSlot(m_sort.size(), -1);
    int slots = 0;
    for (size_t k = 0; k < m_sort.size(); ++k)
        if (IsTextKey(m_sort[k].first)) textSlot[k] = slots++;
    if (slots == 0) {
        std::stable_sort(m_records.begin(), m_records.end(), [this](const FullTrackRecordSP& a, const FullTrackRecordSP& b) {
            return Compare(*a, *b, m_sort) < 0;
        });
        return;
    }
    // The table is row-major: record i's folded text for slot s sits at i * slots + s.
    std::vector<std::string> folded(n * static_cast<size_t>(slots));
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < m_sort.size(); ++k)
            if (textSlot[k] >= 0) folded[i * slots + textSlot[k]] = FoldKey(TextOf(*m_records[i], m_sort[k].first));
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t k = 0; k < m_sort.size(); ++k) {
            int c;
            // std::string::compare orders bytes as unsigned char, which for FoldKey output matches
            // CompareNoCase.
            if (textSlot[k] >= 0)
                c = folded[a * slots + textSlot[k]].compare(folded[b * slots + textSlot[k]]);
            else
                c = CompareKey(*m_records[a], *m_records[b], m_sort[k].first);
            // Same rule as Compare: the first differing key decides, and its sense is flipped when
            // the key is descending.
            if (c != 0) return m_sort[k].second ? c < 0 : c > 0;
        }
        return false;
    });
    FullTrackRecordCollection sorted;
    sorted.reserve(n);
    // Each record pointer is moved once into the new vector, leaving the old slots empty until
    // m_records is replaced.
    for (int i : order) sorted.push_back(std::move(m_records[i]));
    m_records = std::move(sorted);
}

// Out-of-range columns and columns with sort key 0 change nothing. A key already in the list flips
// direction in place, with or without shift, and keeps its precedence.
bool TrackListModel::HeaderClick(int column, bool shift) {
    if (column < 0 || column >= kColumnCount) return false;
    const int key = kColumns[column].sortKey;
    if (key == 0) return false;
    auto it = std::find_if(m_sort.begin(), m_sort.end(), [key](const auto& e) { return e.first == key; });
    if (it != m_sort.end()) {
        it->second = !it->second;
    } else {
        // Without shift, a new key replaces the whole list; with shift, it becomes the
        // lowest-precedence key.
        if (!shift) m_sort.clear();
        m_sort.emplace_back(key, true);
    }
    Sort();
    return true;
}

// Shows the direction of the column's key wherever it stands in the list, not only when it is the
// primary key.
int TrackListModel::HeaderArrow(int column) const {
    if (column < 0 || column >= kColumnCount) return 0;
    const int key = kColumns[column].sortKey;
    for (const auto& [k, asc] : m_sort)
        if (k == key && key != 0) return asc ? 1 : 2;
    return 0;
}

// Splits at ':', reads each piece with atoi, and takes the direction from the sign. For example,
// "4:-10" gives {(4, true), (10, false)}. Empty pieces, "0" and non-numbers give 0 and are
// skipped, so "" gives an empty list.
TrackListModel::SortList TrackListModel::ParseSorting(const std::string& text) {
    SortList list;
    size_t start = 0;
    // Using <= lets the loop read the piece after a trailing ':' or an empty text; start then
    // passes the end by one and the loop stops.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(':', start), text.size());
        const std::string item = text.substr(start, end - start);
        const int v = std::atoi(item.c_str());
        if (v != 0) list.emplace_back(std::abs(v), v > 0);
        start = end + 1;
    }
    return list;
}

// The inverse of ParseSorting: keys are joined by ':' and negated when descending, and an empty
// list gives "".
std::string TrackListModel::FormatSorting(const SortList& sort) {
    std::string s;
    for (const auto& [key, asc] : sort) {
        s += std::to_string(asc ? key : -key);
        s += ':';
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// A zero or out-of-range value gives an empty cell rather than "0". For example, trackNo 3 gives
// "03", duration 125 gives "2:05 s" and size 2048 gives "2.00 Mb". `now` is used only for the
// relative date.
std::string TrackListModel::CellText(const FullTrackRecord& rec, int column, std::time_t now) const {
    // Names stored as the literal "[Unknown]" are replaced by text 144.
    auto name = [this](const std::string& n) { return n == "[Unknown]" ? Text(144) : n; };
    const TrackRecord& t = rec.track;
    switch (column) {
    case 1: return t.name;
    case 2: return name(rec.album.name);
    case 3: return name(rec.artist.name);
    case 5: return t.trackNo >= 1 ? Format("%02d", t.trackNo) : std::string();
    case 6: return t.location;
    case 7: return rec.collection.name;
    case 8: return t.size != 0 ? Format("%3.2f Mb", t.size / 1024.0) : std::string();
    case 9: return t.duration != 0 ? Format("%d:%02d s", t.duration / 60, t.duration % 60) : std::string();
    case 10: return t.bitrate != 0 ? Format("%d Kbps", t.bitrate) : std::string();
    case 11: return t.year > 1900 ? std::to_string(t.year) : std::string();
    case 12: return name(rec.genre.name);
    case 13: return t.dateAdded.IsZero() ? std::string() : PrgAPI::FormatDateRelative(t.dateAdded.ToTimeT(), now);
    default: return {};
    }
}

// A hover offset in 2..80 replaces the stored rating, using the same value RatingFromClick gives.
// Ratings 1..255 scale to 0..5 in steps of 50. For example, hover 42 gives rating (42*255-255)/80
// = 130 and v = 2.6, so icons 1 and 2 get 36, icons 3 and 4 get 35, and icon 0 gets 38.
std::array<int, 5> TrackListModel::RatingIcons(int rating, int hoverX) {
    if (hoverX >= 2 && hoverX <= 80) rating = (hoverX * 255 - 255) / 80;
    double v = (rating >= 1 && rating <= 255) ? std::min(rating / 50.0, 5.0) : 0.0;
    std::array<int, 5> icons{};
    // The first icon changes only for v in (0, 1]. Each of the others depends on whether v reaches
    // i + 0.5, only passes i, or neither.
    icons[0] = (v > 0 && v <= 1) ? 39 : 38;
    for (int i = 1; i <= 4; ++i) {
        if (v >= i + 0.5)
            icons[i] = 36;
        else if (v > i)
            icons[i] = 37;
        else
            icons[i] = 35;
    }
    return icons;
}

// There are three zones: 0..17, 18..33 and 34..49. Negative offsets and offsets of 50 or more hit
// nothing.
int TrackListModel::ControlsHit(int offset) {
    if (offset < 0) return 0;
    if (offset <= 17) return 1;
    if (offset <= 33) return 2;
    if (offset <= 49) return 3;
    return 0;
}

// Offsets 1..81 span the scale. For example, offset 42 gives 41*255/80 = 130; offset 1 gives 0 and
// so -1; offset 82 gives 258 and so -1.
int TrackListModel::RatingFromClick(int offset) {
    const int r = (offset - 1) * 255 / 80;
    return (r >= 1 && r <= 255) ? r : -1;
}

// Uses the same thresholds as UiResources::IconForMediaKind.
int TrackListModel::MediaIcon(int type) {
    if (type < 100) return 28;
    if (type < 200) return 29;
    return 30;
}

int TrackListModel::CollectionIcon(int kind) {
    switch (kind) {
    case 1: return 44;
    case 2: return 46;
    case 3: return 45;
    case 4: return 30;
    case 5: return 48;
    case 6: return 47;
    default: return -1;
    }
}

// Icons follow a fixed order (bits 0x02, 0x08, 0x04, 0x10), not the order of the bits, and all
// other bits are ignored.
std::vector<int> TrackListModel::InfoIcons(int mask) {
    std::vector<int> icons;
    if (mask & 0x02) icons.push_back(31);
    if (mask & 0x08) icons.push_back(33);
    if (mask & 0x04) icons.push_back(32);
    if (mask & 0x10) icons.push_back(34);
    return icons;
}

// The first answer for a track is kept, including 0 when no source is set. Nothing in this class
// clears the cache, so a later source or changed flags do not show for tracks already asked.
int TrackListModel::GetInfoMask(int trackID) {
    auto it = m_infoCache.find(trackID);
    if (it != m_infoCache.end()) return it->second;
    const int mask = m_infoSource ? m_infoSource(trackID) : 0;
    m_infoCache.emplace(trackID, mask);
    return mask;
}

std::string TrackListModel::SearchTitle(const std::string& searchWord, const std::string& text,
                                        const std::string& tracksWord, int count) {
    // For example, ("Search", "abc", "Tracks", 12) gives "Search: <s>'abc'</s> | Tracks:
    // <s>12</s>".
    return searchWord + ": <s>'" + text + "'</s> | " + tracksWord + ": <s>" + std::to_string(count) + "</s>";
}

// Adds one letter per column counted from 'A': with prefix "V", column 0 gives "VA" and column 13
// gives "VN".
std::string TrackListModel::KeyName(const char* prefix, int column) {
    std::string k = prefix;
    k += static_cast<char>('A' + column);
    return k;
}

// Missing keys fall back to the constructor's defaults, and any non-zero V value counts as
// visible.
void TrackListModel::Load(AppSettings& settings, const std::string& section) {
    std::string sorting;
    settings.ReadString(section, "Sorting", sorting, "");
    m_sort = ParseSorting(sorting);
    for (int i = 0; i < kColumnCount; ++i) {
        int v = 1, w = kColumns[i].defaultWidth, o = i;
        settings.ReadInt(section, KeyName("V", i), v, 1);
        settings.ReadInt(section, KeyName("W", i), w, kColumns[i].defaultWidth);
        settings.ReadInt(section, KeyName("O", i), o, i);
        m_columns[i] = {w, o, v != 0};
    }
}

// Writes the same keys that Load reads, so a saved section loads back unchanged.
void TrackListModel::Save(AppSettings& settings, const std::string& section) const {
    for (int i = 0; i < kColumnCount; ++i) {
        settings.WriteInt(section, KeyName("O", i), m_columns[i].order);
        settings.WriteInt(section, KeyName("W", i), m_columns[i].width);
        settings.WriteInt(section, KeyName("V", i), m_columns[i].visible ? 1 : 0);
    }
    settings.WriteString(section, "Sorting", FormatSorting(m_sort));
}

// Zero never announces, and repeating the last announced id is suppressed until another id or
// ForgetAnnounced resets it.
bool TrackListModel::Announce(int trackID) {
    if (trackID == 0 || trackID == m_lastAnnounced) return false;
    m_lastAnnounced = trackID;
    return true;
}

// Starts after `start` and wraps, visiting start itself last, so repeating a search with the same
// prefix moves to the next match.
int TrackListModel::FindTitle(int start, const std::string& prefix) const {
    const int n = GetItemCount();
    if (n == 0 || prefix.empty()) return -1;
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps the index non-negative for any start. For example, start -5, n
        // 3, k 1 gives (-4 % 3 + 3) % 3 = 2, and start -1 begins at row 0.
        const int idx = ((start + k) % n + n) % n;
        if (StartsWithNoCase(m_records[idx]->track.name, prefix)) return idx;
    }
    return -1;
}
