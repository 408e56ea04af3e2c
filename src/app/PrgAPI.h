#pragma once
// The one process-wide object through which every part of the program reaches every
// other: it owns the long-lived services and creates each on the first call of its
// accessor, holds the option table, looks up translated texts, keeps the crash monitor
// and is the message bus (a VectorTransmitter owned by the main thread).
//
// Start-up: SetHomeFolder (and, in the desktop program, SetUserInterface and
// SetCommandLine), then Instance(). Shut-down: DeleteInstance().
#include "appearance/SkinnableRegistry.h"
#include "core/OptionTable.h"
#include "core/VectorTransmitter.h"
#include "library/DataRecords.h"
#include "app/AppMonitor.h"

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ActionManager;
class AppSettings;
class ICtrlColors;
class IDownloadedInfoCheck;
class InfoDownloadManager;
class InfoProviderFactory;
class InternetSession;
class LastFMServices;
class LastFMScrobbler;
class ListenBrainzService;
class LocalPictureManager;
class SkinManager;
class AppUserInterface;
class CollectionManager;
class FileTagger;
class HMCtrlStrings;
class HotKeyManager;
class IMenuManager;
class LanguageManager;
class MediaPlayer;
class MessageViewer;
class MultiTracker;
class PlayListLibrary;
class ServicesRegistrationSrv;
class SQLManager;

class PrgAPI : public VectorTransmitter {
public:
    // Message box types and results (their classic values, which callers compare against).
    enum : int { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
                 MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40 };
    enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
    static constexpr int kTypeMask = 0x0F;
    // A plain OK or yes/no box is the program's own dialog; the others (and any with an
    // icon) are the system's message box.
    static constexpr bool IsOwnMessageBox(int type) { return type == MB_OK || type == MB_YESNO; }

    // ---- The instance ----
    static void SetHomeFolder(const std::string& folder);
    // Starts the debug log of the home folder ("log.me"). A session that did not end
    // cleanly leaves its "debug.log" as "debug.crs" first (an older "debug.crs" not
    // dealt with yet is kept), so the new session never writes over the crashed one's.
    static void StartLogging(const std::string& home);
    static const std::string& GetHomeFolder();
    // Not owned; must outlive the instance. nullptr = no windows (tests, CLI).
    static void SetUserInterface(AppUserInterface* ui);
    static AppUserInterface* GetUserInterface();
    // Who asks the user before downloaded lyrics and tablatures are kept. Not owned;
    // nullptr = nobody (they are dropped unless the user chose to accept them unseen).
    static void SetDownloadedInfoCheck(IDownloadedInfoCheck* check);
    static IDownloadedInfoCheck* GetDownloadedInfoCheck();
    // Arguments after the program name, for the player (media locations and "-q").
    static void SetCommandLine(const std::vector<std::string>& args);
    static const std::vector<std::string>& GetCommandLine();
    // Makes the shared menus (the desktop program's widgets side); none = no shared menus.
    using MenuManagerFactory = std::function<std::unique_ptr<IMenuManager>(PrgAPI&)>;
    static void SetMenuManagerFactory(MenuManagerFactory factory);
    static bool HasMenuManagerFactory();
    // Creates the object and runs Init on the first call.
    static PrgAPI* Instance();
    static PrgAPI* InstanceIfExists();
    static void DeleteInstance();

    ~PrgAPI() override;

