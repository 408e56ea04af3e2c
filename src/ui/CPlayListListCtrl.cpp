/*
 * Shows the player's playlist as a list view whose rows are drawn by a delegate, and adds
 * reordering by dragging the selection, deleting, activating, context-menu commands and dropping
 * files. PlayListItemModel only holds a row count, which Refresh copies from the MediaPlayList;
 * the row texts are read from the list. Most actions do nothing until SetPlayer gives a player.
 * Commands, drops, deletes and moves go through PlayListPaneModel, then Refresh and restore the
 * selection it returns. m_dragging is shared by the mouse handlers and makes Refresh skip its work
 * while a drag is in progress.
 */
#include "ui/CPlayListListCtrl.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <chrono>
#include <cmath>

#include "core/AppMessages.h"
#include "core/Qlog.h"
#include "app/PrgAPI.h"
#include "library/DataRecords.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "ui/AccessibleTexts.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/PlayListItemModel.h"
#include "ui/PlayListPaneModel.h"
#include "ui/PlayListRowDelegate.h"
#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Default colour per named slot, built once on first call and handed to the colour set in the
// constructor.
const std::vector<CtrlColorEntry>& ColorEntries() {
    static const std::vector<CtrlColorEntry> entries = {
        {"Bk", 0x000000},      {"Text", 0xfa6464},    {"TextBk", 0x000000},   {"TextCur", 0x0ad2f0},
        {"TextSel", 0x643232}, {"TextSelBk", 0xc89696}, {"TextSelCur", 0x0ad2f0}};
    return entries;
}
}  // namespace

int CPlayListListCtrl::TitleWidth(const QFontMetricsF& metrics, const QString& title) {
    // Rounded up: a title a fraction of a pixel wider than its box would be cut ("No...").
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(title)));
}

// Lays out a row of the given width around the title's measured width, then elides the title to
// the width ArrangeRow gave its box, so the cut matches what the delegate draws.
QString CPlayListListCtrl::ShownTitle(const QFontMetricsF& metrics, const QString& title, int rowWidth) {
    const PlayListPaneModel::RowLayout l =
        PlayListPaneModel::ArrangeRow(rowWidth, PlayListPaneModel::kRowHeight, true, TitleWidth(metrics, title));
    return metrics.elidedText(title, Qt::ElideRight, l.title.width);
}

// The random engine is seeded from the steady clock and is passed to HandleCommand for each
// command.
CPlayListListCtrl::CPlayListListCtrl(QWidget* parent)
    : QListView(parent),
      m_colors(ColorEntries()),
      m_rng(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())) {
    m_model = new PlayListItemModel(this);
    // The rows are drawn: a screen reader hears what they show (title, artist, duration;
    // the location for a file without tags).
    m_model->SetAccessibleText([this](int row) {
        // The model can hold more rows than the list until the next Refresh, so rows past the
        // list's count give an empty text.
        MediaPlayList* list = m_player ? m_player->GetPlayList() : nullptr;
        if (!list || row >= list->GetCount()) return QString();
        // With no artist the location is spoken in place of the title.
        const std::string artist = list->GetItemText(PLT_Artist, row);
        return Q(AccessibleTexts::Item(artist.empty() ? list->GetLocation(row) : list->GetItemText(PLT_Title, row), artist,
                                       PlayListPaneModel::DurationText(list->GetItemNumber(PLN_Duration, row))));
    });
    setModel(m_model);
    setItemDelegate(new PlayListRowDelegate(this));
    // Every row has the same height, so the view need not measure each row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);  // reordering is our own, by moving the selection
    // Drops are accepted on both the view and its viewport, because the viewport is the widget
    // that receives them.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFrameShape(QFrame::NoFrame);
    // A change to any slot reapplies the whole palette; the slot index is ignored.
    m_colors.SetOnChanged([this](int) { ApplyColors(); });
    ApplyColors();
}

CPlayListListCtrl::~CPlayListListCtrl() = default;

void CPlayListListCtrl::SetPlayer(MediaPlayer* player) {
    m_player = player;
    Refresh();
}

void CPlayListListCtrl::SetCtrlColor(int index, CtrlColor color) { m_colors.SetCtrlColor(index, color); }

// The background colour goes to both Base and Window so the space below the last row matches the
// rows.
void CPlayListListCtrl::ApplyColors() {
    QPalette p = palette();
    p.setColor(QPalette::Base, ToQColor(m_colors.GetCtrlColor(COL_Bk)));
    p.setColor(QPalette::Window, ToQColor(m_colors.GetCtrlColor(COL_Bk)));
    setPalette(p);
    viewport()->update();
}

