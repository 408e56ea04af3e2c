/*
 * Holds the history dialog's three views (play log, per-track counts and per-artist counts) as
 * rows read from the SQL manager, and makes each cell's text, style and rank on demand.
 * UpdateWindow turns the chosen interval and slider position into the filter's date bounds. Query
 * then reads one view's rows under that filter and reapplies that view's sort. The log is read in
 * pieces after the last row's ID, with a copy of the filter kept so that later pieces match the
 * first. Commands map selected rows back to library tracks by title and artist.
 */
#include "ui/HistoryDialogModel.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "library/DataRecordsXmlSerializer.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "ui/UiTextCompare.h"

namespace {

// These parallel tables are indexed by the interval box's entry: the first gives the kind that
// IntervalCount and Shift switch on, the second the text id of its label. Kind 0 is the all-time
// entry, with no window.
constexpr int kIntervalKinds[HistoryDialogModel::kIntervalEntries] = {0, 2, 3, 4, 5, 6, 7, 8};
constexpr int kIntervalTexts[HistoryDialogModel::kIntervalEntries] = {212, 256, 257, 258, 259, 260, 261, 262};

// Per-view column tables, in the order that CellText and ApplySort number the columns; each
// table's length must match ColumnCount for its view.
const HistoryDialogModel::Column kLogColumns[] = {
    {114, "Date Added", 150}, {285, "Title", 200}, {286, "Artist", 100}};
const HistoryDialogModel::Column kTrackColumns[] = {{131, "Rank", 50},  {132, "Hits", 40},
                                                    {285, "Title", 200}, {286, "Artist", 100},
                                                    {129, "First Appearance", 150}, {130, "Last Appearance", 150}};
const HistoryDialogModel::Column kArtistColumns[] = {{131, "Rank", 50},
                                                     {132, "Hits", 40},
                                                     {286, "Artist", 200},
                                                     {129, "First Appearance", 150},
                                                     {130, "Last Appearance", 150}};

// A calendar day at midnight, with day and month overflow carried (local time).
DbDateTime Midnight(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    // mktime carries any overflow: a day of 0 becomes the last day of the month before, and day 35
    // of a 30-day month becomes the fifth of the next.
    t.tm_mday = day;
    t.tm_hour = 12;  // away from midnight, so a daylight-saving change cannot move the day
    t.tm_isdst = -1;
    DbDateTime d = DbDateTime::FromTimeT(std::mktime(&t));
    // Only the calendar day is kept; the noon used to ask mktime is cleared, so the result is the
    // start of that day.
    d.hour = d.minute = d.second = d.milliseconds = 0;
    return d;
}

// Dates compare to the second; milliseconds are left out, so two times within one second sort as
// equal.
auto DateKey(const DbDateTime& d) { return std::make_tuple(d.year, d.month, d.day, d.hour, d.minute, d.second); }

std::string DateCell(const DbDateTime& d, std::time_t now) {
    // A zero date shows as an empty cell instead of a relative date.
    return d.IsZero() ? std::string() : PrgAPI::FormatDateRelative(d.ToTimeT(), now);
}

// Plays per hits over the rows shown, most first: the ranks within a time window.
template <class Col>
std::vector<HitsDistributionEntry> RowDistribution(const Col& rows) {
    // std::greater orders the keys largest first, so hits 5, 5 and 3 give the entries {5, 2} and
    // then {3, 1}.
    std::map<int, int, std::greater<int>> counts;
    for (const auto& r : rows) ++counts[r->hits];
    std::vector<HitsDistributionEntry> out;
    for (auto [hits, count] : counts) out.push_back({hits, count});
    return out;
}

int CompareDates(const DbDateTime& a, const DbDateTime& b) {
    const auto ka = DateKey(a), kb = DateKey(b);
    return ka < kb ? -1 : kb < ka ? 1 : 0;
}

const std::string& NameOf(const FullHistTrackRecord& r) { return r.track.name; }
const std::string& NameOf(const FullHistArtistRecord& r) { return r.artist.name; }

// <0, 0, >0 for two rows on one field: 0 rank (hits, most first), 1 hits, 2 name,
// 3 artist, 4 first play, 5 last play.
template <class Rec>
int CompareStats(const Rec& a, const Rec& b, int field) {
    switch (field) {
    // This is rank order: b minus a puts more hits first when ascending, so rank 1 leads, just as
    // the rank column reads.
    case 0: return b.hits - a.hits;
    case 1: return a.hits - b.hits;
    case 2: return CompareNoCase(NameOf(a), NameOf(b));
    case 3: return CompareNoCase(a.artist.name, b.artist.name);
    case 4: return CompareDates(a.firstTime, b.firstTime);
    case 5: return CompareDates(a.lastTime, b.lastTime);
    default: return 0;
    }
}

// stable_sort keeps rows that compare equal in the order left by the query or the previous sort;
// descending flips only the test, so ties keep that order as well.
template <class T>
void SortRows(std::vector<T>& rows, bool ascending, const std::function<int(const T&, const T&)>& cmp) {
    std::stable_sort(rows.begin(), rows.end(), [&](const T& a, const T& b) {
        const int c = cmp(a, b);
        return ascending ? c < 0 : c > 0;
    });
}

}  // namespace

