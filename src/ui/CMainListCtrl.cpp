/*
 * Shows the main track list as a table. m_data (a TrackListModel) holds the records and column
 * state, TrackListItemModel and TrackListDelegate expose and draw them, and TrackListCommands runs
 * actions on the selected tracks through a Sink. Column order, widths and visibility are loaded
 * from AppSettings under the section name at construction and saved back on destruction. Clicks on
 * the controls cell (column 0) and the rating cell (column 4) act at once and track the hover
 * position, while other cells play on double-click. Changes to the records are bracketed by the
 * item model's BeginReset and EndReset.
 */
#include "ui/CMainListCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <set>

#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "app/PrgAPI.h"
#include "app/ServicesRegistrationSrv.h"
#include "info/IInfoProvider.h"
#include "library/SQLManager.h"
#include "tagging/FileNameParser.h"
#include "tagging/TextCase.h"
#include "ui/ApiListSink.h"
#include "ui/ISectionViewer.h"
#include "ui/InfoProviderMenu.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/TrackListDelegate.h"
#include "ui/TrackListItemModel.h"
#include "ui/UiResources.h"

namespace {

// Colour slots handed to m_colors, with index 0 painted as the viewport background. Values pack
// red in the low byte, green next and blue in the third, as Color unpacks them.
const std::vector<CtrlColorEntry> kListColors = {
    {"Bk", 0xfff0f0},        {"Text", 0},        {"TextBk", 0xfff0f0}, {"TextAlt", 0},
    {"TextAltBk", 0xdccdcd}, {"TextSel", 0xffffff}, {"TextSelBk", 0xdc0f0f},
};

}  // namespace

// The section name defaults to "LIST" and is cut to 10 characters, so "PLAYLISTVIEW1" becomes
// "PLAYLISTVI" for Load and Save.
CMainListCtrl::CMainListCtrl(SQLManager* sql, PrgAPI* api, AppSettings* settings, const std::string& section,
                             QWidget* parent)
    : QTableView(parent),
      m_api(api),
      m_sql(sql),
      m_settings(settings),
      m_section(section.empty() ? "LIST" : section.substr(0, 10)),
      m_data(api ? TrackListModel::TextSource([api](int id) { return api->GetString(id); })
                 : TrackListModel::TextSource()),
      m_colors(kListColors, [this](int index) {
          // Only index 0 backs the viewport's Base colour; a change to any other slot just needs a
          // redraw.
          if (index == 0) {
              QPalette pal = viewport()->palette();
              pal.setColor(QPalette::Base, Color(0));
              viewport()->setPalette(pal);
          }
          viewport()->update();
      }) {
    // Only set when a database was given.
    if (sql) m_data.SetInfoMaskSource([sql](int id) { return sql->GetTrackInfoMask(id); });
    // Loaded before the model and delegate are made and before ApplyColumnState, which reads this
    // column state.
    if (m_settings) m_data.Load(*m_settings, m_section);
    m_model = new TrackListItemModel(this, m_data);
    setModel(m_model);
    setItemDelegate(new TrackListDelegate(this, m_data));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setMouseTracking(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // sectionClicked carries no modifiers, so Shift is read from the global keyboard state and
    // passed on to HeaderClick.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        ClickHeader(column, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    // Double-clicking a column divider sets that column to its model default width.
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        setColumnWidth(column, TrackListModel::Column(column).defaultWidth);
    });
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this, &CMainListCtrl::HeaderMenu);
    ApplyColumnState();
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Color(0));
    viewport()->setPalette(pal);
    // With a program instance the list makes its own sink; SetCommandSink may later swap it for
    // another.
    if (api) {
        m_ownSink = std::make_unique<ApiListSink>(api, this);
        SetCommandSink(m_ownSink.get());
    }
}

CMainListCtrl::~CMainListCtrl() { SaveSettings(); }

