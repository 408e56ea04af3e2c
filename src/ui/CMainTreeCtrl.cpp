/*
 * Drives the section tree widget: SectionTreeItemModel shows the SectionTree held in m_tree, and
 * this class turns selection, keys, context-menu choices and file drops into SectionTree or
 * SectionTreeCommands calls. Selection changes are announced through SendNotice, either at once or
 * after a delay that SectionTree::NoticeDelay picks, and not while Reset rebuilds the model.
 * Commands and re-tagging need a sink: the ApiTreeSink made when an api is given, or the one
 * passed to SetCommandSink, which takes its place; with neither they fail. Typed characters build
 * a prefix that a short timer looks for among the visible rows and a longer one clears.
 */
#include "ui/CMainTreeCtrl.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include "core/AppMessages.h"
#include "core/OptionTable.h"
#include "core/Qlog.h"
#include "app/PrgAPI.h"
#include "app/ServicesRegistrationSrv.h"
#include "info/IInfoProvider.h"
#include "info/InfoDownloadManager.h"
#include "info/LocalPictureManager.h"
#include "library/SQLManager.h"
#include "ui/ApiTreeSink.h"
#include "ui/InfoProviderMenu.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/SectionTreeDelegate.h"
#include "ui/SectionTreeItemModel.h"
#include "ui/UiResources.h"

namespace {

// Default colours in the order of the ICtrlColors indexes; entry 1, "TextBk1", also paints the
// empty area of the viewport in ApplyBackground.
const std::vector<CtrlColorEntry> kTreeColors = {
    {"Text", 0x000000},     {"TextBk1", 0xffffff},    {"TextBk2", 0xf0f0f0},
    {"TextSub", 0x808080},  {"TextSubBk1", 0xffffff}, {"TextSubBk2", 0xf0f0f0},
    {"TextSel", 0xffffff},  {"TextSelBk1", 0xdc0f0f}, {"TextSelBk2", 0xa00a0a},
};

}  // namespace

// Without an api the tree gets an empty TextSource and m_sink stays null, so RunCommand fails and
// DropFiles returns 0 until SetCommandSink is called. The colour set is given ApplyBackground as
// its callback, so a colour change can repaint the background.
CMainTreeCtrl::CMainTreeCtrl(SQLManager* sql, PrgAPI* api, QWidget* parent)
    : QTreeView(parent),
      m_api(api),
      m_sql(sql),
      m_tree(sql, api ? SectionTree::TextSource([api](int id) { return api->GetString(id); })
                      : SectionTree::TextSource()),
      m_colors(kTreeColors, [this](int) { ApplyBackground(); }) {
    // Parented to this view, so Qt deletes the model together with the widget.
    m_model = new SectionTreeItemModel(m_tree, this);
    setModel(m_model);
    setItemDelegate(new SectionTreeDelegate(this));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // DropOnly: files can be dropped onto nodes, but nodes cannot be dragged out of the tree.
    setDragDropMode(QAbstractItemView::DropOnly);
    // Load a node's groups as soon as it opens, whether the user or the program opened it.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& idx) {
        if (m_model->canFetchMore(idx)) m_model->fetchMore(idx);
    });
    // Paints the background with the default colours before any skin sets them.
    ApplyBackground();
    // m_clock measures the gaps between selection changes, which NoticeDelay turns into a delay.
    m_clock.start();
    m_noticeTimer.setSingleShot(true);
    // Single-shot and restarted on each change, so a quick run of selections gives one notice
    // after the last of them.
    connect(&m_noticeTimer, &QTimer::timeout, this, &CMainTreeCtrl::SendNotice);
    m_typeFindTimer.setSingleShot(true);
    // The search runs 100 ms after the last key and the prefix is cleared 1000 ms after it, so
    // keys typed less than a second apart extend one prefix.
    connect(&m_typeFindTimer, &QTimer::timeout, this, &CMainTreeCtrl::TypeAheadFind);
    m_typeClearTimer.setSingleShot(true);
    connect(&m_typeClearTimer, &QTimer::timeout, this, [this] { m_typed.clear(); });
    if (api) {
        m_ownSink = std::make_unique<ApiTreeSink>(api);
        m_sink = m_ownSink.get();
    }
}

