/*
 * Hosts the visualization's OpenGL renderer in a window of its own. CanMakeContext probes
 * beforehand whether a 3.3 core context works at all. initializeGL opens the renderer and reports
 * the result through signals. paintGL draws a frame or falls back to black. Cleanup closes the
 * renderer with the context current, either when the context is about to go or in the destructor.
 */
#include "ui/PluginVisualizationView.h"

#include "playback/PluginVisualization.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

PluginVisualizationView::PluginVisualizationView(PluginVisualization* vis)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate), m_vis(vis) {
    // The format is set in the constructor, before the window is created, because Qt reads it only
    // when the surface and context are made.
    setFormat(Format());
}

PluginVisualizationView::~PluginVisualizationView() { Cleanup(); }

QSurfaceFormat PluginVisualizationView::Format() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    return f;
}

// The probe uses a throwaway context and offscreen surface. The version is read after makeCurrent,
// since the driver may hand back a version other than the one asked for. For example, 3.2 fails
// here with "OpenGL 3.2 is too old".
bool PluginVisualizationView::CanMakeContext(QString* why) {
    QOpenGLContext context;
    context.setFormat(Format());
    if (!context.create()) {
        if (why) *why = QStringLiteral("no OpenGL context can be made");
        return false;
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        if (why) *why = QStringLiteral("the OpenGL context cannot be used");
        return false;
    }
    const QSurfaceFormat got = context.format();
    context.doneCurrent();
    if (got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3)) {
        if (why) *why = QStringLiteral("OpenGL %1.%2 is too old").arg(got.majorVersion()).arg(got.minorVersion());
        return false;
    }
    return true;
}

void PluginVisualizationView::initializeGL() {
    // The context may go before the window does.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &PluginVisualizationView::Cleanup,
            Qt::DirectConnection);
    // The renderer is opened in device pixels: an 800×600 window at ratio 1.5 gives 1200×900.
    const qreal ratio = devicePixelRatio();
    if (m_vis && m_vis->OpenRenderer(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio))) {
        emit rendererReady();
        return;
    }
    // Told after this call returns: the owner may delete this window.
    const QString why = QString::fromStdString(m_vis ? m_vis->GetError() : std::string("no visualization"));
    QMetaObject::invokeMethod(this, [this, why] { emit rendererFailed(why); }, Qt::QueuedConnection);
}

void PluginVisualizationView::resizeGL(int w, int h) {
    if (m_vis) m_vis->Resize(w, h);
}

// Only frames the renderer actually drew are counted. A missing or failing renderer leaves a black
// picture, not stale content.
void PluginVisualizationView::paintGL() {
    if (m_vis && m_vis->RenderFrame()) {
        ++m_frames;
        return;
    }
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
}

// Returns early when there is no renderer. The renderer's GL objects must be freed with this
// context current.
void PluginVisualizationView::Cleanup() {
    if (!m_vis || !m_vis->HasRenderer()) return;
    makeCurrent();
    m_vis->CloseRenderer();
    doneCurrent();
}
