/*
 * A delegate that paints each collections-list row itself: a skin-coloured background, an optional
 * kind icon, the row's title on the upper half and its details on the lower half. The record and
 * both texts come from the view's CollectionsDialogModel by row number, not from the item model's
 * data.
 */
#include "ui/CollectionRowDelegate.h"

#include <algorithm>

#include <QPainter>

#include "core/Qlog.h"
#include "ui/CCollectionsList.h"
#include "ui/CollectionsDialogModel.h"
#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

CollectionRowDelegate::CollectionRowDelegate(CCollectionsList* view) : QStyledItemDelegate(view), m_view(view) {}

// Every row has the list's fixed height whatever the index. The width is only a nominal minimum.
QSize CollectionRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {100, CCollectionsList::kRowHeight};
}

void CollectionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // An inactive painter is traced and nothing is drawn.
    if (!painter || !painter->isActive()) {
        TRACE("@1 CCollectionsList::DrawItem. Cant get HDC\r\n");
        return;
    }
    const CollectionsDialogModel& rows = m_view->Rows();
    const int row = index.row();
    const CollectionRecord* c = rows.Row(row);
    // A row number the dialog model does not have is left unpainted, background included.
    if (!c) return;
    using L = CCollectionsList;
    const bool selected = option.state & QStyle::State_Selected;
    const bool alt = row % 2 == 1;
    // Selection wins over alternation. Odd rows use the alternate colours, even rows the plain
    // ones.
    const int bk = selected ? L::COL_TextSelBk : alt ? L::COL_TextAltBk : L::COL_TextBk;
    const int fg = selected ? L::COL_TextSel : alt ? L::COL_TextAlt : L::COL_Text;
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, ToQColor(m_view->GetCtrlColor(bk)));
    painter->setPen(ToQColor(m_view->GetCtrlColor(fg)));
    const int icon = CollectionsDialogModel::KindIcon(c->type);
    // A negative icon number draws no icon, but the text still starts 20 pixels in.
    if (icon >= 0) UiResources::GetIcon(icon).paint(painter, QRect(r.x() + 1, r.y() + 1, 16, 16));
    // With a 35-pixel rect, the upper line gets 17 pixels and the lower gets the remaining 18.
    // Each line is 20 pixels in with 2 to spare on the right, clamped to width 0 on very narrow
    // rows.
    const int half = r.height() / 2;
    const QRect upper(r.x() + 20, r.y(), std::max(0, r.width() - 22), half);
    const QRect lower(r.x() + 20, r.y() + half, std::max(0, r.width() - 22), r.height() - half);
    painter->setFont(UiResources::GetFont(0));
    // Text longer than its line is cut with an ellipsis on the right, measured in the font set
    // just above.
    painter->drawText(upper, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(QString::fromStdString(rows.RowTitle(row)),
                                                        Qt::ElideRight, upper.width()));
    painter->setFont(UiResources::GetFont(7));
    painter->drawText(lower, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(QString::fromStdString(rows.RowDetails(row)),
                                                        Qt::ElideRight, lower.width()));
    painter->restore();
}