CMainTreeCtrl::~CMainTreeCtrl() = default;

void CMainTreeCtrl::ApplyBackground() {
    // The area below the last node takes the first row's colour, so a dark skin has no
    // white block under a short tree.
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Color(1));
    viewport()->setPalette(pal);
    viewport()->update();
}

void CMainTreeCtrl::SetCommandSink(SectionTreeCommands::Sink* sink) { m_sink = sink; }

// CtrlColor keeps red in the low byte, then green, then blue: 0x0000ff gives QColor(255, 0, 0).
QColor CMainTreeCtrl::Color(int index) const {
    const CtrlColor c = m_colors.GetCtrlColor(index);
    return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

// Returns an empty string without an api or a picture manager, and for any node that is not an
// artist or album node. The static casts rely on GetType matching the node's class.
std::string CMainTreeCtrl::PicturePath(const TreeNode& node) const {
    if (!m_api) return {};
    LocalPictureManager* pics = m_api->GetLocalPictureManager();
    if (!pics) return {};
    std::string path;
    if (node.GetType() == ST_Artist) {
        const ArtistRecord& artist = static_cast<const ArtistNode&>(node).GetRecord()->artist;
        path = pics->GetMainArtistPicture(artist);
        // No picture yet: ask for one once per artist in this run; it comes back with
        // AMSG_PictureChanged.
        if (path.empty() && m_pictureAsked.insert(artist.ID).second)
            if (InfoDownloadManager* dm = m_api->GetInfoDownloadManager())
                dm->RequestArtistPic(artist, nullptr, false, false);
    } else if (node.GetType() == ST_Album || node.GetType() == ST_AlbumByName) {
        const FullAlbumRecord& album = *static_cast<const AlbumNode&>(node).GetRecord();
        path = pics->GetMainAlbumPicture(album);
        // Albums are stored negated so an album and an artist with the same number keep separate
        // entries: artist 5 is stored as 5, album 5 as -5.
        if (path.empty() && m_pictureAsked.insert(-album.album.ID).second)
            if (InfoDownloadManager* dm = m_api->GetInfoDownloadManager())
                dm->RequestAlbumPic(album.album, album.artist.name.c_str(), nullptr, false, false);
    }
    return path;
}

TreeNode* CMainTreeCtrl::SelectedNode() const {
    // The selection, not the current item: a mouse press moves the current item before it
    // selects, and the keyboard selects before it moves.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With nothing selected, for example after a reset that found no node, callers get null, which
    // GetSelectedType reports as ST_Tracks and GetSelectedFilter as the base filter.
    if (selected.isEmpty() || !selected.front().isValid()) return nullptr;
    return m_model->Node(selected.front());
}

QModelIndex CMainTreeCtrl::IndexOf(const TreeNode* node) const { return m_model->IndexOf(node); }

// A node that the model cannot find is ignored. Ancestors are expanded first so the row is shown
// before scrollTo; each expand may load that level's children through the expanded signal.
// setCurrentIndex also selects the row in single-selection mode, which starts the notice.
void CMainTreeCtrl::SelectNode(TreeNode* node) {
    const QModelIndex idx = m_model->IndexOf(node);
    if (!idx.isValid()) return;
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent()) expand(p);
    setCurrentIndex(idx);
    scrollTo(idx);
}

// Remembers the selected node and the scroll position, rebuilds m_tree inside the model's reset
// bracket, then restores what it can. m_resetting keeps selectionChanged quiet while the model is
// empty and refilled.
void CMainTreeCtrl::Reset() {
    TreeNode* selected = SelectedNode();
    const int scrollPos = verticalScrollBar()->value();
    m_resetting = true;
    m_model->BeginReset();
    TreeNode* found = m_tree.Reset(selected);
    m_model->EndReset();
    m_resetting = false;
    if (found) {
        SelectNode(found);
        // Expanded too, so the children of the kept node are loaded and shown again.
        expand(m_model->IndexOf(found));
    } else if (scrollPos > 0) {
        TRACE("@3 CMainTreeCtrl::Reset. Locate using scrollPos\r\n");
        verticalScrollBar()->setValue(scrollPos);
        // The top visible row; the row below it becomes current, which now announces a section
        // since m_resetting is false again.
        const QModelIndex first = indexAt(QPoint(1, 1));
        const QModelIndex below = first.isValid() ? indexBelow(first) : QModelIndex();
        if (below.isValid()) setCurrentIndex(below);
    } else {
        TRACE("@3 CMainTreeCtrl::Reset. No location\r\n");
    }
    viewport()->update();
}

