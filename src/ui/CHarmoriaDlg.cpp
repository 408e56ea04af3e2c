/*
 * The main window. It builds the menus, four panes in three splitters (sections tree, play list,
 * track list with its title line, and an information viewer) and the player bar, then routes the
 * program's messages between them. It registers itself and the player bar as PrgAPI receivers and
 * its colourable parts as skinnable windows. Timers drive the program: posted messages every 500
 * ms, collection polling and play history each second, tree and list refreshes during collection
 * updates every 15 s, and the player engine every 40 ms once the player exists. Window geometry,
 * splitter layout and the last section are read from the MAINDLG settings when the window is built
 * and written only once, at close, session end or destruction, whichever comes first. An
 * application-wide event filter handles player keys, the F1/F2/F4 focus keys and splitter resizes.
 */
#include "ui/CHarmoriaDlg.h"

#include "collections/CollectionManager.h"
#include "core/AppMessages.h"
#include "core/Qlog.h"
#include "appearance/BuiltInStrings.h"
#include "app/PrgAPI.h"
#include "core/HomeFolder.h"
#include "core/MessageDetails.h"
#include "app/AppUserInterface.h"
#include "app/HelpTopics.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "core/AppSettings.h"
#include "app/ActionManager.h"
#include "library/DataRecords.h"
#include "playback/MediaPlayList.h"
#include "ui/CHarmoriaPane.h"
#include "library/SQLManager.h"
#include "ui/CEnhTrackListWnd.h"
#include "ui/CInfoCtrl.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/SectionsPane.h"
#include "ui/CPlayListListCtrl.h"
#include "ui/CPlayListPane.h"
#include "ui/CStatusBarChDlg.h"
#include "ui/CVisualizationWnd.h"
#include "playback/PluginVisualization.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/PlayerShortcuts.h"
#include "ui/UiResources.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTextBrowser>

#include <algorithm>
#include <memory>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSessionManager>
#include <QVBoxLayout>

CHarmoriaDlg::CHarmoriaDlg(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(WindowTitle());
    setWindowIcon(UiResources::GetAppIcon());
    resize(900, 600);

    // The menu titles start empty; ReloadStrings sets them.
    m_fileMenu = menuBar()->addMenu(QString());
    // The program's commands (0: a separator); texts by number, set in ReloadStrings.
    static constexpr std::pair<int, int> kMainMenu[] = {
        {kAddCollectionCommand, 295}, {1000, 152}, {1052, 141}, {0, 0}, {1012, 149}, {1013, 150},
        {1016, 353}, {0, 0}, {1015, 151}, {1002, 153}, {0, 0}};
    // A {0, 0} entry becomes a separator and gets no text.
    for (const auto& [command, text] : kMainMenu) {
        if (command == 0) {
            m_fileMenu->addSeparator();
            continue;
        }
        QAction* action = m_fileMenu->addAction(QString());
        // The lambda holds its own copy of the command. m_menuTexts pairs each action with its
        // string id for ReloadStrings.
        connect(action, &QAction::triggered, this, [this, command = command] { OnAppCommand(command); });
        m_menuTexts.emplace_back(action, text);
    }
    // The visualization's own window, just after "Games".
    m_visAction = new QAction(m_fileMenu);
    connect(m_visAction, &QAction::triggered, this, &CHarmoriaDlg::ShowVisualization);
    m_menuTexts.emplace_back(m_visAction, 562);
    {
        const QList<QAction*> entries = m_fileMenu->actions();
        const auto games = std::find_if(m_menuTexts.begin(), m_menuTexts.end(), [](const auto& e) { return e.second == 353; });
        // Example: Games (string 353, command 1016) is entry 6 of the list above, so after is 7.
        // The visualization action goes before the separator at 7, right after Games. When Games
        // is missing or last, the action is appended.
        const qsizetype after = games == m_menuTexts.end() ? -1 : entries.indexOf(games->first) + 1;
        if (after > 0 && after < entries.size()) m_fileMenu->insertAction(entries[after], m_visAction);
        else m_fileMenu->addAction(m_visAction);
    }
    m_exitAction = m_fileMenu->addAction(QString());
    // An application-wide shortcut, so Ctrl+Q works while any of the program's windows is active.
    m_exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_exitAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);
    // Help: the user guide and the log window.
    m_helpMenu = menuBar()->addMenu(QString());
    for (const auto& [command, text] : {std::pair{int(MenuManager::CMD_UserGuide), 560},
                                        std::pair{int(MenuManager::CMD_LogWindow), 561}}) {
        QAction* action = m_helpMenu->addAction(QString());
        connect(action, &QAction::triggered, this, [this, command = command] { OnAppCommand(command); });
        m_menuTexts.emplace_back(action, text);
    }
    // Runs before the panes exist; the title and caption code there checks its pointers.
    ReloadStrings();

    // Four panes in three splitters above the player control bar.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // BuildPanes creates m_mainSplitter, so it must come before the splitter is added to the
    // layout.
    BuildPanes(central);
    layout->addWidget(m_mainSplitter, 1);
    m_playerBar = new CStatusBarChDlg(central);
    layout->addWidget(m_playerBar);
    setCentralWidget(central);
    // After the panes exist, because it sets splitter layouts and selects the last section in the
    // tree.
    RestoreWindowState();
    // Application-wide, so keys pressed in any widget, and the splitters' resizes, reach
    // eventFilter.
    qApp->installEventFilter(this);

    PrgAPI* api = PrgAPI::Instance();
    // The shared menus' commands that concern this window come back here.
    if (MenuManager* menus = MenuManager::Get(*api))
        menus->SetMainWindow({[this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); },
                              [this] { BringToFront(); }, [this](int command) { OnAppCommand(command); }});
    api->RegisterReceiver(this);
    api->RegisterReceiver(m_playerBar);
    api->SetNotificationTarget(m_playerBar);
    // After the panes exist, since it registers them; it also applies the last skin.
    RegisterSkinnableWindows(*api);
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
    // Runs from the start; OnCollectionRefreshTick stops it on the first tick without a running
    // update.
    m_collectionTimer.setInterval(15000);
    connect(&m_collectionTimer, &QTimer::timeout, this, &CHarmoriaDlg::OnCollectionRefreshTick);
    m_collectionTimer.start();

    // The player is made just after the window shows (it restores the last session), then
    // driven every 40 ms: its engines have no event loop of their own.
    QTimer::singleShot(50, this, [this] {
        if (PrgAPI* a = PrgAPI::InstanceIfExists()) {
            m_playerBar->SetPlayer(a->GetMediaPlayer());
            m_playerBar->OnMessage(AMSG_PlayerSettingsChanged, 0, 0);
            // An empty library: offer to add music first.
            SQLManager* sql = a->GetSQLManager();
            // Offered only with a user interface and a library with no tracks; OK opens the
            // add-collection dialog.
            if (PrgAPI::GetUserInterface() && sql && !sql->HasTracks() &&
                a->MessageBoxWithHelpById(515, 255, PrgAPI::MB_OK, HelpTopics::kEmptyCollection) == PrgAPI::IDOK)
                a->GetActionManager()->ShowAddNewCollectionDlg();
            m_playList->SetPlayer(a->GetMediaPlayer());
            a->GetActionManager()->UpdateMiniPlayerOptions(false);
        }
        // Started even without PrgAPI; each tick checks for the player itself.
        m_playerTimer.start();
        // Asked only after the player has been made and the window is up.
        OfferCrashLog();
    });
    m_playerTimer.setInterval(40);
    connect(&m_playerTimer, &QTimer::timeout, this, [] {
        PrgAPI* a = PrgAPI::InstanceIfExists();
        if (a && a->HasMediaPlayer())
            if (auto* tickable = dynamic_cast<EngineTickable*>(a->GetMediaPlayer())) tickable->Tick();
    });
    // Records handed over by another start arrive here through mediaHandedOver, emitted by
    // OnArgumentRecord.
    connect(this, &CHarmoriaDlg::mediaHandedOver, this, [](const QString& location, bool enqueue) {
        PrgAPI* a = PrgAPI::InstanceIfExists();
        if (!a) return;
        if (enqueue) a->GetMediaPlayer()->Enqueue(location.toStdString());
        else a->GetMediaPlayer()->Play(location.toStdString());
    });

    // The desktop session ends: keep what the user set.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        TRACE("@1 CHarmoriaDlg::OnEndSession\r\n");
        SaveWindowState();
        if (PrgAPI* a = PrgAPI::InstanceIfExists()) a->SaveOptions();
    });
}

