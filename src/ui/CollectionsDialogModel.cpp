/*
 * The logic behind the collections dialog, kept apart from the widgets. Load reads the collection
 * records from the SQL manager into m_rows, and the list draws from Row, RowTitle and RowDetails.
 * ContextMenu builds the enabled state of each command from the row under the mouse and the
 * selection. RunCommand maps a command to its action and tells the caller whether to reload the
 * rows, redraw them or do nothing. The commands that open a chooser or box copy records or keep
 * IDs first, because announcing changes can reload m_rows underneath them.
 */
#include "ui/CollectionsDialogModel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "collections/CollectionManager.h"
#include "core/AppMessages.h"
#include "core/Qlog.h"
#include "core/TextFormat.h"
#include "app/ActionManager.h"
#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "library/DataRecordsXmlSerializer.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "ui/TrackListModel.h"

namespace fs = std::filesystem;

// Pairs of description and pattern separated by '|', ending with an empty pair.
const char* const CollectionsDialogModel::kFileFilter =
    "Track Collection Files (*.xtc)|*.xtc|Xml Files (*.xml)|*.xml|All Files (*.*)|*.*||";
const char* const CollectionsDialogModel::kFileExtension = "xtc";

namespace {

std::string DateText(const DbDateTime& date, std::time_t now) {
    // A zero date becomes an empty string. Any other date is formatted relative to now.
    if (date.IsZero()) return std::string();
    return PrgAPI::FormatDateRelative(date.ToTimeT(), now);
}

}  // namespace

CollectionsDialogModel::CollectionsDialogModel(PrgAPI& api) : m_api(api) {}

bool CollectionsDialogModel::Load() {
    // The rows are cleared first, so a failed load leaves the list empty rather than stale.
    m_rows.clear();
    SQLManager* sql = m_api.GetSQLManager();
    if (!sql) return false;
    CollectionRecordCollection rows;
    if (!sql->GetCollectionGroups(rows, TracksFilter(), true)) {
        TRACE("@1 CCollectionsDlg::Load. Cannot read the collections\r\n");
        return false;
    }
    for (CollectionRecordSP& r : rows)
        if (r) m_rows.push_back(std::move(r));
    return true;
}

// Any out-of-range row, including negative ones, gives nullptr.
const CollectionRecord* CollectionsDialogModel::Row(int row) const {
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)].get() : nullptr;
}

// Returns the first row with that ID, or -1 when no row has it.
int CollectionsDialogModel::FindRow(int collectionID) const {
    for (int i = 0; i < RowCount(); ++i)
        if (m_rows[static_cast<size_t>(i)]->ID == collectionID) return i;
    return -1;
}

bool CollectionsDialogModel::IsUpdating(int collectionID) const {
    // Asking must not make the manager: without one nothing is being updated.
    return m_api.HasCollectionManager() && m_api.GetCollectionManager()->IsCollectionUpdating(collectionID);
}

std::string CollectionsDialogModel::RowTitle(int row) const {
    const CollectionRecord* c = Row(row);
    if (!c) return std::string();
    // Collections being updated get a bracketed prefix in front of the title.
    const std::string prefix =
        IsUpdating(c->ID) ? TextFormat::Printf("[%s] - ", m_api.GetString(411).c_str()) : std::string();
    // The serial is printed as eight hex digits, for example 0x0000ABCD.
    return TextFormat::Printf("%s%s (%s) | %s: '%s' [0x%.8X])", prefix.c_str(), c->name.c_str(),
                              m_api.GetStringForCollectionType(c->type).c_str(), m_api.GetString(106).c_str(),
                              c->location.c_str(), static_cast<unsigned int>(c->serial));
}