void CMainTreeCtrl::ReloadStrings() {
    // The texts are made as the items are drawn and their tool tips asked for.
    const int rows = m_model->rowCount(QModelIndex());
    // Only the top-level rows are marked changed, and only when there are any, since zero rows
    // would give an invalid range; the viewport update repaints the open children.
    if (rows > 0) emit m_model->dataChanged(m_model->index(0, 0, {}), m_model->index(rows - 1, 0, {}));
    viewport()->update();
}

// Without reset only a repaint happens; the tree's nodes and the selection stay as they are.
void CMainTreeCtrl::Refresh(bool reset) {
    if (reset) Reset();
    viewport()->update();
}

void CMainTreeCtrl::SetStyle(int style) {
    m_tree.SetStyle(style);
    // Rows change height: let the view measure them again (it scrolls by items, so the
    // position stays on the same item).
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void CMainTreeCtrl::SetFilter(int filter) {
    // Without an api the new-tracks window falls back to 7 days.
    m_tree.SetFilter(filter, m_api ? m_api->GetOption(OPT_GEN_NewTracksDays) : 7);
}

int CMainTreeCtrl::GetSelectedType() const {
    const TreeNode* n = SelectedNode();
    return n ? n->GetType() : ST_Tracks;
}

namespace {
// True only when n is a node of exactly that type with a non-null record. rec is written whenever
// the type matches, so a matching node with a null record leaves rec null and returns false.
template <class NodeT, class Rec>
bool Selected(const TreeNode* n, int type, Rec& rec) {
    if (!n || n->GetType() != type) return false;
    rec = static_cast<const NodeT*>(n)->GetRecord();
    return rec != nullptr;
}
}  // namespace

bool CMainTreeCtrl::GetSelectedArtist(FullArtistRecordSP& rec) const { return Selected<ArtistNode>(SelectedNode(), ST_Artist, rec); }
// ST_AlbumByName nodes are AlbumNodes too, but they fail here because only ST_Album matches.
bool CMainTreeCtrl::GetSelectedAlbum(FullAlbumRecordSP& rec) const { return Selected<AlbumNode>(SelectedNode(), ST_Album, rec); }
bool CMainTreeCtrl::GetSelectedGenre(GenreRecordSP& rec) const { return Selected<GenreNode>(SelectedNode(), ST_Genre, rec); }
bool CMainTreeCtrl::GetSelectedCollection(CollectionRecordSP& rec) const {
    return Selected<CollectionNode>(SelectedNode(), ST_Collection, rec);
}
bool CMainTreeCtrl::GetSelectedYear(YearRecordSP& rec) const { return Selected<YearNode>(SelectedNode(), ST_Year, rec); }
bool CMainTreeCtrl::GetSelectedMonth(MonthAddedRecordSP& rec) const {
    return Selected<MonthAddedNode>(SelectedNode(), ST_MonthAdded, rec);
}

bool CMainTreeCtrl::SelectSection(const FullTrackRecord& track, int type) {
    TreeNode* node = m_tree.FindSection(track, type);
    // False when the tree has no node of that type for the track; the selection is then left as it
    // was.
    if (!node) return false;
    SelectNode(node);
    // Chosen by the program, not by quick keys: whoever asked acts on the new section
    // next, so it hears of it now rather than after the quiet time.
    if (m_noticeTimer.isActive()) {
        m_noticeTimer.stop();
        SendNotice();
    }
    return true;
}

void CMainTreeCtrl::GetSelectedFilter(TracksFilter& filter) const {
    const TreeNode* n = SelectedNode();
    if (n)
        m_tree.BuildFilter(n, filter);
    else
        filter = m_tree.GetBaseFilter();
}

// SetStyle goes through this widget so the rows are measured again; the other settings go straight
// to m_tree, and nothing here calls Reset.
void CMainTreeCtrl::LoadOptions(PrgAPI& api) {
    m_tree.SetMode(api.GetOption(OPT_TREE_Mode));
    m_tree.SetItemGrouping(api.GetOption(OPT_TREE_ItemGrouping) != 0);
    m_tree.SetMinTracks(api.GetOption(OPT_TREE_MinNumTracks));
    SetStyle(api.GetOption(OPT_TREE_Style));
    m_tree.SetSortOption(ST_Artist, api.GetOption(OPT_TREE_ArtistSort));
    m_tree.SetSortOption(ST_Album, api.GetOption(OPT_TREE_AlbumSort));
    m_tree.SetSortOption(ST_Genre, api.GetOption(OPT_TREE_GenreSort));
    m_tree.SetSortOption(ST_Collection, api.GetOption(OPT_TREE_CollectionSort));
    m_tree.SetSortOption(ST_Year, api.GetOption(OPT_TREE_YearSort));
    m_tree.SetSortOption(ST_MonthAdded, api.GetOption(OPT_TREE_MonthSort));
    m_tree.SetFilter(api.GetOption(OPT_TREE_Filter), api.GetOption(OPT_GEN_NewTracksDays));
}

// Mirrors LoadOptions; the new-tracks days option is only read here, never written.
void CMainTreeCtrl::SaveOptions(PrgAPI& api) const {
    api.SetOption(OPT_TREE_Mode, m_tree.GetMode());
    api.SetOption(OPT_TREE_ItemGrouping, m_tree.GetItemGrouping() ? 1 : 0);
    api.SetOption(OPT_TREE_MinNumTracks, m_tree.GetMinTracks());
    api.SetOption(OPT_TREE_Style, m_tree.GetStyle());
    api.SetOption(OPT_TREE_ArtistSort, m_tree.GetSortOption(ST_Artist));
    api.SetOption(OPT_TREE_AlbumSort, m_tree.GetSortOption(ST_Album));
    api.SetOption(OPT_TREE_GenreSort, m_tree.GetSortOption(ST_Genre));
    api.SetOption(OPT_TREE_CollectionSort, m_tree.GetSortOption(ST_Collection));
    api.SetOption(OPT_TREE_YearSort, m_tree.GetSortOption(ST_Year));
    api.SetOption(OPT_TREE_MonthSort, m_tree.GetSortOption(ST_MonthAdded));
    api.SetOption(OPT_TREE_Filter, m_tree.GetFilter());
}

void CMainTreeCtrl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // The base call runs first so SelectedNode already returns the new node when the notice goes
    // out.
    QTreeView::selectionChanged(selected, deselected);
    // Announced once the selection holds the new node, however it was chosen.
    if (m_resetting) return;
    const qint64 now = m_clock.elapsed();
    // m_lastChange starts at -100000 ms, so the first change is measured against a gap of more
    // than 100 seconds.
    const int delay = SectionTree::NoticeDelay(now, m_lastChange);
    m_lastChange = now;
    // A delay of 0 cancels any pending notice and announces at once; otherwise the timer restarts,
    // pushing back a notice that was already waiting.
    if (delay == 0) {
        m_noticeTimer.stop();
        SendNotice();
    } else {
        m_noticeTimer.start(delay);
    }
}

