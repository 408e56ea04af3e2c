#pragma once
// One item of a shared pop-up menu, as plain data (so menus, their checks and their
// enablement are testable without widgets). A submenu is held by shared pointer: the same
// menu object wherever it is inserted, so a check made through one menu shows in all.
#include <memory>
#include <string>
#include <vector>

struct MenuEntry;
using MenuEntries = std::vector<MenuEntry>;

struct MenuEntry {
    enum Kind { Command, Separator, Submenu };
    Kind kind = Command;
    int command = 0;
    std::string text;
    int icon = -1;          // UiResources icon, -1 none
    std::string iconFile;   // a picture file instead (service links), empty none
    bool enabled = true;
    bool checkable = false;
    bool radio = false;     // one of a run of exclusive choices
    bool checked = false;
    std::shared_ptr<MenuEntries> submenu;
};