std::string CollectionsDialogModel::RowDetails(int row, std::time_t now) const {
    const CollectionRecord* c = Row(row);
    if (!c) return std::string();
    // A negative track count is shown as 0. The size and duration sums are scaled to one decimal
    // place.
    return TextFormat::Printf("%s: %s | %s: %s | %s: %d | %s: %2.1f Mb | %s: %2.1f h", m_api.GetString(114).c_str(),
                  DateText(c->dateAdded, now).c_str(), m_api.GetString(119).c_str(),
                  DateText(c->dateUpdated, now).c_str(), m_api.GetString(219).c_str(), std::max(0, c->trackCount),
                  m_api.GetString(107).c_str(), c->sumSize / 1024.0, m_api.GetString(109).c_str(),
                  c->sumDuration / 3600.0);
}

// The text shown when the list has no rows.
std::string CollectionsDialogModel::EmptyText() const { return m_api.GetString(418); }

std::string CollectionsDialogModel::SummaryText(const std::vector<int>& selected) const {
    // Sums in 64 bits: a few large collections pass the range of their per-row counters.
    int count = 0;
    int64_t tracks = 0, kib = 0, seconds = 0;
    const auto add = [&](const CollectionRecord& c) {
        ++count;
        tracks += std::max(0, c.trackCount);
        kib += c.sumSize;
        seconds += c.sumDuration;
    };
    // An empty selection means all rows. Otherwise invalid row numbers are skipped, and duplicates
    // are counted each time they appear.
    if (selected.empty()) {
        for (const CollectionRecordSP& c : m_rows) add(*c);
    } else {
        for (int row : selected)
            if (const CollectionRecord* c = Row(row)) add(*c);
    }
    return TextFormat::Printf(
        "<b>%s</b> (%s:<b> %d</b> | %s:<b> %lld</b> | %s:<b> %2.1f Mb</b> | %s:<b> %2.1f h</b>)",
        TextFormat::HtmlEscaped(m_api.GetString(356)).c_str(), TextFormat::HtmlEscaped(m_api.GetString(152)).c_str(),
        count, TextFormat::HtmlEscaped(m_api.GetString(219)).c_str(), static_cast<long long>(tracks),
        TextFormat::HtmlEscaped(m_api.GetString(107)).c_str(), static_cast<double>(kib) / 1024.0,
        TextFormat::HtmlEscaped(m_api.GetString(109)).c_str(), static_cast<double>(seconds) / 3600.0);
}

// The same icon the track list uses for that collection kind.
int CollectionsDialogModel::KindIcon(int kind) {
    return TrackListModel::CollectionIcon(kind);
}

// The kinds that can be rescanned: local folder, network folder and removable storage.
bool CollectionsDialogModel::IsUpdatable(int kind) {
    return kind == CollectionManager::CT_LocalFolder || kind == CollectionManager::CT_NetFolder ||
           kind == CollectionManager::CT_RemovableStorage;
}

MenuEntries CollectionsDialogModel::ContextMenu(int rowUnderMouse, const std::vector<int>& selected) const {
    const CollectionRecord* under = Row(rowUnderMouse);
    // Update and Quick update depend on the row under the mouse, not on the selection, so a mixed
    // selection can still offer them. UpdateSelected filters the kinds again.
    const bool updatable = under && IsUpdatable(under->type);
    const auto item = [](int command, std::string text, bool enabled) {
        MenuEntry e;
        e.command = command;
        e.text = std::move(text);
        e.enabled = enabled;
        return e;
    };
    MenuEntry separator;
    separator.kind = MenuEntry::Separator;
    return {
        item(CMD_AddCollection, m_api.GetString(295), true),
        item(CMD_QuickUpdate, TextFormat::Printf("%s (%s)", m_api.GetString(293).c_str(), m_api.GetString(145).c_str()),
             updatable),
        item(CMD_Update, m_api.GetString(293), updatable),
        item(CMD_Rename, m_api.GetString(366), selected.size() == 1),
        separator,
        item(CMD_Remove, m_api.GetString(294), under != nullptr),
        separator,
        item(CMD_ImportVirtualTracks, m_api.GetString(420), true),
        item(CMD_ExportVirtualTracks, m_api.GetString(421), true),
    };
}

