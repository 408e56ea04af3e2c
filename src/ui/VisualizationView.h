#pragma once
// Shows the built-in visualization's picture stretched to the widget and switches its mode
// on a left click. The owner calls Frame() on its own timer.
#include <QImage>
#include <QWidget>

class NativeVisualization;

class VisualizationView : public QWidget {
    Q_OBJECT
public:
    explicit VisualizationView(QWidget* parent = nullptr);
    // null: shows black.
    void SetVisualization(NativeVisualization* vis) { m_vis = vis; }
    // Draws the next frame when the visualization runs; true when the picture changed.
    bool Frame();
    const QImage& Picture() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Convert();

    NativeVisualization* m_vis = nullptr;
    QImage m_image;
};
