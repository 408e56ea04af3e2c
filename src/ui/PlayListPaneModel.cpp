/*
 * Carries out the play-list pane's work on a MediaPlayList and MediaPlayer without any widget. The
 * edit functions change the list only through Remove and Swap and return the rows to select next.
 * ContextMenu enables entries of the shared MenuManager menu, and HandleCommand runs the chosen
 * command, falling back to the menu manager's player and application commands.
 */
#include "ui/PlayListPaneModel.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/AppMessages.h"
#include "core/Qlog.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "library/TracksFilter.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "ui/MenuManager.h"

namespace {
constexpr int kTextLeft = 19;
constexpr int kTextRightGap = 40;
constexpr int kArtistGap = 10;
constexpr int kArtistMinRoom = 12;
constexpr int kDurationRightGap = 6;

std::string Format(const char* fmt, const std::string& a, const std::string& b) {
    return a + fmt + b;
}
}  // namespace

// Example for width 300, height 18: icon {1,1,16,16}, text {19,0,241,18}, duration {19,0,275,18};
// with an artist and titleTextWidth 100 the title is {19,0,100,18} and the artist starts at
// 19+100+10=129 with width 260-129=131.
PlayListPaneModel::RowLayout PlayListPaneModel::ArrangeRow(int width, int height, bool hasArtist, int titleTextWidth) {
    RowLayout l;
    l.icon = {1, (height - 16) / 2, 16, 16};
    l.text = {kTextLeft, 0, std::max(0, width - kTextLeft - kTextRightGap), height};
    l.duration = {kTextLeft, 0, std::max(0, width - kTextLeft - kDurationRightGap), height};
    if (!hasArtist) {
        l.title = l.text;
        return l;
    }
    const int titleWidth = std::clamp(titleTextWidth, 0, l.text.width);
    l.title = {l.text.x, 0, titleWidth, height};
    // The artist gets a rectangle only if at least 12 pixels of the text area remain after the
    // title, so a title 235 wide out of 241 leaves the artist width 0.
    if (l.text.width - titleWidth >= kArtistMinRoom) {
        const int x = l.text.x + titleWidth + kArtistGap;
        l.artist = {x, 0, std::max(0, l.text.x + l.text.width - x), height};
    }
    return l;
}

std::string PlayListPaneModel::DurationText(int seconds) {
    // Negative seconds show as 0:00; 125 gives 2:05, and minutes are not wrapped into hours, so
    // 3725 gives 62:05.
    if (seconds < 0) seconds = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
    return buf;
}

std::vector<int> PlayListPaneModel::DeleteRows(MediaPlayList& list, const std::vector<int>& selected) {
    if (selected.empty()) return {};
    // Removing from the highest row down keeps the lower selected indices pointing at the same
    // items.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) list.Remove(*it);
    const int count = list.GetCount();
    if (count == 0) return {};
    // Example: a list of 6 with {4,5} selected keeps 4 items, so the new selection is min(4,3)=3,
    // the new last row.
    return {std::min(selected.front(), count - 1)};
}

std::vector<int> PlayListPaneModel::RemoveSelected(MediaPlayList& list, const std::vector<int>& selected) {
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) list.Remove(*it);
    return {};
}

std::vector<int> PlayListPaneModel::RemoveOthers(MediaPlayList& list, const std::vector<int>& selected) {
    const std::set<int> keep(selected.begin(), selected.end());
    // Walking down from the last row keeps the indices still to be checked valid; afterwards the
    // survivors are rows 0 to count-1, and all of them are selected.
    for (int row = list.GetCount() - 1; row >= 0; --row)
        if (!keep.count(row)) list.Remove(row);
    std::vector<int> now;
    for (int i = 0; i < list.GetCount(); ++i) now.push_back(i);
    return now;
}

void PlayListPaneModel::Shuffle(MediaPlayList& list, const std::vector<int>& selected, std::mt19937& rng) {
    const int n = static_cast<int>(selected.size());
    if (n == 2) {
        list.Swap(selected[0], selected[1]);
        return;
    }
    // With three or more, each selected position swaps with a randomly picked selected position,
    // so items outside the selection never move.
    if (n > 2) {
        std::uniform_int_distribution<int> pick(0, n - 1);
        for (int i = 0; i < n; ++i) {
            const int j = pick(rng);
            if (j != i) list.Swap(selected[j], selected[i]);
        }
        return;
    }
    // With fewer than two selected rows, the same swaps run over the whole list, if it has at
    // least two items.
    const int count = list.GetCount();
    if (count < 2) return;
    std::uniform_int_distribution<int> pick(0, count - 1);
    for (int i = 0; i < count; ++i) {
        const int j = pick(rng);
        if (j != i) list.Swap(j, i);
    }
}

