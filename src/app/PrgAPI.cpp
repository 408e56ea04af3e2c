/*
 * Implements the program's single service hub. Instance creates it on first use and runs Init,
 * which opens the settings file, picks the language, loads the integer option table and handles a
 * previous run that did not end cleanly. Each service is created by its accessor on first request
 * and kept until the destructor deletes them in a fixed order. Process-wide values such as the
 * home folder, the user interface and the command line live in file-level globals set by static
 * calls, so they can be given before the instance exists. Dialogs, notifications and help use the
 * user interface when one is set, and otherwise fall back to the log and cautious answers.
 */
#include "app/PrgAPI.h"

#include "appearance/LanguageManager.h"
#include "appearance/SkinManager.h"
#include "collections/CollectionManager.h"
#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "core/HomeFolder.h"
#include "core/MessageViewer.h"
#include "core/PrunnedFileViewer.h"
#include "core/Qlog.h"
#include "core/SystemLanguage.h"
#include "app/ActionManager.h"
#include "app/AppPlayListLibrary.h"
#include "app/AppUserInterface.h"
#include "app/ArgumentHandOver.h"
#include "app/HMCtrlStrings.h"
#include "app/HotKeyManager.h"
#include "app/IMenuManager.h"
#include "app/ObjFactory.h"
#include "app/ServicesRegistrationSrv.h"
#include "info/BuiltInWebProviders.h"
#include "info/WikipediaProvider.h"
#include "info/InfoDownloadManager.h"
#include "info/InfoProviderFactory.h"
#include "info/InternetSession.h"
#include "info/LocalPictureManager.h"
#include "library/SQLManager.h"
#include "playback/DShowEngine.h"
#include "playback/FadeBassEngine.h"
#include "playback/FullTracksPlayList.h"
#include "playback/HarmoriaPlayer.h"
#include "playback/HttpLinkEngine.h"
#include "playback/ImplPlayList.h"
#include "playback/MultiEngine.h"
#include "playback/PluginVisualization.h"
#include "playback/ReplayGain.h"
#include "tagging/FileTagger.h"
#include "tracking/LastFMAdapterTracker.h"
#include "tracking/LastFMScrobbler.h"
#include "tracking/LastFMServices.h"
#include "tracking/ListenBrainzService.h"
#include "tracking/LocalHistoryTracker.h"
#include "tracking/MSNAdapterTracker.h"
#include "tracking/MultiTracker.h"
#include "tracking/ScrobblerTracker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace {

// Process-wide state that the static setters fill; it outlives any single instance and is readable
// before Instance is first called.
std::unique_ptr<PrgAPI> g_instance;
std::string g_homeFolder;
AppUserInterface* g_ui = nullptr;
IDownloadedInfoCheck* g_infoCheck = nullptr;
std::vector<std::string> g_commandLine;
PrgAPI::MenuManagerFactory g_menuManagerFactory;

// Text that StringOr returns when a lookup has no id or finds an empty text.
const char* const kErrorString = "ErrorString";

// Primary language number of the user's locale (-1 when unknown).
int SystemLangId() { return SystemLanguage::PrimaryLangId(SystemLanguage::UserLocale()); }

}  // namespace

// ---- The instance ----

void PrgAPI::SetHomeFolder(const std::string& folder) { g_homeFolder = folder; }

const std::string& PrgAPI::GetHomeFolder() {
    // Resolved only when SetHomeFolder gave nothing, then cached; a later SetHomeFolder replaces
    // the cached value.
    if (g_homeFolder.empty()) g_homeFolder = HomeFolder::Resolve("");
    return g_homeFolder;
}

void PrgAPI::SetUserInterface(AppUserInterface* ui) { g_ui = ui; }
AppUserInterface* PrgAPI::GetUserInterface() { return g_ui; }
void PrgAPI::SetDownloadedInfoCheck(IDownloadedInfoCheck* check) { g_infoCheck = check; }
IDownloadedInfoCheck* PrgAPI::GetDownloadedInfoCheck() { return g_infoCheck; }
void PrgAPI::SetCommandLine(const std::vector<std::string>& args) { g_commandLine = args; }
const std::vector<std::string>& PrgAPI::GetCommandLine() { return g_commandLine; }
void PrgAPI::SetMenuManagerFactory(MenuManagerFactory factory) { g_menuManagerFactory = std::move(factory); }
bool PrgAPI::HasMenuManagerFactory() { return static_cast<bool>(g_menuManagerFactory); }

PrgAPI* PrgAPI::Instance() {
    if (!g_instance) {
        g_instance.reset(new PrgAPI());
        // Init runs after the pointer is stored, so code reached from Init that calls
        // InstanceIfExists or Instance (an HMCtrlStrings being built, for one) finds this object
        // rather than null or a second instance.
        g_instance->Init();
    }
    return g_instance.get();
}

PrgAPI* PrgAPI::InstanceIfExists() { return g_instance.get(); }

void PrgAPI::DeleteInstance() {
    // Listeners that unregister while the destructor runs must still find the object.
    if (g_instance) delete g_instance.get();
    // The object was already deleted above; releasing keeps the unique_ptr from deleting it again
    // and leaves InstanceIfExists returning null from here on.
    g_instance.release();
}

// Fixed at build time; Init compares it with the stored OPT_GEN_LastVersion to notice an upgrade.
int PrgAPI::GetBuildNumber() { return HARMORIA_BUILD_NUMBER; }

namespace {
// The crashed session's log becomes "debug.crs", unless one is already waiting.
void KeepCrashedLog(const std::string& home) {
    const std::string log = HomeFolder::Join(home, "debug.log"), crs = HomeFolder::Join(home, "debug.crs");
    // When debug.crs already exists, the older crash log is kept and debug.log is left to be
    // overwritten; a failed rename is ignored.
    if (access(crs.c_str(), F_OK) != 0) rename(log.c_str(), crs.c_str());
}
}  // namespace

