#pragma once
// The play-control menus shared by the play-list pane, its list and the mini player, as
// plain data (so their items, checks and enablement are testable without widgets), and
// the player commands those menus carry. PlayControlQMenu turns a menu into a QMenu.
#include <string>
#include <vector>

class MediaPlayer;
class PrgAPI;

struct MenuEntry {
    enum Kind { Command, Separator, Submenu };
    Kind kind = Command;
    int command = 0;
    std::string text;
    int icon = -1;  // UiResources icon, -1 none
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::vector<MenuEntry> items;  // a submenu's items
};

using MenuEntries = std::vector<MenuEntry>;

class PlayControlMenu {
public:
    // Menu numbers.
    enum : int { PlayControl = 0, AutoContinueMode = 1, PlayListFiles = 2, PlayListContext = 3,
                 InsertRandom = 4, MiniPlayer = 6, Rating = 10 };
    // Commands.
    enum : int {
        CMD_Exit = 8193, CMD_ShowMainWindow = 8194, CMD_ShowMiniPlayer = 8195,
        CMD_LoadList = 8196, CMD_InsertList = 8197, CMD_SaveList = 8198,
        CMD_Locate = 8199, CMD_Remove = 8200, CMD_RemoveOthers = 8201, CMD_ClearList = 8202,
        CMD_Randomize = 8203, CMD_Options = 8204,
        CMD_Play = 8206, CMD_Pause = 8207, CMD_Stop = 8208, CMD_Next = 8209, CMD_Previous = 8210,
        CMD_RelationFirst = 8220, CMD_RelationLast = 8226,
        CMD_RandomFirst = 8236, CMD_RandomLast = 8242,
        CMD_ModeFirst = 8252, CMD_ModeLast = 8255,
        CMD_RatingFirst = 8348, CMD_RatingLast = 8353,
    };

    // Menus 0, 1, 2, 3, 4, 6 and 10 with texts in the current language; others are empty.
    static MenuEntries Build(int menu, const PrgAPI& api);
    // Checks the auto-continue relation and the play mode, enables 8236-8242 and 8197.
    static void Prepare(MenuEntries& menu, MediaPlayer* player, int autoContinueMode);
    // Item by command, searched into submenus; nullptr when absent.
    static MenuEntry* Find(MenuEntries& menu, int command);
    static void Enable(MenuEntries& menu, int command, bool enabled);

    // The player commands of the shared menus; row is the play-list index the command
    // refers to (-1 none). False for any other command.
    static bool HandlePlayerCommand(PrgAPI& api, MediaPlayer* player, int command, int row);
};
