#include "ui/CHarmoriaDlg.h"

#include "collections/CollectionManager.h"
#include "core/AppMessages.h"
#include "core/Qlog.h"
#include "core/app/PrgAPI.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "ui/CStatusBarChDlg.h"
#include "ui/UiResources.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QVBoxLayout>

CHarmoriaDlg::CHarmoriaDlg(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Harmoria"));
    setWindowIcon(UiResources::GetAppIcon());
    resize(900, 600);

    m_fileMenu = menuBar()->addMenu(QString());
    m_exitAction = m_fileMenu->addAction(QString());
    m_exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_exitAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);
    ReloadStrings();

    // The panes come later; for now the window is the player control bar under an empty area.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    m_playerBar = new CStatusBarChDlg(central);
    layout->addWidget(m_playerBar);
    setCentralWidget(central);
    connect(m_playerBar, &CStatusBarChDlg::startMenuRequested, this, [this](const QPoint& at) {
        m_fileMenu->popup(at - QPoint(0, m_fileMenu->sizeHint().height()));
    });

    PrgAPI* api = PrgAPI::Instance();
    api->RegisterReceiver(this);
    api->RegisterReceiver(m_playerBar);
    api->SetNotificationTarget(m_playerBar);
    m_postedTimer.setInterval(500);
    connect(&m_postedTimer, &QTimer::timeout, this, [] {
        if (PrgAPI* a = PrgAPI::InstanceIfExists()) a->ProcessPostedMessages();
    });
    m_postedTimer.start();
    // Once a second the collection manager collects its finished jobs, and the play
    // history sees how far the current track got.
    m_secondTimer.setInterval(1000);
    connect(&m_secondTimer, &QTimer::timeout, this, [] {
        PrgAPI* a = PrgAPI::InstanceIfExists();
        if (!a) return;
        if (a->HasCollectionManager()) a->GetCollectionManager()->Poll();
        a->HistoryTick();
    });
    m_secondTimer.start();

    // The player is made just after the window shows (it restores the last session), then
    // driven every 40 ms: its engines have no event loop of their own.
    QTimer::singleShot(50, this, [this] {
        if (PrgAPI* a = PrgAPI::InstanceIfExists()) {
            m_playerBar->SetPlayer(a->GetMediaPlayer());
            m_playerBar->OnMessage(AMSG_PlayerSettingsChanged, 0, 0);
        }
        m_playerTimer.start();
    });
    m_playerTimer.setInterval(40);
    connect(&m_playerTimer, &QTimer::timeout, this, [] {
        PrgAPI* a = PrgAPI::InstanceIfExists();
        if (a && a->HasMediaPlayer())
            if (auto* tickable = dynamic_cast<EngineTickable*>(a->GetMediaPlayer())) tickable->Tick();
    });
    connect(this, &CHarmoriaDlg::mediaHandedOver, this, [](const QString& location, bool enqueue) {
        PrgAPI* a = PrgAPI::InstanceIfExists();
        if (!a) return;
        if (enqueue) a->GetMediaPlayer()->Enqueue(location.toStdString());
        else a->GetMediaPlayer()->Play(location.toStdString());
    });

    // The desktop session ends: keep what the user set.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [](QSessionManager&) {
        if (PrgAPI* a = PrgAPI::InstanceIfExists()) a->SaveOptions();
    });
}

CHarmoriaDlg::~CHarmoriaDlg() {
    m_postedTimer.stop();
    m_secondTimer.stop();
    m_playerTimer.stop();
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) {
        api->UnregisterReceiver(this);
        api->UnregisterReceiver(m_playerBar);
        if (api->GetNotificationTarget() == m_playerBar) api->SetNotificationTarget(nullptr);
    }
}

void CHarmoriaDlg::ReloadStrings() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    m_fileMenu->setTitle(QStringLiteral("&Harmoria"));
    m_exitAction->setText(api ? QString::fromStdString(api->GetString(142)) : QStringLiteral("Exit"));
}

void CHarmoriaDlg::OnMessage(int msg, std::intptr_t, std::intptr_t) {
    if (msg == AMSG_ShowMainWindow) BringToFront();
    if (msg == AMSG_NewTrackStarted) {
        if (PrgAPI* a = PrgAPI::InstanceIfExists()) a->AnnounceNowPlaying();
    }
}

void CHarmoriaDlg::BringToFront() {
    if (isMinimized() || !isVisible()) showNormal();
    raise();
    activateWindow();
}

void CHarmoriaDlg::OnArgumentRecord(const QString& text, bool hasData) {
    const std::string s = text.toStdString();
    switch (m_handOver.OnRecord(s, hasData)) {
        case ArgumentHandOver::Play:
            TRACE("@2 CHarmoriaDlg::OnCopyData. Play: '%s'\r\n", s.c_str());
            emit mediaHandedOver(text, false);
            break;
        case ArgumentHandOver::Enqueue:
            TRACE("@2 CHarmoriaDlg::OnCopyData. Enqueue: '%s'\r\n", s.c_str());
            emit mediaHandedOver(text, true);
            break;
        case ArgumentHandOver::None:
            if (!hasData) TRACE("@3 CHarmoriaDlg::OnCopyData. End of arguments\r\n");
            break;
    }
}
