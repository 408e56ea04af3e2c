/*
 * A pane that hosts the section tree under a "Mode" button. The button opens an options menu built
 * from the shared menu entries, checked against the tree's current settings. The chosen action's
 * data is a command, offered first to the application's handler and then applied as a tree option.
 * After a change the pane rebuilds or restyles the tree and moves its caption on; the caption
 * texts name the title, the filter and the mode.
 */
#include "ui/SectionsPane.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/OptionTable.h"
#include "app/PrgAPI.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/SectionTreeOptions.h"
#include "ui/UiResources.h"

namespace {
// Indexed by filter value 1..4; entry 0 is never used.
const char* kFilterNames[] = {"", "All", "Audio", "Video", "New"};
}  // namespace

SectionsPane::SectionsPane(CMainTreeCtrl* tree, PrgAPI* api, const QString& title, QWidget* parent)
    : CHarmoriaPane(title, parent), m_tree(tree), m_api(api), m_title(title) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_options = new QToolButton(content);
    m_options->setObjectName(QStringLiteral("SectionsPaneOptions"));
    m_options->setText(QString::fromStdString(Str(435, "Mode")));
    m_options->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_options->setAutoRaise(true);
    m_options->setAccessibleDescription(QStringLiteral("Opens the tree's menu: mode, sorting, filter and style"));
    layout->addWidget(m_options, 0, Qt::AlignLeft);
    // The tree is moved into the content widget so that the layout sizes it, taking all the
    // stretch below the button.
    m_tree->setParent(content);
    layout->addWidget(m_tree, 1);
    SetContent(content);
    SetCaptionTexts([this] { return CaptionTexts(); });
    connect(m_options, &QToolButton::clicked, this, [this] {
        // The unique_ptr deletes the menu once exec returns, although the menu is also parented to
        // the pane.
        std::unique_ptr<QMenu> menu(BuildOptionsMenu());
        // The menu is centred horizontally under the button, just below its bottom edge.
        const QPoint at = m_options->mapToGlobal(QPoint(m_options->width() / 2 - menu->sizeHint().width() / 2,
                                                        m_options->height()));
        QAction* chosen = menu->exec(at);
        // Actions that carry no data are ignored, as is a dismissed menu.
        if (chosen && chosen->data().isValid()) RunOptionsCommand(chosen->data().toInt());
    });
}

void SectionsPane::ReloadStrings() {
    m_options->setText(QString::fromStdString(Str(435, "Mode")));
    RefreshCaption();
}

std::string SectionsPane::Str(int id, const char* fallback) const { return PrgAPI::StringOr(m_api, id, fallback); }

std::vector<QString> SectionsPane::CaptionTexts() const {
    const SectionTree& tree = m_tree->Tree();
    const int f = tree.GetFilter();
    std::string filterName = m_api ? m_api->GetStringForTrackFilter(f) : std::string();
    // Falls back to the built-in English name; an out-of-range filter is named "All".
    if (filterName.empty()) filterName = kFilterNames[(f >= 1 && f <= 4) ? f : 1];
    return {m_title, QString::fromStdString(Str(437, "Filter") + ": " + filterName),
            QString::fromStdString(Str(435, "Mode") + ": " + tree.ModeName(tree.GetMode()))};
}

QMenu* SectionsPane::BuildOptionsMenu() {
    // The shared options menu (menu 11 and its submenus), marked for this tree: every
    // choice it offers unchecked, then the tree's current ones checked.
    std::unique_ptr<MenuManager> own;
    // Without an API or a shared manager, a local manager supplies the menu entries and lives only
    // until this method returns.
    MenuManager* menus = m_api ? MenuManager::Get(*m_api) : nullptr;
    if (!menus) {
        own = std::make_unique<MenuManager>(nullptr);
        menus = own.get();
    }
    MenuEntries& entries = menus->GetMenu(MenuManager::MENU_SectionOptions);
    const std::vector<int> checked = SectionTreeOptions::CheckedItems(m_tree->Tree());
    MenuManager::ForEach(entries, [&checked](MenuEntry& e) {
        // Every checkable entry is reset, so a choice checked for an earlier setting does not stay
        // checked.
        if (e.checkable) e.checked = std::find(checked.begin(), checked.end(), e.command) != checked.end();
    });
    auto* menu = new QMenu(this);
    PlayControlQMenu::Fill(*menu, entries);
    return menu;
}

bool SectionsPane::RunOptionsCommand(int command) {
    if (m_api)
        if (MenuManager* menus = MenuManager::Get(*m_api); menus && menus->HandleAppCommand(command)) return true;
    bool reset = false;
    // The day count used by the "new tracks" filter, or 7 when there is no API.
    const int days = m_api ? m_api->GetOption(OPT_GEN_NewTracksDays) : 7;
    // The style is compared afterwards, so a style command re-lays out the rows only when the
    // style really changed.
    const int styleBefore = m_tree->GetStyle();
    if (!SectionTreeOptions::Apply(command, m_tree->Tree(), reset, days)) return false;
    if (reset)
        m_tree->Reset();
    else if (m_tree->GetStyle() != styleBefore)
        m_tree->SetStyle(m_tree->GetStyle());  // lays the rows out at their new height
    // Each applied option also moves the caption on to its next text.
    NextCaption();
    update();
    return true;
}
