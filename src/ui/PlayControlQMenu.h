#pragma once
// Turns a plain menu (PlayControlMenu) into a QMenu: each action carries its command in
// QAction::data(); separators and submenus as listed.
#include <QMenu>

#include "ui/PlayControlMenu.h"

class PlayControlQMenu {
public:
    // Fills `menu` (cleared first) with the entries.
    static void Fill(QMenu& menu, const MenuEntries& entries);
    // Opens the menu at the point and returns the chosen command (0 for none).
    static int Exec(const MenuEntries& entries, const QPoint& globalPos, QWidget* parent);
};
