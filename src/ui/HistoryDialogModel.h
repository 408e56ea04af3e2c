#pragma once
// What the history window does, without any widget: the history filter (time window
// and title/artist texts), the time window's interval arithmetic and description, the
// three views (recorded plays, top songs, top artists) with their columns, cell texts,
// ranks and sorting, and the commands on selected rows (play or enqueue the matching
// library tracks, open their folder, delete plays, export rows).
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "library/DbDateTime.h"
#include "library/HistoryRecords.h"

class PrgAPI;
class SQLManager;

class HistoryDialogModel {
public:
    using TextSource = std::function<std::string(int id)>;

    enum View { ViewLog = 0, ViewTracks = 1, ViewArtists = 2, kViewCount = 3 };
    // Context-menu commands, numbered by their texts; 0 stands for a separator.
    enum Command {
        CMD_Play = 147,
        CMD_Enqueue = 148,
        CMD_OpenFolder = 202,
        CMD_ExportSelected = 102,
        CMD_ExportAll = 104,
        CMD_Delete = 111,
        CMD_ShowHistory = 390,
    };
    // Cell styles: rank up to 10 highlighted, above 100 dimmed; the date of a play the
    // user started (action 2) marked.
    enum Style { StyleNormal = 0, StyleHighlight = 1, StyleDimmed = 2, StyleUserAction = 3 };

    static constexpr int kIntervalEntries = 8;
    static constexpr int kMaxText = 100;
    static constexpr int kRefreshDelayMs = 500;
    // Row backgrounds (0xBBGGRR) of odd and even rows.
    static constexpr unsigned kOddRowColor = 0xFFE6E6;
    static constexpr unsigned kEvenRowColor = 0xFFDCDC;

    struct Filter {
        std::string artist;
        bool hasArtist = false;
        std::string title;
        bool hasTitle = false;
        DbDateTime from;
        bool hasFrom = false;
        DbDateTime to;
        bool hasTo = false;
    };
    struct WindowState {
        bool sliderEnabled = false;
        int sliderMin = 0;  // the slider runs sliderMin .. 0
        int position = 0;
        std::string description;
    };
    struct Column {
        int titleId;
        const char* title;
        int width;
    };

    explicit HistoryDialogModel(SQLManager* sql, TextSource texts = {});

    std::string Text(int id, const char* fallback) const;
    // The menu text of a command.
    std::string CommandText(int command) const;

    // ---- Time window ----
    // Interval box entry 0..7 -> interval kind (0 "All Time", then 2..8).
    static int IntervalKind(int index);
    static int IntervalTextId(int index);
    // Whole intervals of that kind from the first play to now.
    static int IntervalCount(int kind, const DbDateTime& first, const DbDateTime& now);
    // The date moved by v intervals of that kind and truncated to its interval's start.
    static DbDateTime Shift(const DbDateTime& date, int kind, int v);
    // strftime form of a date ("%B, %Y"...).
    static std::string FormatDate(const DbDateTime& date, const char* format);

    // Reads the first recorded play; without one, `now` stands in and every interval
    // reports too little data.
    void LoadFirstPlay(const DbDateTime& now);
    bool HasPlays() const { return m_hasPlays; }
    const DbDateTime& FirstPlay() const { return m_firstPlay; }
    void SetInterval(int index) { m_interval = index; }
    int GetInterval() const { return m_interval; }
    void SetPosition(int position) { m_position = position; }
    int GetPosition() const { return m_position; }
    // Sets the filter's dates from the interval and position (the position kept within
    // the slider's range) and describes the window.
    WindowState UpdateWindow(const DbDateTime& now);
    // The edits' texts (at most kMaxText characters each).
    void SetTexts(const std::string& title, const std::string& artist);
    const Filter& GetFilter() const { return m_filter; }

