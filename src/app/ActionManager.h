#pragma once
// The program's commands: what a window turns a user action into. Each works through the
// services of PrgAPI (library, tagger, player, collections) and the desktop services of the
// user interface, reports failures to the user and writes its trace lines. Everything
// here runs on the user-interface thread; only the user-message log is locked, because
// notifications may come from other threads.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "library/TracksFilter.h"
#include "platform/taglib/TagInfo.h"
#include "tracking/PlayHistoryCounter.h"

class FullTracksPlayList;
class MediaPlayer;
class PrgAPI;
struct PropertyPicturePage;

class ActionManager {
public:
    explicit ActionManager(PrgAPI* api);
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // ---- Files and tags ----
    // Whether the track's file can be reached: local, network and removable files must
    // exist, virtual tracks always can, audio CD tracks never. With showMessage the user is
    // told about a missing file.
    bool PathFileExistsEx(std::string& location, int collectionType, bool showMessage);
    // Writes the fields the tagging options allow; true when tagging is off or nothing
    // is left to write.
    bool TagTrack(const std::string& location, const TagInfo& tag);
    // TagTrack for every reachable track, with the progress window; the number written.
    int TagTracks(const FullTrackRecordCollection& tracks, const TagInfo& tag);
    bool WriteTags(const FullTrackRecord& track);
    bool WriteTags(const FullTrackRecordCollection& tracks);
    void FullTrackRecord2TagInfo(const FullTrackRecord& track, TagInfo& tag);
    // Reads each file's tags into the library; AMSG_TracksChanged at the end.
    bool ReadTags(const FullTrackRecordCollection& tracks);
    // Sets the rating (0..250) in the library and the files; tracks that have it already
    // are left alone.
    bool SetTrackRating(const FullTrackRecordCollection& tracks, int rating);
    // Changes the case of the tracks' titles in the library (not of the files).
    bool ChangeCaseFiles(const FullTrackRecordCollection& tracks, int mode);
    bool DeleteFile(const std::string& path);
    // Deletes the files (virtual tracks: only the library record) and their library
    // tracks; each removed record gets ID 0. The caller has asked the user first.
    bool DeleteFiles(FullTrackRecordCollection& tracks);
    // Copies the reachable files into the folder (null: the user chooses, starting at the
    // last one). Never overwrites: a name already there gets " (2)", " (3)"... added.
    bool CopyFilesToFolder(const FullTrackRecordCollection& tracks, const std::string* folder);
    bool CopyFilesToClipboard(const FullTrackRecordCollection& tracks);
    bool CopyStringToClipboard(const std::string& text);
    bool CopyPathNameToClipboard(const std::string& location, int collectionType);
    bool ExploreTrack(const std::string& location, int collectionType);
    bool ExternalOpen(const FullTrackRecordCollection& tracks);
    // A path in the process's private temporary folder: the name given, or "HM1.tmp"
    // without one (the file is not made). False when the folder cannot be had or the name
    // is not a plain file name.
    bool GetTempFile(std::string& path, const std::string* name = nullptr);

    // ---- Player and play lists ----
    bool InsertMedia(MediaPlayer* player, const FullTrackRecordCollection& tracks, int position);
    bool Enqueue(MediaPlayer* player, const FullTrackRecordCollection& tracks);
    bool EnqueueAfter(MediaPlayer* player, const FullTrackRecordCollection& tracks);
    // Replaces the list with the tracks and plays the first; one track chosen alone is
    // logged in the history as chosen by the user.
    bool Play(MediaPlayer* player, const FullTrackRecordCollection& tracks);
    // The user picks an M3U file; position -1 replaces the list.
    bool InsertPlayList(MediaPlayer* player, int position);
    bool SavePlayList(MediaPlayer* player);
    // The player's list of library tracks; nullptr when it has another kind of list.
    FullTracksPlayList* GetFullTracksList(MediaPlayer* player);
    // The library record of the play-list item at index; false out of range or when the
    // list holds no library records.
    bool GetFullTrackRecordFromPlayer(FullTrackRecordSP& track, MediaPlayer* player, int index);
    bool GetFullTrackRecordByLocation(FullTrackRecordSP& track, const std::string& location);
    void GetRelativeRandomTrackFilter(TracksFilter& filter, const FullTrackRecord& track, int relation);
    bool GetRandomTrackCollection(FullTrackRecordCollection& tracks, const TracksFilter& filter, int count);
    // Shows, hides and sets up the mini player as its options say.
    void UpdateMiniPlayerOptions(bool show);
    // Once a second while the player plays: reports a play that counts to the trackers.
    void HistoryTick();

    // ---- Collections ----
    // The user picks a folder ("Select Folder"), which becomes a collection and is scanned;
    // "Collection already exists", or why the library could not take it, when it refuses.
    bool ShowAddNewCollectionDlg();
    // An input box for the collection's new name; OK stores it. True when renamed.
    bool ShowRenameCollectionDlg(CollectionRecord& collection);

    // ---- Dialogs ----
    bool ShowCollectionsDlg();
    bool ShowHistoryDlg();
    bool ShowAboutDlg();
    bool ShowAdvancedSearchDlg();
    // The music quiz; a playing player is paused for the game and resumed after it.
    bool ShowGamesDlg();
    bool ShowLanguagesDlg();
    bool ShowSkinsDlg();
    bool ShowOptionsDlg();

    // ---- Property sheets ----
    // Each fills a sheet, lets the user edit it and applies only what changed; true when
    // something changed. The records passed in take the stored changes.
    bool ShowTrackPropertiesDlg(FullTrackRecord& track);
    // Album, artist, genre, year and comment of several tracks; a field the user leaves
    // alone is not applied.
    bool ShowMultipleTrackPropertiesDlg(FullTrackRecordCollection& tracks);
    bool ShowArtistProperties(ArtistRecord& artist);
    bool ShowAlbumPropertiesDlg(AlbumRecord& album);
    // A sheet describing a track of the virtual-tracks collection at `location` (fields
    // from `tag`, which takes the edits); the new library track, or null when cancelled
    // or when there is no virtual-tracks collection.
    FullTrackRecordSP AddVirtualTrackDialog(const std::string& location, TagInfo& tag);

    // ---- The user-message log ----
    // Keeps the newest 101 messages.
    void LogUserMessage(const std::string& text, const std::string& title, int level);
    std::vector<std::string> GetUserLog() const;
    // Writes the log to "applog.txt" in the temporary folder and opens it.
    bool ShowUsersLog();
    // The windows the action manager keeps write their settings (the mini player's place).
    void SaveSettings();
    // The track list's tool tip for a library track, as HTML whose texts are escaped; false
    // when it isn't in the library.
    bool GetToolTipText(const std::string& location, std::string& text);

private:
    void NotifyFailure();
    // Applies the marks of a picture page through the given picture operations.
    struct PictureOps;
    static void ApplyPictures(const PropertyPicturePage& page, const PictureOps& ops);
    static void DropTempPictures(const PropertyPicturePage& page);

    PrgAPI* m_api;
    std::string m_lastCopyFolder;
    mutable std::mutex m_logLock;
    std::deque<std::string> m_userLog;
    PlayHistoryCounter m_history;
};