// Rebuilding the commands keeps the last copy-to folder across sinks. A null sink leaves no
// commands, so RunCommand then returns R_Failed.
void CMainListCtrl::SetCommandSink(TrackListCommands::Sink* sink) {
    const std::string last = m_commands ? m_commands->GetLastFolder() : std::string();
    m_sink = sink;
    m_commands.reset();
    if (!sink) return;
    m_commands = std::make_unique<TrackListCommands>(*sink);
    // Locate Album asks the section viewer to show the track's section and then selects the track
    // here. It returns false when no viewer is set or the viewer finds no section.
    m_commands->SetAlbumLocator([this](const FullTrackRecord& t) {
        if (!m_sectionViewer || !m_sectionViewer->SelectSection(t, 3)) return false;
        SelectTrack(t.track.ID);
        return true;
    });
    m_commands->SetLastFolder(last);
}

// For example, the value 0x0000ff gives QColor(255, 0, 0).
QColor CMainListCtrl::Color(int index) const {
    const CtrlColor c = m_colors.GetCtrlColor(index);
    return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

std::string CMainListCtrl::Str(int id, const char* fallback) const { return PrgAPI::StringOr(m_api, id, fallback); }

bool CMainListCtrl::IsNew(const FullTrackRecord& rec) const {
    // A zero added date never counts as new.
    if (!m_api || rec.track.dateAdded.IsZero()) return false;
    return m_api->IsNew(rec.track.dateAdded.ToTimeT(), false);
}

void CMainListCtrl::ApplyColumnState() {
    QHeaderView* h = horizontalHeader();
    // Display order: place columns by their stored order, lowest first.
    std::vector<int> byOrder(TrackListModel::kColumnCount);
    for (int i = 0; i < TrackListModel::kColumnCount; ++i) byOrder[i] = i;
    // stable_sort keeps columns with equal orders in index order; for example, orders {2,0,2,1}
    // give the display order 1,3,0,2.
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [this](int a, int b) { return m_data.State(a).order < m_data.State(b).order; });
    // Placing from left to right, each move brings the wanted column from a position at or right
    // of visual, and moves only shift positions at or right of visual, so earlier placements stay
    // put.
    for (int visual = 0; visual < TrackListModel::kColumnCount; ++visual)
        h->moveSection(h->visualIndex(byOrder[visual]), visual);
    for (int i = 0; i < TrackListModel::kColumnCount; ++i) {
        const auto& st = m_data.State(i);
        // A stored width of 0 or less falls back to the column default.
        setColumnWidth(i, st.width > 0 ? st.width : TrackListModel::Column(i).defaultWidth);
        setColumnHidden(i, !st.visible);
    }
}

// Reads the header back into the model's column state: visual position as order and the hidden
// flag. Width is taken only for visible columns, so a hidden column keeps the width it last had.
void CMainListCtrl::CaptureColumnState() {
    auto& data = const_cast<TrackListModel&>(m_data);
    QHeaderView* h = horizontalHeader();
    for (int i = 0; i < TrackListModel::kColumnCount; ++i) {
        auto& st = data.State(i);
        st.order = h->visualIndex(i);
        st.visible = !h->isSectionHidden(i);
        if (st.visible) st.width = h->sectionSize(i);
    }
}

// Called from the destructor; does nothing without settings.
void CMainListCtrl::SaveSettings() const {
    if (!m_settings) return;
    const_cast<CMainListCtrl*>(this)->CaptureColumnState();
    m_data.Save(*m_settings, m_section);
}

void CMainListCtrl::Refresh() {
    m_model->BeginReset();
    m_data.Refresh(m_sql);
    // Hover is cleared because the row it pointed at may not exist after reloading.
    m_hoverRow = m_hoverColumn = m_hoverOffset = -1;
    m_model->EndReset();
}

void CMainListCtrl::ReloadStrings() {
    m_model->HeaderChanged();
    viewport()->update();
}

void CMainListCtrl::SetRecords(FullTrackRecordCollection records) {
    m_model->BeginReset();
    m_data.SetRecords(std::move(records));
    m_hoverRow = m_hoverColumn = m_hoverOffset = -1;
    m_model->EndReset();
}

