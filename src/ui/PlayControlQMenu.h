#pragma once
// Turns a shared menu (MenuEntries, see MenuManager) into a QMenu: each action carries its
// command in QAction::data(); separators and submenus as listed; a run of radio items is
// one exclusive group.
#include <QMenu>

#include "ui/MenuEntry.h"

class PlayControlQMenu {
public:
    // Fills `menu` (cleared first) with the entries; icons at iconSize pixels.
    static void Fill(QMenu& menu, const MenuEntries& entries, int iconSize = 16);
    // Opens the menu at the point and returns the chosen command (0 for none).
    static int Exec(const MenuEntries& entries, const QPoint& globalPos, QWidget* parent);
};