// Outcome::NotHandled leaves unknown commands to the caller. Reload asks for Load again after
// collections were added, renamed or removed. Redraw is enough when updates were only queued.
CollectionsDialogModel::Outcome CollectionsDialogModel::RunCommand(int command, const std::vector<int>& selected) {
    switch (command) {
        case CMD_AddCollection:
        case IDC_AddFiles: return AddCollection() ? Outcome::Reload : Outcome::Nothing;
        case IDC_UpdateLocal: return UpdateLocalCollections() ? Outcome::Redraw : Outcome::Nothing;
        case CMD_QuickUpdate:
        case CMD_Update:
            return UpdateSelected(selected, command == CMD_QuickUpdate) > 0 ? Outcome::Redraw : Outcome::Nothing;
        case CMD_Rename:
            // Rename acts only on a selection of exactly one row.
            return selected.size() == 1 && RenameRow(selected.front()) ? Outcome::Reload : Outcome::Nothing;
        case CMD_Remove: return RemoveSelected(selected) > 0 ? Outcome::Reload : Outcome::Nothing;
        case CMD_ImportVirtualTracks: return ImportVirtualTracks() ? Outcome::Reload : Outcome::Nothing;
        case CMD_ExportVirtualTracks: ExportVirtualTracks(selected); return Outcome::Nothing;
        default: return Outcome::NotHandled;
    }
}

std::vector<CollectionRecord> CollectionsDialogModel::SelectedRecords(const std::vector<int>& selected) const {
    // Copies: the commands announce changes, on which the rows are read again.
    std::vector<CollectionRecord> out;
    for (int row : selected)
        if (const CollectionRecord* c = Row(row)) out.push_back(*c);
    return out;
}

int CollectionsDialogModel::UpdateSelected(const std::vector<int>& selected, bool quick) {
    TRACEST("@3 CCollectionsDlg::UpdateSelected.");
    CollectionManager* manager = m_api.GetCollectionManager();
    // No collection manager means nothing is queued and 0 is returned.
    if (!manager) return 0;
    int queued = 0;
    for (const CollectionRecord& c : SelectedRecords(selected)) {
        // Only the kinds the menu offers updating for: a media, virtual-tracks or CD
        // collection in a mixed selection is left as it is.
        if (!IsUpdatable(c.type)) continue;
        // Only successful requests are counted, so a return of 0 tells RunCommand there is nothing
        // to redraw.
        if (manager->UpdateCollection(c, true, !quick, true)) ++queued;
    }
    return queued;
}

bool CollectionsDialogModel::RenameRow(int row) {
    // An invalid row does nothing and returns false.
    if (row < 0 || row >= RowCount()) return false;
    // Held, not borrowed: the rows may be read again while the input box is open.
    const CollectionRecordSP c = m_rows[static_cast<size_t>(row)];
    if (!m_api.GetActionManager()->ShowRenameCollectionDlg(*c)) return false;
    // Tracks are announced as changed only after a confirmed rename.
    m_api.SendMessage(AMSG_TracksChanged, 0, 0);
    return true;
}

int CollectionsDialogModel::RemoveSelected(const std::vector<int>& selected) {
    TRACEST("@3 CCollectionsDlg::RemoveSelected.");
    SQLManager* sql = m_api.GetSQLManager();
    if (!sql) return 0;
    int removed = 0;
    bool refused = false;
    for (const CollectionRecord& c : SelectedRecords(selected)) {
        // A collection being updated is not deleted. One notice covers all refused rows after the
        // loop.
        if (IsUpdating(c.ID)) {
            TRACE("@1 CCollectionsDlg::RemoveSelected. '%s' is being updated\r\n", c.location.c_str());
            refused = true;
            continue;
        }
        if (sql->DeleteCollectionRecord(c.ID, true)) ++removed;
    }
    if (refused) m_api.NotifyUserById(227, 294, 1);
    // Collections are announced as changed even when nothing was removed.
    m_api.SendMessage(AMSG_CollectionsChanged, 0, 0);
    return removed;
}

bool CollectionsDialogModel::ImportVirtualTracks() {
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    std::string path;
    // Cancelling the file chooser, or having no user interface, imports nothing.
    if (!ui || !ui->ChooseFile(false, kFileExtension, kFileFilter, path)) return false;
    return ImportVirtualTracksFrom(path);
}

