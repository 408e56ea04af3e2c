/*
 * Serves the track list to Qt views straight from TrackListModel, with no copy of its own. Changes
 * to the data must be wrapped by BeginReset/EndReset or reported by RowsChanged, so the view's
 * rows match GetItemCount. Cell texts, accessible texts and alignment come from the row's record.
 * Header titles and sort arrows come from the data's texts and HeaderArrow.
 */
#include "ui/TrackListItemModel.h"

#include <QApplication>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include <set>

#include "ui/AccessibleTexts.h"
#include "ui/CMainListCtrl.h"
#include "ui/TrackListModel.h"

TrackListItemModel::TrackListItemModel(CMainListCtrl* ctrl, TrackListModel& data)
    : QAbstractTableModel(ctrl), m_ctrl(ctrl), m_data(data) {}

void TrackListItemModel::RowsChanged(int first, int last) {
    // An empty or reversed range sends no signal.
    if (first <= last) emit dataChanged(index(first, 0), index(last, TrackListModel::kColumnCount - 1));
}

int TrackListItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TrackListModel::kColumnCount;
}

QVariant TrackListItemModel::data(const QModelIndex& index, int role) const {
    // Rows past the data's count return an empty value and never index past the records.
    if (!index.isValid() || index.row() >= m_data.GetItemCount()) return {};
    const FullTrackRecord& rec = *m_data.Records()[index.row()];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(m_data.CellText(rec, index.column()));
    case Qt::AccessibleTextRole:
        // The controls and rating cells are drawn icons: say what they show.
        if (index.column() == 0)
            return QString::fromStdString(AccessibleTexts::Controls(m_data.Text(147), "Play next", m_data.Text(148)));
        if (index.column() == 4) return QString::fromStdString(AccessibleTexts::Rating(rec.track.rating, m_data.Text(115)));
        return QString::fromStdString(m_data.CellText(rec, index.column()));
    case Qt::TextAlignmentRole: {
        const auto a = TrackListModel::Column(index.column()).align;
        return static_cast<int>((a == TrackListModel::AlignRight ? Qt::AlignRight
                                 : a == TrackListModel::AlignCenter ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft) |
                                Qt::AlignVCenter);
    }
    default: return {};
    }
}

QVariant TrackListItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= TrackListModel::kColumnCount) return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(m_data.Text(TrackListModel::Column(section).titleId));
    if (role == Qt::DecorationRole) {
        // HeaderArrow 1 shows a down arrow and 2 an up arrow. Any other value shows none.
        const int arrow = m_data.HeaderArrow(section);
        if (arrow == 1) return QApplication::style()->standardIcon(QStyle::SP_ArrowDown);
        if (arrow == 2) return QApplication::style()->standardIcon(QStyle::SP_ArrowUp);
    }
    return {};
}

Qt::ItemFlags TrackListItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells are never editable. Every valid cell can be dragged.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QMimeData* TrackListItemModel::mimeData(const QModelIndexList& indexes) const {
    // Indexes come one per cell, so rows are gathered in a set. Each track is listed once, in
    // ascending row order, however many of its columns were selected.
    std::set<int> rows;
    for (const auto& i : indexes) rows.insert(i.row());
    QList<QUrl> urls;
    for (int r : rows)
        if (r < m_data.GetItemCount()) urls << QUrl::fromLocalFile(QString::fromStdString(m_data.Records()[r]->track.location));
    // The caller of mimeData takes ownership of this object.
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}
