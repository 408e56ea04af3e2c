#include "ui/SectionsPane.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/OptionTable.h"
#include "core/app/PrgAPI.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/SectionTreeOptions.h"
#include "ui/UiResources.h"

namespace {
const char* kFilterNames[] = {"", "All", "Audio", "Video", "New"};
const char* kStyleNames[] = {"", "One line", "Two lines", "Two lines with picture", "Large picture", "Largest picture"};
const char* kSortNames[] = {"",       "Name",  "TrackNo", "Album", "Artist",     "Rating",     "Location", "Size",
                            "Duration", "Bitrate", "Year",  "Genre", "Collection", "Date Added", "Number of Tracks"};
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
    layout->addWidget(m_options, 0, Qt::AlignLeft);
    m_tree->setParent(content);
    layout->addWidget(m_tree, 1);
    SetContent(content);
    SetCaptionTexts([this] { return CaptionTexts(); });
    connect(m_options, &QToolButton::clicked, this, [this] {
        std::unique_ptr<QMenu> menu(BuildOptionsMenu());
        const QPoint at = m_options->mapToGlobal(QPoint(m_options->width() / 2 - menu->sizeHint().width() / 2,
                                                        m_options->height()));
        QAction* chosen = menu->exec(at);
        if (chosen && chosen->data().isValid()) RunOptionsCommand(chosen->data().toInt());
    });
}

std::string SectionsPane::Str(int id, const char* fallback) const {
    std::string s = m_api ? m_api->GetString(id) : std::string();
    return s.empty() ? fallback : s;
}

std::vector<QString> SectionsPane::CaptionTexts() const {
    const SectionTree& tree = m_tree->Tree();
    const int f = tree.GetFilter();
    std::string filterName = m_api ? m_api->GetStringForTrackFilter(f) : std::string();
    if (filterName.empty()) filterName = kFilterNames[(f >= 1 && f <= 4) ? f : 1];
    return {m_title, QString::fromStdString(Str(437, "Filter") + ": " + filterName),
            QString::fromStdString(Str(435, "Mode") + ": " + tree.ModeName(tree.GetMode()))};
}

QMenu* SectionsPane::BuildOptionsMenu() {
    const SectionTree& tree = m_tree->Tree();
    const std::vector<int> checked = SectionTreeOptions::CheckedItems(tree);
    auto isChecked = [&](int cmd) { return std::find(checked.begin(), checked.end(), cmd) != checked.end(); };
    auto* menu = new QMenu(this);
    auto add = [&](QMenu* m, const QString& text, int cmd, QActionGroup* group = nullptr) {
        QAction* a = m->addAction(text);
        a->setData(cmd);
        a->setCheckable(true);
        a->setChecked(isChecked(cmd));
        if (group) group->addAction(a);
        return a;
    };
    QMenu* modes = menu->addMenu(QString::fromStdString(Str(435, "Mode")));
    auto* modeGroup = new QActionGroup(modes);
    for (int mode = 1; mode <= 12; ++mode)
        add(modes, QString::fromStdString(tree.ModeName(mode)), SectionTreeOptions::CMD_ModeBase + mode, modeGroup);
    QMenu* filters = menu->addMenu(QString::fromStdString(Str(437, "Filter")));
    auto* filterGroup = new QActionGroup(filters);
    for (int f = 1; f <= 4; ++f) {
        std::string name = m_api ? m_api->GetStringForTrackFilter(f) : std::string();
        add(filters, QString::fromStdString(name.empty() ? kFilterNames[f] : name), SectionTreeOptions::CMD_FilterBase + f,
            filterGroup);
    }
    QMenu* styles = menu->addMenu(QStringLiteral("Style"));
    auto* styleGroup = new QActionGroup(styles);
    for (int s = 1; s <= 5; ++s) add(styles, kStyleNames[s], SectionTreeOptions::CMD_StyleBase + s, styleGroup);
    QMenu* grouping = menu->addMenu(QString::fromStdString(Str(192, "[Various]")));
    add(grouping, QStringLiteral("Enabled"), SectionTreeOptions::CMD_Grouping);
    grouping->addSeparator();
    auto* minGroup = new QActionGroup(grouping);
    for (int n = 1; n <= 10; ++n) add(grouping, QString::number(n), SectionTreeOptions::CMD_MinTracksBase + n, minGroup);
    QMenu* sorts = menu->addMenu(QStringLiteral("Sort"));
    for (int type : SectionTreeOptions::SortTypes()) {
        std::string typeName = m_api ? m_api->GetStringForSectionType(type) : std::string();
        if (typeName.empty()) typeName = tree.TypeName(type);
        QMenu* sub = sorts->addMenu(QString::fromStdString(typeName));
        for (const auto& item : SectionTreeOptions::SortItems(type)) {
            std::string keyName = m_api ? m_api->GetStringForSortOption(item.key) : std::string();
            if (keyName.empty()) keyName = kSortNames[item.key];
            add(sub, QString::fromStdString(keyName), item.command);
        }
        sub->addSeparator();
        add(sub, QStringLiteral("Descending"), SectionTreeOptions::DescendingCommand(type));
    }
    return menu;
}

bool SectionsPane::RunOptionsCommand(int command) {
    bool reset = false;
    const int days = m_api ? m_api->GetOption(OPT_GEN_NewTracksDays) : 7;
    const int styleBefore = m_tree->GetStyle();
    if (!SectionTreeOptions::Apply(command, m_tree->Tree(), reset, days)) return false;
    if (reset)
        m_tree->Reset();
    else if (m_tree->GetStyle() != styleBefore)
        m_tree->SetStyle(m_tree->GetStyle());  // lays the rows out at their new height
    NextCaption();
    update();
    return true;
}