bool CollectionsDialogModel::ImportVirtualTracksFrom(const std::string& path) {
    TRACEST("@3 CCollectionsDlg::ImportVirtualTracks.");
    SQLManager* sql = m_api.GetSQLManager();
    CollectionManager* manager = m_api.GetCollectionManager();
    // Both managers and a non-empty path are needed before anything is read.
    if (!sql || !manager || path.empty()) return false;
    std::error_code ec;
    // Path errors are ignored here. A bad path then fails in Import, which traces the path and the
    // error.
    const std::string full = fs::weakly_canonical(fs::absolute(path, ec), ec).string();
    FullTrackRecordCollection tracks;
    std::string error;
    if (!DataRecordsXmlSerializer::Import(full, tracks, &error)) {
        TRACE("@1 CCollectionsDlg::ImportVirtualTracks. Cannot read '%s': %s\r\n", full.c_str(), error.c_str());
        return false;
    }
    CollectionRecord c;
    // The collection is named after the file stem: "/music/mix.xtc" gives "mix". The full path is
    // the location, with serial 0 and the virtual-tracks kind.
    c.name = fs::path(full).stem().string();
    c.location = full;
    c.serial = 0;
    c.type = CollectionManager::CT_VirtualTracks;
    // No collection is added when the file could not be read, and the tracks are not imported when
    // the record could not be added.
    if (!sql->AddCollectionRecord(c)) {
        TRACE("@1 CCollectionsDlg::ImportVirtualTracks. Cannot add the collection '%s'\r\n", full.c_str());
        return false;
    }
    // The tracks are attached under c.ID as it stands after AddCollectionRecord.
    manager->ImportFullTrackRecordCollection(c.ID, tracks);
    return true;
}

bool CollectionsDialogModel::ExportVirtualTracks(const std::vector<int>& selected) {
    // The key, not the row: the rows may be read again while the file chooser is open.
    const CollectionRecord* c = selected.empty() ? nullptr : Row(selected.front());
    // Only the first selected row is exported. No valid row means no chooser is shown.
    if (!c) return false;
    const int collectionID = c->ID;
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    std::string path;
    if (!ui || !ui->ChooseFile(true, kFileExtension, kFileFilter, path)) return false;
    return ExportVirtualTracksTo(collectionID, path);
}

bool CollectionsDialogModel::ExportVirtualTracksTo(int collectionID, const std::string& path) {
    TRACEST("@3 CCollectionsDlg::ExportVirtualTracks.");
    SQLManager* sql = m_api.GetSQLManager();
    bool ok = false;
    // An ID of 0 or below, a missing SQL manager or an empty path skips the export and is reported
    // as a failure.
    if (collectionID > 0 && sql && !path.empty()) {
        TracksFilter filter;
        filter.collectionID.Set(collectionID, 1);
        std::string error;
        // The serializer pulls the tracks by handing its writer to ForEachFullTrackRecord, limited
        // to the one collection by the filter.
        ok = DataRecordsXmlSerializer::ExportTracks(
            path,
            [&](const std::function<void(const FullTrackRecord&)>& write) {
                return sql->ForEachFullTrackRecord(filter, write);
            },
            &error);
        if (!ok) TRACE("@1 CCollectionsDlg::ExportVirtualTracks. '%s': %s\r\n", path.c_str(), error.c_str());
    }
    // The user is told the result either way: string 441 on success, 443 on failure.
    m_api.NotifyUserById(ok ? 441 : 443, 421, 1);
    return ok;
}

// The add-collection dialog's result decides whether RunCommand reloads the rows.
bool CollectionsDialogModel::AddCollection() { return m_api.GetActionManager()->ShowAddNewCollectionDlg(); }

bool CollectionsDialogModel::UpdateLocalCollections() {
    CollectionManager* manager = m_api.GetCollectionManager();
    // Without a collection manager this returns false and nothing is refreshed.
    return manager && manager->RefreshLocalCollections(true, false, true);
}
