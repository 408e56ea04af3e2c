/*
 * Shows CollectionsDialogModel's rows through an item model that is reset with just their count,
 * and a row delegate does the drawing; the list itself holds only the selection. The colour set
 * starts from a table of named defaults and pushes the background into the palette whenever a
 * colour changes. Reload resets the item model to the current count; when that count is zero,
 * paintEvent writes the model's empty text over the blank view.
 */
#include "ui/CCollectionsList.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QPainter>

#include "ui/CollectionRowDelegate.h"
#include "ui/CollectionsDialogModel.h"
#include "ui/CollectionsItemModel.h"
#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

namespace {

const std::vector<CtrlColorEntry>& ColorEntries() {
    // The names are listed in ColorIndex order: background, normal, alternate and selected row
    // text with their backgrounds.
    static const std::vector<CtrlColorEntry> entries = {
        {"Bk", 0xfff0f0},        {"Text", 0},           {"TextBk", 0xfff0f0}, {"TextAlt", 0},
        {"TextAltBk", 0xdccdcd}, {"TextSel", 0xffffff}, {"TextSelBk", 0xdc0f0f},
    };
    return entries;
}
}  // namespace

CCollectionsList::CCollectionsList(const CollectionsDialogModel& rows, QWidget* parent)
    : QListView(parent), m_rows(rows), m_colors(ColorEntries()) {
    m_model = new CollectionsItemModel(this);
    setModel(m_model);
    setItemDelegate(new CollectionRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFont(UiResources::GetFont(0));
    // A change to any colour index reapplies the palette and repaints.
    m_colors.SetOnChanged([this](int) { ApplyColors(); });
    ApplyColors();
    Reload();
}

CCollectionsList::~CCollectionsList() = default;

void CCollectionsList::ApplyColors() {
    QPalette p = palette();
    // Base and Window both take the background colour, so the area below the last row matches it.
    p.setColor(QPalette::Base, ToQColor(m_colors.GetCtrlColor(COL_Bk)));
    p.setColor(QPalette::Window, ToQColor(m_colors.GetCtrlColor(COL_Bk)));
    setPalette(p);
    viewport()->update();
}

void CCollectionsList::Reload() {
    m_model->Reset(m_rows.RowCount());
    viewport()->update();
}

int CCollectionsList::RowCount() const { return m_model->rowCount(); }

std::vector<int> CCollectionsList::SelectedRows() const {
    std::vector<int> rows;
    // Ranges may come in any order and may overlap, so the rows are sorted and deduplicated. For
    // example, ranges 2–3 and 3–4 give 2, 3, 3, 4, then 2, 3, 4.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CCollectionsList::SetSelectedRows(const std::vector<int>& rows) {
    QItemSelection selection;
    const int count = m_model->rowCount();
    // Out-of-range rows are skipped. The first requested row becomes current, without changing the
    // selection, only if it is itself in range.
    for (int r : rows)
        if (r >= 0 && r < count) selection.select(m_model->index(r), m_model->index(r));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty() && rows.front() >= 0 && rows.front() < count)
        selectionModel()->setCurrentIndex(m_model->index(rows.front()), QItemSelectionModel::NoUpdate);
}

void CCollectionsList::contextMenuEvent(QContextMenuEvent* event) {
    // From the global point: a mouse click arrives in viewport coordinates, the menu key in the view's.
    const QModelIndex at = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    const int row = at.isValid() ? at.row() : -1;
    // Right-clicking an unselected row selects only that row. Inside an existing selection, the
    // selection is kept, so the menu acts on all selected rows.
    if (row >= 0 && !selectionModel()->isRowSelected(row, {})) SetSelectedRows({row});
    emit contextMenuRequested(row, event->globalPos());
}

void CCollectionsList::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // Only an empty list gets the placeholder text, drawn at the top left in the Text colour.
    if (m_model->rowCount() > 0) return;
    QPainter painter(viewport());
    if (!painter.isActive()) return;
    painter.setFont(UiResources::GetFont(0));
    painter.setPen(ToQColor(m_colors.GetCtrlColor(COL_Text)));
    painter.drawText(viewport()->rect().adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(m_rows.EmptyText()));
}
