#pragma once
// The play-list pane's content: the play list (CPlayListListCtrl) with the play-control
// menu button in a slim strip above it, and the texts the pane's caption shows in turn
// (title, play mode, current item, focus key).
#include <QWidget>

#include "app/HMCtrlStrings.h"

class CPlayListListCtrl;
class MediaPlayer;
class QToolButton;

class CPlayListPane : public QWidget, public HMCtrlStrings {
    Q_OBJECT
public:
    explicit CPlayListPane(QWidget* parent = nullptr);

    CPlayListListCtrl* GetListCtrl() const { return m_list; }
    void SetPlayer(MediaPlayer* player);
    // The caption's turns (for CHarmoriaPane::SetCaptionTexts).
    std::vector<QString> CaptionTexts() const;
    // The play-control menu under the button; the chosen command is run.
    void ShowPlayControlMenu();
    // A command of that menu: play-list files, then the menu manager's player and
    // application commands; anything else goes out through appCommandRequested.
    void OnCommand(int command);
    void ReloadStrings() override;

signals:
    void appCommandRequested(int command);

private:
    CPlayListListCtrl* m_list = nullptr;
    QToolButton* m_menuButton = nullptr;  // control 1015
    MediaPlayer* m_player = nullptr;
};
