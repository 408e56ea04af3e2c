/*
 * Gives the collections list selectable rows and replaces its row count through one model reset.
 */
#include "ui/CollectionsItemModel.h"

Qt::ItemFlags CollectionsItemModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void CollectionsItemModel::Reset(int rows) {
    beginResetModel();
    m_rows = rows;
    endResetModel();
}