CHarmoriaDlg::~CHarmoriaDlg() {
    // The filter goes first, so no event reaches a window being torn down.
    qApp->removeEventFilter(this);
    // Does nothing when the state was already saved at close or session end.
    SaveWindowState();
    if (m_tray) m_tray->hide();
    m_postedTimer.stop();
    m_secondTimer.stop();
    m_playerTimer.stop();
    m_collectionTimer.stop();
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) {
        if (MenuManager* menus = MenuManager::Get(*api)) menus->SetMainWindow({});
        // The tree and the list were registered outside m_skinned, so they are unregistered on
        // their own.
        for (ICtrlColors* window : m_skinned) api->UnregisterSkinnable(window);
        if (m_tree) api->UnregisterSkinnable(m_tree);
        if (m_trackList) api->UnregisterSkinnable(m_trackList);
        api->UnregisterReceiver(this);
        api->UnregisterReceiver(m_playerBar);
        // Cleared only when the bar is still the target, so a target set elsewhere stays.
        if (api->GetNotificationTarget() == m_playerBar) api->SetNotificationTarget(nullptr);
    }
}

void CHarmoriaDlg::ReloadStrings() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // The first menu always carries the program's name, in no language.
    m_fileMenu->setTitle(QStringLiteral("&Harmoria"));
    m_helpMenu->setTitle(api ? QString::fromStdString(api->GetString(459)) : QStringLiteral("Help"));
    m_exitAction->setText(api ? QString::fromStdString(api->GetString(142)) : QStringLiteral("Exit"));
    for (auto& [action, text] : m_menuTexts) {
        // Without PrgAPI the built-in strings give the texts.
        QString label = QString::fromStdString(api ? api->GetString(text) : BuiltInStrings::Get(text));
        // Entries that open a window say so.
        if (text != 141) label += QStringLiteral("...");
        action->setText(label);
    }
    // The children that listen themselves redraw their own texts; the window's own texts
    // built from the strings follow here.
    ShowTrackListTitle();
    for (CHarmoriaPane* pane : {m_sectionsPane, m_playListPane, m_trackListPane, m_viewerPane})
        if (pane) pane->RefreshCaption();
}

QString CHarmoriaDlg::WindowTitle() {
#if defined(HARMORIA_VERSION_MAJOR) && defined(HARMORIA_VERSION_MINOR)
    // Example: with major 2 and minor 5 the title reads "Harmoria 2.5".
    return QStringLiteral("%1 %2.%3").arg(QStringLiteral("Harmoria")).arg(HARMORIA_VERSION_MAJOR).arg(HARMORIA_VERSION_MINOR);
#else
    return QStringLiteral("Harmoria");
#endif
}