std::vector<int> PlayListPaneModel::MoveRows(MediaPlayList& list, const std::vector<int>& selected, int rows,
                                             int* lastMoved) {
    if (lastMoved) *lastMoved = -1;
    std::set<int> sel(selected.begin(), selected.end());
    const int count = list.GetCount();
    if (rows == 0 || sel.empty()) return selected;
    // swapRows keeps sel in step with the items: when exactly one of the two rows was selected,
    // the selection mark moves with that item.
    const auto swapRows = [&](int a, int b) {
        list.Swap(a, b);
        const bool sa = sel.count(a) != 0, sb = sel.count(b) != 0;
        if (sa != sb) {
            sel.erase(sa ? a : b);
            sel.insert(sa ? b : a);
        }
    };
    std::vector<int> order(selected);
    if (rows > 0) std::reverse(order.begin(), order.end());
    // Example: count 5, selected {1,2}, rows 1: row 2 swaps with 3 (sel {1,3}), then row 1 swaps
    // with 2 (sel {2,3}), and lastMoved is 2.
    for (const int row : order) {
        const int dest = row + rows;
        // The first row whose destination lies outside the list stops the loop; rows already moved
        // stay moved.
        if (dest < 0 || dest >= count) break;
        const int step = rows > 0 ? 1 : -1;
        for (int r = row; r != dest; r += step) swapRows(r, r + step);
        if (lastMoved) *lastMoved = dest;
    }
    return {sel.begin(), sel.end()};
}

int PlayListPaneModel::DragTarget(int rowUnderPointer, bool pointerAbove, bool pointerBelow, int firstVisible,
                                  int lastVisible, bool rowsEndAboveBottom, int count) {
    // Example: with the pointer above the view and row 10 first visible, the target is row 9; when
    // the rows end early below, the target is count, the end of the list.
    if (pointerAbove) return firstVisible > 0 ? firstVisible - 1 : 0;
    if (pointerBelow) return rowsEndAboveBottom ? count : lastVisible;
    return rowUnderPointer >= 0 ? rowUnderPointer : count;
}

std::vector<int> PlayListPaneModel::DropFiles(MediaPlayer& player, const std::vector<std::string>& paths, int index) {
    TRACEST("CPlayListListCtrl::OnFileDrop");
    std::vector<int> inserted;
    MediaPlayerEngine* engine = player.GetEngine();
    if (!engine) return inserted;
    for (const std::string& path : paths) {
        // Paths the engine cannot play are skipped, and index advances only after a successful
        // insert, so three playable files dropped at 4 return {4,5,6}.
        if (!engine->CanPlay(path)) continue;
        if (player.InsertMedia(path, index)) {
            inserted.push_back(index);
            ++index;
        }
    }
    return inserted;
}

bool PlayListPaneModel::Activate(MediaPlayer& player, int row) {
    // A negative row or a failed open returns false; an opened track returns true even without an
    // engine to start.
    if (row < 0 || !player.OpenTrack(row)) return false;
    if (MediaPlayerEngine* engine = player.GetEngine()) engine->Start();
    return true;
}

MenuEntries PlayListPaneModel::ContextMenu(PrgAPI& api, MediaPlayer* player, int row, bool anySelected) {
    using M = MenuManager;
    M* menus = M::Get(api);
    if (!menus) return {};
    MenuEntries& menu = menus->GetMenu(M::MENU_PlayListContext);
    // The shared menu is prepared in place, so the enables below also change the MenuManager's
    // menu before it is returned by value.
    menus->PrepareMenu(menu, player);
    for (int c = M::CMD_RandomFirst + 1; c < M::CMD_RandomLast; ++c) M::Enable(menu, c, row >= 0);
    M::Enable(menu, M::CMD_Locate, row >= 0);
    M::Enable(menu, M::CMD_Remove, anySelected);
    M::Enable(menu, M::CMD_RemoveOthers, anySelected);
    return menu;
}