    // ---- Views ----
    // Refills the view's rows from the history by the filter, in the chosen sort; false
    // (and no rows) when the query fails.
    bool Query(int view);
    int RowCount(int view) const;
    static int ColumnCount(int view);
    static const Column& GetColumn(int view, int column);
    std::string CellText(int view, int row, int column, std::time_t now = std::time(nullptr));
    Style CellStyle(int view, int row, int column);
    // Rank of a song or artist row: 1 + the songs (artists) with more plays; equal plays
    // share a rank.
    int Rank(int view, int row);
    static int RankFor(int hits, const std::vector<HitsDistributionEntry>& distribution);
    // The recorded plays come piece by piece, so that a long log shows at once: Query
    // reads the first kLogFirstRows (all of them once a sort is chosen), ReadMoreLog the
    // next ones for AppendLog, CompleteLog every one left.
    static constexpr int kLogFirstRows = 1000;
    bool LogComplete() const { return m_logComplete; }
    FullHistLogRecordCollection ReadMoreLog(int rows, bool* ok = nullptr);
    void AppendLog(FullHistLogRecordCollection rows);
    void CompleteLog();
    const FullHistLogRecordCollection& LogRows() const { return m_log; }
    const FullHistTrackRecordCollection& TrackRows() const { return m_tracks; }
    const FullHistArtistRecordCollection& ArtistRows() const { return m_artists; }
    // Drops the rows of every view (the dialog closed).
    void Clear();

    // ---- Sorting ----
    // A header click: sorts on the column, or reverses when it is the sorted one.
    void SortBy(int view, int column);
    int SortColumn(int view) const { return m_sortColumn[view]; }
    bool SortAscending(int view) const { return m_sortAscending[view]; }
    // 0 none, 1 ascending, 2 descending.
    int HeaderArrow(int view, int column) const;

    // ---- Menus and commands ----
    static std::vector<int> ContextMenu(int view);
    // "Show History" needs exactly one row; everything else at least one.
    static bool CommandEnabled(int command, int selectedCount);
    // The library tracks of the rows (title and artist equal), at most one per row.
    FullTrackRecordCollection FindTracks(int view, const std::vector<int>& rows) const;
    // Play or Enqueue: the rows' library tracks; "Track not found." when there is none.
    bool PlayRows(PrgAPI& api, int view, const std::vector<int>& rows, bool enqueue) const;
    // The first row's library track in the file manager.
    bool OpenFolder(PrgAPI& api, int view, const std::vector<int>& rows) const;
    // Deletes the plays of the rows (recorded plays only); true when every one went.
    bool DeleteRows(const std::vector<int>& rows);
    // The rows (null: every row) to an XML file, as records of the view's kind.
    bool Export(int view, const std::string& path, const std::vector<int>* rows) const;
    // Title and artist for "Show History" (title empty for an artist row).
    bool HistoryTarget(int view, int row, std::string& title, std::string& artist) const;

    // ---- Texts ----
    // "%s: %d" with "Records".
    std::string RecordsText(int count) const;
    // "%s: %d ms" with "Process Time".
    std::string TimeText(long long milliseconds) const;

private:
    const std::vector<HitsDistributionEntry>& Distribution(int view);
    void ApplySort(int view);
    bool RowTitleArtist(int view, int row, std::string& title, std::string& artist) const;

    SQLManager* m_sql;
    TextSource m_texts;
    Filter m_filter;
    int m_interval = 0;
    int m_position = 0;
    DbDateTime m_firstPlay;
    bool m_hasPlays = false;
    FullHistLogRecordCollection m_log;
    Filter m_logFilter;  // the filter the loaded plays were read with
    bool m_logComplete = true;
    FullHistTrackRecordCollection m_tracks;
    FullHistArtistRecordCollection m_artists;
    // Read once when first needed (again after plays were deleted).
    std::vector<HitsDistributionEntry> m_trackDistribution, m_artistDistribution;
    bool m_trackDistributionRead = false, m_artistDistributionRead = false;
    // The same over the rows of the last query (the ranks inside a time window).
    std::vector<HitsDistributionEntry> m_windowDistribution[kViewCount];
    int m_sortColumn[kViewCount] = {-1, -1, -1};
    bool m_sortAscending[kViewCount] = {true, true, true};
};