void CHarmoriaDlg::OnMessage(int msg, std::intptr_t, std::intptr_t param2) {
    // Handled before the switch, so this message also falls through to its default.
    if (msg == AMSG_ShowMainWindow) BringToFront();
    switch (msg) {
        case AMSG_NewTrackStarted:
            m_playList->GetListCtrl()->Refresh();
            if (PrgAPI* a = PrgAPI::InstanceIfExists()) a->AnnounceNowPlaying();
            ShowPlayingTrackInfo();
            break;
        case AMSG_PlayListChanged: m_playList->GetListCtrl()->Refresh(); break;
        case AMSG_InfoChanged:
        case AMSG_PictureChanged: OnInfoChanged(msg, param2); break;
        case AMSG_SectionChanged: ShowSection(); break;
        case AMSG_TrackSelectionChanged: {
            if (!m_trackList) break;
            FullTrackRecordCollection selected;
            m_trackList->GetSelectedTracks(selected);
            // The information pane follows only a single-track selection.
            if (selected.size() == 1) {
                m_info->SetItem(selected[0], InfoPaneModel::Track);
                m_info->Refresh(0);
            }
            break;
        }
        case AMSG_TracksChanged:
        case AMSG_CollectionsChanged:
            if (m_tree) m_tree->Refresh(true);
            if (m_trackList) m_trackList->Refresh();
            if (msg == AMSG_CollectionsChanged) {
                // What the running update has done so far is shown now; the tick counts on from here.
                PrgAPI* a = PrgAPI::InstanceIfExists();
                // Marking the count now makes the 100-change threshold of the tick count from this
                // refresh.
                m_collectionMark = a && a->HasCollectionManager() ? int(a->GetCollectionManager()->GetProgress().changed) : 0;
                // start restarts the timer, so the next tick comes a full 15 s later.
                m_collectionTimer.start();
            }
            break;
        default: break;
    }
}

void CHarmoriaDlg::OnInfoChanged(int msg, std::intptr_t param2) {
    const char* name = msg == AMSG_InfoChanged ? "CHarmoriaDlg::OnMessage AMSG_InfoChanged"
                                               : "CHarmoriaDlg::OnMessage AMSG_PictureChanged";
    TRACE(">>>IN: %s\r\n", name);
    // param2 carries the details pointer or 0; with 0 the else branch only refreshes.
    const auto* details = reinterpret_cast<const InfoChangedDetails*>(param2);
    PrgAPI* api = PrgAPI::InstanceIfExists();
    SQLManager* sql = api ? api->GetSQLManager() : nullptr;
    const FullTrackRecordSP& shown = m_info->Model().GetItem();
    if (details && sql) {
        const int id = details->recordID;
        switch (details->recordKind) {
            case 2:  // artist
            case 3:  // album
                // The pane keeps its own copy: the track it shows may sit in other lists too.
                if (shown && (details->recordKind == 2 ? shown->artist.ID : shown->album.ID) == id) {
                    // A copy with the new artist or album replaces the pane's item. The record
                    // itself, which other lists may share, stays as it was.
                    auto updated = std::make_shared<FullTrackRecord>(*shown);
                    bool found = false;
                    if (details->recordKind == 2) {
                        FullArtistRecordSP artist;
                        // found is true only when the lookup succeeds and gives a record.
                        if ((found = sql->GetFullArtistRecord(id, artist) && artist)) updated->artist = artist->artist;
                    } else {
                        FullAlbumRecordSP album;
                        if ((found = sql->GetFullAlbumRecord(id, album) && album)) updated->album = album->album;
                    }
                    if (found) m_info->SetItem(updated, m_info->Model().GetMode());
                }
                m_info->Refresh(100);
                // Tree rows can show pictures, so they are redrawn on a picture change.
                if (msg == AMSG_PictureChanged && m_tree) m_tree->viewport()->update();
                break;
            case 8: {  // track: every row of it shows the stored record
                FullTrackRecordSP stored;
                if (m_trackList && sql->GetFullTrackRecord(id, stored) && stored) {
                    for (const FullTrackRecordSP& row : m_trackList->GetFullTrackRecordCollection())
                        if (row && row->track.ID == id) *row = *stored;
                    m_trackList->UpdateTrack(id);
                }
                m_info->Refresh(100);
                break;
            }
            default: m_info->Refresh(100); break;
        }
    } else {
        // Without details or a database, the pane is only refreshed.
        m_info->Refresh(100);
        if (msg == AMSG_PictureChanged && m_tree) m_tree->viewport()->update();
    }
    TRACE("<<<OUT: %s\r\n", name);
}

void CHarmoriaDlg::OnCollectionRefreshTick() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    CollectionManager* collections = api && api->HasCollectionManager() ? api->GetCollectionManager() : nullptr;
    // With no update running, the timer stops until AMSG_CollectionsChanged starts it again.
    if (!collections || !collections->IsUpdating()) {
        m_collectionTimer.stop();
        m_collectionMark = 0;
        return;
    }
    const int changed = collections->GetProgress().changed;
    if (changed < m_collectionMark) m_collectionMark = 0;  // the next job counts from zero
    // Example: with the mark at 250, 340 changes is 90 new, so nothing happens; at 360 the tree
    // and list refresh and the mark becomes 360.
    if (changed - m_collectionMark <= 100) return;
    m_collectionMark = changed;
    if (m_tree) m_tree->Refresh(true);
    if (m_trackList) m_trackList->Refresh();
}