    // ---- Services ----
    AppSettings* GetAppSettings();
    LanguageManager* GetLanguageManager();
    // The library store; nullptr when the database cannot be opened or created (every
    // later call tries again).
    SQLManager* GetSQLManager();
    // nullptr without a library store.
    CollectionManager* GetCollectionManager();
    // The tag reader of user actions, at the read depth of option TagManager/Manually.
    FileTagger* GetTagger();
    // The one internet session every web request shares, opened on the first call.
    InternetSession* GetInternetHandle();
    // The Last.fm client, made on the first call (user and password digest from the settings).
    LastFMServices* GetLastFMServices();
    // The web scrobbling services, made on the first call (settings of sections "ListenBrainz"
    // and "LastFMApi"; plays waiting from an earlier run in the home folder).
    ListenBrainzService* GetListenBrainzService();
    LastFMScrobbler* GetLastFMScrobbler();
    // The information providers (built-in and plug-ins from "InfoProviders/").
    InfoProviderFactory* GetInfoProviderFactory();
    // Artist and album pictures on disk.
    LocalPictureManager* GetLocalPictureManager();
    // Biographies, reviews, lyrics and pictures fetched in the background.
    InfoDownloadManager* GetInfoDownloadManager();
    bool HasInfoDownloadManager() const { return m_pInfoDownloadManager != nullptr; }
    // The program's commands, made on the first call.
    ActionManager* GetActionManager();
    // The shared pop-up menus, made on the first call by the factory; nullptr without one.
    IMenuManager* GetMenuManager();
    // The web-service links, "services.xml" (home folder, else the installed one) loaded
    // on the first call.
    ServicesRegistrationSrv* GetServicesRegistrationSrv();
    // The global hot keys, made on the first call; the desktop window loads and registers them.
    HotKeyManager* GetHotKeyManager();
    // The skins: the chosen one (General/"Skin") loaded on the first call.
    SkinManager* GetSkinManager();
    // The windows that take the skin's colours, each under its section name.
    void RegisterSkinnable(ICtrlColors* window, const std::string& name);
    void UnregisterSkinnable(ICtrlColors* window);
    void ApplySkin(ICtrlColors* window);
    void ApplySkinToAll();
    const SkinnableRegistry& GetSkinnables() const { return m_skinnables; }
    // The media player, made on the first call: engines, play list and visualization, the
    // settings of section "Player", the command line's media and "lasttracks.m3u" restored.
    MediaPlayer* GetMediaPlayer();
    // The trackers told about plays, made on the first call.
    MultiTracker* GetTracker();
    // Once a second while the player plays: when the current play counts, the trackers
    // hear of it (TA_Played).
    void HistoryTick();
    // A new track started in the player: the trackers hear of it (TA_NowPlaying).
    void AnnounceNowPlaying();
    // The last web link the player handed out (with AMSG_WebLinkStarted).
    const std::string& GetStartedWebLink() const { return m_startedWebLink; }
    // Whether a service has been made (nothing is created by asking).
    bool HasMediaPlayer() const { return m_pMediaPlayer != nullptr; }
    bool HasSQLManager() const { return m_pSQLManager != nullptr; }
    bool HasCollectionManager() const { return m_pCollectionManager != nullptr; }

    // ---- Option table ----
    // Index 0..68 (AppOption); anything else is logged, reads 0 and writes nothing.
    int GetOption(int index) const;
    void SetOption(int index, int value);
    // Copies the live state of the services that exist into the settings, writes the
    // option table, flushes and closes the crash monitor. Creates no service.
    void SaveOptions();

    // ---- Texts ----
    // The text with that number in the current language ("" when there is none).
    std::string GetString(int id) const;
    // The text by number, or `fallback` when the language has none (or id <= 0); through
    // a registry that may be missing (windows made without one in tests) the fallback too.
    std::string StringOr(int id, const char* fallback) const;
    static std::string StringOr(const PrgAPI* api, int id, const char* fallback);
    std::string GetStringForInfoItemType(int type) const;
    std::string GetStringForCollectionType(int type) const;
    std::string GetStringForPlayListMode(int mode) const;
    std::string GetStringForRelationType(int relation) const;
    std::string GetStringForTrackType(int mediaKind) const;
    std::string GetStringForStars(int stars) const;
    std::string GetStringForCapitalizationStyle(int style) const;
    std::string GetStringForTrackFilter(int filter) const;
    // Track-list column / sort key 1..14.
    std::string GetStringForSortOption(int sortKey) const;
    // Section-tree group type 2..8.
    std::string GetStringForSectionType(int type) const;

    // ---- Languages ----
    void RegisterLanguageListener(HMCtrlStrings* listener, bool add);
    // Loads the language of that name (empty = built-in) and tells every listener.
    bool SetLanguage(const std::string& name);

