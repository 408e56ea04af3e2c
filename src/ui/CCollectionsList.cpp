#include "ui/CCollectionsList.h"

#include <algorithm>

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "core/Qlog.h"
#include "ui/CollectionsDialogModel.h"
#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

namespace {

const std::vector<CtrlColorEntry>& ColorEntries() {
    static const std::vector<CtrlColorEntry> entries = {
        {"Bk", 0xfff0f0},        {"Text", 0},           {"TextBk", 0xfff0f0}, {"TextAlt", 0},
        {"TextAltBk", 0xdccdcd}, {"TextSel", 0xffffff}, {"TextSelBk", 0xdc0f0f},
    };
    return entries;
}
}  // namespace

// Only a row count: the delegate reads each visible row from the dialog's model.
class CollectionsItemModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void Reset(int rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

private:
    int m_rows = 0;
};

namespace {
class CollectionRowDelegate : public QStyledItemDelegate {
public:
    explicit CollectionRowDelegate(CCollectionsList* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {100, CCollectionsList::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!painter || !painter->isActive()) {
            TRACE("@1 CCollectionsList::DrawItem. Cant get HDC\r\n");
            return;
        }
        const CollectionsDialogModel& rows = m_view->Rows();
        const int row = index.row();
        const CollectionRecord* c = rows.Row(row);
        if (!c) return;
        using L = CCollectionsList;
        const bool selected = option.state & QStyle::State_Selected;
        const bool alt = row % 2 == 1;
        const int bk = selected ? L::COL_TextSelBk : alt ? L::COL_TextAltBk : L::COL_TextBk;
        const int fg = selected ? L::COL_TextSel : alt ? L::COL_TextAlt : L::COL_Text;
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, ToQColor(m_view->GetCtrlColor(bk)));
        painter->setPen(ToQColor(m_view->GetCtrlColor(fg)));
        const int icon = CollectionsDialogModel::KindIcon(c->type);
        if (icon >= 0) UiResources::GetIcon(icon).paint(painter, QRect(r.x() + 1, r.y() + 1, 16, 16));
        const int half = r.height() / 2;
        const QRect upper(r.x() + 20, r.y(), std::max(0, r.width() - 22), half);
        const QRect lower(r.x() + 20, r.y() + half, std::max(0, r.width() - 22), r.height() - half);
        painter->setFont(UiResources::GetFont(0));
        painter->drawText(upper, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(QString::fromStdString(rows.RowTitle(row)),
                                                            Qt::ElideRight, upper.width()));
        painter->setFont(UiResources::GetFont(7));
        painter->drawText(lower, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(QString::fromStdString(rows.RowDetails(row)),
                                                            Qt::ElideRight, lower.width()));
        painter->restore();
    }

private:
    CCollectionsList* m_view;
};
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
    m_colors.SetOnChanged([this](int) { ApplyColors(); });
    ApplyColors();
    Reload();
}

CCollectionsList::~CCollectionsList() = default;

void CCollectionsList::ApplyColors() {
    QPalette p = palette();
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
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CCollectionsList::SetSelectedRows(const std::vector<int>& rows) {
    QItemSelection selection;
    const int count = m_model->rowCount();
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
    if (row >= 0 && !selectionModel()->isRowSelected(row, {})) SetSelectedRows({row});
    emit contextMenuRequested(row, event->globalPos());
}

void CCollectionsList::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (m_model->rowCount() > 0) return;
    QPainter painter(viewport());
    if (!painter.isActive()) return;
    painter.setFont(UiResources::GetFont(0));
    painter.setPen(ToQColor(m_colors.GetCtrlColor(COL_Text)));
    painter.drawText(viewport()->rect().adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(m_rows.EmptyText()));
}
