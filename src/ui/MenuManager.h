#pragma once
// The program's shared pop-up menus — play control, play list, tray, mini player, the
// section tree's options, rating, web services and the control bar's main menu — built on
// first use in the current language, cached, and dropped when the language changes; and
// the commands they share, whichever window receives them. PrgAPI owns the one instance
// (through IMenuManager); Get() reaches it.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/HMCtrlStrings.h"
#include "app/IMenuManager.h"
#include "ui/MenuEntry.h"

class MediaPlayer;
class PrgAPI;

class MenuManager : public IMenuManager, public HMCtrlStrings {
public:
    // Menu numbers.
    enum : int {
        MENU_PlayControl = 0, MENU_AutoContinueMode = 1, MENU_PlayListFiles = 2, MENU_PlayListContext = 3,
        MENU_InsertRandom = 4, MENU_Tray = 5, MENU_MiniPlayer = 6, MENU_TrackServices = 7,
        MENU_AlbumServices = 8, MENU_ArtistServices = 9, MENU_Rating = 10, MENU_SectionOptions = 11,
        MENU_SectionModes = 12, MENU_SectionSorts = 13, MENU_SectionFilters = 20, MENU_SectionGrouping = 21,
        MENU_SectionStyles = 22, MENU_Main = 23, MENU_ReplayGain = 24, MENU_Count = 25
    };
    // Commands.
    enum : int {
        CMD_Exit = 8193, CMD_ShowMainWindow = 8194, CMD_ShowMiniPlayer = 8195,
        CMD_LoadList = 8196, CMD_InsertList = 8197, CMD_SaveList = 8198,
        CMD_Locate = 8199, CMD_Remove = 8200, CMD_RemoveOthers = 8201, CMD_ClearList = 8202,
        CMD_Randomize = 8203, CMD_Options = 8204, CMD_SectionOptions = 8205,
        CMD_Play = 8206, CMD_Pause = 8207, CMD_Stop = 8208, CMD_Next = 8209, CMD_Previous = 8210,
        CMD_About = 8211, CMD_History = 8212, CMD_Games = 8213, CMD_AdvancedSearch = 8214,
        CMD_OptionsDlg = 8215, CMD_Collections = 8216, CMD_UpdateLocalCollections = 8217, CMD_Skins = 8218,
        CMD_Languages = 8219,
        CMD_UserGuide = 8262, CMD_LogWindow = 8263,  // the main window's help menu
        CMD_RelationFirst = 8220, CMD_RelationLast = 8226,
        CMD_RandomFirst = 8236, CMD_RandomLast = 8242,
        CMD_ModeFirst = 8252, CMD_ModeLast = 8255,
        CMD_ReplayGainFirst = 8256, CMD_ReplayGainLast = 8258,  // + gain mode: off, track, album
        CMD_ServicesFirst = 8268,  // + the link's index in the whole list
        CMD_RatingFirst = 8348, CMD_RatingLast = 8353,
        CMD_CommandsFirst = 8193, CMD_CommandsLast = 8514,  // what the main window hands on
    };
    // The main window's side of the application commands; without it (no main window)
    // those commands are not handled here, so the caller passes them on.
    struct MainWindowLink {
        std::function<void()> quit;           // posted: the program ends through its normal shut-down
        std::function<void()> show;           // to the front, or restored when hidden
        std::function<void(int)> command;     // one of the main window's own commands (1015 options)
    };

    // The instance PrgAPI owns (made on first use); the first call installs its factory.
    static MenuManager* Get(PrgAPI& api);
    // api may be null: texts then come from the program's built-in table (no services).
    explicit MenuManager(PrgAPI* api);
    ~MenuManager() override;

    void SetMainWindow(MainWindowLink link) { m_mainWindow = std::move(link); }

    // Menu 0..24, built on the first call (in the current language) and cached; an empty
    // menu for any other number.
    MenuEntries& GetMenu(int menu);
    // The cached menu object itself (what a submenu entry points to); nullptr out of range.
    std::shared_ptr<MenuEntries> GetSharedMenu(int menu);
    // The play-control items for the player: the auto-continue relation, play mode and
    // gain mode checked (only they), 8236-8242 and 8197 enabled.
    void PrepareMenu(MenuEntries& menu, MediaPlayer* player);

    bool HandleAppCommand(int command) override;
    bool HandlePlayerCommand(MediaPlayer* player, int command, int row) override;

    // The language changed: every menu is dropped and rebuilt on its next use.
    void ReloadStrings() override;

    // ---- On plain menus ----
    // Item by command, searched into submenus; nullptr when absent.
    static MenuEntry* Find(MenuEntries& menu, int command);
    static void Enable(MenuEntries& menu, int command, bool enabled);
    static void Check(MenuEntries& menu, int command, bool checked);
    // Every command item of the menu and its submenus.
    static void ForEach(MenuEntries& menu, const std::function<void(MenuEntry&)>& fn);

private:
    std::shared_ptr<MenuEntries> Build(int menu);
    std::string Str(int id) const;

    PrgAPI* m_api;
    MainWindowLink m_mainWindow;
    std::array<std::shared_ptr<MenuEntries>, MENU_Count> m_menus;
    MenuEntries m_empty;
};