void CMainTreeCtrl::SendNotice() {
    // The bus message needs an api; the Qt signal is sent in every case.
    if (m_api) m_api->SendMessage(AMSG_SectionChanged, 0, 0);
    emit sectionChanged();
}

// Walks the visible rows top to bottom through indexBelow, so children of collapsed nodes are
// skipped; current holds the position of the current row, or -1 when it is not among them. A
// result of -1 leaves the current row unchanged.
void CMainTreeCtrl::TypeAheadFind() {
    if (m_typed.isEmpty()) return;
    std::vector<std::string> texts;
    std::vector<QModelIndex> indexes;
    int current = -1;
    const QModelIndex cur = currentIndex();
    for (QModelIndex i = m_model->index(0, 0, {}); i.isValid(); i = indexBelow(i)) {
        if (i == cur) current = static_cast<int>(indexes.size());
        texts.push_back(m_model->Node(i)->GetText());
        indexes.push_back(i);
    }
    const int found = SectionTree::FindByPrefix(texts, current, m_typed.toStdString());
    if (found >= 0) {
        // Moving the current row selects it, so a found match starts the usual delayed notice.
        setCurrentIndex(indexes[found]);
        scrollTo(indexes[found]);
    }
}

// Enter, Backspace, Home and Insert map to command keys and run on the selected node; the event is
// accepted even with nothing selected. Printable text without Ctrl or Alt extends the typed
// prefix; any other key, such as the arrows, goes to QTreeView.
void CMainTreeCtrl::keyPressEvent(QKeyEvent* event) {
    int key = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = SectionTreeCommands::KeyEnter; break;
    case Qt::Key_Backspace:
        if (!m_typed.isEmpty()) {
            // While typing, Backspace edits the typed text.
            m_typed.chop(1);
            // Both timers restart, so the shortened prefix is searched again and kept for another
            // second.
            m_typeFindTimer.start(100);
            m_typeClearTimer.start(1000);
            return;
        }
        key = SectionTreeCommands::KeyBackspace;
        break;
    case Qt::Key_Home: key = SectionTreeCommands::KeyHome; break;
    case Qt::Key_Insert: key = SectionTreeCommands::KeyInsert; break;
    default: break;
    }
    if (key != 0) {
        if (TreeNode* n = SelectedNode()) RunCommand(SectionTreeCommands::CommandForKey(key), n);
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_typed += text;
        m_typeFindTimer.start(100);
        m_typeClearTimer.start(1000);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// A SectionTreeCommands is built for each call over m_tree, m_sql and the sink. R_Refresh rebuilds
// through Reset, which tries to keep the selected node.
SectionTreeCommands::Result CMainTreeCtrl::RunCommand(int command, TreeNode* node) {
    if (!node) node = SelectedNode();
    if (!node || !m_sink) return SectionTreeCommands::R_Failed;
    SectionTreeCommands cmds(m_tree, m_sql, *m_sink);
    const auto result = cmds.Run(command, node);
    if (result == SectionTreeCommands::R_Refresh) Refresh(true);
    return result;
}

// A right click on empty space shows no menu. setCurrentIndex selects the clicked row before the
// menu opens, so that row's section is announced as usual.
void CMainTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex idx = indexAt(event->pos());
    if (!idx.isValid()) {
        TRACE("@3 CMainTreeCtrl::OnRButtonUp. Empty Space\r\n");
        return;
    }
    setCurrentIndex(idx);
    TreeNode* node = m_model->Node(idx);
    auto text = [this](int id, const char* fallback) {
        return QString::fromStdString(PrgAPI::StringOr(m_api, id, fallback));
    };
    QMenu menu(this);
    menu.setFont(UiResources::GetFont(7));
    auto add = [&](QMenu* m, const QString& label, int cmd, int icon) {
        QAction* a = m->addAction(label);
        a->setData(cmd);
        if (icon >= 0) a->setIcon(UiResources::GetIcon(icon));
        return a;
    };
    // The bracketed key names the shortcut that keyPressEvent maps to the same command.
    add(&menu, QStringLiteral("%1 [%2]").arg(text(147, "Play"), QStringLiteral("enter")), SectionTreeCommands::CMD_Play, 49);
    add(&menu, QStringLiteral("%1 [%2]").arg(text(148, "Enqueue"), QStringLiteral("back")), SectionTreeCommands::CMD_Enqueue, 18);
    menu.addSeparator();
    add(&menu, QStringLiteral("%1 [%2]").arg(text(430, "Insert Random Tracks"), QStringLiteral("insert")),
        SectionTreeCommands::CMD_InsertRandom, -1);
    const int type = node->GetType();
    InfoProviderMenu providers(m_api);
    if ((type == ST_Artist || type == ST_Album) && m_api) {
        menu.addSeparator();
        if (type == ST_Artist)
            providers.Add(menu, {IRK_ArtistInfo, IRK_ArtistPicture});
        else
            providers.Add(menu, {IRK_AlbumInfo, IRK_AlbumPicture});
        if (!providers.Empty()) menu.addSeparator();
    }
    MenuManager* menus = m_api ? MenuManager::Get(*m_api) : nullptr;
    if ((type == ST_Artist || type == ST_Album) && menus) {
        // The web-service links of artists or albums (the shared menus 9 and 8).
        if (providers.Empty()) menu.addSeparator();
        QMenu* services = menu.addMenu(UiResources::GetIcon(54), text(415, "Services"));
        PlayControlQMenu::Fill(*services, menus->GetMenu(type == ST_Artist ? MenuManager::MENU_ArtistServices
                                                                            : MenuManager::MENU_AlbumServices));
        menu.addSeparator();
    }
    if (type == ST_Artist || type == ST_Album) {
        // With no api neither earlier block ran, so this separator divides the rating part from
        // Insert Random Tracks.
        if (providers.Empty() && !menus) menu.addSeparator();
        QMenu* rating = menu.addMenu(text(115, "Rating"));
        if (type == ST_Album) rating->setIcon(UiResources::GetIcon(36));
        if (menus) PlayControlQMenu::Fill(*rating, menus->GetMenu(MenuManager::MENU_Rating));
        // Without the shared menus the rating items are built here: six entries for 0 to 5 stars,
        // commands CMD_RatingFirst to CMD_RatingFirst + 5, with a label such as "3 *" when no text
        // is found.
        for (int stars = 0; !menus && stars <= 5; ++stars) {
            std::string label = m_api ? m_api->GetStringForStars(stars) : std::string();
            if (label.empty()) label = std::to_string(stars) + " *";
            add(rating, QString::fromStdString(label), SectionTreeCommands::CMD_RatingFirst + stars, -1);
        }
        add(&menu, QStringLiteral("%1 [%2]").arg(text(195, "Properties"), QStringLiteral("home")),
            SectionTreeCommands::CMD_Properties, 53);
    }
    QAction* chosen = menu.exec(event->globalPos());
    // Nothing chosen, or an action without data such as a submenu title, ends here without a
    // command.
    if (!chosen || !chosen->data().isValid()) return;
    const int command = chosen->data().toInt();
    // Provider entries are tried first; Request returns true when it handled the command.
    if (type == ST_Artist && providers.Request(command, static_cast<ArtistNode*>(node)->GetRecord()->artist))
        return;
    if (type == ST_Album && providers.Request(command, *static_cast<AlbumNode*>(node)->GetRecord())) return;
    ServicesRegistrationSrv* links = menus ? m_api->GetServicesRegistrationSrv() : nullptr;
    // Only when the shared menus exist, which needs an api. Service commands fill the range from
    // CMD_ServicesFirst up to, not including, CMD_ServicesFirst plus the service count:
    // CMD_ServicesFirst + 2 runs service 2.
    if (links && command >= MenuManager::CMD_ServicesFirst &&
        command < MenuManager::CMD_ServicesFirst + links->GetServicesCount()) {
        if (type == ST_Artist) {
            links->Execute(command - MenuManager::CMD_ServicesFirst,
                           static_cast<ArtistNode*>(node)->GetRecord()->artist.name, "", "");
        } else if (type == ST_Album) {
            const FullAlbumRecord& a = *static_cast<AlbumNode*>(node)->GetRecord();
            links->Execute(command - MenuManager::CMD_ServicesFirst, a.artist.name, a.album.name, "");
        }
        return;
    }
    // The rest (play, enqueue, random tracks, rating, properties) run on the clicked node, not on
    // whatever was selected before.
    RunCommand(command, node);
}

void CMainTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted on entry; dragMoveEvent then narrows this to positions
    // over a node.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() && indexAt(event->position().toPoint()).isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

int CMainTreeCtrl::DropFiles(const std::vector<std::string>& paths, TreeNode* node) {
    // Returns 0 without a node or a sink, otherwise whatever RetagFiles returns.
    if (!node || !m_sink) return 0;
    SectionTreeCommands cmds(m_tree, m_sql, *m_sink);
    return cmds.RetagFiles(paths, node);
}

void CMainTreeCtrl::dropEvent(QDropEvent* event) {
    const QModelIndex idx = indexAt(event->position().toPoint());
    // A drop over empty space is not accepted and does nothing.
    if (!idx.isValid()) return;
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    DropFiles(paths, m_model->Node(idx));
}
