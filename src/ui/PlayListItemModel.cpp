/*
 * Holds only a row count and a callback for each row's accessible text; SetRowCount adds or takes
 * rows at the end with the matching notifications.
 */
#include "ui/PlayListItemModel.h"

QVariant PlayListItemModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::AccessibleTextRole || !index.isValid() || !m_accessibleText) return {};
    return m_accessibleText(index.row());
}

Qt::ItemFlags PlayListItemModel::flags(const QModelIndex& index) const {
    // Only the root accepts drops; the items themselves are not drop targets.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsDropEnabled;
}

void PlayListItemModel::SetRowCount(int rows) {
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}
