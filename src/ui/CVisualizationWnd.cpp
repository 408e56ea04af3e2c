/*
 * A top-level window for the player's visualization. It first tries an OpenGL preset view and
 * otherwise shows the built-in VisualizationView pages. A QStackedWidget holds both views.
 * UseFallback switches to the built-in one once and for good, while OnRendererReady marks the
 * presets as live. FillChoices then fills the combo box from whichever source is active.
 * ShowCurrentChoice syncs the selection from the visualization object, and Choose and Step write
 * into it. A 25 ms timer drives painting while the window is visible. A 5 s single-shot watchdog
 * started in showEvent forces the fallback if the renderer never reports ready.
 */
#include "ui/CVisualizationWnd.h"

#include "app/PrgAPI.h"
#include "playback/NativeVisualization.h"
#include "playback/PluginVisualization.h"
#include "ui/PluginVisualizationView.h"
#include "ui/UiResources.h"
#include "ui/VisualizationView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The order must match the built-in modes' indices, because FillChoices lists these names and
// Choose treats a list index as a mode number.
QStringList CVisualizationWnd::BuiltInModeNames() {
    return {QStringLiteral("Bars"), QStringLiteral("Ten bands"), QStringLiteral("Spectrogram"),
            QStringLiteral("Oscilloscope"), QStringLiteral("Blank")};
}

namespace {
// Looks up string id through PrgAPI::StringOr, passing the instance only if one exists along with
// the English fallback.
QString Text(int id, const char* fallback) {
    return QString::fromStdString(PrgAPI::StringOr(PrgAPI::InstanceIfExists(), id, fallback));
}
}  // namespace

CVisualizationWnd::CVisualizationWnd(PluginVisualization* vis, QWidget* parent)
    : QWidget(parent, Qt::Window), m_vis(vis) {
    setWindowTitle(QStringLiteral("Visualization"));
    setWindowIcon(UiResources::GetAppIcon());
    setObjectName(QStringLiteral("Visualization"));
    resize(640, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    m_previous = new QPushButton(Text(171, "Previous"), this);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_choices = new QComboBox(this);
    m_choices->setObjectName(QStringLiteral("presets"));
    m_choices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_choices->setMinimumContentsLength(24);
    m_next = new QPushButton(Text(170, "Next"), this);
    m_next->setObjectName(QStringLiteral("next"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    row->addWidget(m_previous);
    row->addWidget(m_choices, 1);
    row->addWidget(m_next);
    layout->addLayout(row);
    layout->addWidget(m_note);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    m_nativeView = new VisualizationView(m_stack);
    // The built-in view draws the visualization's fallback, or nothing when there is no
    // visualization object.
    m_nativeView->SetVisualization(m_vis ? &m_vis->Fallback() : nullptr);
    m_stack->addWidget(m_nativeView);

    connect(m_previous, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { Step(1); });
    // activated fires only on user choice, not on the setCurrentIndex calls in ShowCurrentChoice,
    // so syncing the list never re-enters Choose.
    connect(m_choices, &QComboBox::activated, this, &CVisualizationWnd::Choose);
    // 25 ms gives about 40 frames per second.
    m_timer.setInterval(25);
    connect(&m_timer, &QTimer::timeout, this, &CVisualizationWnd::OnTick);
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(5000);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        if (!m_usingPresets) UseFallback(QStringLiteral("the OpenGL picture did not start"));
    });

    // There are three outcomes: no visualization or no possible context goes straight to the
    // fallback; otherwise the OpenGL view is set up and waits for rendererReady or rendererFailed.
    QString why;
    if (!m_vis) {
        UseFallback(QStringLiteral("no visualization"));
    } else if (!PluginVisualizationView::CanMakeContext(&why)) {
        UseFallback(why);
    } else {
        m_glView = new PluginVisualizationView(m_vis);
        m_glContainer = QWidget::createWindowContainer(m_glView, m_stack);  // owns the window
        m_glContainer->setMinimumSize(64, 48);
        m_stack->addWidget(m_glContainer);
        m_stack->setCurrentWidget(m_glContainer);
        connect(m_glView, &PluginVisualizationView::rendererReady, this, &CVisualizationWnd::OnRendererReady);
        connect(m_glView, &PluginVisualizationView::rendererFailed, this, &CVisualizationWnd::UseFallback);
        // The controls stay disabled while the renderer starts. FillChoices re-enables them once
        // either the presets or the fallback is settled.
        m_choices->setEnabled(false);
        m_previous->setEnabled(false);
        m_next->setEnabled(false);
        m_note->hide();
    }
}

// The timer and the visualization are stopped before the OpenGL container goes away. m_glContainer
// is a QPointer, so it is null here when UseFallback has already deleted the container.
CVisualizationWnd::~CVisualizationWnd() {
    m_timer.stop();
    if (m_vis) m_vis->Stop();
    // The OpenGL view drops the renderer in its own context as it goes.
    delete m_glContainer;
}

PluginVisualizationView* CVisualizationWnd::PresetView() const { return m_glView; }

// The watchdog runs only while the OpenGL view is still waiting, that is, neither ready nor fallen
// back. Each show restarts the 5 s wait.
void CVisualizationWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_vis) m_vis->Start();
    m_timer.start();
    if (m_glView && !m_usingPresets && !m_usingFallback) m_watchdog.start();
}