void CHarmoriaDlg::OfferCrashLog() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // When WasRunning is false, the function returns before the removal below, and a debug.crs
    // stays in place.
    if (!api || !api->GetAppMonitor().WasRunning()) return;
    const std::string crs = HomeFolder::Join(PrgAPI::GetHomeFolder(), "debug.crs");
    if (!QFileInfo::exists(QString::fromStdString(crs))) return;
    if (api->MessageBox("Harmoria seems to have crashed. Do you want to send crash info to the developer?", "",
                        PrgAPI::MB_YESNO) == PrgAPI::IDYES) {
        // There is no service to send it to: the user's text viewer opens it so that the user
        // can send it. The viewer starts later, so it gets a copy that outlives debug.crs.
        const std::string copy = HomeFolder::Join(PrgAPI::GetHomeFolder(), "crashlog.txt");
        // QFile::copy does not overwrite, so an older copy goes first.
        QFile::remove(QString::fromStdString(copy));
        if (QFile::copy(QString::fromStdString(crs), QString::fromStdString(copy))) {
            if (AppUserInterface* ui = PrgAPI::GetUserInterface()) ui->OpenWithDefaultApp(copy);
        } else {
            TRACE("@1 CHarmoriaDlg::OfferCrashLog. Cannot copy the crash log to %s\r\n", copy.c_str());
        }
    }
    // Gone in any case, so that the next abnormal end leaves its own log.
    QFile::remove(QString::fromStdString(crs));
}

void CHarmoriaDlg::BringToFront() {
    if (m_tray) m_tray->hide();
    // Out of the tray or the task bar, keeping a maximised window maximised.
    if (isMinimized() || !isVisible()) {
        // Only the minimised flag is cleared, so a window maximised before stays maximised.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        show();
    }
    raise();
    activateWindow();
}

void CHarmoriaDlg::OnArgumentRecord(const QString& text, bool hasData) {
    const std::string s = text.toStdString();
    // m_handOver decides from the sequence of records; a record without data ends the arguments
    // and gives None.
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

void CHarmoriaDlg::SetViewerMode(int mode) {
    m_viewerMode = mode;
    // Mode 1 shows the information pane (stack index 0); any other mode shows the media label
    // (index 1).
    m_viewerStack->setCurrentIndex(mode == 1 ? 0 : 1);
}

void CHarmoriaDlg::ShowPlayingTrackInfo() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api || !api->HasMediaPlayer()) return;
    MediaPlayList* list = api->GetMediaPlayer()->GetPlayList();
    const int pos = list->GetPos();
    if (pos < 0) return;
    if (api->GetOption(OPT_VP_SyncWithPlayer)) {
        const std::string location = list->GetLocation(pos);
        const int kind = GetMediaTypeFromPath(location);
        // Example: a media kind of 50 gives mode 1, 150 mode 2, and 250 mode 3.
        SetViewerMode(kind < 100 ? 1 : kind < 200 ? 2 : 3);
        if (m_viewerMode != 1) {
            FullTrackRecordSP playing = list->GetFullTrack(pos);
            // Without a stored name the location serves as the title.
            const std::string title = playing && !playing->track.name.empty() ? playing->track.name : location;
            m_mediaView->setText(QString::fromStdString(title));
            m_mediaView->setToolTip(QString::fromStdString(location));
        }
    }
    // The information pane is filled only when it is the page on show.
    if (m_viewerMode != 1 || !m_info) return;
    // The information of a library track (the list may hold one added by path alone).
    FullTrackRecordSP track = list->GetFullTrack(pos);
    // A record without a positive ID is looked up by its location instead.
    if (!track || track->track.ID <= 0) {
        FullTrackRecordSP found;
        if (api->GetActionManager()->GetFullTrackRecordByLocation(found, list->GetLocation(pos))) track = found;
    }
    if (!track) return;
    m_info->SetItem(track, InfoPaneModel::Track);
    m_info->Refresh(0);
}

void CHarmoriaDlg::ShowSection() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!m_tree || !m_trackList || !api) return;
    TracksFilter filter;
    m_tree->GetSelectedFilter(filter);
    m_trackList->SetFilter(filter);
    m_trackList->SetMode(2);
    m_trackList->Refresh();
    ShowTrackListTitle();
    // The information pane shows the section through its first track.
    FullTrackRecordSP first;
    // An empty section leaves the information pane as it was.
    if (m_trackList->GetItem(first, 0)) {
        m_info->SetItem(first, InfoModeForSection(m_tree->GetSelectedType()));
        m_info->Refresh(0);
    }
}

void CHarmoriaDlg::ShowTrackListTitle() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!m_tree || !m_trackList || !m_trackWnd || !api) return;
    // The title line: the selected group, its parts emphasised.
    const auto word = [api](int id) { return api->GetString(id); };
    const std::string tracks = std::to_string(m_trackList->GetItemCount());
    std::string title = word(192);  // "[Various]"
    FullArtistRecordSP artist;
    FullAlbumRecordSP album;
    GenreRecordSP genre;
    CollectionRecordSP collection;
    YearRecordSP year;
    // Example: part("X", "Abc") is "X: <s>Abc</s>". The track list's title line emphasises the
    // part between the tags.
    const auto part = [](const std::string& label, const std::string& value) { return label + ": <s>" + value + "</s>"; };
    // The first kind the tree reports as selected decides the title; with none, it stays
    // "[Various]".
    if (m_tree->GetSelectedArtist(artist) && artist)
        title = part(word(286), artist->artist.name) + " | " + part(word(112), artist->genre.name) + " | " +
                part(word(219), tracks);
    else if (m_tree->GetSelectedAlbum(album) && album)
        title = part(word(103), album->album.name) + " | " + part(word(286), album->artist.name) + " | " +
                part(word(219), tracks);
    else if (m_tree->GetSelectedGenre(genre) && genre)
        title = part(word(112), genre->name) + " | " + part(word(219), tracks);
    else if (m_tree->GetSelectedCollection(collection) && collection)
        title = part(word(377), collection->name) + " | " + part(word(219), tracks);
    else if (m_tree->GetSelectedYear(year) && year)
        title = part(word(274), std::to_string(year->year)) + " | " + part(word(219), tracks);
    else if (FullTrackRecordSP first; m_tree->GetSelectedType() == ST_AlbumByName && m_trackList->GetItem(first, 0))
        // Albums of one name across artists: the name they share, not "[Various]".
        title = part(word(103), first->album.name) + " | " + part(word(219), tracks);
    // m_trackWnd keeps the raw title, so a later skin change can recolour it.
    m_trackWnd->SetTitle(title);
}