// The selection is taken as record pointers before sorting, because the rows move. Afterwards each
// row whose record is one of those pointers is selected again across all columns.
void CMainListCtrl::ClickHeader(int column, bool shift) {
    FullTrackRecordCollection selected;
    GetSelectedTracks(selected);
    m_model->BeginReset();
    const bool sorted = m_data.HeaderClick(column, shift);
    m_model->EndReset();
    if (!sorted) return;
    // Keep the selected tracks selected after the rows moved.
    clearSelection();
    if (!selected.empty()) {
        std::set<const FullTrackRecord*> keep;
        for (auto& r : selected) keep.insert(r.get());
        QItemSelection sel;
        for (int row = 0; row < m_data.GetItemCount(); ++row)
            if (keep.count(m_data.Records()[row].get()))
                sel.select(m_model->index(row, 0), m_model->index(row, TrackListModel::kColumnCount - 1));
        selectionModel()->select(sel, QItemSelectionModel::Select);
    }
    UpdateHeaderArrows();
    viewport()->update();
}

void CMainListCtrl::UpdateHeaderArrows() { m_model->HeaderChanged(); }

// Every row showing that track is redrawn, so a track listed twice updates both.
void CMainListCtrl::UpdateTrack(int trackID) {
    for (int row = 0; row < m_data.GetItemCount(); ++row)
        if (m_data.Records()[row]->track.ID == trackID) m_model->RowsChanged(row, row);
}

// Appends to out rather than replacing it, in row order rather than click order; rows past the
// record count are skipped.
void CMainListCtrl::GetSelectedTracks(FullTrackRecordCollection& out) const {
    if (!selectionModel()) return;
    QModelIndexList rows = selectionModel()->selectedRows();
    std::vector<int> idx;
    idx.reserve(rows.size());
    for (const auto& i : rows) idx.push_back(i.row());
    std::sort(idx.begin(), idx.end());
    for (int r : idx)
        if (r < m_data.GetItemCount()) out.push_back(m_data.Records()[r]);
}

// Returns false when the track is not listed; otherwise it makes the track the only selected row,
// scrolls to it and announces it.
bool CMainListCtrl::SelectTrack(int trackID) {
    const int row = m_data.FindTrack(trackID);
    if (row < 0) return false;
    const QModelIndex idx = m_model->index(row, 0);
    scrollTo(idx);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    AnnounceSelection();
    return true;
}

// Uses the topmost selected row. It posts AMSG_TrackSelectionChanged and emits
// trackSelectionChanged only when m_data.Announce accepts that track's id.
void CMainListCtrl::AnnounceSelection() {
    if (!selectionModel()) return;
    int first = -1;
    for (const auto& i : selectionModel()->selectedRows())
        if (first < 0 || i.row() < first) first = i.row();
    if (first < 0 || first >= m_data.GetItemCount()) return;
    if (!m_data.Announce(m_data.Records()[first]->track.ID)) return;
    if (m_api) m_api->PostMessage(AMSG_TrackSelectionChanged, 0, 0, true);
    emit trackSelectionChanged();
}

void CMainListCtrl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    AnnounceSelection();
}

// Delete is wrapped in a model reset because it can remove records from m_data while the view
// still holds their rows.
TrackListCommands::Result CMainListCtrl::RunCommand(int command) {
    if (!m_commands) return TrackListCommands::R_Failed;
    FullTrackRecordCollection selected;
    GetSelectedTracks(selected);
    const bool deleting = command == TrackListCommands::CMD_Delete;
    if (deleting) m_model->BeginReset();
    const auto result = m_commands->Run(command, selected, m_data);
    if (deleting) m_model->EndReset();
    if (result == TrackListCommands::R_Redraw) viewport()->update();
    return result;
}

// offset is the click's x measured from the cell's left edge; for example, a click 30 px into the
// rating cell passes 30 to RatingFromClick. A rating of 0 or less changes nothing.
void CMainListCtrl::ClickCell(int row, int column, int offset) {
    if (row < 0 || row >= m_data.GetItemCount()) return;
    const FullTrackRecordSP rec = m_data.Records()[row];
    if (column == 0 && m_commands) {
        m_commands->ControlsClick(offset, rec);
    } else if (column == 4 && m_sink) {
        const int rating = TrackListModel::RatingFromClick(offset);
        if (rating > 0) {
            m_sink->SetRating({rec}, rating);
            m_model->RowsChanged(row, row);
        }
    }
    AnnounceSelection();
}

void CMainListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The controls and rating cells take single clicks; a double click there is two of them.
    if (event->button() != Qt::LeftButton || !index.isValid() || index.column() == 0 || index.column() == 4) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // Any other left double-click plays the selection, which the first click has already set.
    RunCommand(TrackListCommands::CMD_Play);
}

void CMainListCtrl::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so the clicked row is already selected when ClickCell announces
    // it.
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (!idx.isValid()) return;
    const QRect cell = visualRect(idx);
    ClickCell(idx.row(), idx.column(), event->position().toPoint().x() - cell.left());
}

void CMainListCtrl::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    const QModelIndex idx = indexAt(event->position().toPoint());
    const int oldRow = m_hoverRow;
    // Only the controls and rating cells track the pointer; their row is redrawn on each move with
    // the new offset. Moving anywhere else clears the hover.
    if (idx.isValid() && (idx.column() == 0 || idx.column() == 4)) {
        m_hoverRow = idx.row();
        m_hoverColumn = idx.column();
        m_hoverOffset = event->position().toPoint().x() - visualRect(idx).left();
        m_model->RowsChanged(m_hoverRow, m_hoverRow);
    } else {
        m_hoverRow = m_hoverColumn = m_hoverOffset = -1;
    }
    // The previous row is redrawn as well when the pointer moved off it, provided the row still
    // exists.
    if (oldRow >= 0 && oldRow != m_hoverRow && oldRow < m_data.GetItemCount()) m_model->RowsChanged(oldRow, oldRow);
}

void CMainListCtrl::leaveEvent(QEvent* event) {
    QTableView::leaveEvent(event);
    // Clears the hover and redraws the row it was on.
    const int oldRow = m_hoverRow;
    m_hoverRow = m_hoverColumn = m_hoverOffset = -1;
    if (oldRow >= 0 && oldRow < m_data.GetItemCount()) m_model->RowsChanged(oldRow, oldRow);
}

void CMainListCtrl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift plays the chosen tracks next: the control cell's middle button, by key.
        if (event->modifiers() & Qt::ShiftModifier) {
            FullTrackRecordCollection chosen;
            GetSelectedTracks(chosen);
            if (m_sink && !chosen.empty()) m_sink->EnqueueAfter(chosen);
            return;
        }
        RunCommand(TrackListCommands::CMD_Play);
        return;
    // Backspace enqueues and Home opens properties, matching the [back] and [home] hints in the
    // context menu.
    case Qt::Key_Backspace: RunCommand(TrackListCommands::CMD_Enqueue); return;
    case Qt::Key_Home: RunCommand(TrackListCommands::CMD_Properties); return;
    case Qt::Key_Tab: {
        // Tab inverts the selection of every row.
        QItemSelection all(m_model->index(0, 0),
                           m_model->index(m_data.GetItemCount() - 1, TrackListModel::kColumnCount - 1));
        if (m_data.GetItemCount() > 0) selectionModel()->select(all, QItemSelectionModel::Toggle);
        return;
    }
    case Qt::Key_I:
        if (event->modifiers() & Qt::ControlModifier) {
            QItemSelection all(m_model->index(0, 0),
                               m_model->index(m_data.GetItemCount() - 1, TrackListModel::kColumnCount - 1));
            if (m_data.GetItemCount() > 0) selectionModel()->select(all, QItemSelectionModel::Toggle);
            return;
        }
        break;
    default: break;
    }
    const QString text = event->text();
    // Type-to-find: printable text without Ctrl or Alt builds a search string that resets after
    // more than 1000 ms without a key, so "a" then "b" within a second searches for "ab".
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_lastTypeMs > 1000) m_typed.clear();
        m_lastTypeMs = now;
        m_typed += text;
        // The first letter moves on from the current row; further letters refine the
        // match from the same row.
        int start = currentIndex().isValid() ? currentIndex().row() : -1;
        if (m_typed.size() > 1) start -= 1;
        const int row = m_data.FindTitle(start, m_typed.toStdString());
        if (row >= 0) {
            const QModelIndex idx = m_model->index(row, 0);
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(idx);
        }
        return;
    }
    // Any other key, arrows included, goes to the table's own handling.
    QTableView::keyPressEvent(event);
}