void PrgAPI::StartLogging(const std::string& home) {
    // Rename first, then open: opening the log truncates it.
    if (AppMonitor::FileSaysRunning(HomeFolder::Join(home, AppMonitor::kFileName))) KeepCrashedLog(home);
    Qlog::Instance()->LoadConfig(HomeFolder::Join(home, "log.me"));
}

// Every file the hub keeps (settings, logs, last play list, scrobble queues) is named relative to
// the home folder this way.
std::string PrgAPI::HomePath(const char* name) const { return HomeFolder::Join(GetHomeFolder(), name); }

PrgAPI::PrgAPI() {
    // Every option reads 0 until Init loads the table from the settings.
    m_options.fill(0);
}

void PrgAPI::Init() {
    // The thread that first calls Instance becomes the owner thread.
    m_mainThread = std::this_thread::get_id();
    SetOwnerThread(m_mainThread);
    // The home folder must exist before the settings file inside it is opened.
    HomeFolder::Ensure(GetHomeFolder());

    m_pAppSettings = ObjFactory::CreateAppSettings(HomePath("harmoria.ini"));

    std::string language;
    m_pAppSettings->ReadString("General", "Language", language, "");
    LanguageManager* lm = GetLanguageManager();
    // A stored language file wins; with none stored the language follows the user's locale, and
    // SystemLangId gives -1 when that is unknown.
    if (!language.empty()) lm->SetLanguageFile(language);
    else lm->SetLanguageByLangId(SystemLangId());

    // From here on GetOption reads this in-memory table, not the settings file; SaveOptions writes
    // it back.
    OptionTable::Load(*m_pAppSettings, m_options);

    // The monitor file tells whether the previous run left it open; SaveOptions and the destructor
    // close it.
    m_appMonitor.Open(HomePath(AppMonitor::kFileName));
    if (m_appMonitor.WasRunning()) {
        TRACE("@1Abnormal Ending (Crash?) Detected\r\n");
        KeepCrashedLog(GetHomeFolder());
        // Asked only while debugging is off; with no user interface MessageBox answers IDNO, so
        // the option stays as stored.
        if (m_options[OPT_GEN_Debugging] == 0) {
            if (MessageBox("Harmoria seems to have crashed. Do you want to enable crash logging?", "", MB_YESNO) ==
                IDYES)
                m_options[OPT_GEN_Debugging] = 1;
        }
    }

    // Only the value 1 adds a file viewer on debug.log and raises the log's detail and prefixes;
    // any other value leaves the log's configuration untouched.
    if (m_options[OPT_GEN_Debugging] == 1) {
        Qlog* log = Qlog::Instance();
        log->AddViewer(new PrunnedFileViewer(HomePath("debug.log"), 15));
        log->SetParam(Qlog::Depth, 5);
        log->SetParam(Qlog::DefaultLevel, 3);
        log->SetParam(Qlog::ShowLevel, 1);
        log->SetParam(Qlog::ShowTimeFromStartup, 1);
        log->SetParam(Qlog::ShowThreadID, 1);
        log->SetParam(Qlog::ReportLastError, 1);
    }

    const int build = GetBuildNumber();
    // A changed build number resets the monitor's version counters and OPT_GEN_LastCheck, and
    // writes LastVersion to the settings right away.
    if (build == m_options[OPT_GEN_LastVersion]) {
        TRACE("@2Version: %d\r\n", build);
    } else {
        TRACE("@2New Version detected %d->%d\r\n", m_options[OPT_GEN_LastVersion], build);
        m_appMonitor.ResetVersionCounters();
        m_options[OPT_GEN_LastVersion] = build;
        m_options[OPT_GEN_LastCheck] = 0;
        m_pAppSettings->WriteInt("General", "LastVersion", build);
    }
}

PrgAPI::~PrgAPI() {
    const char* name = "PrgAPI::~PrgAPI";
    TRACE(">>>IN: %s\r\n", name);
    // Runs first, while every service still exists to give its state.
    SaveOptions();
    if (m_progressShown && g_ui) g_ui->DestroyProgress();
    m_progressShown = false;
    TRACE("@2Closing Internet \r\n");
    if (m_pInternet) m_pInternet->Close();  // running requests stop

    // The deletion order below is fixed: a service built with a pointer to another goes first, so
    // the collection and picture managers are gone before the SQL manager they were given.
    TRACE("@2*delete* m_pSkinManager\r\n");
    delete m_pSkinManager;
    m_pSkinManager = nullptr;
    TRACE("@2*delete* m_pHotKeyManager\r\n");
    delete m_pHotKeyManager;
    m_pHotKeyManager = nullptr;

    TRACE("@2*delete* m_pLastFMServices\r\n");
    delete m_pLastFMServices;
    m_pLastFMServices = nullptr;
    // Their plays not yet sent stay in their files for the next run.
    delete m_pListenBrainz;
    m_pListenBrainz = nullptr;
    delete m_pLastFMScrobbler;
    m_pLastFMScrobbler = nullptr;
    TRACE("@2*delete* m_pTracker\r\n");
    delete m_pTracker;
    m_pTracker = nullptr;
    TRACE("@2*delete* m_pCollectionManager\r\n");
    delete m_pCollectionManager;
    m_pCollectionManager = nullptr;
    TRACE("@2*delete* m_pServicesRegistrationSrv\r\n");
    delete m_pServicesRegistrationSrv;
    m_pServicesRegistrationSrv = nullptr;
    TRACE("@2*delete* m_pMediaPlayer\r\n");
    delete m_pMediaPlayer;
    m_pMediaPlayer = nullptr;
    // Reset after the player, because the player's FullTracksPlayList was built with this
    // library's pointer.
    m_pPlayListLibrary.reset();
    TRACE("@2*delete* m_pLocalPictureManager\r\n");
    delete m_pLocalPictureManager;
    m_pLocalPictureManager = nullptr;
    TRACE("@2*delete* m_pInfoDownloadManager\r\n");
    delete m_pInfoDownloadManager;
    m_pInfoDownloadManager = nullptr;
    TRACE("@2*delete* m_pActionManager\r\n");
    delete m_pActionManager;
    m_pActionManager = nullptr;
    TRACE("@2*delete* m_pInfoProviderFactory\r\n");
    delete m_pInfoProviderFactory;
    m_pInfoProviderFactory = nullptr;
    TRACE("@2*delete* m_pFileTagger\r\n");
    delete m_pFileTagger;
    m_pFileTagger = nullptr;
    TRACE("@2*delete* m_pMenuManager\r\n");
    // The hub owns the menu manager because GetMenuManager released the factory's unique_ptr into
    // this raw pointer.
    delete m_pMenuManager;
    m_pMenuManager = nullptr;
    TRACE("@2*delete* m_pLanguageManager\r\n");
    delete m_pLanguageManager;
    m_pLanguageManager = nullptr;
    TRACE("@2*delete* ObjFactory\r\n");
    TRACE("@2*delete* m_pSQLManager\r\n");
    delete m_pSQLManager;
    m_pSQLManager = nullptr;
    TRACE("@2*delete* ..fonts...\r\n");
    // Fonts and icons belong to the user interface, which is only asked to release them; nothing
    // happens when none is set.
    if (g_ui) g_ui->ReleaseFonts();
    TRACE("@2*delete* ..icons...\r\n");
    if (g_ui) g_ui->ReleaseIcons();
    // Last: every service that made requests on the session is gone.
    delete m_pInternet;
    m_pInternet = nullptr;
    TRACE("@2*delete* m_pAppSettings\r\n");
    // Saved once more after every service is gone, so values written while they were deleted are
    // kept.
    if (m_pAppSettings) m_pAppSettings->Save();
    delete m_pAppSettings;
    m_pAppSettings = nullptr;

    TRACE("<<<OUT: %s\r\n", name);
    // Closed and released at the very end, after everything else has shut down.
    m_appMonitor.Close();
    m_appMonitor.Release();
}

