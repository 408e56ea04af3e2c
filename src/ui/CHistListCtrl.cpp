/*
 * A table view showing one view of HistoryDialogModel through a HistItemModel adapter. Every
 * change to the model's rows is bracketed by the adapter's begin and end calls, so the view reads
 * the rows afresh. Double-click, Enter and context-menu choices become commandRequested signals
 * for the owning dialog to run.
 */
#include "ui/CHistListCtrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "ui/HistItemModel.h"
#include "ui/HistoryDialogModel.h"
#include "ui/UiResources.h"

CHistListCtrl::CHistListCtrl(HistoryDialogModel& model, int view, QWidget* parent)
    : QTableView(parent), m_model(model), m_view(view) {
    static const char* const ids[] = {"1000", "1001", "1002"};
    // Views outside 0..2 take the nearest name, so view 5 is named "1002".
    setObjectName(QString::fromLatin1(ids[std::clamp(view, 0, 2)]));
    m_items = new HistItemModel(this, model, view);
    setModel(m_items);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // The header's last section stretches, so the last column's width only applies until the view
    // is wider.
    for (int c = 0; c < HistoryDialogModel::ColumnCount(view); ++c)
        setColumnWidth(c, HistoryDialogModel::GetColumn(view, c).width);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CHistListCtrl::ClickHeader);
    // A double-click on a recorded play plays it.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && m_view == HistoryDialogModel::ViewLog) emit commandRequested(HistoryDialogModel::CMD_Play);
    });
}

// The model's rows were already refilled; the empty begin/end pair tells the view that every row
// changed.
void CHistListCtrl::Reset() {
    m_items->BeginReset();
    m_items->EndReset();
}

void CHistListCtrl::AppendLog(FullHistLogRecordCollection rows) {
    // An empty batch returns before BeginAppend, so no empty insertion is announced.
    if (rows.empty()) return;
    // The count is announced before the model grows, and the rows are added between the two calls.
    m_items->BeginAppend(static_cast<int>(rows.size()));
    m_model.AppendLog(std::move(rows));
    m_items->EndAppend();
}

void CHistListCtrl::ReloadStrings() {
    m_items->HeaderChanged();
    viewport()->update();
}

std::vector<int> CHistListCtrl::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const auto& i : selectionModel()->selectedRows()) rows.push_back(i.row());
    // The selection model lists rows in the order they were picked, so they are sorted here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CHistListCtrl::SetSelectedRows(const std::vector<int>& rows) {
    clearSelection();
    const int last = HistoryDialogModel::ColumnCount(m_view) - 1;
    QItemSelection sel;
    for (int r : rows)
        if (r >= 0 && r < m_model.RowCount(m_view)) sel.select(m_items->index(r, 0), m_items->index(r, last));
    selectionModel()->select(sel, QItemSelectionModel::Select);
    if (!rows.empty() && rows.front() < m_model.RowCount(m_view))
        selectionModel()->setCurrentIndex(m_items->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

void CHistListCtrl::ClickHeader(int column) {
    m_items->BeginReset();
    m_model.SortBy(m_view, column);
    m_items->EndReset();
    // The sort reorders every row, so the view is reset, then the header is redrawn.
    m_items->HeaderChanged();
}

std::vector<std::pair<int, bool>> CHistListCtrl::MenuEntries() const {
    std::vector<std::pair<int, bool>> out;
    const int selected = static_cast<int>(SelectedRows().size());
    for (int command : HistoryDialogModel::ContextMenu(m_view))
        out.emplace_back(command, command != 0 && HistoryDialogModel::CommandEnabled(command, selected));
    return out;
}

void CHistListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex idx = indexAt(event->pos());
    // A right-click below the last row opens no menu.
    if (!idx.isValid()) return;
    // A right-click on an unselected row makes it the only selection; a row already selected keeps
    // the whole selection.
    if (!selectionModel()->isRowSelected(idx.row(), QModelIndex()))
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QMenu menu(this);
    menu.setFont(UiResources::GetFont(7));
    for (const auto& [command, enabled] : MenuEntries()) {
        if (command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromStdString(m_model.CommandText(command)));
        a->setData(command);
        a->setEnabled(enabled);
        if (command == HistoryDialogModel::CMD_Play) {
            menu.setDefaultAction(a);
            a->setIcon(UiResources::GetIcon(49));
        } else if (command == HistoryDialogModel::CMD_Enqueue) {
            a->setIcon(UiResources::GetIcon(18));
        }
    }
    // exec blocks until the menu closes; nothing is emitted when it is dismissed.
    if (QAction* chosen = menu.exec(event->globalPos())) emit commandRequested(chosen->data().toInt());
}

void CHistListCtrl::keyPressEvent(QKeyEvent* event) {
    // Enter plays the selected plays of the recorded history and never reaches the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_view == HistoryDialogModel::ViewLog && !SelectedRows().empty())
            emit commandRequested(HistoryDialogModel::CMD_Play);
        return;
    }
    QTableView::keyPressEvent(event);
}
