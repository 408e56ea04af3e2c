#pragma once
// The main window: its menu (Exit is Ctrl+Q), the four panes, the timers (queued bus
// messages every 500 ms, the media player made 50 ms after start and driven every 40 ms,
// the refresh every 15 s while a collection is scanned), the keys, the tray icon and the
// hand-over of a second start's arguments.
#include "core/Receiver.h"
#include "app/ArgumentHandOver.h"
#include "app/HMCtrlStrings.h"
#include "library/DataRecords.h"

#include "ui/SplitterColors.h"
#include "ui/SplitterLayout.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

class CHarmoriaPane;
class CEnhTrackListWnd;
class CInfoCtrl;
class CMainListCtrl;
class CMainTreeCtrl;
class CPlayListPane;
class CStatusBarChDlg;
class CVisualizationWnd;
class ICtrlColors;
class PrgAPI;
class QLabel;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QAction;
class QMenu;

class CHarmoriaDlg : public QMainWindow, public Receiver, public HMCtrlStrings {
    Q_OBJECT
public:
    // The main menu's "Add Collection" (the other commands are the window's own numbers).
    static constexpr int kAddCollectionCommand = 1053;

    explicit CHarmoriaDlg(QWidget* parent = nullptr);
    ~CHarmoriaDlg() override;

    void OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) override;
    void ReloadStrings() override;

    // One record of a second start (hasData false: its end).
    void OnArgumentRecord(const QString& text, bool hasData);
    // To the front if visible, else restored (without the tray icon).
    void BringToFront();
    // The tray icon shows and the window hides (minimised with "Minimize to Tray" on).
    void MinimizeToTray();
    QSystemTrayIcon* GetTrayIcon() const { return m_tray; }
    CStatusBarChDlg* GetPlayerBar() const { return m_playerBar; }
    CHarmoriaPane* GetSectionsPane() const { return m_sectionsPane; }
    CHarmoriaPane* GetPlayListPane() const { return m_playListPane; }
    CHarmoriaPane* GetTrackListPane() const { return m_trackListPane; }
    CHarmoriaPane* GetViewerPane() const { return m_viewerPane; }
    // Commands of the application's menus (from the panes and the mini player); the shared
    // menus' commands 8193-8514 go to the menu manager (application, then player, row 0).
    void OnAppCommand(int command);
    // The main player's visualization in its own window (made on first use, gone when closed).
    void ShowVisualization();
    CVisualizationWnd* GetVisualizationWnd() const;
    // The tray icon's menu, prepared for the player (the caller deletes it), and opening it.
    QMenu* BuildTrayMenu();
    void ShowTrayMenu(const QPoint& globalPos);
    CPlayListPane* GetPlayList() const { return m_playList; }
    CInfoCtrl* GetInfoCtrl() const { return m_info; }
    CMainTreeCtrl* GetTree() const { return m_tree; }
    CMainListCtrl* GetTrackList() const { return m_trackList; }
    // The 15 s tick while a collection update runs: the tree and the list show what the
    // scan added so far; the tick stops once no update runs.
    void OnCollectionRefreshTick();
    bool IsCollectionRefreshActive() const { return m_collectionTimer.isActive(); }
    // The viewer pane's mode: 1 information, 2 video, 3 web link or virtual track.
    int GetViewerMode() const { return m_viewerMode; }
    // The information pane's mode for the tree's selected section type (1: nothing selected).
    static int InfoModeForSection(int type);
    // "Locate Album": the track's album in the tree, the track selected in the list.
    void LocateTrack(const FullTrackRecordSP& track);
    // The start step's offer to hand over the crash log of an abnormal end.
    void OfferCrashLog();
    // The title: the program's name and its major and minor version.
    static QString WindowTitle();
    // The last session ended minimised ("MAINDLG"/"CMDSHOW" 2).
    bool StartsMinimized() const { return m_restoreMinimized; }
    // Window placement and splitters into section "MAINDLG" (once).
    void SaveWindowState();

signals:
    // A media location handed over: play it (enqueue false) or enqueue it.
    void mediaHandedOver(const QString& location, bool enqueue);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The window state is saved here, while the window is still shown.
    void closeEvent(QCloseEvent* event) override;
    // The player keys of the keypad, wherever the focus is.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanes(QWidget* parent);
    // The play list, the player bar, the track-list title, the splitters and the panes take
    // the skin's colours under their sections.
    void RegisterSkinnableWindows(PrgAPI& api);
    CHarmoriaPane* MakePane(int titleId, const char* fallback);
    void ApplySplitters();
    void RestoreWindowState();
    // About 80 % of the screen's free area, centred (nothing saved yet).
    QRect FirstStartGeometry() const;
    void ShowPlayingTrackInfo();
    void SetViewerMode(int mode);
    void OnInfoChanged(int msg, std::intptr_t param2);
    // F1, F2 and F4 move the focus to the tree, the track list and the play list.
    bool FocusPaneForKey(int key);
    // The tree's selection changed: its tracks into the list, its title line, its information.
    void ShowSection();
    // The track list's title line for the tree's selection, in the current language.
    void ShowTrackListTitle();

    QMenu* m_fileMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_visAction = nullptr;
    QPointer<CVisualizationWnd> m_visWnd;
    std::vector<std::pair<QAction*, int>> m_menuTexts;  // main menu entries and their text numbers
    CStatusBarChDlg* m_playerBar = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_treeSplitter = nullptr;
    QSplitter* m_listSplitter = nullptr;
    CHarmoriaPane* m_sectionsPane = nullptr;
    CHarmoriaPane* m_playListPane = nullptr;
    CHarmoriaPane* m_trackListPane = nullptr;
    CHarmoriaPane* m_viewerPane = nullptr;
    CPlayListPane* m_playList = nullptr;
    CMainTreeCtrl* m_tree = nullptr;
    CMainListCtrl* m_trackList = nullptr;
    CEnhTrackListWnd* m_trackWnd = nullptr;
    CInfoCtrl* m_info = nullptr;
    QStackedWidget* m_viewerStack = nullptr;
    QLabel* m_mediaView = nullptr;  // the viewer's page for video and web links
    int m_viewerMode = 1;
    int m_collectionMark = 0;  // tracks the update had changed at the last refresh
    SplitterLayout m_mainLayout, m_treeLayout, m_listLayout;
    std::vector<std::unique_ptr<SplitterColors>> m_splitterColors;
    std::vector<ICtrlColors*> m_skinned;  // registered by RegisterSkinnableWindows
    QSystemTrayIcon* m_tray = nullptr;
    bool m_restoreMinimized = false;
    bool m_stateSaved = false;
    QTimer m_postedTimer;
    QTimer m_secondTimer;
    QTimer m_playerTimer;
    QTimer m_collectionTimer;
    ArgumentHandOver m_handOver {true};
};
