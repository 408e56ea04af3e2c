/*
 * Paints every cell by hand from its row's record. Background and text colours come from the
 * control's colour slots, chosen by selection and odd or even row. The column then picks its icons
 * and text. Any text is elided into the space left, with the column's alignment. The control's
 * hover row, column and offset decide which control gets a frame and what the rating stars show.
 */
#include "ui/TrackListDelegate.h"

#include <QPainter>

#include "core/Qlog.h"
#include "ui/CMainListCtrl.h"
#include "ui/TrackListModel.h"
#include "ui/UiResources.h"

TrackListDelegate::TrackListDelegate(CMainListCtrl* ctrl, TrackListModel& data)
    : QStyledItemDelegate(ctrl), m_ctrl(ctrl), m_data(data) {}

void TrackListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // A paint that starts during another is dropped, not nested. The flag is mutable because paint
    // is const.
    if (m_painting) {
        TRACE("@0 CMainListCtrl::OnNMCustomdraw. Re-entry\r\n");
        return;
    }
    // Rows past the record count are skipped, so Records() is never indexed out of range.
    if (index.row() >= m_data.GetItemCount()) {
        TRACE("@0 CMainListCtrl::OnNMCustomdraw. ItemCount not synced\r\n");
        return;
    }
    m_painting = true;
    const FullTrackRecord& rec = *m_data.Records()[index.row()];
    const bool selected = option.state & QStyle::State_Selected;
    const bool odd = index.row() % 2 == 1;
    const QColor bk = m_ctrl->Color(selected ? 6 : odd ? 4 : 2);
    const QColor fg = m_ctrl->Color(selected ? 5 : odd ? 3 : 1);
    p->save();
    p->fillRect(option.rect, bk);
    p->setPen(fg);
    p->setFont(option.font);
    QRect r = option.rect.adjusted(2, 0, -2, 0);
    const int col = index.column();
    // Icons are centred as 16-pixel squares. A smaller icon moves down by dy, as the 12-pixel one
    // does with dy 2.
    const int iconTop = option.rect.top() + (option.rect.height() - 16) / 2;
    auto icon = [&](int i, int x, int size = 16, int dy = 0) {
        if (i >= 0) p->drawPixmap(x, iconTop + dy, UiResources::GetIcon(i).pixmap(size, size));
    };
    std::string text;
    switch (col) {
    case 0: {
        const int x0 = option.rect.left() + 1;
        icon(49, x0);
        icon(18, x0 + 16 + 2, 12, 2);
        icon(18, x0 + 32);
        // The frame covers the hovered control's slot: hits 1, 2 and 3 start at x0, x0+16 and
        // x0+32.
        if (m_ctrl->HoverRow() == index.row() && m_ctrl->HoverColumn() == 0) {
            const int hit = TrackListModel::ControlsHit(m_ctrl->HoverOffset());
            if (hit > 0) {
                p->setPen(fg);
                p->drawRect(QRect(x0 + (hit - 1) * 16, iconTop, 16, 16).adjusted(0, 0, -1, -1));
            }
        }
        break;
    }
    case 1: {
        text = rec.track.name;
        // If the cell is wide enough, the media icon takes the left 18 pixels. The info icons,
        // plus the new-track mark, go right to left at 16 pixels each, and the text ends before
        // the leftmost one.
        if (TrackListModel::TitleShowsIcons(option.rect.width())) {
            icon(TrackListModel::MediaIcon(rec.track.type), r.left());
            r.setLeft(r.left() + 18);
            std::vector<int> right = TrackListModel::InfoIcons(m_data.GetInfoMask(rec.track.ID));
            if (m_ctrl->IsNew(rec)) right.push_back(41);
            int x = r.right() - 16;
            for (auto it = right.rbegin(); it != right.rend(); ++it, x -= 16) icon(*it, x);
            r.setRight(x + 14);
        }
        break;
    }
    case 4: {
        const bool hover = m_ctrl->HoverRow() == index.row() && m_ctrl->HoverColumn() == 4;
        const auto icons = TrackListModel::RatingIcons(rec.track.rating, hover ? m_ctrl->HoverOffset() : -1);
        // RatingIcons gets the hover offset only while the mouse is over this row's rating cell;
        // otherwise it gets -1.
        for (int i = 0; i < 5; ++i) icon(icons[i], option.rect.left() + i * 16);
        break;
    }
    case 7: {
        const int ci = TrackListModel::CollectionIcon(rec.collection.type);
        if (ci >= 0) {
            icon(ci, r.left());
            r.setLeft(r.left() + 18);
        }
        text = rec.collection.name;
        break;
    }
    default: text = m_data.CellText(rec, col); break;
    }
    if (!text.empty()) {
        const auto a = TrackListModel::Column(col).align;
        const Qt::Alignment align = (a == TrackListModel::AlignRight ? Qt::AlignRight
                                     : a == TrackListModel::AlignCenter ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft) |
                                    Qt::AlignVCenter;
        p->drawText(r, static_cast<int>(align) | Qt::TextSingleLine,
                    option.fontMetrics.elidedText(QString::fromStdString(text), Qt::ElideRight, r.width()));
    }
    p->restore();
    m_painting = false;
}
