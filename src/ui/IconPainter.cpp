/*
 * Draws the program's small icons in code: Draw makes a transparent square pixmap of the requested
 * size, turns on antialiasing and hands the painter to Paint, which picks a shape by icon index.
 * Every coordinate is a fraction of the side s, so one index scales to any size, and most shapes
 * sit in a box inset by 15% of s on each side. Star, Triangle and Badge build the shapes that
 * several indices share. Paint returns false for an index it does not know, and Draw then gives a
 * null pixmap.
 */
#include "ui/IconPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace {

// Green and gold mark an on or highlighted state, gray the off or plain one.
const QColor kGreen(0x3c, 0xb0, 0x4c), kGold(0xf2, 0xb8, 0x1c), kGray(0x9a, 0x9a, 0x9a), kBlue(0x3a, 0x7b, 0xd5),
    kRed(0xd0, 0x40, 0x40), kDark(0x40, 0x40, 0x40);

QPolygonF Star(double cx, double cy, double r) {
    QPolygonF poly;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 == 0 ? r : r * 0.45;
        poly << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    return poly;
}

// With right set the apex sits at the middle of the right edge, otherwise at the middle of the
// left edge.
void Triangle(QPainter& p, const QRectF& r, bool right) {
    QPolygonF t;
    if (right) t << r.topLeft() << QPointF(r.right(), r.center().y()) << r.bottomLeft();
    else t << r.topRight() << QPointF(r.left(), r.center().y()) << r.bottomRight();
    p.drawPolygon(t);
}

// A colored rounded bar from 20% to 80% of the height, with bold white text centered on the whole
// square; the font is 45% of s but never below 6 pixels, so s = 16 gives 7 and s = 10 gives 6. It
// replaces the painter's brush, pen and font.
void Badge(QPainter& p, double s, const QColor& c, const QString& text) {
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, s * 0.2, s - 1, s * 0.6), s * 0.15, s * 0.15);
    QFont f = p.font();
    f.setPixelSize(std::max(6, static_cast<int>(s * 0.45)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, text);
}

