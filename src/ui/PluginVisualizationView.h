#pragma once
// The OpenGL picture of the plug-in visualization: makes the preset renderer in its own
// context when that context first exists, draws one picture per update(), and drops the
// renderer while the context is still current. Tells its owner whether the presets draw.
// A window of its own (put into widgets by a container): the presets then have a context
// and surface that nothing else draws with.
#include <QOpenGLWindow>
#include <QString>

class PluginVisualization;

class PluginVisualizationView : public QOpenGLWindow {
    Q_OBJECT
public:
    explicit PluginVisualizationView(PluginVisualization* vis);
    ~PluginVisualizationView() override;

    // The format the presets need (OpenGL 3.3, core profile).
    static QSurfaceFormat Format();
    // Whether a context of that format can be made and made current at all here.
    static bool CanMakeContext(QString* why = nullptr);

    int FramesDrawn() const { return m_frames; }

signals:
    void rendererReady();
    void rendererFailed(const QString& why);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void Cleanup();

    PluginVisualization* m_vis;
    int m_frames = 0;
};
