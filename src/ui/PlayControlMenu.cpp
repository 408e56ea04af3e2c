/*
 * Describes the play-control menus as plain MenuEntry trees and carries out their commands. Build
 * composes the trees recursively; PlayControl, for example, is nested inside the context and
 * mini-player menus. Prepare sets check marks and enabled flags on a built tree just before it is
 * shown. Find does a depth-first search by command id. HandlePlayerCommand runs a chosen command
 * on the player and reports whether it was one of this menu's.
 */
#include "ui/PlayControlMenu.h"

#include "core/Qlog.h"
#include "core/app/ActionManager.h"
#include "core/app/PrgAPI.h"
#include "library/DataRecords.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"

namespace {
// An icon of -1 means the entry has no icon.
MenuEntry Item(int command, std::string text, int icon = -1) {
    MenuEntry e;
    e.command = command;
    e.text = std::move(text);
    e.icon = icon;
    return e;
}

MenuEntry Separator() {
    MenuEntry e;
    e.kind = MenuEntry::Separator;
    return e;
}

MenuEntry Sub(std::string text, MenuEntries items) {
    MenuEntry e;
    e.kind = MenuEntry::Submenu;
    e.text = std::move(text);
    e.items = std::move(items);
    return e;
}

// Makes seven consecutive commands from firstCommand, with a separator after the first one. The
// auto-continue submenu makes them checkable; the random-insert submenu does not.
MenuEntries Relations(const PrgAPI& api, int firstCommand, bool checkable) {
    MenuEntries m;
    for (int r = 0; r <= 6; ++r) {
        MenuEntry e = Item(firstCommand + r, api.GetStringForRelationType(r));
        e.checkable = checkable;
        m.push_back(std::move(e));
        if (r == 0) m.push_back(Separator());
    }
    return m;
}
}  // namespace

// Menus are composed by calling Build again, so each submenu is a fresh copy. An unknown menu id
// gives an empty list.
MenuEntries PlayControlMenu::Build(int menu, const PrgAPI& api) {
    const auto s = [&api](int id) { return api.GetString(id); };
    MenuEntries m;
    switch (menu) {
        case PlayControl:
            // The first four play-list modes get checkable entries CMD_ModeFirst+0 to +3. Prepare
            // ticks the one matching the list's current mode.
            for (int mode = 0; mode <= 3; ++mode) {
                MenuEntry e = Item(CMD_ModeFirst + mode, api.GetStringForPlayListMode(mode));
                e.checkable = true;
                m.push_back(std::move(e));
            }
            m.push_back(Sub(s(429), Build(AutoContinueMode, api)));
            m.push_back(Separator());
            m.push_back(Sub(s(438), Build(PlayListFiles, api)));
            m.push_back(Separator());
            m.push_back(Sub(s(115), Build(Rating, api)));
            m.push_back(Separator());
            m.push_back(Item(CMD_Options, s(151)));
            break;
        case AutoContinueMode: m = Relations(api, CMD_RelationFirst, true); break;
        case PlayListFiles:
            m = {Item(CMD_InsertList, s(427)), Item(CMD_LoadList, s(189)), Item(CMD_SaveList, s(190))};
            break;
        case PlayListContext:
            m = {Item(CMD_Locate, s(492)),    Separator(),
                 Item(CMD_Remove, s(294)),    Item(CMD_RemoveOthers, s(431)),
                 Item(CMD_ClearList, s(191)), Item(CMD_Randomize, s(188)),
                 Separator(),                 Sub(s(313), Build(PlayControl, api)),
                 Separator(),                 Sub(s(430), Build(InsertRandom, api))};
            break;
        case InsertRandom: m = Relations(api, CMD_RandomFirst, false); break;
        case MiniPlayer:
            // Starts as a full copy of the PlayControl menu, then adds the window and exit
            // entries.
            m = Build(PlayControl, api);
            m.push_back(Separator());
            m.push_back(Item(CMD_ShowMainWindow, s(174)));
            m.push_back(Separator());
            m.push_back(Item(CMD_Exit, s(142)));
            break;
        case Rating:
            m = {Item(8353, s(201), 36), Item(8352, s(200), 36), Item(8351, s(199), 36), Item(8350, s(198), 36),
                 Item(8349, s(197), 39), Separator(), Item(8348, s(499))};
            break;
        default: break;
    }
    return m;
}

