#pragma once
// The information pane: pictures of the artist or album, a title line and the best stored
// text about the shown item (InfoPaneModel decides what). What is missing is asked for from
// the download manager once the item has stayed on screen for the activation delay. Lyrics
// with times for their lines show the line sung now while the player plays the track.
#include <functional>
#include <memory>

#include <QPalette>

#include <QTimer>
#include <QWidget>

#include "app/HMCtrlStrings.h"
#include "appearance/CtrlColorSet.h"
#include "ui/InfoPaneModel.h"

class QHBoxLayout;
class QLabel;
class QTextBrowser;

class CInfoCtrl : public QWidget, public HMCtrlStrings, public ICtrlColors {
    Q_OBJECT
public:
    explicit CInfoCtrl(QWidget* parent = nullptr);
    // The pane's data sources (tests); the default reads the application's services.
    CInfoCtrl(InfoPaneModel::Sources sources, QWidget* parent);

    void SetItem(FullTrackRecordSP track, int mode);
    // 0: now; otherwise after that many milliseconds (each call restarts the wait).
    void Refresh(int delayMs);
    // The title's words ("Artist Biography"...) in the new language.
    void ReloadStrings() override { Refresh(0); }
    const InfoPaneModel& Model() const { return m_model; }
    QString TitleText() const;
    QString BodyText() const;
    int PictureCount() const { return static_cast<int>(m_model.GetPictures().size()); }

    // The item stayed on screen: ask for what is missing (the activation timer's work).
    void RequestMissing();
    bool SaveText(const QString& path) const;
    void CopyText() const;
    // The property sheet of the shown artist (artist mode) or album (album mode); true when
    // the user pressed OK.
    bool ShowProperties();

    // The picture strip's commands on the current picture (the one last clicked, else the
    // first): save a copy (asks for the file), open it, edit it. Nothing without pictures.
    enum PictureCommand { CMD_SavePicture = 100, CMD_OpenPicture = 102, CMD_EditPicture = 103 };
    void OnPictureCommand(int command);
    // The current picture copied to `target`; false when there is none or the copy failed.
    bool SavePicture(const QString& target) const;
    int CurrentPicture() const { return m_currentPicture; }
    // Opens a file in its default program (tests put a recorder here).
    void SetOpener(std::function<bool(const std::string& path)> opener) { m_opener = std::move(opener); }

    // Skin colours (section "InfoControl"); a colour left unset keeps the style's own. Any
    // change refreshes the pane 100 ms later.
    enum ColorIndex { COL_Bk, COL_Text, COL_TextTitle, COL_BkText, COL_BkTitle };
    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }
    // The delay the waiting refresh was set with (what is left of it depends on the
    // timer's slack, so it is not asked); -1 when none waits.
    int PendingRefreshMs() const { return m_refreshTimer.isActive() ? m_refreshTimer.interval() : -1; }
    // The body line (0-based) marked as sung now; -1 when none is.
    int SungLine() const { return m_sungLine; }
    // How often the sung line is looked for while timed lyrics are shown.
    static const int SungLineIntervalMs = 200;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ActualRefresh();
    // Marks the line the player is at and keeps it in view.
    void ShowSungLine();
    void ApplyColors();
    void ShowPictureMenu(int index, const QPoint& globalPos);
    static InfoPaneModel::Sources AppSources();

    InfoPaneModel m_model;
    CtrlColorSet m_colors;
    QPalette m_bodyStyle, m_titleStyle, m_stripStyle;  // the looks before any skin
    int m_currentPicture = 0;
    std::function<bool(const std::string&)> m_opener;
    QLabel* m_title = nullptr;
    QWidget* m_stripArea = nullptr;
    QWidget* m_strip = nullptr;
    QHBoxLayout* m_stripLayout = nullptr;
    QTextBrowser* m_body = nullptr;
    QTimer m_refreshTimer, m_activationTimer, m_lyricsTimer;
    int m_sungLine = -1;
};
