#pragma once
// The mini player: a small frameless, always-on-top, partly transparent strip with five
// transport buttons, the remaining time and an information line (title, artist, rank and
// small icons with tool tips). Dragged by any point, the wheel sets the volume, a
// double-click brings the main window back, a right click opens the play-control menu.
// What it shows comes from MiniPlayerModel; this widget draws it and forwards actions.
#include <string>
#include <vector>

#include <QRect>
#include <QTimer>
#include <QWidget>

#include "app/HMCtrlStrings.h"
#include "appearance/CtrlColorSet.h"
#include "ui/MiniPlayerModel.h"

class MediaPlayer;
class QLabel;
class QToolButton;

class CMiniPlayerDlg : public QWidget, public ICtrlColors, public HMCtrlStrings {
    Q_OBJECT
public:
    enum ColorIndex { COL_Bk, COL_Text };
    static constexpr unsigned kColorKey = 0xff00ff;  // pixels of this colour are fully transparent

    explicit CMiniPlayerDlg(MediaPlayer* player, QWidget* parent = nullptr);
    ~CMiniPlayerDlg() override;
    // Writes its place on the screen (MINIPLR/LEFT, TOP); also done when it is destroyed.
    void SaveSettings();

    // ---- Options (UpdateMiniPlayerOptions) ----
    void SetTransparency(int alpha);
    void SetTooltips(bool on) { m_model.tooltipsOn = on; }
    void SetExtraInfo(bool on) { m_model.SetExtraInfo(on); }
    void SetMaximumSize(int size);
    int GetTransparency() const { return m_alpha; }

    // ICtrlColors
    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }

    // Timer 600: time and information line.
    void OnTick();
    // The line and its icons' tool tips are composed again in the new language.
    void ReloadStrings() override;
    // Buttons 200-204 and the menu's commands; the application's go out by signal.
    void OnCommand(int command);
    // One wheel step.
    void OnWheel(bool awayFromUser);
    // Timer 601: the volume has been shown long enough.
    void OnVolumeTimeout();
    // The tool tip at a point of the window ("" for none).
    QString ToolTipAt(const QPoint& pos) const;

    QString InfoText() const;
    QString TimeText() const;
    bool InfoVisible() const;
    const MiniPlayerModel& Model() const { return m_model; }

signals:
    void appCommandRequested(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ApplyColors();
    void ShowLine();
    QRect InfoArea() const;
    QRect IconRect(int i) const;

    MediaPlayer* m_player;
    MiniPlayerModel m_model;
    CtrlColorSet m_colors;
    QToolButton* m_buttons[5] = {};
    QLabel* m_time = nullptr;
    QLabel* m_info = nullptr;
    bool m_infoShown = false;
    int m_alpha = 128;
    bool m_alphaApplied = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    QTimer m_tick;        // 600
    QTimer m_volumeTimer;  // 601
};
