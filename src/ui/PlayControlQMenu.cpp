/*
 * Turns MenuEntries into Qt menus: Fill clears a QMenu and adds separators, recursively filled
 * submenus and actions that carry their command in data(), and Exec runs a temporary menu built by
 * Fill and reads that data back from the chosen action.
 */
#include "ui/PlayControlQMenu.h"

#include <QActionGroup>
#include <QStyle>

#include "ui/IconSizeStyle.h"
#include "ui/UiResources.h"

void PlayControlQMenu::Fill(QMenu& menu, const MenuEntries& entries, int iconSize) {
    menu.clear();
    menu.setFont(UiResources::GetFont(7));
    // A style is created only when the requested size differs from the current style's small-icon
    // metric.
    if (iconSize != menu.style()->pixelMetric(QStyle::PM_SmallIconSize)) {
        auto* style = new IconSizeStyle(iconSize);
        style->setParent(&menu);  // a widget does not own its style
        menu.setStyle(style);
    }
    QActionGroup* group = nullptr;
    for (const MenuEntry& e : entries) {
        // Any entry other than a radio command ends the group, so each unbroken run of radio
        // commands shares one exclusive QActionGroup.
        if (e.kind != MenuEntry::Command || !e.radio) group = nullptr;
        switch (e.kind) {
            case MenuEntry::Separator: menu.addSeparator(); break;
            case MenuEntry::Submenu: {
                QMenu* sub = menu.addMenu(QString::fromStdString(e.text));
                if (e.icon >= 0) sub->setIcon(UiResources::GetIcon(e.icon));
                sub->setEnabled(e.enabled);
                if (e.submenu) Fill(*sub, *e.submenu, iconSize);
                break;
            }
            case MenuEntry::Command: {
                QAction* a = menu.addAction(QString::fromStdString(e.text));
                if (e.icon >= 0) a->setIcon(UiResources::GetIcon(e.icon));
                else if (!e.iconFile.empty()) a->setIcon(QIcon(QString::fromStdString(e.iconFile)));
                a->setData(e.command);
                a->setEnabled(e.enabled);
                // Qt ignores setChecked on a non-checkable action, so a checked entry is made
                // checkable.
                a->setCheckable(e.checkable || e.checked);
                a->setChecked(e.checked);
                if (e.radio) {
                    if (!group) group = new QActionGroup(&menu);
                    group->addAction(a);
                }
                break;
            }
        }
    }
}

int PlayControlQMenu::Exec(const MenuEntries& entries, const QPoint& globalPos, QWidget* parent) {
    QMenu menu(parent);
    Fill(menu, entries);
    QAction* chosen = menu.exec(globalPos);
    // Dismissing the menu yields 0.
    return chosen ? chosen->data().toInt() : 0;
}
