#pragma once
// The player control bar along the bottom of the main window: transport buttons, position
// and volume sliders, output meters, the cross-fade and equalizer switches with three
// equalizer bands, the playing item's title and time, the scan and download indicators,
// and a ticker with the user's notifications. What it shows and where comes from
// PlayerBarModel; this widget draws it and forwards the user's actions to the player.
#include <deque>
#include <string>

#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "appearance/CtrlColorSet.h"
#include "core/MessageViewer.h"
#include "core/Receiver.h"
#include "app/HMCtrlStrings.h"

class MediaPlayer;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QToolButton;

class CStatusBarChDlg : public QWidget,
                        public Receiver,
                        public MessageViewer,
                        public HMCtrlStrings,
                        public ICtrlColors {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit CStatusBarChDlg(QWidget* parent = nullptr);
    ~CStatusBarChDlg() override;

    // The player, once it exists (not owned). Until then the bar shows no player state and
    // its buttons do nothing.
    void SetPlayer(MediaPlayer* player) { m_player = player; }

    void OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) override;
    int ShowMessage(const std::string& text, const std::string& title, int level) override;
    void ReloadStrings() override;

    // The timers' work, callable directly (tests).
    void OnSecond();
    void OnMeters();
    QString TickerText() const;
    QString TitleText() const;
    QString TimeText() const;
    int PositionValue() const;

    // The "Start" button's command: the menu manager's main menu, opened upwards.
    static constexpr int kStartCommand = 1181;
    // That menu (32-pixel icons), for the caller to open and delete; nullptr without the
    // program's services.
    QMenu* BuildMainMenu();
    // kStartCommand, else the menu manager's application commands; false when unhandled.
    bool OnCommand(int command);

    // Skin colours (section "StatusBar"); a colour left unset keeps the style's own.
    enum ColorIndex { COL_Bk, COL_Text, COL_Slider1, COL_Slider2 };
    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }


protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A press on the position slider first takes the playing item's length, so a click in
    // the groove just after a track started jumps within that track.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Arrange();
    void ShowNextTickerMessage();
    void ShowPlayerSettings();
    QToolButton* MakeButton(const QIcon& icon);
    // Previous, Play, Pause, Stop, Next in the style's own symbols.
    QIcon TransportIcon(int i) const;
    void ApplyColors();

    MediaPlayer* m_player = nullptr;
    CtrlColorSet m_colors;
    QPalette m_barStyle, m_sliderStyle;  // the looks before any skin
    QToolButton* m_start = nullptr;
    QToolButton* m_transport[5] = {};
    QToolButton* m_crossfade = nullptr;
    QToolButton* m_equalizer = nullptr;
    QSlider* m_bands[3] = {};
    QSlider* m_position = nullptr;
    QSlider* m_volume = nullptr;
    QProgressBar* m_meters[2] = {};
    QLabel* m_stateIcon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_ticker = nullptr;
    QLabel* m_downloadLabel = nullptr;
    QProgressBar* m_downloadBusy = nullptr;
    QLabel* m_scanLabel = nullptr;
    QProgressBar* m_scanBusy = nullptr;
    QTimer m_secondTimer, m_meterTimer, m_tickerTimer;
    std::deque<QString> m_tickerQueue;
    bool m_tickerIdle = true;
    int m_lastDownloads = 0;
    int m_lastStage = 0, m_lastDone = -1;
};