// ---- Services ----

AppSettings* PrgAPI::GetAppSettings() {
    // Built on demand from the same file Init uses, if it does not exist yet.
    if (!m_pAppSettings) m_pAppSettings = ObjFactory::CreateAppSettings(HomePath("harmoria.ini"));
    return m_pAppSettings;
}

LanguageManager* PrgAPI::GetLanguageManager() {
    if (!m_pLanguageManager) {
        TRACE("@2{Creating Language Manager...}\n");
        // Language files are searched in the home folder's Langs first, then in the installed data
        // folder's Langs.
        m_pLanguageManager = new LanguageManager(
            {HomePath("Langs"), HomeFolder::Join(HomeFolder::InstalledDataFolder(), "Langs")});
    }
    return m_pLanguageManager;
}

SQLManager* PrgAPI::GetSQLManager() {
    // A failed Init leaves the pointer null, so every later call tries again and callers must
    // accept null.
    if (!m_pSQLManager) {
        TRACE("@2{Creating SQL Manager...}\r\n");
        AppSettings* settings = GetAppSettings();
        std::string folder, password;
        settings->ReadString("General", "DatabasePath", folder, "");
        // With no stored password the SQL manager's default password is used.
        settings->ReadString("General", "DatabasePassword", password, SQLManager::DefaultDatabasePassword);
        auto* sql = new SQLManager();
        sql->SetDatabasePassword(password);
        // Database errors reach the user as an error box, or as a logged line with the cautious
        // answer when there is no user interface.
        sql->SetNotifier([this](const std::string& text, const std::string& caption) {
            return MessageBox(text, caption, MB_OK | MB_ICONERROR);
        });
        if (sql->Init(SQLManager::ResolveDatabasePath(folder, GetHomeFolder()))) {
            m_pSQLManager = sql;
        } else {
            delete sql;
            TRACE("@0{Database Engine Failed to be created}\n");
        }
        TRACE("@2{Creating SQL Manager Finished}\r\n");
    }
    return m_pSQLManager;
}

CollectionManager* PrgAPI::GetCollectionManager() {
    if (!m_pCollectionManager) {
        SQLManager* sql = GetSQLManager();
        // No collection manager without a database; the next call tries again.
        if (!sql) return nullptr;
        TRACE("@2{Creating CollectionManager...}\n");
        CollectionManager::Config config;
        // The options are read through lambdas each time they are needed, so later option changes
        // apply without rebuilding the manager.
        config.autoReadDepth = [this] { return GetOption(OPT_TAG_AutoReadDepth); };
        config.autoUpdate = [this] { return GetOption(OPT_GEN_AutoUpdateDB); };
        config.activationDelay = [this] { return GetOption(OPT_GEN_AutoUpdateDBDelay); };
        // From the job's thread: the log is locked, and the action manager exists by now.
        GetActionManager();
        config.userLog = [this](const std::string& text) { m_pActionManager->LogUserMessage(text, "", 4); };
        config.notifyUser = [this](const std::string& text) { NotifyUser(text, "Harmoria", 1); };
        // The job gets the session through GetInternetHandle, whose call_once lets any thread
        // create it safely.
        config.internet = [this] { return GetInternetHandle(); };
        m_pCollectionManager = new CollectionManager(sql, this, std::move(config));
    }
    return m_pCollectionManager;
}

