/*
 * Presents one view of the history dialog's model as a Qt table. It asks that model for each
 * cell's text and style, and for each header's title and sort arrow, only when Qt requests a role.
 * The row and column counts come from the view number given at construction. The dialog must
 * bracket changes to the model's rows with the reset and append calls, so that the table's counts
 * follow them.
 */
#include "ui/HistItemModel.h"

#include <QApplication>
#include <QStyle>

#include "ui/HistoryDialogModel.h"
#include "ui/UiResources.h"

namespace {
// Colours are stored with red in the low byte: 0x0000FF gives red 255, and 0xFF0000 gives blue
// 255.
QColor FromBgr(unsigned c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
}  // namespace

HistItemModel::HistItemModel(QObject* parent, HistoryDialogModel& model, int view)
    : QAbstractTableModel(parent), m_model(model), m_view(view) {}

void HistItemModel::HeaderChanged() {
    // Every column of the view, from 0 to ColumnCount - 1, may have a new header title or arrow.
    emit headerDataChanged(Qt::Horizontal, 0, HistoryDialogModel::ColumnCount(m_view) - 1);
}

int HistItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_model.RowCount(m_view); }

int HistItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : HistoryDialogModel::ColumnCount(m_view);
}

QVariant HistItemModel::data(const QModelIndex& index, int role) const {
    // A row beyond the model's current count gives an empty value instead of reading past the
    // rows.
    if (!index.isValid() || index.row() >= m_model.RowCount(m_view)) return {};
    const int row = index.row(), col = index.column();
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(m_model.CellText(m_view, row, col));
    case Qt::BackgroundRole:
        // Row numbers count from 1: the first row is odd.
        return FromBgr(row % 2 == 0 ? HistoryDialogModel::kOddRowColor : HistoryDialogModel::kEvenRowColor);
    case Qt::ForegroundRole:
        // Highlighted cells (ranks 1 to 10), dimmed cells (ranks above 100) and user-action cells
        // get fixed colours; all others are black.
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
        // In the two stats views, columns 0 and 1 hold rank and hits, which are numbers and align
        // right.
        if (m_view != HistoryDialogModel::ViewLog && col <= 1)
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant HistItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= HistoryDialogModel::ColumnCount(m_view)) return {};
    if (role == Qt::DisplayRole) {
        const auto& c = HistoryDialogModel::GetColumn(m_view, section);
        return QString::fromStdString(m_model.Text(c.titleId, c.title));
    }
    if (role == Qt::DecorationRole) {
        // 1 means ascending and 2 descending, as HeaderArrow reports it; 0 gives no icon.
        const int arrow = m_model.HeaderArrow(m_view, section);
        if (arrow == 1) return QApplication::style()->standardIcon(QStyle::SP_ArrowUp);
        if (arrow == 2) return QApplication::style()->standardIcon(QStyle::SP_ArrowDown);
    }
    return {};
}
