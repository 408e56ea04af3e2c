/*
 * Builds the play-list pane with a thin top strip holding the menu button and the list control
 * below it, and routes the menu's commands. The button opens the play-control menu. The chosen
 * command goes first to PlayListPaneModel; if it is not handled there, it leaves through
 * appCommandRequested, which also carries the list's own application commands. Until SetPlayer is
 * called, the pane and the list both hold a null player.
 */
#include "ui/CPlayListPane.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "app/PrgAPI.h"
#include "ui/CPlayListListCtrl.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/PlayListPaneModel.h"
#include "ui/UiResources.h"

namespace {
constexpr int kButtonSize = 18;
}

CPlayListPane::CPlayListPane(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A slim strip above the list holds the menu button, so it never covers a row.
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 2, 0);
    strip->addStretch(1);
    m_menuButton = new QToolButton(this);
    strip->addWidget(m_menuButton);
    layout->addLayout(strip);
    m_list = new CPlayListListCtrl(this);
    // Stretch factor 1 gives the list all the height the strip does not take.
    layout->addWidget(m_list, 1);
    m_menuButton->setObjectName(QStringLiteral("1015"));
    m_menuButton->setIcon(UiResources::GetIcon(14));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFocusPolicy(Qt::TabFocus);  // by Tab; a click leaves the focus in the list
    m_menuButton->setFixedSize(kButtonSize, kButtonSize);
    connect(m_menuButton, &QToolButton::clicked, this, &CPlayListPane::ShowPlayControlMenu);
    connect(m_list, &CPlayListListCtrl::appCommandRequested, this, &CPlayListPane::appCommandRequested);
    // Sets the button's texts once here; a later language change must call ReloadStrings again to
    // update them.
    ReloadStrings();
}

void CPlayListPane::SetPlayer(MediaPlayer* player) {
    m_player = player;
    m_list->SetPlayer(player);
}

void CPlayListPane::ReloadStrings() {
    // StringOr is handed a null instance when none exists. The tooltip is set only when an
    // instance exists, while the accessible name is always set.
    const QString name = QString::fromStdString(PrgAPI::StringOr(PrgAPI::InstanceIfExists(), 313, "Play Control"));
    if (PrgAPI::InstanceIfExists()) m_menuButton->setToolTip(name);
    m_menuButton->setAccessibleName(name);
    m_menuButton->setAccessibleDescription(QStringLiteral("Opens the play list's menu"));
}

std::vector<QString> CPlayListPane::CaptionTexts() const {
    std::vector<QString> texts;
    // With no program instance, the caption gets an empty list of texts.
    if (PrgAPI* api = PrgAPI::InstanceIfExists())
        for (const std::string& t : PlayListPaneModel::CaptionTexts(*api, m_player)) texts.push_back(QString::fromStdString(t));
    return texts;
}

void CPlayListPane::ShowPlayControlMenu() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api) return;
    MenuManager* menus = MenuManager::Get(*api);
    if (!menus) return;
    MenuEntries& menu = menus->GetMenu(MenuManager::MENU_PlayControl);
    menus->PrepareMenu(menu, m_player);
    // CMD_InsertList is greyed out in this menu even when PrepareMenu enabled it.
    MenuManager::Enable(menu, MenuManager::CMD_InsertList, false);
    // The menu is filled before it is shown so that its size hint is known. It is then centred
    // under the button: for the 18-pixel button and a 200-pixel menu, x = 9 − 100 = −91 relative
    // to the button.
    QMenu probe;
    PlayControlQMenu::Fill(probe, menu);
    const QSize size = probe.sizeHint();
    const QPoint below = m_menuButton->mapToGlobal(QPoint(m_menuButton->width() / 2 - size.width() / 2, m_menuButton->height()));
    QAction* chosen = probe.exec(below);
    // A dismissed menu returns null, and an action whose data converts to 0 runs nothing.
    if (chosen && chosen->data().toInt() != 0) OnCommand(chosen->data().toInt());
}

void CPlayListPane::OnCommand(int command) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api) return;
    // The list is refreshed after every command, whether handled here or not, so its row count
    // follows any change to the play list.
    if (!PlayListPaneModel::HandlePaneCommand(*api, m_player, command)) emit appCommandRequested(command);
    m_list->Refresh();
}
