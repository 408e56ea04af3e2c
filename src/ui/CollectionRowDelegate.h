#pragma once
// Draws one row of the collections list: the kind icon, then two text lines (name,
// location and serial above; dates and totals below) in the list's skin colours,
// alternating, selected rows in the selection colours.
#include <QStyledItemDelegate>

class CCollectionsList;

class CollectionRowDelegate : public QStyledItemDelegate {
public:
    explicit CollectionRowDelegate(CCollectionsList* view);

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CCollectionsList* m_view;
};
