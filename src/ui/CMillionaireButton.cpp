/*
 * Draws a quiz answer button itself instead of using the style. paintEvent traces a six-sided
 * plate with pointed left and right ends. It fills the plate first by the mark set through
 * SetMark, then by the pressed and hover state. SetMark repaints only when the mark really
 * changes, and sizeHint leaves room for the text between the two points.
 */
#include "ui/CMillionaireButton.h"

#include <QPainter>
#include <QPainterPath>

CMillionaireButton::CMillionaireButton(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CMillionaireButton::SetMark(int mark) {
    if (mark == m_mark) return;
    m_mark = mark;
    update();
}

QSize CMillionaireButton::sizeHint() const {
    const QSize size = fontMetrics().size(Qt::TextSingleLine, text());
    // Text plus 32 wide and 12 high, but never below 80×28: a 100×16 text gives 132×28, and a
    // 30×10 text still gets 80×28.
    return {std::max(80, size.width() + 32), std::max(28, size.height() + 12)};
}

void CMillionaireButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by the pen width so the 1.5-wide edge stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // A plate with pointed ends, as on a quiz show.
    const qreal tip = std::min(r.height() / 2, 14.0);
    // The point depth is half the height, capped at 14: a 28-high button gets 14, a 20-high one
    // 10, so the points meet at the vertical centre.
    QPainterPath plate;
    plate.moveTo(r.left(), r.center().y());
    plate.lineTo(r.left() + tip, r.top());
    plate.lineTo(r.right() - tip, r.top());
    plate.lineTo(r.right(), r.center().y());
    plate.lineTo(r.right() - tip, r.bottom());
    plate.lineTo(r.left() + tip, r.bottom());
    plate.closeSubpath();

    QColor fill(20, 20, 40), edge(200, 200, 200), ink(200, 200, 200);
    // A mark wins over the pressed and hover state; right and wrong plates use black text on their
    // bright fill.
    if (m_mark == Right) fill = QColor(50, 250, 50), ink = Qt::black;
    else if (m_mark == Wrong) fill = QColor(250, 50, 50), ink = Qt::black;
    else if (isDown()) fill = QColor(60, 60, 100);
    else if (underMouse() && isEnabled()) fill = QColor(40, 40, 70);
    // Greying applies only to plain buttons, so a marked answer stays readable on a disabled
    // button.
    if (!isEnabled() && m_mark == Plain) ink = QColor(100, 100, 100), edge = QColor(100, 100, 100);

    p.setPen(QPen(edge, 1.5));
    p.setBrush(fill);
    p.drawPath(plate);
    p.setPen(ink);
    // The text is elided to the width between the two points.
    p.drawText(r.adjusted(tip, 0, -tip, 0), Qt::AlignCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(r.width() - 2 * tip)));
}
