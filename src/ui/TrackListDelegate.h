#pragma once
// Draws the track list's cells: row colours, the play/enqueue controls, the title's icons,
// the rating stars and the collection kind.
#include <QStyledItemDelegate>

class CMainListCtrl;
class TrackListModel;

class TrackListDelegate : public QStyledItemDelegate {
public:
    TrackListDelegate(CMainListCtrl* ctrl, TrackListModel& data);

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CMainListCtrl* m_ctrl;
    TrackListModel& m_data;
    mutable bool m_painting = false;
};
