#pragma once
// The track list's records as a Qt table: rows and texts are made only when the view asks;
// dragged rows carry their files' locations.
#include <QAbstractTableModel>

#include "ui/TrackListModel.h"

class CMainListCtrl;

class TrackListItemModel : public QAbstractTableModel {
public:
    TrackListItemModel(CMainListCtrl* ctrl, TrackListModel& data);

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void RowsChanged(int first, int last);
    void HeaderChanged() { emit headerDataChanged(Qt::Horizontal, 0, TrackListModel::kColumnCount - 1); }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_data.GetItemCount(); }
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
    // The selected tracks' files, in row order, for other programs.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    CMainListCtrl* m_ctrl;
    TrackListModel& m_data;
};
