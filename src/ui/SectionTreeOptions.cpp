/*
 * Maps the section tree's options-menu commands to and from the tree's settings. The per-type sort
 * tables and the descending commands serve both directions: CheckedItems turns the current
 * settings into the list of command IDs to check, and Apply finds the range or table entry that
 * holds a command and writes that setting back. Most settings are encoded as a base command plus
 * the setting's value.
 */
#include "ui/SectionTreeOptions.h"

#include <algorithm>

#include "ui/SectionTree.h"

const std::vector<int>& SectionTreeOptions::SortTypes() {
    // The order of the sort submenus; CheckedItems and Apply walk the types in this same order.
    static const std::vector<int> types = {ST_Artist, ST_Album, ST_Genre, ST_Collection, ST_Year, ST_MonthAdded};
    return types;
}

const std::vector<SectionTreeOptions::SortItem>& SectionTreeOptions::SortItems(int type) {
    // Each entry is a command, a section type, a sort key and a direction. In each table the
    // commands run on consecutively and the descending command follows the last one; for artists,
    // 8493 to 8495 are followed by 8496.
    static const std::vector<SortItem> artists = {{8493, 2, 1, true}, {8494, 2, 5, false}, {8495, 2, 14, false}};
    static const std::vector<SortItem> albums = {
        {8497, 3, 1, true}, {8498, 3, 5, false}, {8499, 3, 14, false}, {8500, 3, 10, false}};
    static const std::vector<SortItem> genres = {{8502, 4, 1, true}, {8503, 4, 14, false}};
    static const std::vector<SortItem> collections = {{8505, 6, 1, true}, {8506, 6, 14, false}};
    static const std::vector<SortItem> years = {{8508, 5, 1, true}, {8509, 5, 14, false}};
    static const std::vector<SortItem> months = {{8511, 8, 1, true}, {8512, 8, 14, false}};
    // Other types get an empty list, so the loops over items skip them.
    static const std::vector<SortItem> none;
    switch (type) {
    case ST_Artist: return artists;
    case ST_Album: return albums;
    case ST_Genre: return genres;
    case ST_Collection: return collections;
    case ST_Year: return years;
    case ST_MonthAdded: return months;
    default: return none;
    }
}

int SectionTreeOptions::DescendingCommand(int type) {
    switch (type) {
    case ST_Artist: return 8496;
    case ST_Album: return 8501;
    case ST_Genre: return 8504;
    case ST_Collection: return 8507;
    case ST_Year: return 8510;
    case ST_MonthAdded: return 8513;
    default: return 0;
    }
}

std::vector<int> SectionTreeOptions::CheckedItems(const SectionTree& tree) {
    std::vector<int> checked;
    const int mode = tree.GetMode();
    // A mode outside 1..12 checks mode 1's item.
    checked.push_back(CMD_ModeBase + ((mode >= 1 && mode <= 12) ? mode : 1));
    for (int type : SortTypes()) {
        int key;
        bool asc;
        tree.GetSort(type, key, asc);
        for (const SortItem& item : SortItems(type))
            if (item.key == key) checked.push_back(item.command);
        if (!asc) checked.push_back(DescendingCommand(type));
    }
    checked.push_back(CMD_FilterBase + tree.GetFilter());
    checked.push_back(CMD_StyleBase + tree.GetStyle());
    checked.push_back(CMD_MinTracksBase + tree.GetMinTracks());
    // 8412 is both "Enabled" and the base of the track counts: it shows grouping.
    std::erase(checked, static_cast<int>(CMD_Grouping));
    if (tree.GetItemGrouping()) checked.push_back(CMD_Grouping);
    return checked;
}

// reset starts as true, so every matched command other than a style change asks for a rebuild.
bool SectionTreeOptions::Apply(int command, SectionTree& tree, bool& reset, int newDays) {
    reset = true;
    if (command >= CMD_ModeBase + 1 && command <= CMD_ModeBase + 12) {
        tree.SetMode(command - CMD_ModeBase);
        return true;
    }
    if (command >= CMD_FilterBase + 1 && command <= CMD_FilterBase + 4) {
        tree.SetFilter(command - CMD_FilterBase, newDays);
        return true;
    }
    // A style change only alters how rows are drawn, so the tree is not rebuilt.
    if (command >= CMD_StyleBase + 1 && command <= CMD_StyleBase + 5) {
        tree.SetStyle(command - CMD_StyleBase);
        reset = false;
        return true;
    }
    // Tested before the min-tracks range, which begins one above the shared base, so 8412 always
    // toggles grouping.
    if (command == CMD_Grouping) {
        tree.SetItemGrouping(!tree.GetItemGrouping());
        return true;
    }
    if (command >= CMD_MinTracksBase + 1 && command <= CMD_MinTracksBase + 14) {
        tree.SetMinTracks(command - CMD_MinTracksBase);
        return true;
    }
    for (int type : SortTypes()) {
        for (const SortItem& item : SortItems(type)) {
            if (item.command == command) {
                // Choosing a sort item sets both its key and the direction listed in the table.
                tree.SetSort(item.type, item.key, item.ascending);
                return true;
            }
        }
        // The descending command flips the current direction and keeps the key.
        if (DescendingCommand(type) == command) {
            int key;
            bool asc;
            tree.GetSort(type, key, asc);
            tree.SetSort(type, key, !asc);
            return true;
        }
    }
    // A command that matches nothing leaves the tree untouched and asks for no rebuild.
    reset = false;
    return false;
}
