/*
 * Adapts the track list's command interface to the program: each virtual of
 * TrackListCommands::Sink is overridden here, so the list's command code calls these instead of
 * reaching the services itself. Most commands take a track or a collection and report success as a
 * bool. AskFolder and AskExportFile fill their string argument by reference. TracksChanged and
 * TrackInfoChanged return nothing.
 */
#pragma once
// The track list's commands carried out by the program's services: the action manager,
// the player, the library, the file dialogs and the tag and renamer dialogs.
#include "ui/TrackListCommands.h"

class ActionManager;
class CMainListCtrl;
class PrgAPI;

class ApiListSink : public TrackListCommands::Sink {
public:
    ApiListSink(PrgAPI* api, CMainListCtrl* list);
    bool Play(const FullTrackRecordCollection& t) override;
    bool Enqueue(const FullTrackRecordCollection& t) override;
    bool EnqueueAfter(const FullTrackRecordCollection& t) override;
    bool ExternalOpen(const FullTrackRecordCollection& t) override;
    bool CanExternalEnqueue() override;
    bool ExternalEnqueue(const FullTrackRecordCollection& t) override;
    bool OpenFolder(const FullTrackRecord& t) override;
    bool CopyToClipboard(const FullTrackRecordCollection& t) override;
    bool AskFolder(std::string& folder, const std::string& start) override;
    bool CopyToFolder(const FullTrackRecordCollection& t, const std::string& folder) override;
    bool CopyPath(const FullTrackRecord& t) override;
    bool ReadTags(const FullTrackRecordCollection& t) override;
    bool WriteTags(const FullTrackRecordCollection& t) override;
    bool ChangeCase(const FullTrackRecordCollection& t, int mode) override;
    bool SetRating(const FullTrackRecordCollection& t, int rating) override;
    bool ConfirmDelete() override;
    // Takes the collection by non-const reference, unlike the copy and tag commands, so the
    // deletion may change it.
    bool DeleteFiles(FullTrackRecordCollection& t) override;
    void TracksChanged() override;
    bool LocateAlbum(const FullTrackRecord&) override;  // done by the list itself
    bool AskExportFile(std::string& path) override;
    bool Export(const std::string& path, const FullTrackRecordCollection& t) override;
    bool ApplyTags(FullTrackRecord& t, const TagInfo& tag) override;
    bool StoreTrackPath(FullTrackRecord& t) override;
    bool ShowTrackProperties(FullTrackRecord& t) override;
    bool ShowTagsFromFilename(FullTrackRecordCollection& t) override;
    bool ShowRenamer(FullTrackRecordCollection& t) override;
    bool ScanLoudness(const FullTrackRecordCollection& t, bool albums) override;
    bool ShowMultipleTrackProperties(FullTrackRecordCollection& t) override;
    void TrackInfoChanged(int trackID) override;

private:
    // Private helper returning an ActionManager pointer for the overrides to use.
    ActionManager* AM();

    // No destructor is declared, so the implicit one deletes neither object; both must outlive the
    // sink.
    PrgAPI* m_api;
    CMainListCtrl* m_list;
};
