#pragma once
// What the collections dialog does, without any widget: its rows (every collection with
// its totals), the texts of a row and of the summary line, the list's context menu with
// its enablement, and what each command does to the library. CCollectionsDlg shows it.
#include <ctime>
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "ui/MenuEntry.h"

class PrgAPI;

class CollectionsDialogModel {
public:
    // Context-menu commands.
    enum Command : int {
        CMD_ImportVirtualTracks = 300,
        CMD_ExportVirtualTracks = 301,
        CMD_Update = 400,
        CMD_Rename = 401,
        CMD_Remove = 402,
        CMD_AddCollection = 403,
        CMD_QuickUpdate = 404,
    };
    // The dialog's controls.
    enum Control : int { IDC_Exit = 1034, IDC_AddFiles = 1051, IDC_UpdateLocal = 1052, IDC_Summary = 1057 };

    // What the view does after a command.
    enum class Outcome {
        NotHandled,  // not a command of the list
        Nothing,     // nothing changed (cancelled, refused, failed)
        Redraw,      // what the rows show changed (an update started)
        Reload,      // the rows changed: read them again
    };

    explicit CollectionsDialogModel(PrgAPI& api);

    // Reads every collection with its track count, size and duration. A failed query
    // leaves no rows and returns false.
    bool Load();
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // nullptr outside the rows.
    const CollectionRecord* Row(int row) const;
    // The row of a collection key; -1 when it is not listed.
    int FindRow(int collectionID) const;

    // The first text line of a row: "[Working] - " while the collection is being updated,
    // name, kind, location and volume serial.
    std::string RowTitle(int row) const;
    // The second line: dates added and updated, tracks, size and duration.
    std::string RowDetails(int row, std::time_t now = std::time(nullptr)) const;
    std::string EmptyText() const;
    // The summary line (HTML) over the selected rows, or every row when none is selected.
    std::string SummaryText(const std::vector<int>& selected) const;
    // 16x16 icon (UiResources) of a collection kind; -1 none.
    static int KindIcon(int kind);
    // Local, network and removable-storage folders can be walked again.
    static bool IsUpdatable(int kind);

    // The list's context menu; rowUnderMouse -1 for empty space.
    MenuEntries ContextMenu(int rowUnderMouse, const std::vector<int>& selected) const;
    // A command of the context menu (or a button's) on the selected rows.
    Outcome RunCommand(int command, const std::vector<int>& selected);

    // ---- The commands' effects ----
    // Queues an update of every selected collection that can be updated (quick: new and
    // missing files only). The number queued.
    int UpdateSelected(const std::vector<int>& selected, bool quick);
    // Asks for the new name of the row's collection (the row's record takes it); on
    // success the tracks' views hear of it. Not while the collection is being updated:
    // the update would store the old name again when it ends.
    bool RenameRow(int row);
    // Removes the selected collections with their tracks, then announces the change. A
    // collection being updated is left alone (its job would add tracks to a collection
    // that no longer exists). The number removed.
    int RemoveSelected(const std::vector<int>& selected);
    // Asks for a track collection file and imports it as a new virtual-tracks collection.
    bool ImportVirtualTracks();
    bool ImportVirtualTracksFrom(const std::string& path);
    // Asks for a file and writes the tracks of the first selected collection into it; the
    // user is told "Success" or "Failure".
    bool ExportVirtualTracks(const std::vector<int>& selected);
    bool ExportVirtualTracksTo(int collectionID, const std::string& path);
    // The buttons "Add Files" and "Update Local Collections".
    bool AddCollection();
    bool UpdateLocalCollections();

    // The file chooser's filter and extension.
    static const char* const kFileFilter;
    static const char* const kFileExtension;

private:
    bool IsUpdating(int collectionID) const;
    std::vector<CollectionRecord> SelectedRecords(const std::vector<int>& selected) const;

    PrgAPI& m_api;
    CollectionRecordCollection m_rows;
};