// The font is set on the first Refresh only, not on every call.
void CPlayListListCtrl::Refresh() {
    if (!m_fontSet) {
        setFont(UiResources::GetFont(0));
        m_fontSet = true;
    }
    // A drag in progress leaves the row count as it is, and returning here keeps the view from
    // scrolling to the play position under the pointer.
    if (m_dragging || !m_player || !m_player->GetPlayList()) return;
    MediaPlayList* list = m_player->GetPlayList();
    m_model->SetRowCount(list->GetCount());
    const int pos = list->GetPos();
    if (pos >= 0 && pos < m_model->rowCount()) scrollTo(m_model->index(pos), QAbstractItemView::EnsureVisible);
    viewport()->update();
}

int CPlayListListCtrl::RowCount() const { return m_model->rowCount(); }

// Selection ranges can overlap and arrive in any order; sorting and removing duplicates gives
// ascending unique rows, e.g. ranges 5–6 and 2–2 give {2,5,6}.
std::vector<int> CPlayListListCtrl::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Consecutive rows are merged into one range: {2,3,4,7} gives ranges 2–4 and 7–7. A run whose
// first or last row is out of range is skipped whole. The current index moves to the first row
// without changing the selection.
void CPlayListListCtrl::SetSelectedRows(const std::vector<int>& rows) {
    QItemSelection selection;
    const int count = m_model->rowCount();
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        if (rows[i] >= 0 && rows[j] < count) selection.select(m_model->index(rows[i]), m_model->index(rows[j]));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty() && rows.front() >= 0 && rows.front() < count)
        selectionModel()->setCurrentIndex(m_model->index(rows.front()), QItemSelectionModel::NoUpdate);
}

QString CPlayListListCtrl::EmptyText() const {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    return api ? Q(api->GetString(393)) : QString();
}

// The row is remembered before HandleCommand runs. Refresh follows because the command may have
// changed the list. A command the pane model does not handle is passed on through
// appCommandRequested.
void CPlayListListCtrl::OnCommand(int command, int row) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api || !m_player) return;
    m_rememberedRow = row;
    const PlayListPaneModel::CommandResult r =
        PlayListPaneModel::HandleCommand(*api, m_player, command, row, SelectedRows(), m_rng);
    Refresh();
    if (r.selectionChanged) SetSelectedRows(r.selection);
    viewport()->update();
    if (r.locate) emit locateTrackRequested(r.locate);
    if (!r.handled) emit appCommandRequested(command);
}

// Files are inserted before the row under the point, or appended after the last row when the point
// is below all rows. Without a program API the files are still inserted, but no change message is
// sent.
void CPlayListListCtrl::DropFiles(const std::vector<std::string>& paths, const QPoint& viewportPos) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!m_player) return;
    const QModelIndex at = indexAt(viewportPos);
    const int index = at.isValid() ? at.row() : m_model->rowCount();
    const std::vector<int> inserted = PlayListPaneModel::DropFiles(*m_player, paths, index);
    if (inserted.empty()) return;
    Refresh();
    SetSelectedRows(inserted);
    if (api) api->SendMessage(AMSG_PlayListChanged, 0, 0);
}

void CPlayListListCtrl::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && event->key() == Qt::Key_A) {
        selectAll();
        return;
    }
    // Toggle over the full range flips every row.
    if (ctrl && event->key() == Qt::Key_I) {  // invert the selection
        if (m_model->rowCount() > 0)
            selectionModel()->select(QItemSelection(m_model->index(0), m_model->index(m_model->rowCount() - 1)),
                                     QItemSelectionModel::Toggle);
        return;
    }
    switch (event->key()) {
        // Swallowed so that the base view does not act on it.
        case Qt::Key_Backspace: return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const std::vector<int> rows = SelectedRows();
            // Only the first selected row is played.
            if (m_player && !rows.empty()) PlayListPaneModel::Activate(*m_player, rows.front());
            return;
        }
        case Qt::Key_Home: {
            const std::vector<int> rows = SelectedRows();
            m_rememberedRow = rows.empty() ? -1 : rows.front();
            if (m_rememberedRow >= 0) OnCommand(MenuManager::CMD_Locate, m_rememberedRow);
            return;
        }
        case Qt::Key_Delete: {
            if (!m_player || !m_player->GetPlayList()) return;
            const std::vector<int> rows = SelectedRows();
            if (rows.empty()) return;
            // DeleteRows returns the rows to select once the deletion is done.
            const std::vector<int> now = PlayListPaneModel::DeleteRows(*m_player->GetPlayList(), rows);
            Refresh();
            SetSelectedRows(now);
            if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->SendMessage(AMSG_PlayListChanged, 0, 0);
            return;
        }
        default: break;
    }
    QListView::keyPressEvent(event);
}

