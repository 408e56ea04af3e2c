/*
 * Builds the shared pop-up menus as plain MenuEntry lists and carries out the commands they send.
 * GetSharedMenu fills one cached slot per menu number on first use through Build, which calls
 * GetSharedMenu for each submenu, so a nested menu is built before its parent and every parent
 * points to the same cached object. PrepareMenu then sets checks and enablement through Find,
 * Check and Enable, which search into those shared submenus, so a check set through the tray menu
 * also shows in the play-control menu. HandleAppCommand and HandlePlayerCommand return false for a
 * command they leave to the caller, and ReloadStrings empties the cache so the next GetMenu
 * rebuilds in the new language.
 */
#include "ui/MenuManager.h"

#include <unistd.h>

#include "appearance/BuiltInStrings.h"
#include "collections/CollectionManager.h"
#include "core/AppSettings.h"
#include "core/HomeFolder.h"
#include "core/OptionTable.h"
#include "core/Qlog.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "app/ServicesRegistrationSrv.h"
#include "library/DataRecords.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "playback/ReplayGain.h"
#include "ui/LogWindows.h"
#include "ui/SectionTree.h"

namespace {

// A plain, enabled, uncheckable command item; Radio and Checkable start from it and change only
// the check flags.
MenuEntry Item(int command, std::string text, int icon = -1) {
    MenuEntry e;
    e.command = command;
    e.text = std::move(text);
    e.icon = icon;
    return e;
}

MenuEntry Radio(int command, std::string text) {
    MenuEntry e = Item(command, std::move(text));
    e.checkable = true;
    e.radio = true;
    return e;
}

MenuEntry Checkable(int command, std::string text) {
    MenuEntry e = Item(command, std::move(text));
    e.checkable = true;
    return e;
}

MenuEntry Separator() {
    MenuEntry e;
    e.kind = MenuEntry::Separator;
    return e;
}

// The entry keeps the shared pointer itself rather than a copy of the list, so a change made
// through any menu that contains this submenu reaches every other one.
MenuEntry Sub(std::string text, std::shared_ptr<MenuEntries> menu, int icon = -1) {
    MenuEntry e;
    e.kind = MenuEntry::Submenu;
    e.text = std::move(text);
    e.icon = icon;
    e.submenu = std::move(menu);
    return e;
}

// The picture of a service link: "serviceicons/<name>.bmp" in the home folder, else in
// the installed data; "" when there is none. A name that could leave that folder has none.
std::string ServiceIcon(const std::string& name) {
    // Returns "" at once, without touching the disk, for names such as "a/b" or "x..y".
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return {};
    const std::string file = "serviceicons/" + name + ".bmp";
    // The home folder is tried first, so a picture there takes precedence over an installed one of
    // the same name.
    for (const std::string& folder : {PrgAPI::GetHomeFolder(), HomeFolder::InstalledDataFolder()}) {
        const std::string path = HomeFolder::Join(folder, file);
        // Only a file this process can read counts; a missing or unreadable one falls through to
        // the next folder.
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return {};
}

}  // namespace

// The factory is installed only when none is set yet, so one set elsewhere stays; dynamic_cast
// then yields nullptr if the instance PrgAPI holds is another kind of IMenuManager.
MenuManager* MenuManager::Get(PrgAPI& api) {
    if (!PrgAPI::HasMenuManagerFactory())
        PrgAPI::SetMenuManagerFactory([](PrgAPI& a) { return std::unique_ptr<IMenuManager>(new MenuManager(&a)); });
    return dynamic_cast<MenuManager*>(api.GetMenuManager());
}

MenuManager::MenuManager(PrgAPI* api) : m_api(api) {}

MenuManager::~MenuManager() = default;

// With PrgAPI the text comes from the active language; without it, from the built-in table, where
// an unknown id gives an empty string instead of a null pointer.
std::string MenuManager::Str(int id) const {
    if (m_api) return m_api->GetString(id);
    const char* s = BuiltInStrings::Get(id);
    return s ? s : "";
}

// Resetting a slot releases only the manager's reference; the next GetSharedMenu finds it empty
// and calls Build again.
void MenuManager::ReloadStrings() {
    // Windows that still hold a menu keep their (old) copy alive until they let it go.
    for (auto& m : m_menus) m.reset();
}

// An out-of-range number returns the m_empty member, cleared on every such call, so anything a
// caller added to it earlier is gone.
MenuEntries& MenuManager::GetMenu(int menu) {
    std::shared_ptr<MenuEntries> m = GetSharedMenu(menu);
    if (!m) {
        m_empty.clear();
        return m_empty;
    }
    return *m;
}

// The range check guards the index into m_menus, which has MENU_Count slots; the unnamed numbers
// 14 to 19 are the six sort submenus that MENU_SectionSorts links.
std::shared_ptr<MenuEntries> MenuManager::GetSharedMenu(int menu) {
    if (menu < 0 || menu >= MENU_Count) return nullptr;
    std::shared_ptr<MenuEntries>& slot = m_menus[static_cast<size_t>(menu)];
    // The slot is assigned only after Build returns, and Build fills the slots of the submenus it
    // asks for first, so those are cached before their parent.
    if (!slot) {
        TRACEST("@3 MenuManager::GetMenu.");
        slot = Build(menu);
    }
    return slot;
}

// With a null api, every text taken from it (relations, modes, sort keys, filters, section types)
// is empty and the service menus stay empty, while Str still supplies built-in texts.
std::shared_ptr<MenuEntries> MenuManager::Build(int menu) {
    auto out = std::make_shared<MenuEntries>();
    MenuEntries& m = *out;
    PrgAPI* api = m_api;
    // Adds relation types 0 to 6 as commands first + r, with a separator after the first; for
    // CMD_RelationFirst that gives 8220 to 8226, which matches CMD_RelationLast.
    const auto relations = [&](int first, bool radio) {
        for (int r = 0; r <= 6; ++r) {
            const std::string text = api ? api->GetStringForRelationType(r) : std::string();
            m.push_back(radio ? Radio(first + r, text) : Item(first + r, text));
            if (r == 0) m.push_back(Separator());
        }
    };
    const auto sortKeyName = [&](int key) { return api ? api->GetStringForSortOption(key) : std::string(); };
    // Each pair is a command and the sort key whose name labels it; the descending toggle follows
    // after a separator.
    const auto sorts = [&](std::initializer_list<std::pair<int, int>> items, int descending) {
        for (const auto& [command, key] : items) m.push_back(Checkable(command, sortKeyName(key)));
        m.push_back(Separator());
        m.push_back(Checkable(descending, Str(494)));
    };
    // One item per service registered for the target; index 3 gives command 8271 whichever of the
    // three service menus holds it.
    const auto services = [&](ServicesRegistrationSrv::Target target) {
        ServicesRegistrationSrv* links = api ? api->GetServicesRegistrationSrv() : nullptr;
        if (!links) return;
        for (int index : links->GetServicesFor(target)) {
            MenuEntry e = Item(CMD_ServicesFirst + index, links->GetServiceInfo(index)->name);
            e.iconFile = ServiceIcon(e.text);
            m.push_back(std::move(e));
        }
    };
    switch (menu) {
        case MENU_PlayControl:
            // Radios for play-list modes 0 to 3, commands 8252 to 8255; PrepareMenu checks the one
            // equal to the list's mode.
            for (int mode = 0; mode <= 3; ++mode)
                m.push_back(Radio(CMD_ModeFirst + mode, api ? api->GetStringForPlayListMode(mode) : std::string()));
            // Each Sub call builds and caches its submenu now if it is not cached yet.
            m.push_back(Sub(Str(429), GetSharedMenu(MENU_AutoContinueMode)));
            m.push_back(Separator());
            m.push_back(Sub(Str(438), GetSharedMenu(MENU_PlayListFiles)));
            m.push_back(Separator());
            m.push_back(Sub(Str(115), GetSharedMenu(MENU_Rating)));
            m.push_back(Separator());
            m.push_back(Sub(Str(570), GetSharedMenu(MENU_ReplayGain)));
            m.push_back(Separator());
            m.push_back(Item(CMD_Options, Str(151)));
            break;
        case MENU_AutoContinueMode: relations(CMD_RelationFirst, true); break;
        case MENU_PlayListFiles:
            m = {Item(CMD_InsertList, Str(427)), Item(CMD_LoadList, Str(189)), Item(CMD_SaveList, Str(190))};
            break;
        case MENU_PlayListContext:
            m = {Item(CMD_Locate, Str(492)),
                 Separator(),
                 Item(CMD_Remove, Str(294)),
                 Item(CMD_RemoveOthers, Str(431)),
                 Item(CMD_ClearList, Str(191)),
                 Item(CMD_Randomize, Str(188)),
                 Separator(),
                 Sub(Str(313), GetSharedMenu(MENU_PlayControl)),
                 Separator(),
                 Sub(Str(430), GetSharedMenu(MENU_InsertRandom))};
            break;
        case MENU_InsertRandom: relations(CMD_RandomFirst, false); break;
        case MENU_Tray:
            m = {Item(CMD_Play, Str(147)), Item(CMD_Pause, Str(488)), Item(CMD_Stop, Str(169)),
                 Item(CMD_Next, Str(170)), Item(CMD_Previous, Str(171)), Separator()};
            // Copies the play-control entries one by one: their Sub entries still point to the
            // shared submenus, but the mode radios are copies, so PrepareMenu has to be run on
            // this menu itself to check them.
            for (const MenuEntry& e : GetMenu(MENU_PlayControl)) m.push_back(e);
            m.push_back(Separator());
            m.push_back(Item(CMD_ShowMainWindow, Str(174)));
            m.push_back(Item(CMD_ShowMiniPlayer, Str(175)));
            m.push_back(Separator());
            m.push_back(Item(CMD_Exit, Str(142)));
            break;
        case MENU_MiniPlayer:
            // Replaces the whole list with a copy of the play-control menu before appending;
            // submenus are shared as in the tray case.
            m = GetMenu(MENU_PlayControl);
            m.push_back(Separator());
            m.push_back(Item(CMD_ShowMainWindow, Str(174)));
            m.push_back(Separator());
            m.push_back(Item(CMD_Exit, Str(142)));
            break;
        case MENU_TrackServices: services(ServicesRegistrationSrv::Track); break;
        case MENU_AlbumServices: services(ServicesRegistrationSrv::Album); break;
        case MENU_ArtistServices: services(ServicesRegistrationSrv::Artist); break;
        // Commands 8353 down to 8348 are CMD_RatingLast down to CMD_RatingFirst, so
        // HandlePlayerCommand passes 5 to Stars2Rating for the first item and 0 for the last.
        case MENU_Rating:
            m = {Item(8353, Str(201), 36), Item(8352, Str(200), 36), Item(8351, Str(199), 36),
                 Item(8350, Str(198), 36), Item(8349, Str(197), 39), Separator(), Item(8348, Str(499))};
            break;
        case MENU_SectionOptions:
            m = {Sub(Str(435), GetSharedMenu(MENU_SectionModes)),
                 Sub(Str(436), GetSharedMenu(MENU_SectionSorts)),
                 Sub(Str(437), GetSharedMenu(MENU_SectionFilters)),
                 Sub(Str(292), GetSharedMenu(MENU_SectionGrouping)),
                 Sub(Str(497), GetSharedMenu(MENU_SectionStyles)),
                 Separator(),
                 Item(CMD_SectionOptions, Str(151))};
            break;
        case MENU_SectionModes:
            // Each mode's label joins the names of its levels with " - ", so levels A, B, C read
            // "A - B - C"; the commands run from 8365 to 8376.
            for (int mode = 1; mode <= 12; ++mode) {
                std::string name;
                for (int type : SectionTree::ModeLevels(mode)) {
                    if (!name.empty()) name += " - ";
                    if (api) name += api->GetStringForSectionType(type);
                }
                m.push_back(Radio(8364 + mode, name));
            }
            break;
        case MENU_SectionSorts: {
            const int ids[] = {286, 103, 112, 377, 274, 275};
            // Sort submenus 14 to 19, each labelled by the string id at the same position in ids.
            for (int i = 0; i < 6; ++i) m.push_back(Sub(Str(ids[i]), GetSharedMenu(14 + i)));
            break;
        }
        case 14: sorts({{8493, 1}, {8494, 5}, {8495, 14}}, 8496); break;
        case 15: sorts({{8497, 1}, {8500, 10}, {8498, 5}, {8499, 14}}, 8501); break;
        case 16: sorts({{8502, 1}, {8503, 14}}, 8504); break;
        case 17: sorts({{8505, 1}, {8506, 14}}, 8507); break;
        case 18: sorts({{8508, 1}, {8509, 14}}, 8510); break;
        case 19: sorts({{8511, 1}, {8512, 14}}, 8513); break;
        case MENU_SectionFilters:
            for (int f = 1; f <= 4; ++f)
                m.push_back(Radio(8380 + f, api ? api->GetStringForTrackFilter(f) : std::string()));
            break;
        case MENU_SectionGrouping:
            // 8412 is a checkable toggle, and the radios for counts 1 to 10 follow as 8413 to
            // 8422.
            m.push_back(Checkable(8412, Str(297)));
            m.push_back(Separator());
            for (int n = 1; n <= 10; ++n) m.push_back(Radio(8412 + n, std::to_string(n)));
            break;
        case MENU_SectionStyles:
            // Radios 8397 to 8401; the third reads the text of 497 followed by ": 3".
            for (int s = 1; s <= 5; ++s) m.push_back(Radio(8396 + s, Str(497) + ": " + std::to_string(s)));
            break;
        case MENU_Main:
            m = {Item(CMD_AdvancedSearch, Str(149), 63),
                 Item(CMD_History, Str(150), 64),
                 Separator(),
                 Item(CMD_OptionsDlg, Str(151), 65),
                 Item(CMD_Skins, Str(450)),
                 Item(CMD_Languages, Str(136)),
                 Separator(),
                 Item(CMD_Collections, Str(152), 66),
                 Item(CMD_UpdateLocalCollections, Str(141)),
                 Separator(),
                 Item(CMD_Games, Str(353), 67),
                 Separator(),
                 Item(CMD_About, Str(153), 68)};
            break;
        case MENU_ReplayGain:
            // Off, track, album: the command is the first plus the engine's mode number.
            m = {Radio(CMD_ReplayGainFirst, Str(571)), Radio(CMD_ReplayGainFirst + 1, Str(572)),
                 Radio(CMD_ReplayGainFirst + 2, Str(573))};
            break;
        default: break;
    }
    return out;
}

// ---- On plain menus ----

MenuEntry* MenuManager::Find(MenuEntries& menu, int command) {
    // Depth-first in entry order, so the first match wins; only Command entries are compared,
    // never separators or submenu headings.
    for (MenuEntry& e : menu) {
        if (e.kind == MenuEntry::Command && e.command == command) return &e;
        if (e.kind == MenuEntry::Submenu && e.submenu)
            if (MenuEntry* found = Find(*e.submenu, command)) return found;
    }
    return nullptr;
}

// Does nothing when the command is absent, so the same call suits menus that may or may not
// contain it.
void MenuManager::Enable(MenuEntries& menu, int command, bool enabled) {
    if (MenuEntry* e = Find(menu, command)) e->enabled = enabled;
}

// Sets only this entry; unchecking the other radios of a run is the caller's job, as PrepareMenu
// does by visiting every command of a range.
void MenuManager::Check(MenuEntries& menu, int command, bool checked) {
    if (MenuEntry* e = Find(menu, command)) e->checked = checked;
}

// A submenu is visited each time it appears, and fn sees Command entries only.
void MenuManager::ForEach(MenuEntries& menu, const std::function<void(MenuEntry&)>& fn) {
    for (MenuEntry& e : menu) {
        if (e.kind == MenuEntry::Command) fn(e);
        else if (e.kind == MenuEntry::Submenu && e.submenu) ForEach(*e.submenu, fn);
    }
}

// Example: with auto-continue relation option 2, 8222 is checked and 8220, 8221 and 8223 to 8226
// are cleared.
void MenuManager::PrepareMenu(MenuEntries& menu, MediaPlayer* player) {
    const int relation = m_api ? m_api->GetOption(OPT_PL_AutoContinueMode) : 0;
    for (int c = CMD_RelationFirst; c <= CMD_RelationLast; ++c) Check(menu, c, c - CMD_RelationFirst == relation);
    for (int c = CMD_RandomFirst; c <= CMD_RandomLast; ++c) Enable(menu, c, true);
    Enable(menu, CMD_InsertList, true);
    // -1 when there is no player or play list, so no mode radio is checked.
    const int mode = player && player->GetPlayList() ? player->GetPlayList()->GetMode() : -1;
    for (int c = CMD_ModeFirst; c <= CMD_ModeLast; ++c) Check(menu, c, c - CMD_ModeFirst == mode);
    MediaPlayerEngine* engine = player ? player->GetEngine() : nullptr;
    // -1 when the engine is missing or lacks the replay gain setting, which leaves all three gain
    // radios unchecked; engine mode 1 checks 8257.
    const int gain = engine && engine->IsConfigSupported(MECO_ReplayGainMode) ? engine->GetConfig(MECO_ReplayGainMode) : -1;
    for (int c = CMD_ReplayGainFirst; c <= CMD_ReplayGainLast; ++c) Check(menu, c, c - CMD_ReplayGainFirst == gain);
}

// ---- Commands ----

bool MenuManager::HandleAppCommand(int command) {
    // These need only the main-window link; an unset function returns false so the caller can pass
    // the command on.
    switch (command) {
        case CMD_Exit:
            if (!m_mainWindow.quit) return false;
            m_mainWindow.quit();
            return true;
        case CMD_ShowMainWindow:
            if (!m_mainWindow.show) return false;
            m_mainWindow.show();
            return true;
        case CMD_Options:
        case CMD_SectionOptions:
            if (!m_mainWindow.command) return false;
            // Both option commands lead to the same command of the main window.
            m_mainWindow.command(1015);
            return true;
        default: break;
    }
    // Every remaining command needs PrgAPI, so without it none of them is handled here.
    if (!m_api) return false;
    ActionManager* actions = m_api->GetActionManager();
    switch (command) {
        case CMD_ShowMiniPlayer: actions->UpdateMiniPlayerOptions(true); return true;
        case CMD_About: actions->ShowAboutDlg(); return true;
        case CMD_History: actions->ShowHistoryDlg(); return true;
        case CMD_Games: actions->ShowGamesDlg(); return true;
        case CMD_AdvancedSearch: actions->ShowAdvancedSearchDlg(); return true;
        case CMD_OptionsDlg: actions->ShowOptionsDlg(); return true;
        case CMD_Collections: actions->ShowCollectionsDlg(); return true;
        case CMD_UpdateLocalCollections:
            // Without a collection manager nothing is refreshed, yet the command still counts as
            // handled.
            if (CollectionManager* collections = m_api->GetCollectionManager())
                collections->RefreshLocalCollections(true, false, true);
            return true;
        case CMD_Skins: actions->ShowSkinsDlg(); return true;
        case CMD_Languages: actions->ShowLanguagesDlg(); return true;
        case CMD_UserGuide: m_api->OpenWebHelp(PrgAPI::HELP_Guide, ""); return true;
        case CMD_LogWindow: LogWindows::ShowLogWindow(); return true;
        default: return false;
    }
}

// Returns true for any command it recognises, even when the engine or list it needs is missing, so
// the caller does not pass it on; false only for a null player or api or an unknown command.
bool MenuManager::HandlePlayerCommand(MediaPlayer* player, int command, int row) {
    if (!player || !m_api) return false;
    MediaPlayerEngine* engine = player->GetEngine();
    MediaPlayList* list = player->GetPlayList();
    ActionManager* actions = m_api->GetActionManager();
    switch (command) {
        case CMD_LoadList: actions->InsertPlayList(player, -1); return true;
        // Insert uses the clicked row, while Load passes -1.
        case CMD_InsertList: actions->InsertPlayList(player, row); return true;
        case CMD_SaveList: actions->SavePlayList(player); return true;
        case CMD_Play: {
            if (!engine || !list) return true;
            // Paused resumes; any state other than playing first opens the track at the list's
            // position and starts only if that succeeds; playing does nothing.
            const int state = engine->GetPlayState();
            if (state == PS_Paused)
                engine->Start();
            else if (state != PS_Playing && player->OpenTrack(list->GetPos()))
                engine->Start();
            return true;
        }
        case CMD_Pause:
            if (!engine) return true;
            // A toggle: a paused engine resumes, and any other state is asked to pause.
            if (engine->GetPlayState() == PS_Paused)
                engine->Start();
            else
                engine->Pause();
            return true;
        case CMD_Stop:
            if (engine) engine->Stop();
            return true;
        case CMD_Next: player->Next(); return true;
        case CMD_Previous: player->Previous(); return true;
        default: break;
    }
    // Choosing a relation also switches the list to auto-continue mode, then stores the relation
    // number; 8223 stores 3.
    if (command >= CMD_RelationFirst && command <= CMD_RelationLast) {
        if (list) list->SetMode(PLM_AutoContinue);
        m_api->SetOption(OPT_PL_AutoContinueMode, command - CMD_RelationFirst);
        return true;
    }
    // 8252 to 8255 set modes 0 to 3 directly.
    if (command >= CMD_ModeFirst && command <= CMD_ModeLast) {
        if (list) list->SetMode(command - CMD_ModeFirst);
        return true;
    }
    if (command >= CMD_ReplayGainFirst && command <= CMD_ReplayGainLast) {
        // Applies at once, to what plays and what is prepared to follow it.
        if (!engine) return true;
        // Settings are written only after the engine holds the new mode, and not at all without
        // AppSettings.
        engine->SetConfig(MECO_ReplayGainMode, command - CMD_ReplayGainFirst);
        if (AppSettings* settings = m_api->GetAppSettings()) ReplayGain::Save(*settings, *engine);
        return true;
    }
    // The row must index an existing list item; otherwise the command is swallowed.
    if (command >= CMD_RatingFirst && command <= CMD_RatingLast) {
        if (row < 0 || !list || row >= list->GetCount()) return true;
        FullTrackRecordSP track;
        if (!actions->GetFullTrackRecordByLocation(track, list->GetLocation(row))) return true;
        // 8348 to 8353 pass 0 to 5 to Stars2Rating; for example, 8351 passes 3.
        actions->SetTrackRating({track}, PrgAPI::Stars2Rating(command - CMD_RatingFirst));
        return true;
    }
    return false;
}
