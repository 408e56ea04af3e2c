#pragma once
// What the track list shows, without any widget: the records of the current section or
// search, the multi-key sort, the text and icons of every cell, the hit areas of the
// inline controls and rating stars, the column settings and their persistence, and the
// selection announcement. CMainListCtrl draws it row by row on demand.
#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/DataRecords.h"
#include "library/TracksFilter.h"

class AppSettings;
class SQLManager;

class TrackListModel {
public:
    static constexpr int kColumnCount = 14;
    enum Align { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
    struct ColumnInfo {
        int sortKey;
        int titleId;
        const char* title;  // English title
        int defaultWidth;
        Align align;
    };
    struct ColumnState {
        int width;
        int order;
        bool visible;
    };
    // (sort key, ascending) in order of precedence.
    using SortList = std::vector<std::pair<int, bool>>;
    using TextSource = std::function<std::string(int id)>;
    // Information flags of a track (once per track, then cached).
    using InfoMaskSource = std::function<int(int trackID)>;

    enum Mode { ModeEmpty = 1, ModeFilter = 2, ModeSearch = 3 };

    explicit TrackListModel(TextSource texts = {});

    static const ColumnInfo& Column(int index);
    std::string Text(int id) const;

    // ---- Contents ----
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetFilter(const TracksFilter& filter) { m_filter = filter; }
    const TracksFilter& GetFilter() const { return m_filter; }
    void SetSearchText(const std::string& text) { m_searchText = text; }
    const std::string& GetSearchText() const { return m_searchText; }
    // Reloads by the mode and sorts; a failed query leaves the list empty.
    void Refresh(SQLManager* sql);
    void SetRecords(FullTrackRecordCollection records);
    FullTrackRecordCollection& Records() { return m_records; }
    const FullTrackRecordCollection& Records() const { return m_records; }
    int GetItemCount() const { return static_cast<int>(m_records.size()); }
    bool GetItem(FullTrackRecordSP& rec, int index) const;
    // First row of the track, -1 when absent.
    int FindTrack(int trackID) const;
    // Drops the rows whose record lost its library id (deleted tracks); how many.
    int RemoveDeleted();

    // ---- Sorting ----
    static int Compare(const FullTrackRecord& a, const FullTrackRecord& b, const SortList& sort);
    void Sort();
    const SortList& GetSortList() const { return m_sort; }
    void SetSortList(SortList sort) { m_sort = std::move(sort); }
    // A click on the header of a column: flips a key already sorted on, else (with
    // shift adding to the list) sorts on it ascending; then re-sorts. False when the
    // column sorts nothing.
    bool HeaderClick(int column, bool shift);
    // 0 none, 1 "down" (ascending), 2 "up" (descending).
    int HeaderArrow(int column) const;
    // "4:-10" and back.
    static SortList ParseSorting(const std::string& text);
    static std::string FormatSorting(const SortList& sort);

    // ---- Cells ----
    std::string CellText(const FullTrackRecord& rec, int column, std::time_t now = std::time(nullptr)) const;
    // Five icons; hoverX >= 0 previews the rating a click at that offset would set.
    static std::array<int, 5> RatingIcons(int rating, int hoverX = -1);
    // 1 play, 2 enqueue after the playing item, 3 enqueue at the end, 0 nothing.
    static int ControlsHit(int offset);
    // The rating a click at that offset in the rating cell sets; -1 for none.
    static int RatingFromClick(int offset);
    static int MediaIcon(int type);
    static int CollectionIcon(int kind);
    // Indicator icons of the title cell from the information flags.
    static std::vector<int> InfoIcons(int mask);
    // Title cell: icons only in columns wider than 100 pixels.
    static bool TitleShowsIcons(int width) { return width > 100; }
    void SetInfoMaskSource(InfoMaskSource src) { m_infoSource = std::move(src); }
    int GetInfoMask(int trackID);

    // Title line of a quick search: "%s: <s>'%s'</s> | %s: <s>%d</s>".
    static std::string SearchTitle(const std::string& searchWord, const std::string& text,
                                   const std::string& tracksWord, int count);

    // ---- Columns and persistence ----
    ColumnState& State(int column) { return m_columns[column]; }
    const ColumnState& State(int column) const { return m_columns[column]; }
    static std::string KeyName(const char* prefix, int column);
    void Load(AppSettings& settings, const std::string& section);
    void Save(AppSettings& settings, const std::string& section) const;

    // ---- Selection and typing ----
    // True (and remembered) when the track should be announced: not 0 and not the last one.
    bool Announce(int trackID);
    void ForgetAnnounced() { m_lastAnnounced = 0; }
    // Next row after `start` (wrapping) whose title starts with the prefix; -1 for none.
    int FindTitle(int start, const std::string& prefix) const;

private:
    TextSource m_texts;
    InfoMaskSource m_infoSource;
    std::unordered_map<int, int> m_infoCache;
    int m_mode = ModeEmpty;
    TracksFilter m_filter;
    std::string m_searchText;
    FullTrackRecordCollection m_records;
    SortList m_sort;
    std::array<ColumnState, kColumnCount> m_columns;
    int m_lastAnnounced = 0;
};
