#include "ui/CHistListCtrl.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <algorithm>

#include "ui/HistoryDialogModel.h"
#include "ui/UiResources.h"

namespace {
QColor FromBgr(unsigned c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
}  // namespace

// The rows of one view as a Qt table: texts are made only when the view asks.
class HistItemModel : public QAbstractTableModel {
public:
    HistItemModel(QObject* parent, HistoryDialogModel& model, int view)
        : QAbstractTableModel(parent), m_model(model), m_view(view) {}

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void HeaderChanged() { emit headerDataChanged(Qt::Horizontal, 0, HistoryDialogModel::ColumnCount(m_view) - 1); }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_model.RowCount(m_view); }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : HistoryDialogModel::ColumnCount(m_view);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_model.RowCount(m_view)) return {};
        const int row = index.row(), col = index.column();
        switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(m_model.CellText(m_view, row, col));
        case Qt::BackgroundRole:
            // Row numbers count from 1: the first row is odd.
            return FromBgr(row % 2 == 0 ? HistoryDialogModel::kOddRowColor : HistoryDialogModel::kEvenRowColor);
        case Qt::ForegroundRole:
            switch (m_model.CellStyle(m_view, row, col)) {
            case HistoryDialogModel::StyleHighlight: return QColor(0xb0, 0x10, 0x10);
            case HistoryDialogModel::StyleDimmed: return QColor(0x90, 0x90, 0x90);
            case HistoryDialogModel::StyleUserAction: return QColor(0x10, 0x30, 0xa0);
            default: return QColor(Qt::black);
            }
        case Qt::FontRole: {
            const auto style = m_model.CellStyle(m_view, row, col);
            if (style == HistoryDialogModel::StyleHighlight) return UiResources::GetFont(1);
            if (style == HistoryDialogModel::StyleUserAction) return UiResources::GetFont(2);
            return {};
        }
        case Qt::TextAlignmentRole:
            if (m_view != HistoryDialogModel::ViewLog && col <= 1)
                return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= HistoryDialogModel::ColumnCount(m_view)) return {};
        if (role == Qt::DisplayRole) {
            const auto& c = HistoryDialogModel::GetColumn(m_view, section);
            return QString::fromStdString(m_model.Text(c.titleId, c.title));
        }
        if (role == Qt::DecorationRole) {
            const int arrow = m_model.HeaderArrow(m_view, section);
            if (arrow == 1) return QApplication::style()->standardIcon(QStyle::SP_ArrowUp);
            if (arrow == 2) return QApplication::style()->standardIcon(QStyle::SP_ArrowDown);
        }
        return {};
    }

private:
    HistoryDialogModel& m_model;
    int m_view;
};

CHistListCtrl::CHistListCtrl(HistoryDialogModel& model, int view, QWidget* parent)
    : QTableView(parent), m_model(model), m_view(view) {
    static const char* const ids[] = {"1000", "1001", "1002"};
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
    for (int c = 0; c < HistoryDialogModel::ColumnCount(view); ++c)
        setColumnWidth(c, HistoryDialogModel::GetColumn(view, c).width);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CHistListCtrl::ClickHeader);
    // A double-click on a recorded play plays it.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && m_view == HistoryDialogModel::ViewLog) emit commandRequested(HistoryDialogModel::CMD_Play);
    });
}

void CHistListCtrl::Reset() {
    m_items->BeginReset();
    m_items->EndReset();
}

void CHistListCtrl::ReloadStrings() {
    m_items->HeaderChanged();
    viewport()->update();
}

std::vector<int> CHistListCtrl::SelectedRows() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const auto& i : selectionModel()->selectedRows()) rows.push_back(i.row());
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
    if (!idx.isValid()) return;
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
