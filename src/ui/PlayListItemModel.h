#pragma once
// The play-list pane's rows: only a count, that follows the play list when the view is
// refreshed. The delegate reads each visible item from the play list as it draws.
#include <QAbstractListModel>

#include <functional>

class PlayListItemModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    // Only the text a screen reader reads for a row (the rest is drawn).
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    // Rows are added or taken at the end, so the others keep their selection.
    void SetRowCount(int rows);
    // What a row says to assistive technology.
    void SetAccessibleText(std::function<QString(int row)> text) { m_accessibleText = std::move(text); }

private:
    int m_rows = 0;
    std::function<QString(int)> m_accessibleText;
};
