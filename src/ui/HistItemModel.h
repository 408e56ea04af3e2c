#pragma once
// The rows of one history view as a Qt table: texts are made only when the view asks.
#include <QAbstractTableModel>

class HistoryDialogModel;

class HistItemModel : public QAbstractTableModel {
public:
    HistItemModel(QObject* parent, HistoryDialogModel& model, int view);

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // count rows arrive at the end of the view.
    void BeginAppend(int count) { beginInsertRows({}, rowCount({}), rowCount({}) + count - 1); }
    void EndAppend() { endInsertRows(); }
    void HeaderChanged();

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    HistoryDialogModel& m_model;
    int m_view;
};
