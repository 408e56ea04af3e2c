#pragma once
// Draws one row of the play-list pane: the media icon, title and artist (or the location),
// and the duration, the current item and the selection in the pane's skin colours.
#include <QStyledItemDelegate>

class CPlayListListCtrl;

class PlayListRowDelegate : public QStyledItemDelegate {
public:
    explicit PlayListRowDelegate(CPlayListListCtrl* view);

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CPlayListListCtrl* m_view;
};
