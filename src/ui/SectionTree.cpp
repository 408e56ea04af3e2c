/*
 * Turns the library into a lazily built tree of groups and keeps the tree's settings, sorting,
 * relocation and item texts. A node's children come from LoadChildren, which picks the child level
 * from the mode's ModeLevels list, builds a filter by adding the conditions of the node and its
 * ancestors to the base filter, asks SQLManager for grouped records and sorts them by the stored
 * sort for that level. Expand calls LoadChildren at most once per node between rebuilds. Reset
 * stores one track of the selected group, rebuilds the tree, then walks down again to the group
 * holding that track.
 */
#include "ui/SectionTree.h"

#include <algorithm>
#include <cstdio>

#include "core/Qlog.h"
#include "library/SQLManager.h"
#include "ui/UiTextCompare.h"

namespace {

// English strings for the text numbers this file uses; Text falls back to them when the text
// source is unset or gives an empty string, and any other number gives "".
const char* EnglishText(int id) {
    switch (id) {
    case 103: return "Album";
    case 106: return "Location";
    case 112: return "Genre";
    case 144: return "[Unknown]";
    case 192: return "[Various]";
    case 219: return "Tracks";
    case 274: return "Year";
    case 275: return "Month";
    case 286: return "Artist";
    case 377: return "Collection";
    default: return "";
    }
}

// Output longer than 1023 characters is cut short by snprintf, so long names are truncated rather
// than overflowing the buffer.
std::string Format(const char* fmt, auto... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Stable sort by one field; `less` compares two records ascending.
template <class Coll, class Less>
void SortBy(Coll& col, bool ascending, Less less) {
    // Descending order swaps the arguments instead of reversing the result, so with the stable
    // sort, records with equal keys keep the order the query returned in both directions.
    if (ascending)
        std::stable_sort(col.begin(), col.end(), [&](const auto& a, const auto& b) { return less(*a, *b); });
    else
        std::stable_sort(col.begin(), col.end(), [&](const auto& a, const auto& b) { return less(*b, *a); });
}

// Case-insensitive name order through CompareNoCase, used by every name sort below.
bool NameLess(const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; }

// Artist sort keys: 1 and 4 by name, 5 by rating, 11 by genre name, 14 by track count; any other
// key leaves the query's order.
void SortArtists(FullArtistRecordCollection& col, int key, bool asc) {
    switch (key) {
    case 1:
    case 4: SortBy(col, asc, [](const auto& a, const auto& b) { return NameLess(a.artist.name, b.artist.name); }); break;
    case 5: SortBy(col, asc, [](const auto& a, const auto& b) { return a.artist.rating < b.artist.rating; }); break;
    case 11: SortBy(col, asc, [](const auto& a, const auto& b) { return NameLess(a.genre.name, b.genre.name); }); break;
    case 14: SortBy(col, asc, [](const auto& a, const auto& b) { return a.artist.trackCount < b.artist.trackCount; }); break;
    default: break;
    }
}

// Album sort keys: 1 and 3 by album name, 4 by artist, 5 by rating, 10 by year, 14 by track count.
void SortAlbums(FullAlbumRecordCollection& col, int key, bool asc) {
    switch (key) {
    case 1:
    case 3: SortBy(col, asc, [](const auto& a, const auto& b) { return NameLess(a.album.name, b.album.name); }); break;
    case 4: SortBy(col, asc, [](const auto& a, const auto& b) { return NameLess(a.artist.name, b.artist.name); }); break;
    case 5: SortBy(col, asc, [](const auto& a, const auto& b) { return a.album.rating < b.album.rating; }); break;
    case 10: SortBy(col, asc, [](const auto& a, const auto& b) { return a.album.year < b.album.year; }); break;
    case 14: SortBy(col, asc, [](const auto& a, const auto& b) { return a.album.trackCount < b.album.trackCount; }); break;
    default: break;
    }
}

// For records with only a name and a track count (genres, collections): key 1 or the level's own
// name key sorts by name, 14 by count, anything else leaves the order unchanged.
template <class Coll>
void SortNamed(Coll& col, int nameKey, int key, bool asc) {
    if (key == 1 || key == nameKey)
        SortBy(col, asc, [](const auto& a, const auto& b) { return NameLess(a.name, b.name); });
    else if (key == 14)
        SortBy(col, asc, [](const auto& a, const auto& b) { return a.trackCount < b.trackCount; });
}

}  // namespace

// The root starts expandable but empty; children are only loaded by Rebuild or Expand.
SectionTree::SectionTree(SQLManager* sql, TextSource texts)
    : m_sql(sql), m_texts(std::move(texts)), m_root(std::make_unique<TreeNode>()) {
    m_root->expandable = true;
}

std::string SectionTree::Text(int id) const {
    if (m_texts) {
        std::string s = m_texts(id);
        if (!s.empty()) return s;
    }
    return EnglishText(id);
}

// Each call starts from an empty filter, so switching from video to all really removes the type
// condition. Filter values 1 and unknown values leave it empty.
void SectionTree::SetFilter(int filter, int newDays, std::time_t now) {
    m_filter = filter;
    m_baseFilter = TracksFilter{};
    switch (filter) {
    case 2: m_baseFilter.type.Set(99, 3); break;  // audio: type < 99
    case 3: m_baseFilter.type.Set(99, 2); break;  // video: type >= 99
    // The cast happens before the multiplication so large day counts don't overflow int; for
    // example, 7 days subtracts 604800 seconds from now, and kind 1 is applied to that date.
    case 4: m_baseFilter.dateAdded.Set(DbDateTime::FromTimeT(now - static_cast<std::time_t>(newDays) * 86400), 1); break;
    default: break;
    }
}

void SectionTree::SetSort(int type, int key, bool ascending) {
    // The sort arrays have 9 slots, indexed by type, so types outside 2-8 are ignored instead of
    // writing out of bounds.
    if (type < 2 || type > 8) return;
    m_sortKey[type] = key;
    m_sortAsc[type] = ascending;
}

void SectionTree::GetSort(int type, int& key, bool& ascending) const {
    if (type < 2 || type > 8) {
        key = 0;
        ascending = false;
        return;
    }
    key = m_sortKey[type];
    ascending = m_sortAsc[type];
}

// For example, key 10 descending is stored as -10 and key 4 ascending as 4. Key 0 always reads
// back as ascending.
int SectionTree::GetSortOption(int type) const {
    int key;
    bool asc;
    GetSort(type, key, asc);
    return asc ? key : -key;
}

void SectionTree::SetSortOption(int type, int signedKey) {
    SetSort(type, signedKey < 0 ? -signedKey : signedKey, signedKey >= 0);
}

// Each mode lists its levels from the top down; mode 1 and any unknown mode give Artist then
// Album.
std::vector<int> SectionTree::ModeLevels(int mode) {
    switch (mode) {
    case 2: return {ST_Artist, ST_Year};
    case 3: return {ST_Artist, ST_Genre};
    case 4: return {ST_Genre, ST_Artist, ST_Album};
    case 5: return {ST_Genre, ST_Year};
    case 6: return {ST_Year, ST_AlbumByName};
    case 7: return {ST_Year, ST_Artist, ST_Album};
    case 8: return {ST_Collection, ST_Artist, ST_Album};
    case 9: return {ST_Collection, ST_Genre, ST_Artist, ST_Album};
    case 10: return {ST_AlbumByName};
    case 11: return {ST_MonthAdded, ST_Artist, ST_Album};
    case 12: return {ST_Collection, ST_AlbumByName};
    default: return {ST_Artist, ST_Album};
    }
}

int SectionTree::GetChildType(int mode, int type) {
    // A negative type marks the various node of level -type. Its children belong to that same
    // level.
    if (type < 0) return -type;
    // For the root, the first level of the mode.
    if (type == ST_Root) return ModeLevels(mode).front();
    const std::vector<int> levels = ModeLevels(mode);
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        if (levels[i] == type) return levels[i + 1];
    // Levels not in the mode and the last level both give ST_Tracks; for example, in mode 1
    // GetChildType(1, ST_Album) is ST_Tracks, so album nodes are not expandable.
    return ST_Tracks;
}

std::string SectionTree::TypeName(int type) const {
    switch (type) {
    case ST_Artist: return Text(286);
    case ST_Album:
    case ST_AlbumByName: return Text(103);
    case ST_Genre: return Text(112);
    case ST_Year: return Text(274);
    case ST_Collection: return Text(377);
    case ST_MonthAdded: return Text(275);
    default: return {};
    }
}

// Joins the names of the mode's levels with " - ", e.g. mode 4 gives "Genre - Artist - Album".
std::string SectionTree::ModeName(int mode) const {
    std::string name;
    for (int t : ModeLevels(mode)) {
        if (!name.empty()) name += " - ";
        name += TypeName(t);
    }
    return name;
}

// Style 1 is the one-line style (18), styles 4 and 5 are taller, and every other style uses 32.
int SectionTree::ItemHeight(int style) {
    switch (style) {
    case 1: return 18;
    case 4: return 64;
    case 5: return 96;
    default: return 32;
    }
}

// Replacing the root destroys every old node, so pointers to nodes from before are no longer
// valid. The new root is expanded at once, which runs the database queries.
void SectionTree::Rebuild() {
    m_root = std::make_unique<TreeNode>();
    m_root->expandable = true;
    Expand(m_root.get());
}

// The walk stops below the root, and only HMNode ancestors add conditions, so the result is the
// base filter plus one condition per group level on the path.
void SectionTree::BuildFilter(const TreeNode* node, TracksFilter& filter) const {
    filter = m_baseFilter;
    for (const TreeNode* n = node; n && n->parent; n = n->parent)
        if (auto hm = dynamic_cast<const HMNode*>(n)) hm->AddToFilter(filter);
}

// A node with a null record serves as the various group of that level; GetItemTexts draws it from
// its negative type.
std::unique_ptr<HMNode> SectionTree::MakeVarious(int type) const {
    switch (type) {
    case ST_Artist: return std::make_unique<ArtistNode>(this, nullptr);
    case ST_Album: return std::make_unique<AlbumNode>(this, nullptr);
    case ST_Genre: return std::make_unique<GenreNode>(this, nullptr);
    case ST_Year: return std::make_unique<YearNode>(this, nullptr);
    case ST_Collection: return std::make_unique<CollectionNode>(this, nullptr);
    case ST_AlbumByName: return std::make_unique<AlbumByNameNode>(this, nullptr);
    case ST_MonthAdded: return std::make_unique<MonthAddedNode>(this, nullptr);
    default: return nullptr;
    }
}

// Fills `out` with the node's children in display order; the node itself is not changed here.
void SectionTree::LoadChildren(TreeNode* node, std::vector<std::unique_ptr<TreeNode>>& out) {
    const int type = node->GetType();
    const int c = GetChildType(m_mode, type);
    // Children are expandable only when the mode has a level below theirs.
    const bool childExpandable = GetChildType(m_mode, c) != ST_Tracks;
    TracksFilter filter;
    BuildFilter(node, filter);
    const int n = m_minTracks;
    // With grouping on, the root's children start with a various node. The root's own groups are
    // then limited by a group-size condition of kind 2 with m_minTracks, while the various node's
    // children (type < 0) get kind 3 with the same number.
    if (m_itemGrouping && type == ST_Root &&
        (c == ST_Artist || c == ST_Album || c == ST_Genre || c == ST_Year || c == ST_AlbumByName || c == ST_MonthAdded)) {
        auto various = MakeVarious(c);
        various->expandable = true;
        out.push_back(std::move(various));
        filter.groupCount.Set(n, 2);
    } else if (type < 0) {
        filter.groupCount.Set(n, 3);
    }
    // The various node is added before this check, so it appears even without a database.
    if (!m_sql) return;
    // Albums listed by name share the album sort slot, since the sort arrays hold only types 2-8.
    const int sortType = c == ST_AlbumByName ? ST_Album : c;
    int key = 0;
    bool asc = true;
    GetSort(sortType, key, asc);
    auto add = [&](std::unique_ptr<TreeNode> child) {
        child->expandable = childExpandable;
        out.push_back(std::move(child));
    };
    switch (c) {
    case ST_Artist: {
        FullArtistRecordCollection col;
        m_sql->GetArtistGroups(col, filter);
        SortArtists(col, key, asc);
        for (auto& r : col) add(std::make_unique<ArtistNode>(this, r));
        break;
    }
    case ST_Album:
    case ST_AlbumByName: {
        FullAlbumRecordCollection col;
        if (c == ST_Album)
            m_sql->GetAlbumGroups(col, filter);
        else
            m_sql->GetAlbumNameGroups(col, filter);
        SortAlbums(col, key, asc);
        for (auto& r : col) {
            if (c == ST_Album)
                add(std::make_unique<AlbumNode>(this, r));
            else
                add(std::make_unique<AlbumByNameNode>(this, r));
        }
        break;
    }
    case ST_Genre: {
        GenreRecordCollection col;
        m_sql->GetGenreGroups(col, filter, true);
        SortNamed(col, 11, key, asc);
        for (auto& r : col) add(std::make_unique<GenreNode>(this, r));
        break;
    }
    case ST_Collection: {
        CollectionRecordCollection col;
        m_sql->GetCollectionGroups(col, filter, true);
        SortNamed(col, 12, key, asc);
        for (auto& r : col) add(std::make_unique<CollectionNode>(this, r));
        break;
    }
    case ST_Year: {
        YearRecordCollection col;
        m_sql->GetYearGroups(col, filter);
        // Keys 1 and 10 sort years by value; 14 sorts by track count.
        if (key == 1 || key == 10)
            SortBy(col, asc, [](const auto& a, const auto& b) { return a.year < b.year; });
        else if (key == 14)
            SortBy(col, asc, [](const auto& a, const auto& b) { return a.trackCount < b.trackCount; });
        for (auto& r : col) add(std::make_unique<YearNode>(this, r));
        break;
    }
    case ST_MonthAdded: {
        MonthAddedRecordCollection col;
        m_sql->GetMonthAddedGroups(col, filter);
        if (key == 1 || key == 10)
            SortBy(col, asc, [](const auto& a, const auto& b) { return a.month < b.month; });
        else if (key == 14)
            SortBy(col, asc, [](const auto& a, const auto& b) { return a.trackCount < b.trackCount; });
        for (auto& r : col) add(std::make_unique<MonthAddedNode>(this, r));
        break;
    }
    default: break;
    }
}

bool SectionTree::Expand(TreeNode* node) {
    // A node that is expanded, has children, or is not expandable is skipped, so each node runs
    // its query at most once until the next Rebuild.
    if (!node || !node->expandable || node->expanded || !node->children.empty()) return false;
    // The flag is set before loading, so a node whose query returns nothing is not queried again.
    node->expanded = true;
    std::vector<std::unique_ptr<TreeNode>> kids;
    LoadChildren(node, kids);
    if (kids.empty()) return false;
    // The view is told twice: before attaching, with the number of new children, and after, with
    // the node's total child count.
    if (m_hook) m_hook(node, static_cast<int>(kids.size()), true);
    for (auto& k : kids) node->AddChild(std::move(k));
    if (m_hook) m_hook(node, static_cast<int>(node->children.size()), false);
    return true;
}

// Walks from the node toward the root and asks each level's filter for one track; the first level
// that gives one sets `track` and `type`, so a group that has emptied falls back to its parent.
bool SectionTree::FindRelocationTrack(const TreeNode* node, FullTrackRecordSP& track, int& type) const {
    if (!m_sql) return false;
    for (const TreeNode* n = node; n && n->parent; n = n->parent) {
        TracksFilter filter;
        BuildFilter(n, filter);
        FullTrackRecordCollection col;
        // A query result is checked by its size; `ok` only chooses which trace message is written
        // when no track came back.
        const bool ok = m_sql->GetFullTrackRecordCollection(col, filter, 1);
        if (col.size() == 1) {
            track = col.front();
            type = n->GetType();
            return true;
        }
        if (ok)
            TRACE("@3 CMainTreeCtrl::Reset. Cant find tracks from tracks filter (1)\r\n");
        else
            TRACE("@3 CMainTreeCtrl::Reset. Cant find tracks from tracks filter (2)\r\n");
    }
    return false;
}

namespace {
// The first child group whose conditions the track meets, or nullptr; non-group children are
// skipped.
HMNode* FirstContaining(TreeNode* parent, const FullTrackRecord& track) {
    for (auto& c : parent->children) {
        auto hm = dynamic_cast<HMNode*>(c.get());
        if (hm && hm->ContainsTrack(track)) return hm;
    }
    return nullptr;
}
}  // namespace

// Starts at the root's groups; when none holds the track (e.g. its group is smaller than the
// minimum), it retries inside the various node, which is always the root's first child when
// present.
TreeNode* SectionTree::FindSection(const FullTrackRecord& track, int type) {
    Expand(m_root.get());
    TreeNode* found = FirstContaining(m_root.get(), track);
    if (!found && !m_root->children.empty() && m_root->children.front()->GetType() < 0) {
        TreeNode* various = m_root->children.front().get();
        Expand(various);
        found = FirstContaining(various, track);
    }
    if (!found) return nullptr;
    // Descends one level at a time until it reaches the requested type or a leaf level; if no
    // child holds the track, it stops at the deepest match found so far.
    while (found->GetType() != type && found->expandable) {
        Expand(found);
        TreeNode* deeper = FirstContaining(found, track);
        if (!deeper) break;
        found = deeper;
    }
    return found;
}

TreeNode* SectionTree::Reset(const TreeNode* selected) {
    FullTrackRecordSP track;
    int type = ST_Tracks;
    // The track is looked up before Rebuild because Rebuild destroys `selected`.
    const bool have = selected && FindRelocationTrack(selected, track, type);
    Rebuild();
    // type stays ST_Tracks when no track was found, so either case returns nullptr.
    if (!have || type == ST_Tracks) return nullptr;
    TreeNode* node = FindSection(*track, type);
    if (node) Expand(node);
    return node;
}

// The static_casts below rely on each node's type matching its node class.
SectionTree::ItemTexts SectionTree::GetItemTexts(const TreeNode& node) const {
    ItemTexts t;
    const int type = node.GetType();
    // Various nodes show only a label such as "[Various]: Artist".
    if (type < 0) {
        t.various = true;
        t.main = Format("%s: %s", Text(192).c_str(), TypeName(-type).c_str());
        return t;
    }
    // Style 1 puts everything on one line, with the name on the left and the numbers in
    // `secondary`; other styles use two lines.
    const bool oneLine = m_style == 1;
    const std::string tracks = Text(219);
    switch (type) {
    case ST_Artist: {
        const auto& r = *static_cast<const ArtistNode&>(node).GetRecord();
        t.main = r.artist.name;
        // Genre id 1 drops the genre from the text, e.g. "Tracks: 12" instead of "Genre: Rock |
        // Tracks: 12".
        const bool unknownGenre = r.artist.genreID == 1;
        if (oneLine)
            t.secondary = unknownGenre ? Format("%d", r.artist.trackCount)
                                       : Format("%s | %d", r.genre.name.c_str(), r.artist.trackCount);
        else
            t.secondary = unknownGenre ? Format("%s: %d", tracks.c_str(), r.artist.trackCount)
                                       : Format("%s: %s | %s: %d", Text(112).c_str(), r.genre.name.c_str(),
                                                tracks.c_str(), r.artist.trackCount);
        break;
    }
    case ST_Album:
    case ST_AlbumByName: {
        const auto& r = *static_cast<const AlbumNode&>(node).GetRecord();
        // Years below 1801 are left out of the text, so 0 and other low values show only the track
        // count.
        const bool noYear = r.album.year < 1801;
        if (oneLine) {
            t.main = noYear ? Format("%s | %d", r.album.name.c_str(), r.album.trackCount)
                            : Format("%s | %d | %d", r.album.name.c_str(), r.album.year, r.album.trackCount);
        } else {
            t.main = r.album.name;
            t.secondary = noYear ? Format("%s: %d", tracks.c_str(), r.album.trackCount)
                                 : Format("%s: %d | %s: %d", Text(274).c_str(), r.album.year, tracks.c_str(),
                                          r.album.trackCount);
        }
        break;
    }
    case ST_Genre:
    case ST_Year:
    case ST_MonthAdded: {
        int count = 0;
        if (type == ST_Genre) count = static_cast<const GenreNode&>(node).GetRecord()->trackCount;
        if (type == ST_Year) count = static_cast<const YearNode&>(node).GetRecord()->trackCount;
        if (type == ST_MonthAdded) count = static_cast<const MonthAddedNode&>(node).GetRecord()->trackCount;
        if (oneLine) {
            t.main = Format("%s | %d", node.GetText().c_str(), count);
        } else {
            t.main = node.GetText();
            t.secondary = Format("%s: %d", tracks.c_str(), count);
        }
        break;
    }
    case ST_Collection: {
        const auto& r = *static_cast<const CollectionNode&>(node).GetRecord();
        if (oneLine) {
            t.main = Format("%s | %d", r.name.c_str(), r.trackCount);
        } else {
            t.main = r.name;
            t.secondary = Format("%s: %s (0x%X) | %s: %d", Text(106).c_str(), r.location.c_str(),
                                 static_cast<unsigned>(r.serial), tracks.c_str(), r.trackCount);
        }
        break;
    }
    default: t.main = node.GetText(); break;
    }
    return t;
}

// Ratings outside 1-255 give no icons.
std::vector<int> SectionTree::RatingIcons(int rating) {
    std::vector<int> icons;
    if (rating < 1 || rating > 255) return icons;
    // The rating is counted in steps of 50, capped at 5. A value of 1.0 or less gives the single
    // icon 39; above that, each whole step after the first adds icon 36. For example, 150 gives v
    // 3 and two icons, 255 gives v 5 and four icons, and 75 gives v 1.5 and no icons.
    const double v = std::min(rating / 50.0, 5.0);
    if (v <= 1.0) {
        icons.push_back(39);
    } else {
        for (int i = 1; i < static_cast<int>(v); ++i) icons.push_back(36);
    }
    return icons;
}

// Over 1000 ms since the last change sends the notice at once. Changes under 200 ms apart wait 200
// ms; otherwise the wait is 20 ms. For example, 150 ms gives 200 and 500 ms gives 20.
int SectionTree::NoticeDelay(std::int64_t nowMs, std::int64_t lastChangeMs) {
    const std::int64_t since = nowMs - lastChangeMs;
    if (since > 1000) return 0;
    return since < 200 ? 200 : 20;
}

int SectionTree::FindByPrefix(const std::vector<std::string>& texts, int current, const std::string& prefix) {
    const int n = static_cast<int>(texts.size());
    if (n == 0 || prefix.empty()) return -1;
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps the index in range even for a negative `current`. For example,
        // with current -1 and n 3, k = 1..3 visits 0, 1, 2.
        const int idx = ((current + k) % n + n) % n;
        // When `current` is a valid index, the last step comes back to it and skips it, so
        // `current` is never returned.
        if (idx == current) continue;
        if (StartsWithNoCase(texts[idx], prefix)) return idx;
    }
    return -1;
}
