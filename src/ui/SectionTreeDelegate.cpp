/*
 * Paints each row of the section tree from the TreeNode that its model index points at, taking
 * colours, the style and picture paths from the control. paint lays a row out from left to right:
 * the background, then, for a named artist or album, a picture (styles 3 and up) and the rating
 * icons, each of which moves the text area's left edge. The texts go last, on one line or two.
 * DrawPicture loads, scales and caches the picture in QPixmapCache, and falls back to an icon
 * chosen by node type.
 */
#include "ui/SectionTreeDelegate.h"

#include <QPainter>
#include <QPixmapCache>

#include "core/Qlog.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/UiResources.h"

SectionTreeDelegate::SectionTreeDelegate(CMainTreeCtrl* tree) : QStyledItemDelegate(tree), m_ctrl(tree) {}

// Rows span the view's width and take their height from the tree style, so every row drawn in one
// style has the same height.
QSize SectionTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), SectionTree::ItemHeight(m_ctrl->GetStyle())};
}

void SectionTreeDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The item model stores the TreeNode itself in each index's internal pointer.
    const TreeNode* node = static_cast<const TreeNode*>(index.internalPointer());
    if (!node) return;
    const SectionTree& tree = m_ctrl->Tree();
    const int style = tree.GetStyle();
    const bool selected = option.state & QStyle::State_Selected;
    QRect r = option.rect;
    p->save();
    p->fillRect(r, m_ctrl->Color(selected ? 7 : 1));
    const SectionTree::ItemTexts texts = tree.GetItemTexts(*node);
    const QColor mainColor = m_ctrl->Color(selected ? 6 : 0);
    const QColor subColor = selected ? mainColor : m_ctrl->Color(3);
    QFont mainFont = UiResources::GetFont(style == 5 ? 5 : 1);
    QFont subFont = UiResources::GetFont(7);
    r.adjust(2, 0, -2, 0);
    const int type = node->GetType();
    // Only named groups of these kinds have a record with a rating and a picture; a "[Various]"
    // group is drawn as plain text.
    const bool rich = !texts.various && (type == ST_Artist || type == ST_Album || type == ST_AlbumByName);
    if (rich && style >= 3) {
        // The picture is a square as tall as the row, and the text starts 4 pixels to the right of
        // it.
        const int side = r.height();
        const QRect pic(r.left(), r.top(), side, side);
        DrawPicture(p, *node, pic);
        r.setLeft(pic.right() + 4);
    }
    if (rich) {
        int rating = 0;
        // ST_Album and ST_AlbumByName both read an AlbumNode record, because AlbumByNameNode
        // derives from AlbumNode.
        if (type == ST_Artist) rating = static_cast<const ArtistNode*>(node)->GetRecord()->artist.rating;
        else rating = static_cast<const AlbumNode*>(node)->GetRecord()->album.rating;
        // In style 1 the 16-pixel icons are centred vertically; in other styles they sit 2 pixels
        // below the top, beside the first text line.
        const int top = style == 1 ? r.top() + (r.height() - 16) / 2 : r.top() + 2;
        for (int icon : SectionTree::RatingIcons(rating)) {
            p->drawPixmap(r.left(), top, UiResources::GetIcon(icon).pixmap(16, 16));
            r.setLeft(r.left() + 16);
        }
    }
    // One line is used in style 1, for a "[Various]" group, or when there is no secondary text.
    // The secondary text is right-aligned and gets its text width plus 4, capped at half the row.
    // For example, a width of 200 and an advance of 60 give w = 64, and the main text then ends 66
    // pixels left of the right edge.
    if (style == 1 || texts.various || texts.secondary.empty()) {
        QRect mainRect = r;
        if (!texts.secondary.empty()) {
            p->setFont(subFont);
            p->setPen(subColor);
            const QString sub = QString::fromStdString(texts.secondary);
            const int w = std::min(QFontMetrics(subFont).horizontalAdvance(sub) + 4, r.width() / 2);
            p->drawText(QRect(r.right() - w, r.top(), w, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                        QFontMetrics(subFont).elidedText(sub, Qt::ElideRight, w));
            mainRect.setRight(r.right() - w - 2);
        }
        p->setFont(mainFont);
        p->setPen(mainColor);
        p->drawText(mainRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(mainFont).elidedText(QString::fromStdString(texts.main), Qt::ElideRight,
                                                      mainRect.width()));
    } else {
        // Otherwise the row has two lines: the name in the upper half and the secondary text in
        // the lower half, each elided to the full width.
        const int half = r.height() / 2;
        p->setFont(mainFont);
        p->setPen(mainColor);
        p->drawText(QRect(r.left(), r.top(), r.width(), half), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(mainFont).elidedText(QString::fromStdString(texts.main), Qt::ElideRight,
                                                      r.width()));
        p->setFont(subFont);
        p->setPen(subColor);
        p->drawText(QRect(r.left(), r.top() + half, r.width(), r.height() - half), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(subFont).elidedText(QString::fromStdString(texts.secondary), Qt::ElideRight,
                                                     r.width()));
    }
    p->restore();
}

void SectionTreeDelegate::DrawPicture(QPainter* p, const TreeNode& node, const QRect& rect) const {
    const std::string path = m_ctrl->PicturePath(node);
    QPixmap pix;
    if (!path.empty()) {
        // The row height is part of the key, so each style caches its own size. A failed load is
        // not cached, so it is tried again on the next paint.
        const QString key = QStringLiteral("tree:%1:%2").arg(rect.height()).arg(QString::fromStdString(path));
        if (!QPixmapCache::find(key, &pix)) {
            QImage img(QString::fromStdString(path));
            if (img.isNull()) {
                if (node.GetType() == ST_Artist)
                    TRACE("@1 ArtistNode::Node Cannot load picture.'%s'\r\n", path.c_str());
                else
                    TRACE("@1 AlbumNode::Node Cannot load picture.'%s'\r\n", path.c_str());
            } else {
                // KeepAspectRatio can leave one side shorter than the rect.
                pix = QPixmap::fromImage(img.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                QPixmapCache::insert(key, pix);
            }
        }
    }
    if (pix.isNull()) pix = UiResources::GetIcon(node.GetType() == ST_Artist ? 61 : 62).pixmap(rect.size());
    // The picture is centred in the square: a 40x40 rect with an 80x40 image scales it to 40x20,
    // which is drawn 10 pixels down.
    p->drawPixmap(rect.topLeft() + QPoint((rect.width() - pix.width()) / 2, (rect.height() - pix.height()) / 2), pix);
    p->setPen(Qt::black);
    // The rect is shrunk by one pixel so that the frame lies inside the picture square.
    p->drawRect(rect.adjusted(0, 0, -1, -1));
}