int CHarmoriaDlg::InfoModeForSection(int type) {
    switch (type) {
        case ST_Artist: return InfoPaneModel::Artist;
        case ST_Genre: return InfoPaneModel::Genre;
        case ST_Year: return InfoPaneModel::Year;
        case ST_Collection: return 7;  // the record kind of a collection: the pane shows nothing of it
        case ST_Tracks: return 1;      // nothing selected
        default: return InfoPaneModel::Album;
    }
}

void CHarmoriaDlg::LocateTrack(const FullTrackRecordSP& track) {
    if (!track || !m_tree || !m_trackList) return;
    // The tree announces the album at once, so the list already shows it when the track
    // is selected in it.
    if (!m_tree->SelectSection(*track, ST_Album)) return;
    // With the album section already shown, the track is selected in the list.
    m_trackList->SelectTrack(track->track.ID);
}

void CHarmoriaDlg::OnAppCommand(int command) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    switch (command) {
        case 1010:  // play every track of the list
        case 1011:  // enqueue them
            // Nothing happens without PrgAPI, a track list, or a player.
            if (api && m_trackList && api->HasMediaPlayer()) {
                const FullTrackRecordCollection& all = m_trackList->GetFullTrackRecordCollection();
                if (command == 1010) api->GetActionManager()->Play(api->GetMediaPlayer(), all);
                else api->GetActionManager()->Enqueue(api->GetMediaPlayer(), all);
            }
            break;
        case 1052:  // refresh the local collections
            if (api && api->GetCollectionManager()) api->GetCollectionManager()->RefreshLocalCollections(true, false, true);
            break;
        case kAddCollectionCommand:
            if (api) api->GetActionManager()->ShowAddNewCollectionDlg();
            break;
        case 1000: if (api) api->GetActionManager()->ShowCollectionsDlg(); break;
        case 1002: if (api) api->GetActionManager()->ShowAboutDlg(); break;
        case 1012: if (api) api->GetActionManager()->ShowAdvancedSearchDlg(); break;
        case 1013: if (api) api->GetActionManager()->ShowHistoryDlg(); break;
        case 1015: if (api) api->GetActionManager()->ShowOptionsDlg(); break;
        case 1016: if (api) api->GetActionManager()->ShowGamesDlg(); break;
        default:
            // Commands in the menu manager's range try its application handler first, then its
            // player handler, with a null player before one exists. Anything unhandled is only
            // logged.
            if (command >= MenuManager::CMD_CommandsFirst && command <= MenuManager::CMD_CommandsLast && api) {
                MenuManager* menus = MenuManager::Get(*api);
                MediaPlayer* player = api->HasMediaPlayer() ? api->GetMediaPlayer() : nullptr;
                if (menus && (menus->HandleAppCommand(command) || menus->HandlePlayerCommand(player, command, 0))) break;
            }
            TRACE("@3 CHarmoriaDlg::OnAppCommand. Not available yet: %d\r\n", command);
            break;
    }
}

CVisualizationWnd* CHarmoriaDlg::GetVisualizationWnd() const { return m_visWnd; }

void CHarmoriaDlg::ShowVisualization() {
    // Made on first use, as a child of this window.
    if (!m_visWnd) {
        PrgAPI* api = PrgAPI::InstanceIfExists();
        auto* vis = api ? dynamic_cast<PluginVisualization*>(api->GetMediaPlayer()->GetVisualization()) : nullptr;
        m_visWnd = new CVisualizationWnd(vis, this);
        m_visWnd->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_visWnd->show();
    m_visWnd->raise();
    m_visWnd->activateWindow();
}

// ---- Skinnable windows ----

void CHarmoriaDlg::RegisterSkinnableWindows(PrgAPI& api) {
    const auto add = [this, &api](ICtrlColors* window, const char* section) {
        api.RegisterSkinnable(window, section);
        // m_skinned records each window so the destructor can unregister it.
        m_skinned.push_back(window);
    };
    // Containers before what they hold: a skin is applied in this order, and a container's
    // new palette must not reach a child after the child took its own colours.
    for (QSplitter* splitter : {m_mainSplitter, m_treeSplitter, m_listSplitter}) {
        // The splitters are not skinnable themselves; a SplitterColors for each, owned by
        // m_splitterColors, stands for them.
        m_splitterColors.push_back(std::make_unique<SplitterColors>(splitter));
        add(m_splitterColors.back().get(), "Splitters");
    }
    for (CHarmoriaPane* pane : {m_sectionsPane, m_playListPane, m_trackListPane, m_viewerPane}) add(pane, "Panes");
    if (m_info) add(m_info, "InfoControl");
    add(m_playList->GetListCtrl(), "PlayList");
    add(m_playerBar, "StatusBar");
    if (m_trackWnd) add(m_trackWnd, "TrackListTitle");
    // Registered outside m_skinned, so these two are unregistered on their own in the destructor.
    if (m_tree) api.RegisterSkinnable(m_tree, "TreeCtrl");
    if (m_trackList) api.RegisterSkinnable(m_trackList, "TrackList");
    // The skin chosen last time colours the window from its first frame (the first use of
    // the skins also makes the "Default" skin when it is missing).
    api.ApplySkinToAll();
}

// ---- Panes and splitters ----

CHarmoriaPane* CHarmoriaDlg::MakePane(int titleId, const char* fallback) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const std::string title = api ? api->GetString(titleId) : std::string();
    // An empty string, as with id 0 or no PrgAPI, gives the pane its fallback name.
    return new CHarmoriaPane(QString::fromStdString(title.empty() ? fallback : title));
}

