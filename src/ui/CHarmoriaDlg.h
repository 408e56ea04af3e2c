#pragma once
// The main window. For now: its menu with a working Exit (Ctrl+Q), the 500 ms timer
// that delivers queued bus messages, the media player (made 50 ms after start, driven by
// a 40 ms timer) and the hand-over of a second start's arguments to it.
#include "core/Receiver.h"
#include "core/app/ArgumentHandOver.h"
#include "core/app/HMCtrlStrings.h"

#include <QMainWindow>
#include <QTimer>

class CStatusBarChDlg;
class QAction;
class QMenu;

class CHarmoriaDlg : public QMainWindow, public Receiver, public HMCtrlStrings {
    Q_OBJECT
public:
    explicit CHarmoriaDlg(QWidget* parent = nullptr);
    ~CHarmoriaDlg() override;

    void OnMessage(int msg, std::intptr_t param1, std::intptr_t param2) override;
    void ReloadStrings() override;

    // One record of a second start (hasData false: its end).
    void OnArgumentRecord(const QString& text, bool hasData);
    // To the front if visible, else restored.
    void BringToFront();
    CStatusBarChDlg* GetPlayerBar() const { return m_playerBar; }

signals:
    // A media location handed over: play it (enqueue false) or enqueue it.
    void mediaHandedOver(const QString& location, bool enqueue);

private:
    QMenu* m_fileMenu = nullptr;
    QAction* m_exitAction = nullptr;
    CStatusBarChDlg* m_playerBar = nullptr;
    QTimer m_postedTimer;
    QTimer m_secondTimer;
    QTimer m_playerTimer;
    ArgumentHandOver m_handOver {true};
};
