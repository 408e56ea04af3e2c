#include "ui/PlayControlQMenu.h"

#include "ui/UiResources.h"

void PlayControlQMenu::Fill(QMenu& menu, const MenuEntries& entries) {
    menu.clear();
    menu.setFont(UiResources::GetFont(7));
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
            case MenuEntry::Separator: menu.addSeparator(); break;
            case MenuEntry::Submenu: {
                QMenu* sub = menu.addMenu(QString::fromStdString(e.text));
                sub->setEnabled(e.enabled);
                Fill(*sub, e.items);
                break;
            }
            case MenuEntry::Command: {
                QAction* a = menu.addAction(QString::fromStdString(e.text));
                if (e.icon >= 0) a->setIcon(UiResources::GetIcon(e.icon));
                a->setData(e.command);
                a->setEnabled(e.enabled);
                a->setCheckable(e.checkable || e.checked);
                a->setChecked(e.checked);
                break;
            }
        }
    }
}

int PlayControlQMenu::Exec(const MenuEntries& entries, const QPoint& globalPos, QWidget* parent) {
    QMenu menu(parent);
    Fill(menu, entries);
    QAction* chosen = menu.exec(globalPos);
    return chosen ? chosen->data().toInt() : 0;
}