MediaPlayer* PrgAPI::GetMediaPlayer() {
    if (m_pMediaPlayer) return m_pMediaPlayer;
    auto* player = new HarmoriaPlayer(this);
    auto engines = std::make_unique<MultiEngine>();
    engines->AddEngine(std::make_unique<FadeBassEngine>());
    engines->AddEngine(std::make_unique<DShowEngine>());
    // When the link engine starts a web link, the address is kept in m_startedWebLink and
    // AMSG_WebLinkStarted is posted.
    engines->AddEngine(std::make_unique<HttpLinkEngine>([this](const std::string& url) {
        m_startedWebLink = url;
        PostMessage(AMSG_WebLinkStarted, 0, 0, true);
    }));
    player->SetEngine(std::move(engines));
    m_pPlayListLibrary = std::make_unique<AppPlayListLibrary>(this);
    player->SetPlayList(std::make_unique<ImplPlayList>(std::make_unique<FullTracksPlayList>(m_pPlayListLibrary.get())));
    // The presets' host; its window falls back to the built-in pictures.
    player->SetVisualization(std::make_unique<PluginVisualization>());
    // Stored before the settings below are applied and before SendMessage, so code they reach that
    // calls GetMediaPlayer gets this player instead of building another one.
    m_pMediaPlayer = player;

    MediaPlayList* list = player->GetPlayList();
    MediaPlayerEngine* engine = player->GetEngine();
    list->SetMode(GetOption(OPT_PL_PlayControl));
    engine->SetVolume(GetOption(OPT_PL_Volume));
    engine->SetConfig(MECO_Crossfade, GetOption(OPT_PL_Crossfade));
    engine->SetConfig(MECO_FadeStart, GetOption(OPT_PL_Start));
    engine->SetConfig(MECO_FadeEnd, GetOption(OPT_PL_End));
    engine->SetConfig(MECO_EqualizerMode, GetOption(OPT_PL_Equalizer));
    // Ten bands, read from Player/EQ0 to EQ9, each 50 when missing.
    for (int band = 0; band < 10; ++band) {
        int gain = 50;
        GetAppSettings()->ReadInt("Player", "EQ" + std::to_string(band), gain, 50);
        engine->SetConfig(MECO_EqualizerBandStart + band, gain);
    }
    ReplayGain::Load(*GetAppSettings(), *engine);
    SendMessage(AMSG_PlayerSettingsChanged, 0, 0);

    // The first media location plays, the rest are enqueued; "-q" enqueues them all.
    ArgumentHandOver handOver(false);
    bool playing = false;
    for (const std::string& arg : GetCommandLine()) {
        // Arguments classified as neither Play nor Enqueue are skipped; playing records whether
        // the last Play call returned nonzero.
        switch (handOver.OnRecord(arg, true)) {
            case ArgumentHandOver::Play: playing = player->Play(arg) != 0; break;
            case ArgumentHandOver::Enqueue: player->Enqueue(arg); break;
            default: break;
        }
    }

    // lasttracks.m3u is the list SavePlayerState wrote at the end of the previous run; when it is
    // absent nothing is restored.
    list->LoadM3U(HomePath("lasttracks.m3u"), 0);
    // A file given to play on the command line is not interrupted by the last session's track.
    if (list->GetCount() > 0 && !playing) {
        const int last = GetOption(OPT_PL_LastTrackIndex);
        // The stored index must fall inside the current list (index 5 with 3 tracks opens
        // nothing), and the position is restored only when OpenTrack succeeded and
        // OPT_PL_RememberTime is on.
        if (GetOption(OPT_PL_RememberLastTrack) && last >= 0 && last < list->GetCount() && player->OpenTrack(last) &&
            GetOption(OPT_PL_RememberTime))
            engine->SetMediaPos(GetOption(OPT_PL_LastTime));
        // Autoplay starts the list even when no last track was reopened.
        if (GetOption(OPT_PL_AutoPlay)) player->Start();
    }
    return m_pMediaPlayer;
}

InternetSession* PrgAPI::GetInternetHandle() {
    // call_once gives one session even when several threads ask at once; whatever Create returns,
    // null included, is kept and returned from then on.
    std::call_once(m_internetOnce, [this] { m_pInternet = InternetSession::Create(GetAppSettings()); });
    return m_pInternet;
}

LastFMServices* PrgAPI::GetLastFMServices() {
    if (!m_pLastFMServices) m_pLastFMServices = LastFMServices::Create(GetInternetHandle(), GetAppSettings());
    return m_pLastFMServices;
}

// Both scrobbling services share the session and settings and keep plays not yet sent in their own
// queue files in the home folder.
ListenBrainzService* PrgAPI::GetListenBrainzService() {
    if (!m_pListenBrainz)
        m_pListenBrainz = ListenBrainzService::Create(GetInternetHandle(), GetAppSettings(),
                                                      HomePath(ListenBrainzService::QueueFileName));
    return m_pListenBrainz;
}

LastFMScrobbler* PrgAPI::GetLastFMScrobbler() {
    if (!m_pLastFMScrobbler)
        m_pLastFMScrobbler =
            LastFMScrobbler::Create(GetInternetHandle(), GetAppSettings(), HomePath(LastFMScrobbler::QueueFileName));
    return m_pLastFMScrobbler;
}

InfoProviderFactory* PrgAPI::GetInfoProviderFactory() {
    if (!m_pInfoProviderFactory) {
        m_pInfoProviderFactory = new InfoProviderFactory();
        m_pInfoProviderFactory->Init(GetInternetHandle(), GetAppSettings());
        // The built-in providers are made later, whenever the factory asks, through this maker.
        m_pInfoProviderFactory->SetBuiltInProviderMaker([this] {
            BuiltInWebProviders::Addresses addresses;
            // Encyclopedia texts in the program's language (the language file's English name).
            addresses.programLanguage = [this] {
                std::string path = GetLanguageManager()->GetCurrentLanguagePath();
                // From a path ending in "/English.lng" this passes "English"; a name without
                // ".lng" is passed whole, and a path with no slash is kept entirely because npos +
                // 1 is 0.
                path = path.substr(path.find_last_of('/') + 1);
                if (path.size() > 4 && path.compare(path.size() - 4, 4, ".lng") == 0) path.resize(path.size() - 4);
                return WikipediaProvider::LanguageCode(path);
            };
            return BuiltInWebProviders::Make(GetAppSettings(), addresses);
        });
        // Plugins are loaded from the home folder's InfoProviders folder.
        m_pInfoProviderFactory->LoadPlugins(HomePath("InfoProviders"));
    }
    return m_pInfoProviderFactory;
}