PlayListPaneModel::CommandResult PlayListPaneModel::HandleCommand(PrgAPI& api, MediaPlayer* player, int command,
                                                                  int rememberedRow,
                                                                  const std::vector<int>& selected,
                                                                  std::mt19937& rng) {
    CommandResult r;
    if (!player || !player->GetPlayList()) return r;
    MediaPlayList& list = *player->GetPlayList();
    const int before = list.GetCount();
    // rowValid and before use the count from before the command; before also decides whether
    // AMSG_PlayListChanged is sent at the end.
    const bool rowValid = rememberedRow >= 0 && rememberedRow < before;
    r.handled = true;
    switch (command) {
        case MenuManager::CMD_Locate: {
            if (!rowValid) break;
            FullTrackRecordSP track;
            if (api.GetActionManager()->GetFullTrackRecordByLocation(track, list.GetLocation(rememberedRow)))
                r.locate = track;
            break;
        }
        case MenuManager::CMD_Remove:
            r.selection = RemoveSelected(list, selected);
            r.selectionChanged = true;
            break;
        case MenuManager::CMD_RemoveOthers:
            r.selection = RemoveOthers(list, selected);
            r.selectionChanged = true;
            break;
        case MenuManager::CMD_ClearList:
            list.Clear();
            r.selectionChanged = true;
            break;
        case MenuManager::CMD_Randomize:
            Shuffle(list, selected, rng);
            break;
        default:
            if (command >= MenuManager::CMD_RandomFirst && command <= MenuManager::CMD_RandomLast) {
                int relation = command - MenuManager::CMD_RandomFirst;
                FullTrackRecordSP track;
                if (!rowValid ||
                    !api.GetActionManager()->GetFullTrackRecordByLocation(track, list.GetLocation(rememberedRow))) {
                    // No reference track: draw from the whole library (recently added
                    // tracks still limit relation 6).
                    track = std::make_shared<FullTrackRecord>();
                    // Example: with no valid row, a relation of 3 falls back to 0, while 6 keeps
                    // its value.
                    if (relation != 6) relation = 0;
                }
                TracksFilter filter;
                api.GetActionManager()->GetRelativeRandomTrackFilter(filter, *track, relation);
                FullTrackRecordCollection tracks;
                // The found tracks go in before the first selected row, or at the end of the list
                // when nothing is selected.
                if (api.GetActionManager()->GetRandomTrackCollection(tracks, filter, 5) && !tracks.empty())
                    api.GetActionManager()->InsertMedia(player, tracks,
                                                        selected.empty() ? list.GetCount() : selected.front());
                break;
            }
            // Other commands go to the menu manager as a player command with the remembered row,
            // then as an application command; with no menu manager the command is unhandled.
            if (MenuManager* menus = MenuManager::Get(api))
                r.handled = menus->HandlePlayerCommand(player, command, rememberedRow) ||
                            menus->HandleAppCommand(command);
            else
                r.handled = false;
            break;
    }
    if (list.GetCount() != before) api.SendMessage(AMSG_PlayListChanged, 0, 0);
    return r;
}

bool PlayListPaneModel::HandlePaneCommand(PrgAPI& api, MediaPlayer* player, int command) {
    MenuManager* menus = MenuManager::Get(api);
    if (player && player->GetPlayList()) {
        switch (command) {
            case MenuManager::CMD_LoadList: api.GetActionManager()->InsertPlayList(player, -1); return true;
            case MenuManager::CMD_InsertList:
                api.GetActionManager()->InsertPlayList(player, player->GetPlayList()->GetPos());
                return true;
            case MenuManager::CMD_SaveList: api.GetActionManager()->SavePlayList(player); return true;
            default:
                if (menus && menus->HandlePlayerCommand(player, command, player->GetPlayList()->GetPos())) return true;
                break;
        }
    }
    return menus && menus->HandleAppCommand(command);
}

std::vector<std::string> PlayListPaneModel::CaptionTexts(const PrgAPI& api, MediaPlayer* player) {
    // Without a play list the result has two texts, the caption string and the [F4] hint; with
    // one, a mode text and the current item's location come between them.
    std::vector<std::string> texts;
    texts.push_back(api.GetString(438));
    MediaPlayList* list = player ? player->GetPlayList() : nullptr;
    if (list) {
        const int mode = list->GetMode();
        std::string modeText = Format(": ", api.GetString(435), api.GetStringForPlayListMode(mode));
        if (mode == PLM_AutoContinue)
            modeText += " [" + api.GetStringForRelationType(api.GetOption(OPT_PL_AutoContinueMode)) + "]";
        texts.push_back(modeText);
        const int pos = list->GetPos();
        texts.push_back(Format(": ", api.GetString(364), pos >= 0 ? list->GetLocation(pos) : std::string()));
    }
    texts.push_back(api.GetString(531) + ": [F4]");
    return texts;
}
