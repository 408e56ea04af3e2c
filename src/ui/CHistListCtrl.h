#pragma once
// One view of the history window (recorded plays, top songs or top artists): a report
// list whose rows are drawn on demand from HistoryDialogModel's rows, in alternating
// colours, with ranks and user-started plays styled, header-click sorting and the view's
// context menu.
#include <QTableView>
#include <vector>

#include "library/DataRecords.h"

class HistoryDialogModel;
class HistItemModel;

class CHistListCtrl : public QTableView {
    Q_OBJECT
public:
    CHistListCtrl(HistoryDialogModel& model, int view, QWidget* parent = nullptr);

    int View() const { return m_view; }
    // The model's rows of this view were refilled.
    void Reset();
    // The next recorded plays (read with HistoryDialogModel::ReadMoreLog) go to the end
    // of the rows.
    void AppendLog(FullHistLogRecordCollection rows);
    // The language changed: the headers and cells are drawn again.
    void ReloadStrings();
    // Selected rows, ascending.
    std::vector<int> SelectedRows() const;
    void SetSelectedRows(const std::vector<int>& rows);
    // A header click (as the user's): sorts, or reverses the sort on that column.
    void ClickHeader(int column);
    // The context menu's entries for the current selection: (command, enabled); command
    // 0 is a separator.
    std::vector<std::pair<int, bool>> MenuEntries() const;

signals:
    void commandRequested(int command);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HistoryDialogModel& m_model;
    int m_view;
    HistItemModel* m_items;
};
