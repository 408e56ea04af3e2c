#pragma once
// The play-list pane's rows: only a count, that follows the play list when the view is
// refreshed. The delegate reads each visible item from the play list as it draws.
#include <QAbstractListModel>

class PlayListItemModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    // Rows are added or taken at the end, so the others keep their selection.
    void SetRowCount(int rows);

private:
    int m_rows = 0;
};