LocalPictureManager* PrgAPI::GetLocalPictureManager() {
    if (!m_pLocalPictureManager) {
        TRACE("@2{Creating Local Picture Manager...}\n");
        std::string storage;
        // The stored StoragePath, empty when unset, and the home folder together decide the
        // storage folder.
        GetAppSettings()->ReadString("General", "StoragePath", storage, "");
        InfoProviderFactory* factory = GetInfoProviderFactory();
        // The SQL manager may be null here when the database could not be opened.
        m_pLocalPictureManager = new LocalPictureManager(GetSQLManager(), factory);
        m_pLocalPictureManager->SetUseFolderImages(GetOption(OPT_IM_UseFolderImages) != 0);
        m_pLocalPictureManager->Init(LocalPictureManager::ResolveStorageFolder(storage, GetHomeFolder()));
    }
    return m_pLocalPictureManager;
}

InfoDownloadManager* PrgAPI::GetInfoDownloadManager() {
    if (!m_pInfoDownloadManager) {
        InfoDownloadManager::Host host;
        // The host hands the manager the hub's options, texts and notifications as lambdas
        // evaluated at call time.
        host.getOption = [this](int i) { return GetOption(i); };
        host.getString = [this](int id) { return GetString(id); };
        host.infoKindName = [this](int kind) { return GetStringForInfoItemType(kind); };
        host.notifyUser = [this](const std::string& t, const std::string& c, int level) { NotifyUser(t, c, level); };
        // Downloaded lyrics are written into the track file's tag through the action manager, with
        // only the lyrics field marked valid.
        host.tagLyrics = [this](const FullTrackRecord& t, const std::string& lyrics) {
            TagInfo tag;
            tag.Lyrics = lyrics;
            tag.ValidFields = TIF_Lyrics;
            return GetActionManager()->TagTrack(t.track.location, tag);
        };
        // Reads the global on each call, so a check set later through SetDownloadedInfoCheck is
        // used.
        host.check = [] { return g_infoCheck; };
        host.settings = GetAppSettings();
        host.provider = [this](int kind) { return InfoDownloadManager::ProviderFromSettings(*GetAppSettings(), kind); };
        // The factory, SQL manager and picture manager are created here if this is the first to
        // need them.
        m_pInfoDownloadManager = new InfoDownloadManager(GetInfoProviderFactory(), GetSQLManager(),
                                                         GetLocalPictureManager(), this, host);
    }
    return m_pInfoDownloadManager;
}

HotKeyManager* PrgAPI::GetHotKeyManager() {
    if (!m_pHotKeyManager) {
        TRACE("@2{Creating HotKeyManager...}\n");
        // Created without a registrar, so it registers nothing until its Load is called.
        m_pHotKeyManager = new HotKeyManager();
    }
    return m_pHotKeyManager;
}

SkinManager* PrgAPI::GetSkinManager() {
    if (!m_pSkinManager) {
        const std::string skins = HomePath("Skins");
        // The user's Skins folder is created before the manager is pointed at it.
        HomeFolder::Ensure(skins);
        m_pSkinManager = new SkinManager();
        m_pSkinManager->SetSkinsFolder(skins);
        m_pSkinManager->SetInstalledSkinsFolder(HomeFolder::Join(HomeFolder::InstalledDataFolder(), "Skins"));
        // With no skin chosen yet, the desktop's own look decides (the choice is then saved).
        m_pSkinManager->LoadStartSkin(*GetAppSettings(), g_ui && g_ui->DesktopIsDark());
    }
    return m_pSkinManager;
}

// A window is registered under a skin name; ApplySkin does nothing for a window that never
// registered.
void PrgAPI::RegisterSkinnable(ICtrlColors* window, const std::string& name) { m_skinnables.Register(window, name); }
void PrgAPI::UnregisterSkinnable(ICtrlColors* window) { m_skinnables.Unregister(window); }

void PrgAPI::ApplySkin(ICtrlColors* window) {
    if (const std::string* name = m_skinnables.GetName(window)) GetSkinManager()->ApplySkin(window, *name);
}

// Creates the skin manager if it does not exist yet.
void PrgAPI::ApplySkinToAll() { GetSkinManager()->ApplySkinToAll(m_skinnables); }

MultiTracker* PrgAPI::GetTracker() {
    if (!m_pTracker) {
        TRACE("@2{Creating Tracker...}\n");
        // option(i) builds a check that reads option i whenever it is called, so switching an
        // option takes effect without a new tracker.
        auto option = [this](int index) { return [this, index] { return GetOption(index) != 0; }; };
        MultiTracker::Config config;
        // Each entry pairs an is-enabled check with a maker for its tracker.
        config.lastFM = {option(OPT_GEN_LastFMScrobbler),
                         [this] { return std::make_unique<LastFMAdapterTracker>(GetLastFMServices()); }};
        config.messenger = {option(OPT_GEN_MessengerNowPlaying), [] { return std::make_unique<MSNAdapterTracker>(); }};
        config.history = {option(OPT_GEN_History),
                          [this] { return std::make_unique<LocalHistoryTracker>(GetSQLManager()); }};
        // No online service here.
        config.online = {option(OPT_GEN_OnlineService), [] { return std::unique_ptr<ITracker>(); }};
        // Switched in their own sections; asking makes the service, which then sends what an
        // earlier run left waiting.
        config.listenBrainz = {[this] { return GetListenBrainzService()->IsEnabled(); },
                               [this] { return std::make_unique<ScrobblerTracker>(GetListenBrainzService(), "ListenBrainz"); }};
        config.lastFMApi = {[this] { return GetLastFMScrobbler()->IsEnabled(); },
                            [this] { return std::make_unique<ScrobblerTracker>(GetLastFMScrobbler(), "Last.fm"); }};
        m_pTracker = new MultiTracker(std::move(config));
    }
    return m_pTracker;
}

// Ticks only what already exists: without a player there is no history to record, and without a
// download manager no result to consume; neither is created here.
void PrgAPI::HistoryTick() {
    if (m_pMediaPlayer) GetActionManager()->HistoryTick();
    if (m_pInfoDownloadManager) m_pInfoDownloadManager->ConsumeResult();
}

ActionManager* PrgAPI::GetActionManager() {
    if (!m_pActionManager) m_pActionManager = new ActionManager(this);
    return m_pActionManager;
}