// A plain left press on a selected row keeps a multi-row selection, so the drag moves all of it. A
// press on any valid row starts a drag, even after the base view has just selected that row alone.
void CPlayListListCtrl::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool plain = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    if (plain && index.isValid() && selectionModel()->isSelected(index)) {
        // Pressing on the selection keeps it: it is what the drag moves.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else {
        QListView::mousePressEvent(event);
    }
    if (plain && index.isValid() && m_player) {
        m_dragging = true;
        m_dragMoved = false;
        m_dragRow = index.row();
    }
}

void CPlayListListCtrl::mouseMoveEvent(QMouseEvent* event) {
    // While dragging, the base view never sees the move, so it cannot change the selection.
    if (!m_dragging) {
        QListView::mouseMoveEvent(event);
        return;
    }
    DragTo(event->position().toPoint());
}

// The target row comes from the row under the pointer, whether the pointer is above or below the
// viewport, and the first and last visible rows; an invalid last index means empty space lies
// below the final row. Dragging from row 3 to row 5 gives d = 2 and moves the selection two rows
// down. m_dragRow then becomes 5, so the next step is measured from there.
void CPlayListListCtrl::DragTo(const QPoint& p) {
    MediaPlayList* list = m_player ? m_player->GetPlayList() : nullptr;
    if (!list) return;
    const int count = m_model->rowCount();
    const QModelIndex under = indexAt(p);
    const QModelIndex first = indexAt(QPoint(1, 0));
    const QModelIndex last = indexAt(QPoint(1, viewport()->height() - 1));
    const int target = PlayListPaneModel::DragTarget(under.isValid() ? under.row() : -1, p.y() < 0,
                                                     p.y() >= viewport()->height(), first.isValid() ? first.row() : 0,
                                                     last.isValid() ? last.row() : count - 1, !last.isValid(), count);
    const int d = target - m_dragRow;
    if (d == 0) return;
    int lastMoved = -1;
    // The items are moved inside the list itself; the row count does not change, so no Refresh is
    // needed.
    const std::vector<int> now = PlayListPaneModel::MoveRows(*list, SelectedRows(), d, &lastMoved);
    SetSelectedRows(now);
    if (lastMoved >= 0) scrollTo(m_model->index(lastMoved));
    viewport()->update();
    m_dragRow = target;
    m_dragMoved = true;
}

void CPlayListListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging) {
        m_dragging = false;
        if (!m_dragMoved) {
            // A plain click on the selection without moving selects that row alone.
            const QModelIndex index = indexAt(event->position().toPoint());
            if (index.isValid()) selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        } else if (PrgAPI* api = PrgAPI::InstanceIfExists()) {
            api->SendMessage(AMSG_PlayListChanged, 0, 0);
        }
        return;
    }
    QListView::mouseReleaseEvent(event);
}

// The base view is not called, so a double-click only plays the row.
void CPlayListListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_player) PlayListPaneModel::Activate(*m_player, index.row());
}

void CPlayListListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api || !m_player) return;
    // The row is -1 when the menu opens outside every row; a command of 0 means the menu was
    // dismissed.
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    const int row = index.isValid() ? index.row() : -1;
    m_rememberedRow = row;
    const MenuEntries menu =
        PlayListPaneModel::ContextMenu(*api, m_player, row, selectionModel()->hasSelection());
    const int command = PlayControlQMenu::Exec(menu, event->globalPos(), this);
    if (command != 0) OnCommand(command, row);
}

// Only drags that carry URLs are accepted, and only when a player is set.
void CPlayListListCtrl::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && m_player) event->acceptProposedAction();
}

void CPlayListListCtrl::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() && m_player) event->acceptProposedAction();
}

void CPlayListListCtrl::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    // URLs that are not local files are left out.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    DropFiles(paths, event->position().toPoint());
}

// With no rows, the background is filled and the empty-list text is drawn centred and wrapped, 10
// pixels below the top.
void CPlayListListCtrl::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (m_model->rowCount() > 0) return;
    QPainter painter(viewport());
    if (!painter.isActive()) {
        TRACE("@1 CPlayListListCtrl::DrawBackground. Cant get HDC\r\n");
        return;
    }
    painter.fillRect(viewport()->rect(), ToQColor(m_colors.GetCtrlColor(COL_Bk)));
    painter.setFont(UiResources::GetFont(1));
    painter.setPen(ToQColor(m_colors.GetCtrlColor(COL_Text)));
    painter.drawText(viewport()->rect().adjusted(0, 10, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     EmptyText());
}