void CHarmoriaDlg::BuildPanes(QWidget* parent) {
    m_mainSplitter = new QSplitter(Qt::Horizontal, parent);
    m_treeSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    m_listSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    PrgAPI* api = PrgAPI::InstanceIfExists();
    SQLManager* sql = api ? api->GetSQLManager() : nullptr;
    // Without a database there is no tree, track list or title line, and the sections pane stays
    // empty.
    if (sql) {
        // The library is browsed in the tree; the tracks of its selection fill the list.
        m_tree = new CMainTreeCtrl(sql, api);
        m_tree->LoadOptions(*api);
        m_tree->Reset();
        auto* sections = new SectionsPane(m_tree, api, QStringLiteral("Sections"));
        // Asked each time the caption is drawn, so it follows the current language.
        sections->SetCaptionTexts([sections] { return sections->CaptionTexts(); });
        m_sectionsPane = sections;
        m_trackList = new CMainListCtrl(sql, api, api->GetAppSettings(), "LIST");
        m_trackList->SetSectionViewer(m_tree);
        m_trackWnd = new CEnhTrackListWnd(m_trackList, api);
        // The title line's Play and Enqueue buttons become commands 1010 and 1011.
        connect(m_trackWnd, &CEnhTrackListWnd::playAll, this, [this] { OnAppCommand(1010); });
        connect(m_trackWnd, &CEnhTrackListWnd::enqueueAll, this, [this] { OnAppCommand(1011); });
    } else {
        m_sectionsPane = MakePane(0, "Sections");
    }
    m_playListPane = MakePane(438, "Play List");
    m_trackListPane = MakePane(439, "Track List");
    m_viewerPane = MakePane(0, "Information");
    // The track list's title and its focus key, in the current language at every turn.
    m_trackListPane->SetCaptionTexts([] {
        const PrgAPI* a = PrgAPI::InstanceIfExists();
        const auto str = [a](int id) { return QString::fromStdString(a ? a->GetString(id) : BuiltInStrings::Get(id)); };
        // The "[F2]" matches the key FocusPaneForKey uses for the track list.
        return std::vector<QString>{str(439), str(531) + QStringLiteral(": [F2]")};
    });
    m_sectionsPane->setObjectName(QStringLiteral("SectionsPane"));
    m_playListPane->setObjectName(QStringLiteral("PlayListPane"));
    m_trackListPane->setObjectName(QStringLiteral("TrackListPane"));
    m_viewerPane->setObjectName(QStringLiteral("ViewerPane"));
    if (m_trackWnd) m_trackListPane->SetContent(m_trackWnd);
    m_playList = new CPlayListPane();
    // A play-list row asks for its track; LocateTrack shows it in the tree and the list.
    connect(m_playList->GetListCtrl(), &CPlayListListCtrl::locateTrackRequested, this, &CHarmoriaDlg::LocateTrack);
    m_playListPane->SetContent(m_playList);
    m_playListPane->SetCaptionTexts([list = m_playList] { return list->CaptionTexts(); });
    connect(m_playList, &CPlayListPane::appCommandRequested, this, &CHarmoriaDlg::OnAppCommand);
    // The viewer shows the information, or what plays when it is a video or a web link.
    m_viewerStack = new QStackedWidget();
    m_info = new CInfoCtrl();
    // The information pane is page 0 and the media label page 1, the indexes SetViewerMode picks.
    m_viewerStack->addWidget(m_info);
    m_mediaView = new QLabel();
    m_mediaView->setAlignment(Qt::AlignCenter);
    m_mediaView->setWordWrap(true);
    // Plain text, so a title or location shows as it stands.
    m_mediaView->setTextFormat(Qt::PlainText);
    m_viewerStack->addWidget(m_mediaView);
    m_viewerPane->SetContent(m_viewerStack);
    // The views by the names of their panes, for screen readers.
    if (m_tree) m_tree->setAccessibleName(QStringLiteral("Sections"));
    if (m_trackList) m_trackList->setAccessibleName(m_trackListPane->accessibleName());
    m_playList->GetListCtrl()->setAccessibleName(m_playListPane->accessibleName());
    m_info->setAccessibleName(m_viewerPane->accessibleName());
    // Its text and its picture strip take the focus: each says what it is.
    for (QTextBrowser* text : m_info->findChildren<QTextBrowser*>()) text->setAccessibleName(m_viewerPane->accessibleName());
    for (QScrollArea* strip : m_info->findChildren<QScrollArea*>()) strip->setAccessibleName(QStringLiteral("Pictures"));
    m_treeSplitter->addWidget(m_sectionsPane);
    m_treeSplitter->addWidget(m_playListPane);
    m_listSplitter->addWidget(m_trackListPane);
    m_listSplitter->addWidget(m_viewerPane);
    for (QSplitter* s : {m_mainSplitter, m_treeSplitter, m_listSplitter}) {
        s->setHandleWidth(6);
        // Dragging can never hide a pane; only its collapse button folds it.
        s->setChildrenCollapsible(false);
    }
    // Starting values; RestoreWindowState overwrites the stored positions and the two modes.
    m_mainLayout = {300, SplitterLayout::Both, 150, 150};
    m_treeLayout = {300, SplitterLayout::Both, 200, 80};
    m_listLayout = {300, SplitterLayout::Both, 80, 200};
    // A pane's collapse button folds it to its caption; the other pane of its splitter
    // takes the room, until the button is pressed again.
    const auto collapse = [this](CHarmoriaPane* pane, SplitterLayout* layout, bool first) {
        // layout points at a member of this window, so it stays valid for as long as the
        // connection lives.
        connect(pane, &CHarmoriaPane::collapseClicked, this, [this, layout, first] {
            layout->ToggleCollapse(first);
            ApplySplitters();
        });
    };
    collapse(m_sectionsPane, &m_treeLayout, true);
    collapse(m_playListPane, &m_treeLayout, false);
    collapse(m_trackListPane, &m_listLayout, true);
    collapse(m_viewerPane, &m_listLayout, false);
    const auto track = [](QSplitter* splitter, SplitterLayout* layout) {
        connect(splitter, &QSplitter::splitterMoved, splitter, [splitter, layout](int pos) {
            // Only in Both mode does a drag change the stored position. A drag while a pane is
            // folded leaves the share kept for unfolding.
            if (layout->mode == SplitterLayout::Both) layout->position = pos;
            (void)splitter;
        });
    };
    track(m_mainSplitter, &m_mainLayout);
    track(m_treeSplitter, &m_treeLayout);
    track(m_listSplitter, &m_listLayout);
}