// Hiding stops painting, the watchdog and the visualization. showEvent starts them again.
void CVisualizationWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
    m_watchdog.stop();
    if (m_vis) m_vis->Stop();
}

void CVisualizationWnd::OnRendererReady() {
    m_watchdog.stop();
    // Once set, the watchdog's timeout no longer falls back, and FillChoices lists the plugin
    // presets.
    m_usingPresets = true;
    FillChoices();
}

void CVisualizationWnd::UseFallback(const QString& why) {
    // Only the first call acts. A later rendererFailed or watchdog timeout keeps the first reason.
    if (m_usingFallback) return;
    m_watchdog.stop();
    m_usingFallback = true;
    m_usingPresets = false;
    m_reason = why;
    m_stack->setCurrentWidget(m_nativeView);
    // The container, and the OpenGL window it owns, is deleted later rather than at once, because
    // this can run from inside one of the view's own signals.
    if (m_glContainer) m_glContainer->deleteLater();
    m_note->setText(QStringLiteral("Built-in pictures (%1)").arg(why));
    m_note->show();
    FillChoices();
}

// The list holds presets while they draw and the built-in names otherwise. An empty list (for
// example no presets) disables the list and both buttons.
void CVisualizationWnd::FillChoices() {
    m_choices->clear();
    if (m_usingPresets) {
        for (int i = 0; i < m_vis->PresetCount(); ++i)
            m_choices->addItem(QString::fromStdString(m_vis->PresetName(i)));
    } else {
        m_choices->addItems(BuiltInModeNames());
    }
    const bool any = m_choices->count() > 0;
    m_choices->setEnabled(any);
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
    ShowCurrentChoice();
}

// The list follows the visualization object: the current preset, or the built-in mode number.
void CVisualizationWnd::ShowCurrentChoice() {
    if (!m_vis) return;
    m_choices->setCurrentIndex(m_usingPresets ? m_vis->CurrentPreset() : m_vis->Fallback().GetMode());
}

void CVisualizationWnd::Choose(int index) {
    if (!m_vis || index < 0) return;
    if (m_usingPresets) {
        m_vis->SelectPreset(index);
    } else {
        NativeVisualization& native = m_vis->Fallback();
        // The built-in modes can only be stepped, so NextMode is called until the mode equals
        // index. The loop is capped at kModes steps, so an index that is not a mode ends after one
        // full cycle.
        for (int i = 0; i < NativeVisualization::kModes && native.GetMode() != index; ++i) native.NextMode();
    }
    ShowCurrentChoice();
}

void CVisualizationWnd::Step(int delta) {
    if (!m_vis) return;
    if (m_usingPresets) {
        // Presets move through the visualization object's own Next/Previous. The list is then
        // synced to whatever it chose.
        if (delta > 0) m_vis->NextPreset();
        else m_vis->PreviousPreset();
        ShowCurrentChoice();
        return;
    }
    const int n = NativeVisualization::kModes;
    // Wraps in both directions: with n = 5, mode 0 and delta -1 gives ((0 - 1) % 5 + 5) % 5 = 4,
    // and mode 4 with +1 gives 0.
    Choose(((m_vis->Fallback().GetMode() + delta) % n + n) % n);
}

void CVisualizationWnd::OnTick() {
    // The built-in view is drawn by the timer. The mode can also change by a click on the picture,
    // so the list is re-synced whenever it differs.
    if (m_usingFallback || !m_glView) {
        m_nativeView->Frame();
        // A click on the picture changes the mode too.
        if (m_vis && m_choices->currentIndex() != m_vis->Fallback().GetMode()) ShowCurrentChoice();
        return;
    }
    // In the OpenGL case the tick only schedules a repaint of the view.
    m_glView->update();
}