IMenuManager* PrgAPI::GetMenuManager() {
    // Stays null when no factory was set; once made, the hub owns the manager and deletes it in
    // the destructor.
    if (!m_pMenuManager && g_menuManagerFactory) {
        TRACE("@2{Creating Menu Manager...}\n");
        m_pMenuManager = g_menuManagerFactory(*this).release();
    }
    return m_pMenuManager;
}

ServicesRegistrationSrv* PrgAPI::GetServicesRegistrationSrv() {
    if (!m_pServicesRegistrationSrv) {
        m_pServicesRegistrationSrv = new ServicesRegistrationSrv();
        // The user's own list replaces the one installed with the program.
        std::string path = HomePath("services.xml");
        // Falls back to the installed list when the user's file is missing or unreadable.
        if (access(path.c_str(), R_OK) != 0)
            path = HomeFolder::Join(HomeFolder::InstalledDataFolder(), "services.xml");
        m_pServicesRegistrationSrv->ImportXMLFile(path);
    }
    return m_pServicesRegistrationSrv;
}

void PrgAPI::AnnounceNowPlaying() {
    // Nothing is sent without a player or while no play-list row is current (GetPos below 0).
    if (!m_pMediaPlayer) return;
    MediaPlayList* list = m_pMediaPlayer->GetPlayList();
    const int index = list->GetPos();
    if (index < 0) return;
    TrackerTrackInfo info;
    info.artist = list->GetItemText(PLT_Artist, index);
    info.title = list->GetItemText(PLT_Title, index);
    info.duration = static_cast<int>(m_pMediaPlayer->GetEngine()->GetMediaLength());
    // The time is the current Unix time in seconds, cast to 32 bits.
    GetTracker()->SubmitTrack(TA_NowPlaying, info, static_cast<uint32_t>(std::time(nullptr)));
}

void PrgAPI::SavePlayerState() {
    // The player and the settings must both exist; SaveOptions calls this only then.
    MediaPlayList* list = m_pMediaPlayer->GetPlayList();
    MediaPlayerEngine* engine = m_pMediaPlayer->GetEngine();
    const std::string m3u = HomePath("lasttracks.m3u");
    // An empty list leaves no file, so the next start has nothing to restore.
    if (list->GetCount() == 0) unlink(m3u.c_str());
    else if (!list->SaveM3U(m3u)) TRACE("@1 PrgAPI::SaveOptions. Cannot write %s\r\n", m3u.c_str());
    SetOption(OPT_PL_PlayControl, list->GetMode());
    SetOption(OPT_PL_Volume, engine->GetVolume());
    SetOption(OPT_PL_Crossfade, engine->GetConfig(MECO_Crossfade));
    SetOption(OPT_PL_Start, engine->GetConfig(MECO_FadeStart));
    SetOption(OPT_PL_End, engine->GetConfig(MECO_FadeEnd));
    SetOption(OPT_PL_Equalizer, engine->GetConfig(MECO_EqualizerMode));
    // Bands are written only when the engine supports the equalizer and that particular band id.
    if (engine->IsConfigSupported(MECO_EqualizerMode)) {
        for (int id = MECO_EqualizerBandStart; id <= MECO_EqualizerBandEnd; ++id)
            if (engine->IsConfigSupported(id))
                m_pAppSettings->WriteInt("Player", "EQ" + std::to_string(id - MECO_EqualizerBandStart),
                                         engine->GetConfig(id));
    }
    ReplayGain::Save(*m_pAppSettings, *engine);
    // The index and position let the next GetMediaPlayer reopen the track where it stopped.
    SetOption(OPT_PL_LastTrackIndex, list->GetPos());
    SetOption(OPT_PL_LastTime, static_cast<int>(engine->GetMediaPos()));
}

FileTagger* PrgAPI::GetTagger() {
    if (!m_pFileTagger) m_pFileTagger = ObjFactory::CreateFileTagger();
    // The manual read depth is applied on every call, so a changed option reaches the tagger
    // without recreating it.
    m_pFileTagger->SetOption(0, GetOption(OPT_TAG_ManualReadDepth));
    return m_pFileTagger;
}

// ---- Option table ----

int PrgAPI::GetOption(int index) const {
    // An out-of-range index is logged and read as 0; SetOption logs and ignores it the same way.
    if (index < 0 || index >= OptionTable::Count) {
        TRACE("@0 PrgAPI::GetOption. Index out of range: %d\r\n", index);
        return 0;
    }
    return m_options[static_cast<size_t>(index)];
}

void PrgAPI::SetOption(int index, int value) {
    if (index < 0 || index >= OptionTable::Count) {
        TRACE("@0 PrgAPI::SetOption. Index out of range: %d\r\n", index);
        return;
    }
    m_options[static_cast<size_t>(index)] = value;
}

void PrgAPI::SaveOptions() {
    // Only services that exist give their state: asking an accessor here would create a
    // service at shut-down (and after a failed start write empty values over stored ones).
    if (!m_pAppSettings) return;
    if (m_pActionManager) m_pActionManager->SaveSettings();
    if (m_pLanguageManager) {
        const std::string path = m_pLanguageManager->GetCurrentLanguagePath();
        // An empty language path is written as the marker "@RES@", which the next Init passes to
        // SetLanguageFile.
        m_pAppSettings->WriteString("General", "Language", path.empty() ? "@RES@" : path);
    }
    if (m_pSkinManager) m_pSkinManager->SaveSkinSetting(*m_pAppSettings);
    if (m_pInfoProviderFactory) m_pInfoProviderFactory->SaveSettings();
    if (m_pHotKeyManager) m_pHotKeyManager->SaveSettings(*m_pAppSettings);
    if (m_pLastFMServices) m_pLastFMServices->SaveSettings(*m_pAppSettings);
    if (m_pListenBrainz) m_pListenBrainz->SaveSettings(*m_pAppSettings);
    if (m_pLastFMScrobbler) m_pLastFMScrobbler->SaveSettings(*m_pAppSettings);
    if (m_pMediaPlayer) SavePlayerState();
    // The table is written after the services, so the values SavePlayerState just set are
    // included.
    OptionTable::Save(*m_pAppSettings, m_options);
    m_pAppSettings->Save();
    m_appMonitor.Close();
}

