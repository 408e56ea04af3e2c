#pragma once
// The history window: the recorded plays, the most played songs and the most played
// artists, narrowed by a time window (an interval and a slider over the intervals since
// the first play) and by title and artist texts. Changes of the window or the texts
// refresh the current view 500 ms after the last one. From its rows the user plays or
// enqueues the matching library tracks, opens their folder, deletes plays, exports rows
// and narrows the view to one song's or artist's plays.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <string>

#include "app/HMCtrlStrings.h"
#include "ui/HistoryDialogModel.h"

class CHistListCtrl;
class PrgAPI;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QTabBar;

class CHistoryDlg : public QDialog, public HMCtrlStrings {
    Q_OBJECT
public:
    // The history window, modal over `parent`; returns when it closes. False without
    // the program's services.
    static bool Show(QWidget* parent);
    // The same, opened on the plays of one artist, or of one song of an artist.
    static bool ShowArtist(QWidget* parent, const std::string& artist);
    static bool ShowTrack(QWidget* parent, const std::string& title, const std::string& artist);

    explicit CHistoryDlg(PrgAPI* api, QWidget* parent = nullptr);
    ~CHistoryDlg() override;

    // The artist into the artist edit (title cleared), or both texts; refreshes, and
    // with selectFirstTab shows the recorded plays.
    void ShowArtistHistory(const std::string& artist, bool selectFirstTab);
    void ShowTrackHistory(const std::string& title, const std::string& artist, bool selectFirstTab);
    // Recomputes the time window and refills the current view now.
    void RefreshNow();
    // Restarts the 500 ms timer after which the view refreshes.
    void ScheduleRefresh();
    // Empties both texts and the time window, then refreshes.
    void ResetFilters();
    // A context-menu command on the current view's selection.
    bool RunCommand(int command);
    void ReloadStrings() override;

    HistoryDialogModel& Model() { return m_model; }
    int CurrentView() const;
    CHistListCtrl* List(int view) const { return m_lists[view]; }
    QComboBox* IntervalBox() const { return m_interval; }
    QSlider* Slider() const { return m_slider; }
    QLabel* Description() const { return m_description; }
    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* ArtistEdit() const { return m_artist; }
    QTabBar* Tabs() const { return m_tabs; }
    const QTimer& RefreshTimer() const { return m_timer; }
    // Status bar pane 0..2.
    QString StatusText(int pane) const;
    // How many refreshes ran (one per coalesced burst of changes).
    int RefreshCount() const { return m_refreshes; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool AskExportFile(std::string& path);
    // One more piece of the play log; the status bar follows.
    void FillLog();
    // Every play of the log, now (before exporting all of them).
    void CompleteLog();
    void SetTextsQuietly(const std::string& title, const std::string& artist);

    PrgAPI* m_api;
    HistoryDialogModel m_model;
    QTimer m_timer;  // timer 100: one refresh 500 ms after the last change
    // Reads the rest of a long play log piece by piece while the window answers.
    QTimer m_logFill;
    QElapsedTimer m_refreshClock;
    QComboBox* m_interval = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_description = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_artist = nullptr;
    QTabBar* m_tabs = nullptr;
    QPushButton* m_reset = nullptr;
    QGroupBox* m_dateGroup = nullptr;
    QGroupBox* m_textGroup = nullptr;
    std::array<QLabel*, 5> m_labels{};  // Time Interval, TimeSlider, Active, Title, Artist
    std::array<CHistListCtrl*, HistoryDialogModel::kViewCount> m_lists{};
    QStatusBar* m_status = nullptr;
    std::array<QLabel*, 3> m_panes{};
    int m_refreshes = 0;
};
