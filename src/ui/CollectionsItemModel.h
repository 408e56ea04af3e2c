#pragma once
// The collections list's Qt model: only a row count; the list's delegate reads each
// visible row from the dialog's model.
#include <QAbstractListModel>

class CollectionsItemModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The rows were read again: `rows` of them now.
    void Reset(int rows);

private:
    int m_rows = 0;
};