HistoryDialogModel::HistoryDialogModel(SQLManager* sql, TextSource texts) : m_sql(sql), m_texts(std::move(texts)) {}

// Falls back to the given English text when there is no text source, or when it returns an empty
// string for the id.
std::string HistoryDialogModel::Text(int id, const char* fallback) const {
    std::string s = m_texts ? m_texts(id) : std::string();
    return s.empty() ? fallback : s;
}

std::string HistoryDialogModel::CommandText(int command) const {
    switch (command) {
    case CMD_Play: return Text(command, "Play");
    case CMD_Enqueue: return Text(command, "Enqueue");
    case CMD_OpenFolder: return Text(command, "Open Containing Folder");
    case CMD_ExportSelected: return Text(command, "Export Selected Lines");
    case CMD_ExportAll: return Text(command, "Export All");
    case CMD_Delete: return Text(command, "Delete From History");
    case CMD_ShowHistory: return Text(command, "Show History");
    default: return {};
    }
}

// ---------------------------------------------------------------- time window

int HistoryDialogModel::IntervalKind(int index) {
    // Any index outside the table means all time (kind 0), the same as the first entry.
    return index >= 0 && index < kIntervalEntries ? kIntervalKinds[index] : 0;
}

int HistoryDialogModel::IntervalTextId(int index) {
    return index >= 0 && index < kIntervalEntries ? kIntervalTexts[index] : 212;
}

// Counts the windows that reach back from now to the first play, which gives the slider's range.
// Years and months are counted by their calendar fields, and the day-based kinds by whole
// 86400-second days. Kinds 5 to 8 add one, so 45 days with kind 7 gives 45 / 10 + 1 = 5.
int HistoryDialogModel::IntervalCount(int kind, const DbDateTime& first, const DbDateTime& now) {
    const int years = now.year - first.year;
    const std::time_t seconds = now.ToTimeT() - first.ToTimeT();
    const int days = static_cast<int>(seconds / 86400);
    switch (kind) {
    case 2: return years;
    case 3: return years * 12 + now.month - first.month;
    case 4: return days;
    case 5: return days / 365 + 1;
    case 6: return days / 30 + 1;
    case 7: return days / 10 + 1;
    case 8: return days + 1;
    default: return 0;
    }
}

// Returns where window v begins, counted from date: v 0 gives the start of the most recent window
// and v 1 its end, and negative values reach back. Calendar kinds go to the first of the year or
// month; day kinds step from the date's own day, so kind 6 with v 0 starts 30 days before it.
DbDateTime HistoryDialogModel::Shift(const DbDateTime& date, int kind, int v) {
    int y = date.year, m = date.month, d = date.day;
    switch (kind) {
    case 2:
        // Years never go below 1910.
        y = std::max(y + v, 1910);
        m = 1;
        d = 1;
        break;
    case 3:
        // Months split into whole years plus a remainder: from month 1, v -14 gives y - 1 and m
        // -1, which then wraps to month 11 of y - 2.
        y += v / 12;
        m += v % 12;
        if (m < 1) {
            m += 12;
            --y;
        } else if (m > 12) {
            m -= 12;
            ++y;
        }
        d = 1;
        break;
    case 4: d += v; break;
    case 5: d += v * 365 - 365; break;
    case 6: d += v * 30 - 30; break;
    case 7: d += v * 10 - 10; break;
    case 8: d += v - 1; break;
    default: return date;
    }
    return Midnight(y, m, d);
}