    // ---- Users ----
    int MessageBox(const std::string& text, const std::string& caption, int type);
    int MessageBoxById(int textId, int captionId, int type);
    // A message box with a "Help" link to the guide's topic (OpenWebHelp kind 0).
    int MessageBoxWithHelpById(int textId, int captionId, int type, const std::string& helpTopic);
    void SetNotificationTarget(MessageViewer* sink) { m_pNotificationTarget = sink; }
    MessageViewer* GetNotificationTarget() const { return m_pNotificationTarget; }
    int NotifyUser(const std::string& text, const std::string& title, int type);
    int NotifyUserById(int textId, int titleId, int type);
    // Kinds of OpenWebHelp.
    enum : int { HELP_Guide = 0, HELP_Navigate = 1 };
    // Kind 0: the user guide installed with the program, at the topic's anchor (the start
    // of the guide for an empty topic). Kind 1: the web page that the settings name for the
    // topic (section "WebPages", key = topic), http or https only. The desktop's browser
    // opens it; false when there is nothing to open or the desktop could not open it.
    bool OpenWebHelp(int kind, const std::string& topic, const std::string& extra = std::string());
    // The guide's file: "help/index.html" of the home folder when there is one, else the
    // installed one ("" when neither exists).
    static std::string GetHelpFile();
    // file:// address of the guide at the topic's anchor ("" without a guide).
    static std::string GetHelpUrl(const std::string& topic);
    // The address of a web page named by a topic; "" when none is set (or it is not
    // http or https).
    std::string GetWebPageAddress(const std::string& topic);

    // Empty title and text hide the window.
    void ShowProgress(const std::string& title, const std::string& text, float fraction,
                      std::function<void()> onCancel = {});

    // ---- Helpers ----
    // RatingFromStars and StarsFromRating (library/DataRecords.h) under the names the windows use.
    static int Stars2Rating(double stars) { return RatingFromStars(stars); }
    static double Rating2Stars(int rating) { return StarsFromRating(rating); }
    // Added less than option "Days" days ago (never when that option is 0, unless forced).
    bool IsNew(std::time_t added, bool force, std::time_t now = std::time(nullptr)) const;
    // "d MMM yyyy" over 7 days ago, "dddd HH:mm:ss" within 7 days, "HH:mm:ss" within a day.
    static std::string FormatDateRelative(std::time_t date, std::time_t now = std::time(nullptr));
    // "m:ss s".
    static std::string FormatSeconds(int seconds);

    AppMonitor& GetAppMonitor() { return m_appMonitor; }
    std::thread::id GetMainThreadID() const { return m_mainThread; }
    // Build number of this program.
    static int GetBuildNumber();

private:
    PrgAPI();
    void Init();
    std::string HomePath(const char* name) const;
    void SavePlayerState();

    AppSettings* m_pAppSettings = nullptr;
    LanguageManager* m_pLanguageManager = nullptr;
    SQLManager* m_pSQLManager = nullptr;
    CollectionManager* m_pCollectionManager = nullptr;
    FileTagger* m_pFileTagger = nullptr;
    SkinManager* m_pSkinManager = nullptr;
    HotKeyManager* m_pHotKeyManager = nullptr;
    InternetSession* m_pInternet = nullptr;
    std::once_flag m_internetOnce;  // job threads may ask for the session first
    LastFMServices* m_pLastFMServices = nullptr;
    ListenBrainzService* m_pListenBrainz = nullptr;
    LastFMScrobbler* m_pLastFMScrobbler = nullptr;
    InfoProviderFactory* m_pInfoProviderFactory = nullptr;
    LocalPictureManager* m_pLocalPictureManager = nullptr;
    InfoDownloadManager* m_pInfoDownloadManager = nullptr;
    SkinnableRegistry m_skinnables;
    MediaPlayer* m_pMediaPlayer = nullptr;
    MultiTracker* m_pTracker = nullptr;
    ActionManager* m_pActionManager = nullptr;
    IMenuManager* m_pMenuManager = nullptr;
    ServicesRegistrationSrv* m_pServicesRegistrationSrv = nullptr;
    std::unique_ptr<PlayListLibrary> m_pPlayListLibrary;
    std::string m_startedWebLink;

    MessageViewer* m_pNotificationTarget = nullptr;
    std::vector<HMCtrlStrings*> m_languageListeners;
    OptionTable::Values m_options {};
    AppMonitor m_appMonitor;
    std::thread::id m_mainThread;
    bool m_progressShown = false;
};
