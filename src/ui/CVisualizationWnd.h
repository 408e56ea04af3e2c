#pragma once
// The main player's visualization in a window of its own: the presets drawn with OpenGL,
// a list to choose one, and Previous/Next. Where the presets cannot draw (no OpenGL
// context, the library refuses, no preset installed) the window shows the built-in
// pictures instead, and the list and buttons choose among their modes.
#include <QPointer>
#include <QTimer>
#include <QWidget>

class PluginVisualization;
class PluginVisualizationView;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class VisualizationView;

class CVisualizationWnd : public QWidget {
    Q_OBJECT
public:
    // Names of the built-in modes, in their order.
    static QStringList BuiltInModeNames();

    explicit CVisualizationWnd(PluginVisualization* vis, QWidget* parent = nullptr);
    ~CVisualizationWnd() override;

    // True while the presets draw; false before they started and on the fallback.
    bool UsesPresets() const { return m_usingPresets; }
    bool UsesFallback() const { return m_usingFallback; }
    // Why the fallback is shown ("" when it is not).
    QString FallbackReason() const { return m_reason; }
    PluginVisualizationView* PresetView() const;
    VisualizationView* BuiltInView() const { return m_nativeView; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UseFallback(const QString& why);
    void OnRendererReady();
    void FillChoices();
    void ShowCurrentChoice();
    void Choose(int index);
    void Step(int delta);
    void OnTick();

    PluginVisualization* m_vis;
    QComboBox* m_choices = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_note = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPointer<PluginVisualizationView> m_glView;
    QPointer<QWidget> m_glContainer;
    VisualizationView* m_nativeView = nullptr;
    QTimer m_timer;
    QTimer m_watchdog;  // a context that never comes up means the fallback too
    bool m_usingPresets = false;
    bool m_usingFallback = false;
    QString m_reason;
};