std::string HistoryDialogModel::FormatDate(const DbDateTime& date, const char* format) {
    std::tm t{};
    t.tm_year = date.year - 1900;
    t.tm_mon = date.month - 1;
    t.tm_mday = date.day;
    t.tm_hour = date.hour;
    t.tm_min = date.minute;
    t.tm_sec = date.second;
    char buf[128];
    // strftime returns 0 when the text would not fit in the 128 bytes, and that yields an empty
    // string.
    const size_t n = std::strftime(buf, sizeof buf, format, &t);
    return std::string(buf, n);
}

void HistoryDialogModel::LoadFirstPlay(const DbDateTime& now) {
    DbDateTime first;
    // Without a first play, or without a SQL manager, now stands in for the first play and
    // m_hasPlays stays false.
    m_hasPlays = m_sql && m_sql->GetFirstPlay(first);
    m_firstPlay = m_hasPlays ? first : now;
}

HistoryDialogModel::WindowState HistoryDialogModel::UpdateWindow(const DbDateTime& now) {
    WindowState w;
    const int kind = IntervalKind(m_interval);
    // The bounds are cleared first, so the all-time and not-enough-data returns leave the filter
    // without dates.
    m_filter.hasFrom = m_filter.hasTo = false;
    if (kind == 0) {
        m_position = 0;
        w.description = Text(212, "All Time");
        return w;
    }
    // Without any recorded play every interval has too little data (today stands in for
    // the first play).
    const int n = m_hasPlays ? IntervalCount(kind, m_firstPlay, now) : 0;
    if (n < 1) {
        m_position = 0;
        w.description = Text(278, "Not Enough Data.");
        return w;
    }
    // A position kept from before is held inside the new range; for example, -7 with 5 windows
    // becomes -5.
    m_position = std::clamp(m_position, -n, 0);
    w.sliderEnabled = true;
    w.sliderMin = -n;
    w.position = m_position;
    // The window runs from step m_position to step m_position + 1 of the chosen kind.
    m_filter.from = Shift(now, kind, m_position);
    m_filter.to = Shift(now, kind, m_position + 1);
    m_filter.hasFrom = true;
    // The most recent window has no upper bound.
    m_filter.hasTo = m_position != 0;
    switch (kind) {
    case 2: w.description = Text(274, "Year") + ": " + std::to_string(m_filter.from.year); break;
    case 3: w.description = Text(275, "Month") + ": " + FormatDate(m_filter.from, "%B, %Y"); break;
    case 4: w.description = Text(276, "Day") + ": " + FormatDate(m_filter.from, "%-d %B, %Y"); break;
    default:
        w.description = FormatDate(m_filter.from, "%-d %B, %Y ") + Text(277, "until") +
                        FormatDate(m_filter.to, " %-d %B, %Y");
        break;
    }
    return w;
}

void HistoryDialogModel::SetTexts(const std::string& title, const std::string& artist) {
    // Both texts are cut to kMaxText, and an empty text sets no condition.
    m_filter.title = SQLManager::CutText(title, kMaxText);
    m_filter.hasTitle = !m_filter.title.empty();
    m_filter.artist = SQLManager::CutText(artist, kMaxText);
    m_filter.hasArtist = !m_filter.artist.empty();
}

// ---------------------------------------------------------------- views

