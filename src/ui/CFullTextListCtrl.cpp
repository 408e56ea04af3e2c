/*
 * Shows full-text search results as a flat three-column list: title, artist, and an excerpt of the
 * stored text around the searched word. SetResults keeps a copy of the records in m_records, in
 * the same order as the top-level rows. GetSelectedTrack relies on that order, so a row index maps
 * straight to its record. Activation and the context menu both end in RunCommand, which hands the
 * selected record to SearchDialogModel. The third column's header depends on the kind of text last
 * searched, so SetResults renames the headers each time.
 */
#include "ui/CFullTextListCtrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "ui/SearchDialogModel.h"
#include "ui/UiResources.h"

CFullTextListCtrl::CFullTextListCtrl(PrgAPI* api, QWidget* parent) : QTreeWidget(parent), m_api(api) {
    setObjectName(QStringLiteral("FullTextList"));
    setColumnCount(3);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setColumnWidth(0, 200);
    setColumnWidth(1, 150);
    header()->setStretchLastSection(true);
    // With single selection, the activated row is the selected one that RunCommand reads.
    connect(this, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem*, int) { RunCommand(SearchDialogModel::CMD_Play); });
    ReloadStrings();
}

std::string CFullTextListCtrl::Str(int id, const char* fallback) const { return PrgAPI::StringOr(m_api, id, fallback); }

void CFullTextListCtrl::ReloadStrings() {
    // The third column is named after the kind of text searched last.
    const int textId = m_infoKind == 3 ? 232 : m_infoKind == 5 ? 233 : 228;
    const char* fallback = m_infoKind == 3 ? "Comments" : m_infoKind == 5 ? "Personal" : "Lyrics";
    setHeaderLabels({QString::fromStdString(Str(285, "Title")), QString::fromStdString(Str(286, "Artist")),
                     QString::fromStdString(Str(textId, fallback))});
}

void CFullTextListCtrl::SetResults(const FullTrackRecordCollection& records, const std::string& word, int infoKind) {
    // Rows go before the records change, so no row is left without its record.
    clear();
    m_records = records;
    m_infoKind = infoKind;
    // After m_infoKind changes, so the header matches the new kind.
    ReloadStrings();
    // Without an SQL manager the rows still appear, with empty excerpts.
    SQLManager* sql = m_api ? m_api->GetSQLManager() : nullptr;
    QList<QTreeWidgetItem*> items;
    for (const auto& rec : m_records) {
        InfoRecord info;
        std::string excerpt;
        // The excerpt stays empty when the track has no stored text of this kind or the lookup
        // fails.
        if (sql && sql->GetTrackInfo(rec->track.ID, infoKind, info)) excerpt = SearchDialogModel::Excerpt(info.name, word);
        auto* item = new QTreeWidgetItem({QString::fromStdString(rec->track.name), QString::fromStdString(rec->artist.name),
                                          QString::fromStdString(excerpt)});
        item->setIcon(0, UiResources::GetIcon(UiResources::IconForMediaKind(rec->track.type)));
        // The tooltip shows the whole excerpt when the column is too narrow.
        item->setToolTip(2, QString::fromStdString(excerpt));
        items << item;
    }
    addTopLevelItems(items);
}

FullTrackRecordSP CFullTextListCtrl::GetSelectedTrack() const {
    const QList<QTreeWidgetItem*> sel = selectedItems();
    if (sel.isEmpty()) return nullptr;
    const int row = indexOfTopLevelItem(sel.first());
    // Null for a row with no matching record, instead of reading past m_records.
    return row >= 0 && row < GetItemCount() ? m_records[row] : nullptr;
}

bool CFullTextListCtrl::SelectRow(int row) {
    // topLevelItem gives null outside the rows, hence false.
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return false;
    setCurrentItem(item);
    return true;
}

bool CFullTextListCtrl::RunCommand(int command) {
    const FullTrackRecordSP track = GetSelectedTrack();
    // False when nothing is selected, there is no PrgAPI, or the command fails.
    return track && m_api && SearchDialogModel::RunCommand(*m_api, command, track);
}

void CFullTextListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QTreeWidgetItem* item = itemAt(event->pos());
    // A right-click on empty space opens no menu.
    if (!item) return;
    // Selecting the clicked row makes RunCommand act on it rather than on the earlier selection.
    setCurrentItem(item);
    QMenu menu(this);
    menu.setFont(UiResources::GetFont(7));
    QAction* play = menu.addAction(UiResources::GetIcon(49), QString::fromStdString(Str(147, "Play")));
    // Each entry carries its SearchDialogModel command as data; the default action is shown
    // emphasised.
    play->setData(SearchDialogModel::CMD_Play);
    menu.setDefaultAction(play);
    menu.addAction(UiResources::GetIcon(18), QString::fromStdString(Str(148, "Enqueue")))
        ->setData(SearchDialogModel::CMD_Enqueue);
    menu.addSeparator();
    menu.addAction(QString::fromStdString(Str(202, "Open Containing Folder")))->setData(SearchDialogModel::CMD_OpenFolder);
    // exec returns null when the menu is dismissed, and then nothing runs.
    if (QAction* chosen = menu.exec(event->globalPos())) RunCommand(chosen->data().toInt());
}
