#pragma once
// The shared pop-up menus' command handlers as the core sees them. The menus themselves
// are widgets' business: the desktop program supplies the implementation (PrgAPI owns it
// and deletes it in its shut-down order); without one there are no shared menus.
class MediaPlayer;

class IMenuManager {
public:
    virtual ~IMenuManager() = default;
    // The application's commands (dialogs, main window, exit); false for any other.
    virtual bool HandleAppCommand(int command) = 0;
    // The player's commands; `row` is the play-list index the command refers to (-1 none).
    // False for any other command.
    virtual bool HandlePlayerCommand(MediaPlayer* player, int command, int row) = 0;
};