bool HistoryDialogModel::Query(int view) {
    // A null pointer tells the SQL manager to leave that condition out.
    const DbDateTime* from = m_filter.hasFrom ? &m_filter.from : nullptr;
    const DbDateTime* to = m_filter.hasTo ? &m_filter.to : nullptr;
    const std::string* artist = m_filter.hasArtist ? &m_filter.artist : nullptr;
    const std::string* title = m_filter.hasTitle ? &m_filter.title : nullptr;
    bool ok = m_sql != nullptr;
    switch (view) {
    case ViewLog:
        m_log.clear();
        // The log keeps the filter it was read with, so pieces that ReadMoreLog reads later match
        // the first one even after m_filter changes.
        m_logFilter = m_filter;
        m_logComplete = false;
        if (m_sortColumn[ViewLog] >= 0) {
            // Sorted rows need every row.
            ok = ok && m_sql->GetHistLogRecords(m_log, from, to, artist, title, 0, 0);
            m_logComplete = true;
        } else if (ok) {
            // Unsorted, only the first kLogFirstRows rows are read; further pieces come through
            // ReadMoreLog and AppendLog.
            m_log = ReadMoreLog(kLogFirstRows, &ok);
        }
        // On failure the log is left empty and marked complete, so no further piece is asked for.
        if (!ok) {
            m_log.clear();
            m_logComplete = true;
        }
        break;
    case ViewTracks:
        m_tracks.clear();
        ok = ok && m_sql->GetHistTrackStats(m_tracks, from, to, artist, title, 1, 0, true);
        if (!ok) m_tracks.clear();
        break;
    case ViewArtists:
        m_artists.clear();
        ok = ok && m_sql->GetHistArtistStats(m_artists, from, to, artist, title, 1, 0, true);
        if (!ok) m_artists.clear();
        break;
    default: return false;
    }
    // The window's own hit distribution is kept for Rank, which uses it while a date bound is set.
    if (view == ViewTracks) m_windowDistribution[view] = RowDistribution(m_tracks);
    if (view == ViewArtists) m_windowDistribution[view] = RowDistribution(m_artists);
    // The view's chosen sort is applied again to the new rows.
    ApplySort(view);
    return ok;
}

FullHistLogRecordCollection HistoryDialogModel::ReadMoreLog(int rows, bool* ok) {
    FullHistLogRecordCollection out;
    if (ok) *ok = m_sql != nullptr;
    if (m_logComplete || !m_sql) return out;
    const Filter& f = m_logFilter;
    // Each piece starts after the last log ID already held, so reads continue where the rows end;
    // an empty log starts from 0.
    const int after = m_log.empty() ? 0 : m_log.back()->log.ID;
    if (!m_sql->GetHistLogRecordsAfter(out, f.hasFrom ? &f.from : nullptr, f.hasTo ? &f.to : nullptr,
                                       f.hasArtist ? &f.artist : nullptr, f.hasTitle ? &f.title : nullptr, 0, after,
                                       rows)) {
        out.clear();
        if (ok) *ok = false;
    }
    // A short piece (or a failed read) is the end of the log.
    if (rows <= 0 || static_cast<int>(out.size()) < rows) m_logComplete = true;
    return out;
}