// ---- Texts ----

std::string PrgAPI::GetString(int id) const {
    // GetLanguageManager may create the manager, hence the const_cast; an unknown id gives an
    // empty string.
    const std::string* s = const_cast<PrgAPI*>(this)->GetLanguageManager()->GetString(id);
    return s ? *s : std::string();
}

std::string PrgAPI::StringOr(int id, const char* fallback) const {
    // An id of 0 or below, or one whose text is empty, gives the fallback; StringOr(0, "x") is
    // "x".
    std::string s = id > 0 ? GetString(id) : std::string();
    return s.empty() ? std::string(fallback) : s;
}

std::string PrgAPI::StringOr(const PrgAPI* api, int id, const char* fallback) {
    // Usable with no instance: a null api gives the fallback itself.
    return api ? api->StringOr(id, fallback) : std::string(fallback);
}

std::string PrgAPI::GetStringForInfoItemType(int type) const {
    static const int ids[] = {144, 236, 221, 232, 228, 233, 522, 452, 453};
    // Types 1 to 8 index the table; any other type uses the same id as slot 0.
    return GetString(type >= 1 && type <= 8 ? ids[type] : 144);
}

std::string PrgAPI::GetStringForCollectionType(int type) const {
    static const int ids[] = {144, 378, 380, 379, 416, 402, 381};
    // Types 1 to 6 index the table; any other type uses the same id as slot 0.
    return GetString(type >= 1 && type <= 6 ? ids[type] : 144);
}

std::string PrgAPI::GetStringForPlayListMode(int mode) const {
    static const int ids[] = {289, 172, 173, 186};
    // Modes 0 to 3; any other mode gets the mode-0 text.
    return GetString(mode >= 0 && mode <= 3 ? ids[mode] : 289);
}

std::string PrgAPI::GetStringForRelationType(int relation) const {
    static const int ids[] = {162, 286, 103, 112, 274, 377, 447};
    // Relations 0 to 6; others fall back to the id the info and collection lookups use for unknown
    // values.
    return GetString(relation >= 0 && relation <= 6 ? ids[relation] : 144);
}

std::string PrgAPI::GetStringForTrackType(int mediaKind) const {
    // Kinds below 100, from 100 to 199, and 200 or more each map to one text; 150 gives the
    // second.
    return GetString(mediaKind < 100 ? 163 : mediaKind < 200 ? 164 : 416);
}

std::string PrgAPI::GetStringForStars(int stars) const {
    static const int ids[] = {499, 197, 198, 199, 200, 201};
    // Stars 0 to 5; any other count passes id 0, which StringOr turns into "ErrorString".
    return StringOr(stars >= 0 && stars <= 5 ? ids[stars] : 0, kErrorString);
}

std::string PrgAPI::GetStringForCapitalizationStyle(int style) const {
    static const int ids[] = {474, 475, 477, 476};
    return StringOr(style >= 0 && style <= 3 ? ids[style] : 0, kErrorString);
}

std::string PrgAPI::GetStringForTrackFilter(int filter) const {
    static const int ids[] = {0, 162, 163, 164, 447};
    // Slot 0 holds 0 and filters start at 1; 0, or 5 and above, give "ErrorString".
    return StringOr(filter >= 1 && filter <= 4 ? ids[filter] : 0, kErrorString);
}

std::string PrgAPI::GetStringForSortOption(int sortKey) const {
    static const int ids[] = {0, 296, 105, 103, 286, 115, 106, 107, 109, 110, 274, 112, 377, 114, 117};
    // Slot 0 is a placeholder; keys outside 1 to 14 give "ErrorString".
    return StringOr(sortKey >= 1 && sortKey <= 14 ? ids[sortKey] : 0, kErrorString);
}

std::string PrgAPI::GetStringForSectionType(int type) const {
    static const int ids[] = {0, 0, 286, 103, 112, 274, 377, 103, 275};
    // Only types 2 to 8 have texts; slots 0 and 1 are placeholders.
    return StringOr(type >= 2 && type <= 8 ? ids[type] : 0, kErrorString);
}

// ---- Languages ----

void PrgAPI::RegisterLanguageListener(HMCtrlStrings* listener, bool add) {
    // Null is ignored, adding a listener twice keeps one entry, and removing one that is absent
    // does nothing.
    if (!listener) return;
    auto it = std::find(m_languageListeners.begin(), m_languageListeners.end(), listener);
    if (add) {
        if (it == m_languageListeners.end()) m_languageListeners.push_back(listener);
    } else if (it != m_languageListeners.end()) {
        m_languageListeners.erase(it);
    }
}

bool PrgAPI::SetLanguage(const std::string& name) {
    // Listeners reload even when the name was not accepted.
    const bool ok = GetLanguageManager()->SetLanguageByName(name);
    // A copy: a listener may unregister (or register others) while reloading.
    const std::vector<HMCtrlStrings*> listeners = m_languageListeners;
    for (HMCtrlStrings* l : listeners) {
        // Checked against the live list, so a listener removed during an earlier listener's reload
        // is skipped.
        if (std::find(m_languageListeners.begin(), m_languageListeners.end(), l) != m_languageListeners.end())
            l->ReloadStrings();
    }
    return ok;
}

// ---- Users ----

int PrgAPI::MessageBox(const std::string& text, const std::string& caption, int type) {
    // The button group of type, which picks the answer given when there is no user interface.
    const int kind = type & kTypeMask;
    if (g_ui) {
        // An empty caption becomes "Harmoria" unless IsOwnMessageBox(type) holds.
        return g_ui->MessageBox(text, caption.empty() && !IsOwnMessageBox(type) ? std::string("Harmoria") : caption,
                                type);
    }
    // No windows: log the question and take the cautious answer.
    TRACE("@1 PrgAPI::MessageBox (no window). %s: %s\r\n", caption.c_str(), text.c_str());
    // An MB_YESNO question answers IDNO, MB_OKCANCEL and MB_YESNOCANCEL answer IDCANCEL, and every
    // other group answers IDOK.
    switch (kind) {
        case MB_YESNO: return IDNO;
        case MB_OKCANCEL:
        case MB_YESNOCANCEL: return IDCANCEL;
        default: return IDOK;
    }
}

