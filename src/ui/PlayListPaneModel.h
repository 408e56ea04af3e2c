#pragma once
// What the play-list pane does, without any widget: the edits of the player's play list
// that its keys, drags, drops and commands ask for (each returning the rows the view
// selects afterwards), the row layout, and the pane's caption texts. The view
// (CPlayListListCtrl) keeps only its rows' selection; every change goes to the play list.
#include <random>
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "ui/MenuEntry.h"

class MediaPlayer;
class MediaPlayList;
class PrgAPI;

class PlayListPaneModel {
public:
    static constexpr int kRowHeight = 18;

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    };
    // Where a row's parts go, in row coordinates.
    struct RowLayout {
        Rect icon;      // 16x16, 1 pixel in, centred
        Rect text;      // the text area (19 in, 40 before the right edge)
        Rect title;     // title (or the location, right-aligned in the text area)
        Rect artist;    // empty when the artist does not fit or there is none
        Rect duration;  // right-aligned 6 pixels from the right edge
    };
    static RowLayout ArrangeRow(int width, int height, bool hasArtist, int titleTextWidth);
    // "%d:%02d".
    static std::string DurationText(int seconds);

    // ---- Edits; `selected` holds the selected rows in ascending order ----
    // Delete key: removes the selected items; the row now at the first removed index (or
    // the one before it, past the end) becomes the selection.
    static std::vector<int> DeleteRows(MediaPlayList& list, const std::vector<int>& selected);
    // "Remove": the selected items go, nothing stays selected.
    static std::vector<int> RemoveSelected(MediaPlayList& list, const std::vector<int>& selected);
    // "Remove Others": only the selected items stay; they stay selected.
    static std::vector<int> RemoveOthers(MediaPlayList& list, const std::vector<int>& selected);
    // "Randomize List": two selected items swap, three or more shuffle among themselves,
    // fewer than two shuffle the whole list. Swap keeps the playing item playing.
    static void Shuffle(MediaPlayList& list, const std::vector<int>& selected, std::mt19937& rng);
    // Every selected row moves `rows` places (stopping at the first that would leave the
    // list); returns the new selection. `lastMoved` gets the last destination row (-1 none).
    static std::vector<int> MoveRows(MediaPlayList& list, const std::vector<int>& selected, int rows,
                                     int* lastMoved = nullptr);
    // The target row of a drag: the row under the pointer, or for a pointer above the list
    // the row before the first visible one, below it the last visible row (the row count
    // when the rows end above the bottom).
    static int DragTarget(int rowUnderPointer, bool pointerAbove, bool pointerBelow, int firstVisible,
                          int lastVisible, bool rowsEndAboveBottom, int count);
    // Drop of files at `index`: each playable path is inserted in order; returns the rows
    // inserted (to be selected).
    static std::vector<int> DropFiles(MediaPlayer& player, const std::vector<std::string>& paths, int index);
    // Double-click or Enter: opens the item and starts it.
    static bool Activate(MediaPlayer& player, int row);

    // ---- Context menu and commands ----
    // The list's context menu over `row` (-1: empty space): prepared for the player; the
    // related-track insertions and "Locate Album" only over a row, "Remove" and "Remove
    // Others" only with a selection.
    // The menu manager's play-list menu itself (one shared menu), returned by copy of its
    // top level.
    static MenuEntries ContextMenu(PrgAPI& api, MediaPlayer* player, int row, bool anySelected);
    struct CommandResult {
        bool handled = false;
        bool selectionChanged = false;
        std::vector<int> selection;
        FullTrackRecordSP locate;  // "Locate Album": the track to show in the tree and list
    };
    // The context menu's commands, then the menu manager's player commands with the
    // remembered row, then its application commands. Sends AMSG_PlayListChanged when the
    // count changed. handled = false: for the pane's default handling.
    static CommandResult HandleCommand(PrgAPI& api, MediaPlayer* player, int command, int rememberedRow,
                                       const std::vector<int>& selected, std::mt19937& rng);
    // The pane's caption button commands, then the menu manager's player commands (with
    // the play list's current position) and its application commands.
    static bool HandlePaneCommand(PrgAPI& api, MediaPlayer* player, int command);
    // The texts the pane's caption shows in turn.
    static std::vector<std::string> CaptionTexts(const PrgAPI& api, MediaPlayer* player);
};