void CHarmoriaDlg::ApplySplitters() {
    const auto apply = [](QSplitter* splitter, const SplitterLayout& layout, int caption) {
        // One handle's width is taken off, and Sizes splits what is left. Vertical splitters pass
        // the caption height, so a folded pane keeps its caption.
        const int total = (splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height()) -
                          splitter->handleWidth();
        int first = 0, second = 0;
        layout.Sizes(total, caption, first, second);
        splitter->setSizes({first, second});
    };
    apply(m_mainSplitter, m_mainLayout, 0);
    apply(m_treeSplitter, m_treeLayout, CHarmoriaPane::kCaptionHeight);
    apply(m_listSplitter, m_listLayout, CHarmoriaPane::kCaptionHeight);
}

void CHarmoriaDlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The first frame already has the splitters as they were left.
    if (QLayout* l = centralWidget()->layout()) l->activate();
    ApplySplitters();
}

void CHarmoriaDlg::RestoreWindowState() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api) return;
    AppSettings* settings = api->GetAppSettings();
    const auto read = [settings](const char* key, int def) {
        int v = def;
        settings->ReadInt("MAINDLG", key, v, def);
        return v;
    };
    m_mainLayout.position = read("MainSplitter", 300);
    m_treeLayout.position = read("TreeSplitter", 300);
    // A stored mode outside 0 to 2 is clamped.
    m_treeLayout.mode = std::clamp(read("TreeSplitterMode", 0), 0, 2);
    m_listLayout.position = read("ListSplitter", 300);
    m_listLayout.mode = std::clamp(read("ListSplitterMode", 0), 0, 2);
    int stored = 0;
    // Placed only when both RIGHT and BOTTOM were found; stored is a scratch value.
    const bool placed = settings->ReadInt("MAINDLG", "RIGHT", stored, 0) && settings->ReadInt("MAINDLG", "BOTTOM", stored, 0);
    // RIGHT and BOTTOM are stored one past the edge, hence the -1. Example: LEFT 40 and RIGHT 900
    // give a rectangle 860 wide.
    const QRect normal(QPoint(read("LEFT", 40), read("TOP", 25)), QPoint(read("RIGHT", 900) - 1, read("BOTTOM", 650) - 1));
    // A stored size under 200 x 150 counts as unusable and gets the first-start geometry.
    if (placed && normal.width() >= 200 && normal.height() >= 150) setGeometry(normal);
    else setGeometry(FirstStartGeometry());
    m_restoreMinimized = read("CMDSHOW", 1) == 2;
    // The section shown when the program was left, found again through its first track.
    if (m_tree) {
        FullTrackRecordSP track;
        const int lastID = read("LastSectionID", 0);
        // With no saved section, or one that can no longer be found, the tree's first row is
        // selected.
        if (lastID == 0 || !api->GetSQLManager()->GetFullTrackRecord(lastID, track) || !track ||
            !m_tree->SelectSection(*track, read("LastSectionType", 0)))
            m_tree->setCurrentIndex(m_tree->model()->index(0, 0));
        ShowSection();  // the window hears the bus only from now on
    }
    // Applies the layouts just read; showEvent and resizes apply them again once sizes are known.
    ApplySplitters();
}

QRect CHarmoriaDlg::FirstStartGeometry() const {
    // Nothing saved yet: most of the screen, centred, so that every pane has room.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen, a fixed rectangle.
    if (!screen) return QRect(40, 25, 860, 625);
    const QRect avail = screen->availableGeometry();
    // Example: an available 1920 x 1080 gives 1536 x 864, centred.
    QRect r(0, 0, avail.width() * 4 / 5, avail.height() * 4 / 5);
    r.moveCenter(avail.center());
    return r;
}

void CHarmoriaDlg::closeEvent(QCloseEvent* event) {
    // Saved while the window is still shown: once hidden it would read as minimised.
    SaveWindowState();
    QMainWindow::closeEvent(event);
}

