#pragma once
// The information pane: pictures of the artist or album, a title line and the best stored
// text about the shown item (InfoPaneModel decides what). What is missing is asked for from
// the download manager once the item has stayed on screen for the activation delay.
#include <memory>

#include <QTimer>
#include <QWidget>

#include "app/HMCtrlStrings.h"
#include "ui/InfoPaneModel.h"

class QHBoxLayout;
class QLabel;
class QTextBrowser;

class CInfoCtrl : public QWidget, public HMCtrlStrings {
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

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ActualRefresh();
    static InfoPaneModel::Sources AppSources();

    InfoPaneModel m_model;
    QLabel* m_title = nullptr;
    QWidget* m_stripArea = nullptr;
    QWidget* m_strip = nullptr;
    QHBoxLayout* m_stripLayout = nullptr;
    QTextBrowser* m_body = nullptr;
    QTimer m_refreshTimer, m_activationTimer;
};
