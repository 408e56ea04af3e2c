/*
 * Copies the visualization's palette-indexed pixels into an 8-bit indexed QImage and paints that
 * image stretched over the widget. Frame and a left click refresh it, and without a visualization
 * it stays filled with palette index 0.
 */
#include "ui/VisualizationView.h"

#include "playback/NativeVisualization.h"

#include <QMouseEvent>
#include <QPainter>

VisualizationView::VisualizationView(QWidget* parent) : QWidget(parent) {
    m_image = QImage(NativeVisualization::kWidth, NativeVisualization::kHeight, QImage::Format_Indexed8);
    QList<QRgb> table;
    // Each palette entry gets full alpha, so the picture is opaque.
    for (uint32_t rgb : NativeVisualization::Palette()) table.push_back(0xff000000u | rgb);
    m_image.setColorTable(table);
    m_image.fill(0);
    // drawImage covers the whole rect, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool VisualizationView::Frame() {
    if (!m_vis || !m_vis->IsRunning() || !m_vis->DrawFrame()) return false;
    Convert();
    update();
    return true;
}

void VisualizationView::Convert() {
    const auto& pixels = m_vis->Pixels();
    const int w = NativeVisualization::kWidth;
    // Copied row by row because QImage scan lines can be padded beyond the width.
    for (int y = 0; y < NativeVisualization::kHeight; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(y) * w, w, m_image.scanLine(y));
}

void VisualizationView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(rect(), m_image);
}

void VisualizationView::mousePressEvent(QMouseEvent* event) {
    // Other buttons, or no visualization, go to the default handling.
    if (event->button() != Qt::LeftButton || !m_vis) return QWidget::mousePressEvent(event);
    m_vis->NextMode();
    // The image is refreshed at once rather than waiting for the next Frame.
    Convert();
    update();
}