// Depth-first and in order, so when a command appears more than once, only the first match is
// returned. Separators and submenu entries themselves never match.
MenuEntry* PlayControlMenu::Find(MenuEntries& menu, int command) {
    for (MenuEntry& e : menu) {
        if (e.kind == MenuEntry::Command && e.command == command) return &e;
        if (e.kind == MenuEntry::Submenu)
            if (MenuEntry* found = Find(e.items, command)) return found;
    }
    return nullptr;
}

void PlayControlMenu::Enable(MenuEntries& menu, int command, bool enabled) {
    if (MenuEntry* e = Find(menu, command)) e->enabled = enabled;
}

// Ticks the relation entry whose offset from CMD_RelationFirst equals autoContinueMode, and the
// mode entry for the list's mode. Commands missing from this menu are skipped. With no player or
// list the mode is -1, so no mode entry is ticked.
void PlayControlMenu::Prepare(MenuEntries& menu, MediaPlayer* player, int autoContinueMode) {
    for (int c = CMD_RelationFirst; c <= CMD_RelationLast; ++c)
        if (MenuEntry* e = Find(menu, c)) e->checked = (c - CMD_RelationFirst == autoContinueMode);
    for (int c = CMD_RandomFirst; c <= CMD_RandomLast; ++c) Enable(menu, c, true);
    Enable(menu, CMD_InsertList, true);
    const int mode = player && player->GetPlayList() ? player->GetPlayList()->GetMode() : -1;
    for (int c = CMD_ModeFirst; c <= CMD_ModeLast; ++c)
        if (MenuEntry* e = Find(menu, c)) e->checked = (c - CMD_ModeFirst == mode);
}

// Returns true when the command belongs to this menu, even when it ended up doing nothing; false
// lets the caller try other handlers. With no player, everything returns false.
bool PlayControlMenu::HandlePlayerCommand(PrgAPI& api, MediaPlayer* player, int command, int row) {
    if (!player) return false;
    MediaPlayerEngine* engine = player->GetEngine();
    MediaPlayList* list = player->GetPlayList();
    switch (command) {
        // Row -1 is passed for loading; inserting passes the row the menu was opened on.
        case CMD_LoadList: api.GetActionManager()->InsertPlayList(player, -1); return true;
        case CMD_InsertList: api.GetActionManager()->InsertPlayList(player, row); return true;
        case CMD_SaveList: api.GetActionManager()->SavePlayList(player); return true;
        case CMD_Play: {
            if (!engine || !list) return true;
            const int state = engine->GetPlayState();
            // A paused engine just resumes. From any state other than playing, the current list
            // item is opened first, and playback starts only if that open succeeded.
            if (state == PS_Paused)
                engine->Start();
            else if (state != PS_Playing && player->OpenTrack(list->GetPos()))
                engine->Start();
            return true;
        }
        case CMD_Pause:
            if (!engine) return true;
            // Toggles: paused resumes, and any other state is asked to pause.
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
    // Picking a relation turns on auto-continue mode and saves the relation's offset as the
    // auto-continue option. The option is stored even when there is no list.
    if (command >= CMD_RelationFirst && command <= CMD_RelationLast) {
        if (list) list->SetMode(PLM_AutoContinue);
        api.SetOption(OPT_PL_AutoContinueMode, command - CMD_RelationFirst);
        return true;
    }
    if (command >= CMD_ModeFirst && command <= CMD_ModeLast) {
        if (list) list->SetMode(command - CMD_ModeFirst);
        return true;
    }
    // The row must be a valid list index and the track must be found by its location, or the
    // command is consumed without effect. The offset from CMD_RatingFirst goes to Stars2Rating.
    if (command >= CMD_RatingFirst && command <= CMD_RatingLast) {
        if (row < 0 || !list || row >= list->GetCount()) return true;
        FullTrackRecordSP track;
        if (!api.GetActionManager()->GetFullTrackRecordByLocation(track, list->GetLocation(row))) return true;
        api.GetActionManager()->SetTrackRating({track}, PrgAPI::Stars2Rating(command - CMD_RatingFirst));
        return true;
    }
    return false;
}
