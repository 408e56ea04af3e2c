/*
 * Paints each play-list row straight from the view's player's play list, using only the row index.
 * It fills the background, places the icon, title, artist or location and duration with
 * PlayListPaneModel::ArrangeRow, and takes its colours from the view's skin colour table.
 */
#include "ui/PlayListRowDelegate.h"

#include <QPainter>

#include "core/Qlog.h"
#include "library/DataRecords.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "ui/CPlayListListCtrl.h"
#include "ui/PlayListPaneModel.h"
#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

PlayListRowDelegate::PlayListRowDelegate(CPlayListListCtrl* view) : QStyledItemDelegate(view), m_view(view) {}

// Every row has the same height; the width of 100 serves only as a hint.
QSize PlayListRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {100, PlayListPaneModel::kRowHeight};
}

void PlayListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    MediaPlayer* player = m_view->GetPlayer();
    MediaPlayList* list = player ? player->GetPlayList() : nullptr;
    if (!painter || !painter->isActive()) {
        TRACE("@1 CPlayListListCtrl::DrawItem. Cant get HDC\r\n");
        return;
    }
    if (!list) return;
    const int row = index.row();
    const bool selected = option.state & QStyle::State_Selected;
    const bool current = row == list->GetPos();
    using C = CPlayListListCtrl;
    // Selection and being the current play position pick one of four text colours; selection alone
    // picks the background.
    const int textColor = current ? (selected ? C::COL_TextSelCur : C::COL_TextCur)
                                  : (selected ? C::COL_TextSel : C::COL_Text);
    const QRect r = option.rect;
    // save and restore keep the pen and font changes from reaching later rows.
    painter->save();
    painter->fillRect(r, ToQColor(m_view->GetCtrlColor(selected ? C::COL_TextSelBk : C::COL_TextBk)));
    painter->setPen(ToQColor(m_view->GetCtrlColor(textColor)));

    const std::string location = list->GetLocation(row);
    const std::string artist = list->GetItemText(PLT_Artist, row);
    const QFont normal = UiResources::GetFont(0), bold = UiResources::GetFont(1);
    const QString title = Q(list->GetItemText(PLT_Title, row));
    // The title width is measured with the normal font before layout, since ArrangeRow needs it to
    // place the artist.
    const QFontMetricsF metrics(normal, painter->device());
    const PlayListPaneModel::RowLayout l =
        PlayListPaneModel::ArrangeRow(r.width(), r.height(), !artist.empty(), CPlayListListCtrl::TitleWidth(metrics, title));
    // at() moves a layout rectangle from row coordinates to view coordinates.
    const auto at = [&r](const PlayListPaneModel::Rect& p) { return QRect(r.x() + p.x, r.y() + p.y, p.width, p.height); };

    UiResources::GetIcon(UiResources::IconForMediaKind(GetMediaTypeFromPath(location))).paint(painter, at(l.icon));
    painter->setFont(normal);
    // With an artist, the title is drawn left-aligned and cut at the right, and the artist is
    // drawn in bold only if ArrangeRow left room for it.
    if (!artist.empty()) {
        const QRect t = at(l.title);
        painter->drawText(t, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(title, Qt::ElideRight, t.width()));
        if (l.artist.width > 0) {
            painter->setFont(bold);
            const QRect a = at(l.artist);
            painter->drawText(a, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(Q(artist), Qt::ElideRight, a.width()));
            painter->setFont(normal);
        }
    } else {
        // Without an artist, the location is right-aligned and cut on the left, so its end stays
        // visible.
        const QRect t = at(l.text);
        painter->drawText(t, Qt::AlignRight | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(Q(location), Qt::ElideLeft, t.width()));
    }
    painter->drawText(at(l.duration), Qt::AlignRight | Qt::AlignVCenter,
                      Q(PlayListPaneModel::DurationText(list->GetItemNumber(PLN_Duration, row))));
    painter->restore();
}