// Adds one checkable entry per column, its data set to 700 plus the column index so the picked
// column can be recovered; the range check drops anything else.
void CMainListCtrl::HeaderMenu(const QPoint& pos) {
    QMenu menu(this);
    for (int i = 0; i < TrackListModel::kColumnCount; ++i) {
        QAction* a = menu.addAction(QString::fromStdString(m_data.Text(TrackListModel::Column(i).titleId)));
        a->setCheckable(true);
        a->setChecked(!isColumnHidden(i));
        a->setData(700 + i);
    }
    QAction* chosen = menu.exec(horizontalHeader()->mapToGlobal(pos));
    if (!chosen) return;
    const int column = chosen->data().toInt() - 700;
    if (column < 0 || column >= TrackListModel::kColumnCount) return;
    if (isColumnHidden(column)) {
        setColumnHidden(column, false);
        // Shown again at its saved width, but at least 10 px, so a column saved with a width of 0
        // does not stay invisible.
        setColumnWidth(column, std::max(m_data.State(column).width, 10));
    } else {
        // The width is saved before hiding so that showing the column again restores it.
        m_data.State(column).width = columnWidth(column);
        setColumnHidden(column, true);
    }
}

// Each action carries its TrackListCommands id in its data. Single-track entries are disabled
// unless exactly one track is selected.
void CMainListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex idx = indexAt(event->pos());
    if (!idx.isValid()) return;
    FullTrackRecordCollection selected;
    GetSelectedTracks(selected);
    const bool one = selected.size() == 1;
    QMenu menu(this);
    menu.setFont(UiResources::GetFont(7));
    auto add = [](QMenu* m, const std::string& label, int cmd, bool enabled = true) {
        QAction* a = m->addAction(QString::fromStdString(label));
        a->setData(cmd);
        a->setEnabled(enabled);
        return a;
    };
    using C = TrackListCommands;
    add(&menu, Str(147, "Play") + " [enter]", C::CMD_Play)->setIcon(UiResources::GetIcon(49));
    add(&menu, Str(148, "Enqueue") + " [back]", C::CMD_Enqueue)->setIcon(UiResources::GetIcon(18));
    menu.addSeparator();
    add(&menu, Str(492, "Locate Album"), C::CMD_LocateAlbum, one && m_sectionViewer);
    add(&menu, Str(202, "Open Containing Folder"), C::CMD_OpenFolder, one);
    QMenu* adv = menu.addMenu(QString::fromStdString(Str(478, "Advanced")));
    add(adv, Str(147, "Play") + " (" + Str(472, "External player") + ")", C::CMD_ExternalPlay);
    // Only a program that offers enqueueing can take the files.
    add(adv, Str(148, "Enqueue") + " (" + Str(472, "External player") + ")", C::CMD_ExternalEnqueue,
        m_sink && m_sink->CanExternalEnqueue());
    QMenu* copy = menu.addMenu(QString::fromStdString(Str(203, "Copy To")));
    add(copy, Str(395, "Clipboard"), C::CMD_CopyToClipboard);
    add(copy, Str(396, "Folder"), C::CMD_CopyToFolder);
    if (m_commands && !m_commands->GetLastFolder().empty())
        add(copy, TrackListCommands::LastFolderLabel(Str(396, "Folder"), m_commands->GetLastFolder()),
            C::CMD_CopyToLastFolder);
    add(&menu, Str(204, "Copy Path"), C::CMD_CopyPath, one);
    menu.addSeparator();
    add(&menu, Str(511, "Read tags"), C::CMD_ReadTags);
    add(&menu, Str(512, "Write tags"), C::CMD_WriteTags);
    QMenu* fromName = menu.addMenu(QString::fromStdString(Str(513, "Get tags from filename")));
    add(fromName, Str(322, "Manually"), C::CMD_TagsFromNameManually);
    fromName->addSeparator();
    const auto& namePatterns = FileNameParser::AutomaticPatterns();
    // A pattern gets an entry only while its command id stays within CMD_TagsFromNameFirst to
    // CMD_TagsFromNameLast; any patterns beyond that get none.
    for (int n = 0; n < static_cast<int>(namePatterns.size()) && C::CMD_TagsFromNameFirst + n <= C::CMD_TagsFromNameLast; ++n)
        add(fromName, namePatterns[n], C::CMD_TagsFromNameFirst + n);
    QMenu* renamer = menu.addMenu(QString::fromStdString(Str(205, "Renamer")));
    add(renamer, Str(322, "Manually"), C::CMD_RenameManually);
    renamer->addSeparator();
    const auto& renamePatterns = FileNameParser::RenamerPatterns();
    for (int n = 0; n < static_cast<int>(renamePatterns.size()) && C::CMD_RenameFirst + n <= C::CMD_RenameLast; ++n)
        add(renamer, renamePatterns[n], C::CMD_RenameFirst + n);
    QMenu* cases = menu.addMenu(QString::fromStdString(Str(473, "Change case")));
    // The four case modes, 0 to 3, map to consecutive command ids.
    for (int mode = 0; mode <= 3; ++mode) add(cases, TextCase::MenuText(mode), C::CMD_ChangeCaseFirst + mode);
    QMenu* loudness = menu.addMenu(QString::fromStdString(Str(574, "Scan loudness")));
    loudness->setObjectName(QStringLiteral("scanLoudnessMenu"));
    add(loudness, Str(575, "Selected tracks"), C::CMD_ScanLoudness);
    add(loudness, Str(576, "Whole albums"), C::CMD_ScanAlbumLoudness);
    menu.addSeparator();
    add(&menu, Str(206, "Delete"), C::CMD_Delete);
    menu.addSeparator();
    add(&menu, Str(102, "Export Selected Lines"), C::CMD_ExportSelected);
    add(&menu, Str(104, "Export All"), C::CMD_ExportAll);
    menu.addSeparator();
    // Information providers for the first selected track.
    InfoProviderMenu providers(selected.empty() ? nullptr : m_api);
    providers.Add(menu, {IRK_Lyrics, IRK_Tablatures});
    if (!providers.Empty()) menu.addSeparator();
    // The web-service links of tracks (the shared menu 7); they run for one selected track.
    MenuManager* menus = m_api ? MenuManager::Get(*m_api) : nullptr;
    if (menus) {
        QMenu* services = menu.addMenu(QString::fromStdString(Str(415, "Services")));
        PlayControlQMenu::Fill(*services, menus->GetMenu(MenuManager::MENU_TrackServices));
    }
    QMenu* rating = menu.addMenu(QString::fromStdString(Str(115, "Rating")));
    if (menus) PlayControlQMenu::Fill(*rating, menus->GetMenu(MenuManager::MENU_Rating));
    // Without a menu manager the rating menu falls back to six entries for 0 to 5 stars; an empty
    // star label becomes, for example, "3 *".
    for (int stars = 0; !menus && stars <= 5; ++stars) {
        std::string label = m_api ? m_api->GetStringForStars(stars) : std::string();
        if (label.empty()) label = std::to_string(stars) + " *";
        add(rating, label, C::CMD_RatingFirst + stars);
    }
    menu.addSeparator();
    add(&menu, Str(195, "Properties") + " [home]", C::CMD_Properties)->setIcon(UiResources::GetIcon(53));
    QAction* chosen = menu.exec(event->globalPos());
    // Actions without data run nothing.
    if (!chosen || !chosen->data().isValid()) return;
    const int command = chosen->data().toInt();
    // Dispatch order: an information provider request first, then a web-service command, then the
    // track list commands.
    if (!selected.empty() && providers.Request(command, *selected.front())) return;
    ServicesRegistrationSrv* links = menus ? m_api->GetServicesRegistrationSrv() : nullptr;
    if (links && command >= MenuManager::CMD_ServicesFirst &&
        command < MenuManager::CMD_ServicesFirst + links->GetServicesCount()) {
        // A service command with no track or several tracks selected does nothing.
        if (selected.size() == 1) {
            const FullTrackRecord& t = *selected.front();
            links->Execute(command - MenuManager::CMD_ServicesFirst, t.artist.name, t.album.name, t.track.name);
        }
        return;
    }
    RunCommand(command);
}
