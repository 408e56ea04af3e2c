#pragma once
// The track list's commands (context menu, keys and inline controls) turned into calls
// on a sink; CMainListCtrl gives a sink over the action manager, tests a recording one.
#include <functional>
#include <string>

#include "library/DataRecords.h"
#include "platform/taglib/TagInfo.h"

class TrackListModel;

class TrackListCommands {
public:
    enum Command {
        CMD_ExportAll = 500,
        CMD_ExportSelected = 501,
        CMD_CopyToClipboard = 600,
        CMD_CopyToFolder = 601,
        CMD_CopyToLastFolder = 602,
        CMD_ChangeCaseFirst = 1200,  // + CaseMode 0..3
        CMD_ChangeCaseLast = 1203,
        CMD_Play = 8193,
        CMD_Enqueue = 8194,
        CMD_ExternalPlay = 8196,
        CMD_ExternalEnqueue = 8197,
        CMD_OpenFolder = 8198,
        CMD_Delete = 8200,
        CMD_Properties = 8201,
        CMD_CopyPath = 8202,
        CMD_ReadTags = 8204,
        CMD_WriteTags = 8205,
        CMD_LocateAlbum = 8206,
        CMD_RenameManually = 8208,        // the renamer dialog
        CMD_TagsFromNameManually = 8209,  // the tags-from-file-name dialog
        CMD_ScanLoudness = 8210,          // loudness gains of the selected tracks
        CMD_ScanAlbumLoudness = 8211,     // album gains of the selected tracks' albums
        CMD_RatingFirst = 8348,  // 0 stars .. 5 stars
        CMD_RatingLast = 8353,
        CMD_RenameFirst = 8428,  // + renamer pattern n (at most 30)
        CMD_RenameLast = 8457,
        CMD_TagsFromNameFirst = 8460,  // + file-name pattern n
        CMD_TagsFromNameLast = 8491,
    };

    // What the commands do outside the list. Every operation reports success.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual bool Play(const FullTrackRecordCollection& tracks) = 0;
        virtual bool Enqueue(const FullTrackRecordCollection& tracks) = 0;
        virtual bool EnqueueAfter(const FullTrackRecordCollection& tracks) = 0;
        // Opens the files with the desktop's default program for them.
        virtual bool ExternalOpen(const FullTrackRecordCollection& tracks) = 0;
        // Adds the files to the play list of an outside program that offers it; false when
        // none does (CanExternalEnqueue then says so before the menu opens).
        virtual bool ExternalEnqueue(const FullTrackRecordCollection& tracks) { (void)tracks; return false; }
        virtual bool CanExternalEnqueue() { return false; }
        virtual bool OpenFolder(const FullTrackRecord& track) = 0;
        virtual bool CopyToClipboard(const FullTrackRecordCollection& tracks) = 0;
        // Asks the user for a folder, starting at `start`; false when cancelled.
        virtual bool AskFolder(std::string& folder, const std::string& start) = 0;
        virtual bool CopyToFolder(const FullTrackRecordCollection& tracks, const std::string& folder) = 0;
        virtual bool CopyPath(const FullTrackRecord& track) = 0;
        virtual bool ReadTags(const FullTrackRecordCollection& tracks) = 0;
        virtual bool WriteTags(const FullTrackRecordCollection& tracks) = 0;
        virtual bool ChangeCase(const FullTrackRecordCollection& tracks, int mode) = 0;
        virtual bool SetRating(const FullTrackRecordCollection& tracks, int rating) = 0;
        // The yes/no question before erasing files.
        virtual bool ConfirmDelete() = 0;
        virtual bool DeleteFiles(FullTrackRecordCollection& tracks) = 0;
        virtual void TracksChanged() = 0;
        // Selects the track's album in the section tree.
        virtual bool LocateAlbum(const FullTrackRecord& track) = 0;
        // Asks for the export file; false when the user cancels.
        virtual bool AskExportFile(std::string& path) = 0;
        virtual bool Export(const std::string& path, const FullTrackRecordCollection& tracks) = 0;
        // The track's fields parsed from its file name: into the library and the file.
        virtual bool ApplyTags(FullTrackRecord& track, const TagInfo& tag) = 0;
        // The track's file was renamed: its new path into the library.
        virtual bool StoreTrackPath(FullTrackRecord& track) = 0;
        // The properties sheets; true when the user changed something (the records take
        // the changes).
        virtual bool ShowTrackProperties(FullTrackRecord& track) { (void)track; return false; }
        virtual bool ShowMultipleTrackProperties(FullTrackRecordCollection& tracks) { (void)tracks; return false; }
        // The tags-from-file-name and renamer dialogs for the tracks; true when they
        // changed the library.
        virtual bool ShowTagsFromFilename(FullTrackRecordCollection& tracks) { (void)tracks; return false; }
        virtual bool ShowRenamer(FullTrackRecordCollection& tracks) { (void)tracks; return false; }
        // Measures the tracks' loudness (or that of their whole albums) and tags their files
        // with the gains, showing progress.
        virtual bool ScanLoudness(const FullTrackRecordCollection& tracks, bool albums) {
            (void)tracks;
            (void)albums;
            return false;
        }
        // A track's texts or fields changed but not where the section tree files it.
        virtual void TrackInfoChanged(int trackID) { (void)trackID; }
        // Names the section tree shows changed: it is rebuilt.
        virtual void SectionsChanged() { TracksChanged(); }
    };

    enum Result {
        R_Unknown,      // not a command of the list
        R_NoSelection,  // nothing selected: nothing done
        R_NotOne,       // needs exactly one selected row
        R_Done,
        R_Failed,
        R_RowsRemoved,  // deleted tracks left the list
        R_Redraw,       // records changed in place
    };

    explicit TrackListCommands(Sink& sink) : m_sink(sink) {}

    Result Run(int command, FullTrackRecordCollection& selected, TrackListModel& model);
    // Commands that work on exactly one row.
    static bool NeedsOneRow(int command);
    // The inline controls cell: play, enqueue after the playing item, or at the end.
    bool ControlsClick(int offset, const FullTrackRecordSP& track);

    // Asked first by "Locate Album" (the list selects the album in its own section tree);
    // the sink's LocateAlbum when it finds nothing.
    void SetAlbumLocator(std::function<bool(const FullTrackRecord&)> locate) { m_locate = std::move(locate); }

    const std::string& GetLastFolder() const { return m_lastFolder; }
    void SetLastFolder(const std::string& folder) { m_lastFolder = folder; }
    // "%s '%s'" with "Folder" and the last folder (its last 12 characters when longer than 15).
    static std::string LastFolderLabel(const std::string& folderText, const std::string& folder);

private:
    Result TagsFromName(const std::string& pattern, FullTrackRecordCollection& selected);
    Result RenameFiles(const std::string& pattern, FullTrackRecordCollection& selected);

    Sink& m_sink;
    std::function<bool(const FullTrackRecord&)> m_locate;
    std::string m_lastFolder;
};