int PrgAPI::MessageBoxById(int textId, int captionId, int type) {
    // Caption ids below 1 give an empty caption, which MessageBox then fills in.
    return MessageBox(GetString(textId), captionId < 1 ? std::string() : GetString(captionId), type);
}

int PrgAPI::MessageBoxWithHelpById(int textId, int captionId, int type, const std::string& helpTopic) {
    // Without a user interface the help topic is dropped and the plain box's fallback answer is
    // returned.
    if (!g_ui) return MessageBoxById(textId, captionId, type);
    return g_ui->MessageBoxWithHelp(GetString(textId), captionId < 1 ? std::string() : GetString(captionId), type,
                                    helpTopic);
}

int PrgAPI::NotifyUser(const std::string& text, const std::string& title, int type) {
    TRACE("@3 PrgAPI::NotifyUser. %s: %s\r\n", title.c_str(), text.c_str());
    // Every notification goes to the action manager's user log, creating the manager if needed,
    // even when nothing shows it on screen.
    GetActionManager()->LogUserMessage(text, title, type);
    // Returns the target's answer, or 0 when no target is set.
    if (m_pNotificationTarget) return m_pNotificationTarget->ShowMessage(text, title, type);
    return 0;
}

int PrgAPI::NotifyUserById(int textId, int titleId, int type) {
    return NotifyUser(GetString(textId), titleId < 1 ? std::string() : GetString(titleId), type);
}

void PrgAPI::ShowProgress(const std::string& title, const std::string& text, float fraction,
                          std::function<void()> onCancel) {
    if (!g_ui) return;
    // An empty title and text ask to hide the progress; the request is passed on only if progress
    // was shown before.
    if (title.empty() && text.empty()) {
        if (m_progressShown) g_ui->ShowProgress("", "", 0.0f, {});
        return;
    }
    m_progressShown = true;
    // The fraction is clamped: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    g_ui->ShowProgress(title, text, std::clamp(fraction, 0.0f, 1.0f), std::move(onCancel));
}

// ---- Help ----

namespace {
// Percent-encodes everything of a path or anchor but the unreserved characters and "/".
std::string UrlPart(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Unreserved characters and "/" pass through; every other byte becomes "%" plus two
        // upper-case hex digits, so a space becomes "%20".
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}
}  // namespace

std::string PrgAPI::GetHelpFile() {
    // The home folder is tried before the installed data folder; g_homeFolder is read as set, so a
    // home folder not yet resolved is skipped.
    for (const std::string& folder : {g_homeFolder, HomeFolder::InstalledDataFolder()}) {
        if (folder.empty()) continue;
        const std::string path = HomeFolder::Join(folder, "help/index.html");
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return std::string();
}

std::string PrgAPI::GetHelpUrl(const std::string& topic) {
    const std::string file = GetHelpFile();
    if (file.empty() || file[0] != '/') return std::string();
    std::string url = "file://" + UrlPart(file);
    if (!topic.empty()) url += "#" + UrlPart(topic);
    return url;
}

std::string PrgAPI::GetWebPageAddress(const std::string& topic) {
    std::string address;
    if (!topic.empty()) GetAppSettings()->ReadString("WebPages", topic, address, "");
    // Only web pages: a settings file must not make the help buttons run or open anything else.
    std::string scheme = address.substr(0, address.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return tolower(c); });
    const bool web = address.find("://") == scheme.size() && (scheme == "http" || scheme == "https");
    return web ? address : std::string();
}

bool PrgAPI::OpenWebHelp(int kind, const std::string& topic, const std::string& extra) {
    (void)extra;  // the guide has one page per topic; nothing further to pass
    std::string url;
    // HELP_Guide opens an anchor in the local guide, HELP_Navigate opens the address stored under
    // WebPages, and any other kind is refused.
    if (kind == HELP_Guide) url = GetHelpUrl(topic);
    else if (kind == HELP_Navigate) url = GetWebPageAddress(topic);
    else return false;
    if (url.empty()) {
        TRACE("@1 PrgAPI::OpenWebHelp. Nothing to open for '%s' (kind %d)\r\n", topic.c_str(), kind);
        return false;
    }
    TRACE("@3 PrgAPI::OpenWebHelp. %s\r\n", url.c_str());
    // False without a user interface or when it cannot open the address.
    return g_ui && g_ui->OpenUrl(url);
}

// ---- Helpers ----

bool PrgAPI::IsNew(std::time_t added, bool force, std::time_t now) const {
    const int days = m_options[OPT_GEN_NewTracksDays];
    // With 0 days nothing is new unless forced, and when forced with 0 days only a date after now
    // counts; with 7 days, a track added 3.5 days ago gives 3.5 < 7, so it is new.
    if (days == 0 && !force) return false;
    return std::difftime(now, added) / 86400.0 < days;
}

std::string PrgAPI::FormatDateRelative(std::time_t date, std::time_t now) {
    const double age = std::difftime(now, date);
    tm t {};
    localtime_r(&date, &t);
    // Older than seven days shows day, month and year; from one to seven days, weekday and time;
    // under a day or in the future, time only, so an age of two days gives weekday and time.
    const char* format = age > 7 * 86400.0 ? "%-d %b %Y" : age >= 86400.0 ? "%A %H:%M:%S" : "%H:%M:%S";
    char buf[128];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const size_t n = strftime(buf, sizeof buf, format, &t);
    return std::string(buf, n);
}

std::string PrgAPI::FormatSeconds(int seconds) {
    char buf[48];
    // Minutes and zero-padded seconds: 125 gives "2:05 s"; hours are not split out, so 3725 gives
    // "62:05 s".
    snprintf(buf, sizeof buf, "%d:%02d s", seconds / 60, seconds % 60);
    return buf;
}