void HistoryDialogModel::AppendLog(FullHistLogRecordCollection rows) {
    // The shared pointers are moved in after the rows already held.
    m_log.insert(m_log.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

void HistoryDialogModel::CompleteLog() {
    if (!m_logComplete) AppendLog(ReadMoreLog(0));
}

void HistoryDialogModel::Clear() {
    // Marked complete so that no piece is read into the emptied log.
    m_logComplete = true;
    m_log.clear();
    m_tracks.clear();
    m_artists.clear();
}

int HistoryDialogModel::RowCount(int view) const {
    switch (view) {
    case ViewLog: return static_cast<int>(m_log.size());
    case ViewTracks: return static_cast<int>(m_tracks.size());
    case ViewArtists: return static_cast<int>(m_artists.size());
    default: return 0;
    }
}

int HistoryDialogModel::ColumnCount(int view) {
    switch (view) {
    case ViewLog: return 3;
    case ViewTracks: return 6;
    case ViewArtists: return 5;
    default: return 0;
    }
}

const HistoryDialogModel::Column& HistoryDialogModel::GetColumn(int view, int column) {
    // An out-of-range column gets an empty column instead of reading past a table.
    static const Column none{0, "", 0};
    if (column < 0 || column >= ColumnCount(view)) return none;
    switch (view) {
    case ViewLog: return kLogColumns[column];
    case ViewTracks: return kTrackColumns[column];
    // Any other view falls to the artist table; ColumnCount is 0 for unknown views, so the range
    // check above has already returned.
    default: return kArtistColumns[column];
    }
}

// A rank is one plus the number of rows with more hits, so ties share a rank: with {5: 2, 3: 1},
// hits 5 rank 1 and hits 3 rank 3.
int HistoryDialogModel::RankFor(int hits, const std::vector<HitsDistributionEntry>& distribution) {
    int rank = 1;
    for (const auto& e : distribution)
        if (e.hits > hits) rank += e.count;
    return rank;
}

// The library-wide distributions are read once and cached. A failed read leaves its flag false, so
// the next call tries again, and DeleteRows clears both flags.
const std::vector<HitsDistributionEntry>& HistoryDialogModel::Distribution(int view) {
    if (view == ViewArtists) {
        if (!m_artistDistributionRead && m_sql) {
            m_artistDistribution.clear();
            m_artistDistributionRead = m_sql->GetArtistHitsDistribution(m_artistDistribution);
        }
        return m_artistDistribution;
    }
    if (!m_trackDistributionRead && m_sql) {
        m_trackDistribution.clear();
        m_trackDistributionRead = m_sql->GetTrackHitsDistribution(m_trackDistribution);
    }
    return m_trackDistribution;
}

int HistoryDialogModel::Rank(int view, int row) {
    // The log view has no rank; 0 stands for none.
    if (row < 0 || row >= RowCount(view) || view == ViewLog) return 0;
    const int hits = view == ViewTracks ? m_tracks[row]->hits : m_artists[row]->hits;
    // The stored distribution counts every play ever made; inside a time window the hits
    // are the window's, so they rank against the window's rows.
    if (m_filter.hasFrom || m_filter.hasTo) return RankFor(hits, m_windowDistribution[view]);
    return RankFor(hits, Distribution(view));
}

// Cell texts are made only when asked for, with dates shown relative to now.
std::string HistoryDialogModel::CellText(int view, int row, int column, std::time_t now) {
    if (row < 0 || row >= RowCount(view)) return {};
    switch (view) {
    case ViewLog: {
        const FullHistLogRecord& r = *m_log[row];
        switch (column) {
        case 0: return DateCell(r.log.dateAdded, now);
        case 1: return r.track.name;
        case 2: return r.artist.name;
        default: return {};
        }
    }
    case ViewTracks: {
        const FullHistTrackRecord& r = *m_tracks[row];
        switch (column) {
        case 0: return std::to_string(Rank(view, row));
        case 1: return std::to_string(r.hits);
        case 2: return r.track.name;
        case 3: return r.artist.name;
        case 4: return DateCell(r.firstTime, now);
        case 5: return DateCell(r.lastTime, now);
        default: return {};
        }
    }
    case ViewArtists: {
        const FullHistArtistRecord& r = *m_artists[row];
        switch (column) {
        case 0: return std::to_string(Rank(view, row));
        case 1: return std::to_string(r.hits);
        case 2: return r.artist.name;
        case 3: return DateCell(r.firstTime, now);
        case 4: return DateCell(r.lastTime, now);
        default: return {};
        }
    }
    default: return {};
    }
}

HistoryDialogModel::Style HistoryDialogModel::CellStyle(int view, int row, int column) {
    if (row < 0 || row >= RowCount(view)) return StyleNormal;
    // In the log, only the date cell of a row whose actID is 2 gets the user-action style; in the
    // stats views, only the rank cell is styled.
    if (view == ViewLog) return column == 0 && m_log[row]->log.actID == 2 ? StyleUserAction : StyleNormal;
    if (column != 0) return StyleNormal;
    const int rank = Rank(view, row);
    // Ranks 1 to 10 are highlighted and ranks above 100 dimmed; rank 11 and rank 100 stay normal.
    return rank <= 10 ? StyleHighlight : rank > 100 ? StyleDimmed : StyleNormal;
}

// ---------------------------------------------------------------- sorting

void HistoryDialogModel::SortBy(int view, int column) {
    if (view < 0 || view >= kViewCount || column < 0 || column >= ColumnCount(view)) return;
    // Choosing the sorted column again flips its direction; a new column starts ascending.
    if (m_sortColumn[view] == column) {
        m_sortAscending[view] = !m_sortAscending[view];
    } else {
        m_sortColumn[view] = column;
        m_sortAscending[view] = true;
    }
    ApplySort(view);
}

int HistoryDialogModel::HeaderArrow(int view, int column) const {
    if (view < 0 || view >= kViewCount || m_sortColumn[view] != column) return 0;
    // 1 asks for the up arrow (ascending), 2 for the down arrow, and 0 for none.
    return m_sortAscending[view] ? 1 : 2;
}

void HistoryDialogModel::ApplySort(int view) {
    if (view < 0 || view >= kViewCount) return;
    const int column = m_sortColumn[view];
    // A negative column means unsorted: the rows keep the query's order.
    if (column < 0) return;
    const bool asc = m_sortAscending[view];
    switch (view) {
    case ViewLog:
        // Sorting a log that is held only in part would place later pieces wrongly, so the rest is
        // read first.
        CompleteLog();
        SortRows<FullHistLogRecordSP>(m_log, asc, [column](const FullHistLogRecordSP& a, const FullHistLogRecordSP& b) {
            switch (column) {
            case 0: return CompareDates(a->log.dateAdded, b->log.dateAdded);
            case 1: return CompareNoCase(a->track.name, b->track.name);
            // Column 2, and any other column, sorts by artist.
            default: return CompareNoCase(a->artist.name, b->artist.name);
            }
        });
        break;
    case ViewTracks:
        // Columns: rank, hits, title, artist, first, last.
        SortRows<FullHistTrackRecordSP>(m_tracks, asc,
                                        [column](const FullHistTrackRecordSP& a, const FullHistTrackRecordSP& b) {
                                            return CompareStats(*a, *b, column);
                                        });
        break;
    case ViewArtists: {
        // Columns: rank, hits, artist, first, last (the stats fields 0, 1, 2, 4, 5).
        static const int fields[] = {0, 1, 2, 4, 5};
        const int field = fields[column];
        SortRows<FullHistArtistRecordSP>(m_artists, asc,
                                         [field](const FullHistArtistRecordSP& a, const FullHistArtistRecordSP& b) {
                                             return CompareStats(*a, *b, field);
                                         });
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- commands

std::vector<int> HistoryDialogModel::ContextMenu(int view) {
    switch (view) {
    case ViewLog:
        // The log view ends with deletion and the track view with Show History; the artist view
        // has no play or folder commands, because its rows carry no title.
        return {CMD_Play, CMD_Enqueue, 0, CMD_OpenFolder, 0, CMD_ExportSelected, CMD_ExportAll, 0, CMD_Delete};
    case ViewTracks:
        return {CMD_Play, CMD_Enqueue, 0, CMD_OpenFolder, 0, CMD_ExportSelected, CMD_ExportAll, 0, CMD_ShowHistory};
    case ViewArtists: return {CMD_ExportSelected, CMD_ExportAll, 0, CMD_ShowHistory};
    default: return {};
    }
}

bool HistoryDialogModel::CommandEnabled(int command, int selectedCount) {
    // Show History needs exactly one row, Export All needs none, and every other command needs at
    // least one.
    if (command == CMD_ShowHistory) return selectedCount == 1;
    if (command == CMD_ExportAll) return true;
    return selectedCount > 0;
}

bool HistoryDialogModel::RowTitleArtist(int view, int row, std::string& title, std::string& artist) const {
    if (row < 0 || row >= RowCount(view)) return false;
    switch (view) {
    case ViewLog:
        title = m_log[row]->track.name;
        artist = m_log[row]->artist.name;
        return true;
    case ViewTracks:
        title = m_tracks[row]->track.name;
        artist = m_tracks[row]->artist.name;
        return true;
    case ViewArtists:
        // Artist rows have no title, so it is cleared and a value left over from the caller does
        // not pass on.
        title.clear();
        artist = m_artists[row]->artist.name;
        return true;
    default: return false;
    }
}

FullTrackRecordCollection HistoryDialogModel::FindTracks(int view, const std::vector<int>& rows) const {
    FullTrackRecordCollection out;
    // Each row is matched to the first library track with its title and artist. Rows with no match
    // are skipped, so the result can be shorter than rows, and artist rows give nothing.
    if (!m_sql || view == ViewArtists) return out;
    for (int row : rows) {
        std::string title, artist;
        if (!RowTitleArtist(view, row, title, artist)) continue;
        TracksFilter filter;
        filter.name.Set(title, 1);
        filter.artistName.Set(artist, 1);
        FullTrackRecordCollection found;
        if (m_sql->GetFullTrackRecordCollection(found, filter, 1) && !found.empty()) out.push_back(found.front());
    }
    return out;
}

bool HistoryDialogModel::PlayRows(PrgAPI& api, int view, const std::vector<int>& rows, bool enqueue) const {
    const FullTrackRecordCollection tracks = FindTracks(view, rows);
    if (tracks.empty()) {
        // When no track is found, the user is told (text 116) and nothing plays.
        api.NotifyUserById(116, 0, 1);
        return false;
    }
    ActionManager* am = api.GetActionManager();
    return enqueue ? am->Enqueue(api.GetMediaPlayer(), tracks) : am->Play(api.GetMediaPlayer(), tracks);
}

bool HistoryDialogModel::OpenFolder(PrgAPI& api, int view, const std::vector<int>& rows) const {
    if (rows.empty()) return false;
    // Only the first selected row's folder is opened.
    const FullTrackRecordCollection tracks = FindTracks(view, {rows.front()});
    if (tracks.empty()) {
        api.NotifyUserById(116, 0, 1);
        return false;
    }
    return api.GetActionManager()->ExploreTrack(tracks.front()->track.location, tracks.front()->collection.type);
}

bool HistoryDialogModel::DeleteRows(const std::vector<int>& rows) {
    if (!m_sql || rows.empty()) return false;
    bool ok = true;
    for (int row : rows) {
        if (row < 0 || row >= RowCount(ViewLog)) continue;
        // Each row is tried even after one fails, and the result is false if any deletion failed.
        ok = m_sql->DeleteHistLogRecord(m_log[row]->log.ID) && ok;
    }
    // The ranks count plays: read them again.
    m_trackDistributionRead = m_artistDistributionRead = false;
    return ok;
}

bool HistoryDialogModel::Export(int view, const std::string& path, const std::vector<int>* rows) const {
    // A null rows pointer exports every row of the view; indices outside the view are skipped.
    auto pick = [rows](const auto& all) {
        std::remove_cvref_t<decltype(all)> out;
        if (!rows) return all;
        for (int r : *rows)
            if (r >= 0 && r < static_cast<int>(all.size())) out.push_back(all[r]);
        return out;
    };
    switch (view) {
    case ViewLog: return DataRecordsXmlSerializer::Export(path, pick(m_log));
    case ViewTracks: return DataRecordsXmlSerializer::Export(path, pick(m_tracks));
    case ViewArtists: return DataRecordsXmlSerializer::Export(path, pick(m_artists));
    default: return false;
    }
}

bool HistoryDialogModel::HistoryTarget(int view, int row, std::string& title, std::string& artist) const {
    // Only track and artist rows lead to a history; log rows do not.
    if (view == ViewLog) return false;
    return RowTitleArtist(view, row, title, artist);
}

std::string HistoryDialogModel::RecordsText(int count) const {
    return Text(127, "Records") + ": " + std::to_string(count);
}

std::string HistoryDialogModel::TimeText(long long milliseconds) const {
    return Text(505, "Process Time") + ": " + std::to_string(milliseconds) + " ms";
}
