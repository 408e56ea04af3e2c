#pragma once
// What the section tree shows and how it behaves, without any widget: the settings
// (mode, style, filter, grouping, sorts), the lazily loaded nodes, the filters they
// make, relocation after a rebuild, the texts of each item and the timing of the
// selection notices. CMainTreeCtrl draws it and forwards the user's actions.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "library/TracksFilter.h"
#include "ui/SectionTreeNodes.h"

class SQLManager;

class SectionTree {
public:
    // Text by string number in the current language; empty falls back to English.
    using TextSource = std::function<std::string(int id)>;
    // Told around every change of a node's children, so a view can follow:
    // (node, number of new children, true before / false after they are attached).
    using ExpandHook = std::function<void(TreeNode* node, int count, bool before)>;

    explicit SectionTree(SQLManager* sql, TextSource texts = {});

    // ---- Settings (they only store; the caller calls Reset afterwards) ----
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetStyle(int style) { m_style = style; }
    int GetStyle() const { return m_style; }
    // Refills the base filter: 2 audio, 3 video, 4 added within the last `newDays` days.
    void SetFilter(int filter, int newDays = 7, std::time_t now = std::time(nullptr));
    int GetFilter() const { return m_filter; }
    const TracksFilter& GetBaseFilter() const { return m_baseFilter; }
    void SetItemGrouping(bool on) { m_itemGrouping = on; }
    bool GetItemGrouping() const { return m_itemGrouping; }
    void SetMinTracks(int n) { m_minTracks = n; }
    int GetMinTracks() const { return m_minTracks; }
    // Types 2-8 only.
    void SetSort(int type, int key, bool ascending);
    // (0, false) outside 2-8.
    void GetSort(int type, int& key, bool& ascending) const;
    // The stored form of a sort: key * (+1 ascending, -1 descending); and back.
    int GetSortOption(int type) const;
    void SetSortOption(int type, int signedKey);

    // ---- Modes ----
    static std::vector<int> ModeLevels(int mode);
    static int GetChildType(int mode, int type);
    // "Artist - Album".
    std::string ModeName(int mode) const;
    std::string TypeName(int type) const;
    // Item height of a display style.
    static int ItemHeight(int style);

    // ---- Nodes ----
    TreeNode& Root() { return *m_root; }
    void SetExpandHook(ExpandHook hook) { m_hook = std::move(hook); }
    // Deletes every node and expands a new root.
    void Rebuild();
    // Loads the node's children (once until the next rebuild); true when any was added.
    bool Expand(TreeNode* node);
    // The filter of a node: the base filter plus the conditions of the node and its
    // ancestors.
    void BuildFilter(const TreeNode* node, TracksFilter& filter) const;
    // The first track of the node or, failing that, of its nearest ancestor that has
    // one; false when none has.
    bool FindRelocationTrack(const TreeNode* node, FullTrackRecordSP& track, int& type) const;
    // The deepest node holding the track, stopping at the requested type (expanding
    // nodes on the way); nullptr when no group at the root holds it.
    TreeNode* FindSection(const FullTrackRecord& track, int type);
    // Rebuilds the tree and finds again the group of the selected node: the node to
    // select, or nullptr (then the caller falls back to the scroll position).
    TreeNode* Reset(const TreeNode* selected);

    // ---- Drawing ----
    struct ItemTexts {
        std::string main;       // name (first line, or the left text in style 1)
        std::string secondary;  // right-aligned text (style 1) or the second line
        bool various = false;   // "[Various]": only the label is drawn
    };
    ItemTexts GetItemTexts(const TreeNode& node) const;
    // Star icons of a rating before an artist's or album's text: the icon numbers in order.
    static std::vector<int> RatingIcons(int rating);
    std::string Text(int id) const;

    // ---- Timing and typing ----
    // Delay of the selection notice in ms: 0 = send at once, else start a timer of that.
    static int NoticeDelay(std::int64_t nowMs, std::int64_t lastChangeMs);
    // Index of the next text after `current` (wrapping, never `current` itself) that
    // starts with the prefix case-insensitively; -1 when none does.
    static int FindByPrefix(const std::vector<std::string>& texts, int current, const std::string& prefix);

private:
    std::unique_ptr<HMNode> MakeVarious(int type) const;
    void LoadChildren(TreeNode* node, std::vector<std::unique_ptr<TreeNode>>& out);

    SQLManager* m_sql;
    TextSource m_texts;
    ExpandHook m_hook;
    int m_mode = 1;
    int m_style = 3;
    int m_filter = 1;
    bool m_itemGrouping = false;
    int m_minTracks = 3;
    int m_sortKey[9] = {0, 0, 1, 10, 1, 1, 1, 1, 1};
    bool m_sortAsc[9] = {true, true, true, true, true, true, true, true, true};
    TracksFilter m_baseFilter;
    std::unique_ptr<TreeNode> m_root;
};