void CHarmoriaDlg::SaveWindowState() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api || m_stateSaved) return;
    // Set before writing, so only the first of close, session end or destruction saves.
    m_stateSaved = true;
    AppSettings* settings = api->GetAppSettings();
    if (m_tree) m_tree->SaveOptions(*api);
    if (m_trackList) m_trackList->SaveSettings();
    FullTrackRecordSP first;
    // The section is saved through its first track's ID, or 0 for an empty list.
    const int firstID = m_trackList && m_trackList->GetItem(first, 0) && first ? first->track.ID : 0;
    // normalGeometry keeps the restored size of a maximised window; it is invalid before the
    // window was ever shown, so geometry serves then.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const std::pair<const char*, int> values[] = {
        {"CMDSHOW", isMinimized() || !isVisible() ? 2 : 1},
        {"LEFT", normal.left()},
        {"TOP", normal.top()},
        {"RIGHT", normal.right() + 1},
        {"BOTTOM", normal.bottom() + 1},
        {"TreeSplitter", m_treeLayout.position},
        {"ListSplitter", m_listLayout.position},
        {"MainSplitter", m_mainLayout.position},
        {"TreeSplitterMode", m_treeLayout.mode},
        {"ListSplitterMode", m_listLayout.mode},
        {"LastSectionType", m_tree ? m_tree->GetSelectedType() : 0},
        {"LastSectionID", firstID},
    };
    for (const auto& [key, value] : values) settings->WriteInt("MAINDLG", key, value);
}

// ---- Keys and the tray ----

bool CHarmoriaDlg::eventFilter(QObject* watched, QEvent* event) {
    // A splitter's share is known only once the splitter itself has its size.
    if (event->type() == QEvent::Resize &&
        (watched == m_mainSplitter || watched == m_treeSplitter || watched == m_listSplitter)) {
        // Queued, so the shares are applied after the splitter has its new size. Returning false
        // lets the resize go on.
        QTimer::singleShot(0, this, &CHarmoriaDlg::ApplySplitters);
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        PlayerShortcuts::Key playerKey;
        // Whether this window is active goes to FromQtKey along with the key.
        if (PlayerShortcuts::FromQtKey(key->key(), key->modifiers(), isActiveWindow(), playerKey)) {
            PrgAPI* api = PrgAPI::InstanceIfExists();
            if (!api || !api->HasMediaPlayer()) return false;  // no player yet: the key goes on
            switch (PlayerShortcuts::Press(api->GetMediaPlayer(), playerKey)) {
                case PlayerShortcuts::PositionChanged: api->SendMessage(AMSG_PositionChanged, 0, 0); break;
                case PlayerShortcuts::VolumeChanged: api->SendMessage(AMSG_VolumeChanged, 0, 0); break;
                default: break;
            }
            // The key has acted on the player, so no widget gets it.
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Acts on release, unrepeated and without modifiers, so Shift+F2 or a held key does not
        // move the focus.
        if (!key->isAutoRepeat() && key->modifiers() == Qt::NoModifier && FocusPaneForKey(key->key())) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CHarmoriaDlg::FocusPaneForKey(int key) {
    // Without a database m_tree and m_trackList are null, so F1 and F2 do nothing.
    QWidget* target = key == Qt::Key_F1   ? static_cast<QWidget*>(m_tree)
                      : key == Qt::Key_F2 ? static_cast<QWidget*>(m_trackList)
                      : key == Qt::Key_F4 ? static_cast<QWidget*>(m_playList->GetListCtrl())
                                          : nullptr;
    QWidget* focus = QApplication::focusWidget();
    // Only while the focus is in this window (not in one of the program's dialogs).
    if (!target || !focus || focus->window() != this) return false;
    target->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void CHarmoriaDlg::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // The mini player's options are updated on every window state change, not just on minimising.
    if (api && api->HasMediaPlayer()) api->GetActionManager()->UpdateMiniPlayerOptions(false);
    if (!isMinimized()) return;
    if (!api || !api->GetOption(OPT_GEN_MinimizeToTray) || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    MinimizeToTray();
}

void CHarmoriaDlg::MinimizeToTray() {
    // The tray icon is made once and reused.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(windowIcon(), this);
        m_tray->setToolTip(QStringLiteral("Harmoria"));
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
                BringToFront();
            } else if (reason == QSystemTrayIcon::Context) {
                ShowTrayMenu(QCursor::pos());
            }
        });
    }
    m_tray->show();
    // Hidden on the next turn of the loop, once the state change has finished.
    QTimer::singleShot(0, this, &QWidget::hide);
}

// ---- Tray ----

QMenu* CHarmoriaDlg::BuildTrayMenu() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    MenuManager* menus = api ? MenuManager::Get(*api) : nullptr;
    if (!menus) return nullptr;
    MenuEntries& entries = menus->GetMenu(MenuManager::MENU_Tray);
    // Prepared with the current player, or null before one exists.
    menus->PrepareMenu(entries, api->HasMediaPlayer() ? api->GetMediaPlayer() : nullptr);
    // The caller owns the menu; ShowTrayMenu deletes it when exec returns.
    auto* menu = new QMenu(this);
    PlayControlQMenu::Fill(*menu, entries);
    return menu;
}

void CHarmoriaDlg::ShowTrayMenu(const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu(BuildTrayMenu());
    if (!menu) return;
    QAction* chosen = menu->exec(globalPos);
    // An entry with data 0 runs no command.
    if (chosen && chosen->data().toInt() != 0) OnAppCommand(chosen->data().toInt());
}