bool Paint(QPainter& p, int index, double s) {
    const double m = s * 0.15;  // margin
    const QRectF box(m, m, s - 2 * m, s - 2 * m);
    // No outline by default, so filled shapes draw flat; the line icons below set their own pen.
    p.setPen(Qt::NoPen);
    switch (index) {
        case 4:  // previous
            p.setBrush(kDark);
            p.drawRect(QRectF(box.left(), box.top(), s * 0.1, box.height()));
            // The bar takes the first 10% of s and the left-pointing triangle fills the rest of
            // the box.
            Triangle(p, QRectF(box.left() + s * 0.1, box.top(), box.width() - s * 0.1, box.height()), false);
            return true;
        case 5:   // play
        case 49:  // play (lists)
            p.setBrush(index == 49 ? kGreen : kDark);
            // Both indices share the shape and only the list variant is green; the left side is
            // pulled in by 10% of s.
            Triangle(p, box.adjusted(s * 0.1, 0, 0, 0), true);
            return true;
        case 6:  // pause
            p.setBrush(kDark);
            // Two bars, each 22% of s wide and set 5% of s in from its side of the box.
            p.drawRect(QRectF(box.left() + s * 0.05, box.top(), s * 0.22, box.height()));
            p.drawRect(QRectF(box.right() - s * 0.27, box.top(), s * 0.22, box.height()));
            return true;
        case 7:  // stop
            p.setBrush(kDark);
            p.drawRect(box.adjusted(s * 0.05, s * 0.05, -s * 0.05, -s * 0.05));
            return true;
        case 8:  // next
            p.setBrush(kDark);
            Triangle(p, QRectF(box.left(), box.top(), box.width() - s * 0.1, box.height()), true);
            p.drawRect(QRectF(box.right() - s * 0.1, box.top(), s * 0.1, box.height()));
            return true;
        case 9:  // cross-fade off / on
        case 10:
            // The line width is s/8 but at least 1.5, so s = 16 gives 2 and s = 8 stays at 1.5.
            p.setPen(QPen(index == 10 ? kGreen : kGray, std::max(1.5, s / 8)));
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.bottomLeft(), box.topRight());
            return true;
        case 11:  // equalizer off / on
        case 12:
            p.setBrush(index == 12 ? kGreen : kGray);
            for (int i = 0; i < 3; ++i) {
                // Three columns, each a third of the box less 2 pixels of gap; the middle one is
                // full height and the outer ones 60%.
                const double h = box.height() * (i == 1 ? 1.0 : 0.6);
                p.drawRect(QRectF(box.left() + i * box.width() / 3 + 1, box.bottom() - h, box.width() / 3 - 2, h));
            }
            return true;
        case 18:  // enqueue
            p.setBrush(kBlue);
            // A horizontal and a vertical bar, each 16% of s thick, cross to form a plus sign.
            p.drawRect(QRectF(box.left(), box.center().y() - s * 0.08, box.width(), s * 0.16));
            p.drawRect(QRectF(box.center().x() - s * 0.08, box.top(), s * 0.16, box.height()));
            return true;
        case 23:  // rank 1-10
        case 24:  // rank 11-100
            p.setBrush(index == 23 ? kGold : kGray);
            p.drawEllipse(box);
            return true;
        case 28: {  // audio
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(box.left(), box.bottom() - s * 0.3, s * 0.38, s * 0.3));
            p.drawRect(QRectF(box.left() + s * 0.3, box.top(), s * 0.08, box.height() - s * 0.15));
            p.drawRect(QRectF(box.left() + s * 0.3, box.top(), s * 0.35, s * 0.1));
            return true;
        }
        case 29:  // video
            p.setBrush(kDark);
            p.drawRoundedRect(box.adjusted(0, s * 0.12, 0, -s * 0.12), s * 0.08, s * 0.08);
            p.setBrush(Qt::white);
            Triangle(p, box.adjusted(s * 0.25, s * 0.25, -s * 0.25, -s * 0.25), true);
            return true;
        case 30:  // web link
            p.setPen(QPen(kBlue, std::max(1.0, s / 12)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box);
            p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
            p.drawEllipse(box.adjusted(box.width() * 0.3, 0, -box.width() * 0.3, 0));
            return true;
        case 31:  // stored texts: comment, lyrics, personal, tablatures
        case 32:
        case 33:
        case 34: {
            const QColor colors[4] = {kGray, kBlue, kGreen, kGold};
            p.setBrush(colors[index - 31]);
            p.drawRoundedRect(box.adjusted(s * 0.1, 0, -s * 0.1, 0), s * 0.08, s * 0.08);
            p.setPen(QPen(Qt::white, std::max(1.0, s / 14)));
            // Three white lines at a quarter, a half and three quarters of the box height.
            for (int i = 1; i <= 3; ++i) {
                const double y = box.top() + i * box.height() / 4;
                p.drawLine(QPointF(box.left() + s * 0.2, y), QPointF(box.right() - s * 0.2, y));
            }
            return true;
        }
        case 35:  // star, empty
            p.setPen(QPen(kGray, std::max(1.0, s / 16)));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(Star(s / 2, s / 2 + s * 0.04, s * 0.45));
            return true;
        case 36:  // star, full
            p.setBrush(kGold);
            p.drawPolygon(Star(s / 2, s / 2 + s * 0.04, s * 0.45));
            return true;
        case 37: {  // star, half
            const QPolygonF star = Star(s / 2, s / 2 + s * 0.04, s * 0.45);
            p.setPen(QPen(kGray, std::max(1.0, s / 16)));
            p.drawPolygon(star);
            p.setPen(Qt::NoPen);
            // The outline is drawn whole first, then the clip to the left half lets the gold fill
            // cover only that half.
            p.setClipRect(QRectF(0, 0, s / 2, s));
            p.setBrush(kGold);
            p.drawPolygon(star);
            return true;
        }
        case 38:  // no rating
            p.setPen(QPen(kRed, std::max(1.5, s / 8)));
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.bottomLeft(), box.topRight());
            return true;
        case 14:  // a menu
            p.setBrush(kDark);
            for (int i = 0; i < 3; ++i)
                p.drawRect(QRectF(box.left(), box.top() + i * box.height() * 0.4, box.width(), box.height() * 0.18));
            return true;
        case 61: {  // artist
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(s * 0.32, s * 0.1, s * 0.36, s * 0.36));
            // Qt angles are in sixteenths of a degree, so 0 to 180 * 16 keeps the upper half of
            // the ellipse as shoulders below the head.
            p.drawChord(QRectF(s * 0.12, s * 0.5, s * 0.76, s * 0.8), 0, 180 * 16);
            return true;
        }
        case 62:  // album
            p.setBrush(kDark);
            p.drawEllipse(box);
            p.setBrush(kGold);
            p.drawEllipse(QRectF(s * 0.4, s * 0.4, s * 0.2, s * 0.2));
            return true;
        case 63:  // search
            p.setPen(QPen(kDark, std::max(1.5, s / 10)));
            p.drawEllipse(QRectF(box.left(), box.top(), box.width() * 0.65, box.height() * 0.65));
            p.drawLine(QPointF(box.left() + box.width() * 0.58, box.top() + box.height() * 0.58), box.bottomRight());
            return true;
        case 64:  // history
            p.setPen(QPen(kDark, std::max(1.5, s / 12)));
            p.drawEllipse(box);
            p.drawLine(box.center(), QPointF(box.center().x(), box.top() + s * 0.15));
            p.drawLine(box.center(), QPointF(box.right() - s * 0.15, box.center().y()));
            return true;
        case 65:  // options
            p.setPen(QPen(kDark, std::max(2.0, s / 6), Qt::DotLine));
            p.drawEllipse(box.adjusted(s * 0.05, s * 0.05, -s * 0.05, -s * 0.05));
            p.setPen(Qt::NoPen);
            p.setBrush(kDark);
            p.drawEllipse(QRectF(s * 0.38, s * 0.38, s * 0.24, s * 0.24));
            return true;
        case 66:  // collections
            // Three rounded bars at 0, 36% and 72% of the box height, each 26% tall.
            p.setBrush(kBlue);
            for (int i = 0; i < 3; ++i)
                p.drawRoundedRect(QRectF(box.left(), box.top() + i * box.height() * 0.36, box.width(), box.height() * 0.26),
                                  s * 0.05, s * 0.05);
            return true;
        case 67:  // games
            p.setBrush(kRed);
            p.drawRoundedRect(box, s * 0.12, s * 0.12);
            p.setBrush(Qt::white);
            // Three white dots along the diagonal: one at the center and two at 15% of s in from
            // opposite corners.
            for (const QPointF& c : {box.center(), box.topLeft() + QPointF(s * 0.15, s * 0.15),
                                     box.bottomRight() - QPointF(s * 0.15, s * 0.15)})
                p.drawEllipse(c, s * 0.07, s * 0.07);
            return true;
        case 68: Badge(p, s, kBlue, QStringLiteral("?")); return true;  // about
        case 41: Badge(p, s, kGreen, QStringLiteral("N")); return true;   // new
        case 53: Badge(p, s, kBlue, QStringLiteral("i")); return true;    // properties
        case 55: Badge(p, s, kGold, QStringLiteral("$")); return true;    // buy
        default: return false;
    }
}

}  // namespace

QPixmap IconPainter::Draw(int index, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // An unknown index gives a null pixmap instead of an empty transparent one.
    if (!Paint(p, index, size)) return QPixmap();
    return pm;
}
