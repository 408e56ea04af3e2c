#pragma once
// The section tree's options menu without widgets: which items are checked for the
// tree's current settings, what each item changes, and the caption texts of the pane.
#include <string>
#include <vector>

class SectionTree;

class SectionTreeOptions {
public:
    enum : int {
        CMD_ModeBase = 8364,        // + mode 1..12
        CMD_FilterBase = 8380,      // + filter 1..4
        CMD_StyleBase = 8396,       // + style 1..5
        CMD_Grouping = 8412,        // toggles item grouping
        CMD_MinTracksBase = 8412,   // + 1..14
        CMD_SortFirst = 8492,
        CMD_SortLast = 8513,
    };
    // One sort item: the command, the section type, the key and the direction it sets.
    struct SortItem {
        int command;
        int type;
        int key;
        bool ascending;
    };
    // The sort items of a section type in menu order, then its "Descending" command.
    static const std::vector<SortItem>& SortItems(int type);
    static int DescendingCommand(int type);
    // The section types that have a sort submenu, in menu order.
    static const std::vector<int>& SortTypes();

    // Commands whose items are checked for the tree's settings.
    static std::vector<int> CheckedItems(const SectionTree& tree);
    // Carries out a command of the menu. False when it is not one; `reset` tells whether
    // the tree must be rebuilt (every change but the style's).
    static bool Apply(int command, SectionTree& tree, bool& reset, int newDays = 7);
};
