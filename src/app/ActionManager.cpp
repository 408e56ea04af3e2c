/*
 * Carries out the program's user-level actions through the PrgAPI it is built with: file and tag
 * work on tracks, the player's play list, collections, dialogs, the user-message log, tooltips and
 * the property sheets for tracks, artists and albums. Most track actions first locate the file
 * with PathFileExistsEx, which can rewrite the location, and then act on it. Where both the
 * library and the files change, the library is written first and the files are tagged only with
 * what it accepted, so the two stay alike. Each property sheet fills a props struct, keeps a copy
 * as the "before" state, lets the user interface edit it, then applies only the fields that differ
 * and announces them with SendMessage. State shared across calls: the last folder copied to, the
 * play-history tracker m_history and the user-message log, which is the only part guarded by a
 * mutex.
 */
#include "app/ActionManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "collections/CollectionManager.h"
#include "core/AppMessages.h"
#include "core/AtomicFile.h"
#include "core/FileSystem.h"
#include "core/Qlog.h"
#include "core/MessageDetails.h"
#include "core/TextFormat.h"
#include "app/AlbumProperties.h"
#include "app/AppUserInterface.h"
#include "app/ArtistProperties.h"
#include "app/MultipleTrackProperties.h"
#include "app/PrgAPI.h"
#include "app/TrackProperties.h"
#include "info/InfoDownloadManager.h"
#include "info/LocalPictureManager.h"
#include "library/DbDateTime.h"
#include "library/RandomTracks.h"
#include "library/SQLManager.h"
#include "playback/FullTracksPlayList.h"
#include "playback/ImplPlayList.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "tagging/FileTagger.h"
#include "tagging/TextCase.h"
#include "tracking/ITracker.h"
#include "tracking/MultiTracker.h"

namespace fs = std::filesystem;

namespace {

// Message and string ids for NotifyUserById and GetString. kUserLogSize caps the log kept by
// LogUserMessage: at 101 entries the oldest is dropped before the new one goes in, so the log
// never holds more than 101.
constexpr int kOperationFailed = 227;
constexpr int kSuccess = 441;
constexpr int kTaggingCaption = 336;  // "Tagging"
constexpr size_t kUserLogSize = 101;

// Values compared against collection.type; PathFileExistsEx falls back to kLocal or kRemovable
// when the type passed is 0.
enum CollectionKind { kLocal = 1, kMedia = 2, kNet = 3, kVirtual = 4, kRemovable = 5, kAudioCD = 6 };

// The library's name for a missing field. FullTrackRecord2TagInfo and ShowTrackPropertiesDlg skip
// it, so it is never written into a file's tag.
const char* const kUnknownName = "[Unknown]";

// "name.mp3" -> "name (2).mp3" -> ... : the first name not taken in the folder.
fs::path FreeName(const fs::path& folder, const fs::path& name) {
    fs::path target = folder / name;
    // symlink_status makes a dangling link count as taken. Counting starts at 2: with "a.mp3" and
    // "a (2).mp3" present the result is "a (3).mp3". Only the last extension is split off, so
    // "live.tar.gz" becomes "live.tar (2).gz".
    for (int n = 2; fs::exists(fs::symlink_status(target)); ++n)
        target = folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
    return target;
}

}  // namespace

ActionManager::ActionManager(PrgAPI* api) : m_api(api) { TRACE("@2{Action Manager Created}\n"); }

ActionManager::~ActionManager() = default;

// The generic failure notice that most failing paths below end with.
void ActionManager::NotifyFailure() { m_api->NotifyUserById(kOperationFailed, 0, 1); }

// ---- Files and tags ----

bool ActionManager::PathFileExistsEx(std::string& location, int collectionType, bool showMessage) {
    // A type of 0 is inferred from the location: one beginning with '#' counts as removable,
    // anything else as local. Either way a plain file check follows. Virtual tracks always count
    // as found and audio-CD tracks never do.
    if (collectionType == 0) collectionType = !location.empty() && location[0] == '#' ? kRemovable : kLocal;
    bool found = false;
    switch (collectionType) {
        // Mount points don't move the way drive letters do: a removable medium is found
        // where its collection says.
        case kLocal:
        case kMedia:
        case kNet:
        case kRemovable: found = FileSystem::IsFile(location); break;
        case kVirtual: found = true; break;
        case kAudioCD: found = false; break;
        // An unknown type leaves found false, so the message below appears if it was asked for.
        default: TRACE("MediaPlayer::InsertMedia. Unknown File Type"); break;
    }
    if (!found && showMessage) m_api->NotifyUser("Can' t Locate File! ('" + location + "')", "", 1);
    return found;
}

bool ActionManager::TagTrack(const std::string& location, const TagInfo& tag) {
    TRACEST("@3 ActionManager::TagTrack.");
    // Disabled tagging reports success, so TagTracks counts such a track as written.
    if (!m_api->GetOption(OPT_TAG_Enabled)) {
        TRACE("@3 ActionManager::TagTrack Tagging is disabled\r\n");
        return true;
    }
    TagInfo t = tag;
    // The options strip comment, lyrics and rating from a copy of the tag. If no field inside
    // TIF_WritableMask is left, the file is not touched and the call still returns true.
    if (!m_api->GetOption(OPT_TAG_WriteComments)) t.ValidFields &= ~TIF_Comment;
    if (!m_api->GetOption(OPT_TAG_WriteLyrics)) t.ValidFields &= ~TIF_Lyrics;
    if (!m_api->GetOption(OPT_TAG_WriteRating)) t.ValidFields &= ~TIF_Rating;
    if ((t.ValidFields & TIF_WritableMask) == 0) {
        TRACE("@3 ActionManager::TagTrack No Tag Applied due to options\r\n");
        return true;
    }
    bool ok;
    {
        TRACEST("ActionManager::Tagging Track");
        // A nonzero result from the tagger counts as a successful write.
        ok = m_api->GetTagger()->Write(location, t) != 0;
    }
    if (ok) TRACE("@4 ActionManager::TagTrack Tagging Success\r\n");
    else TRACE("@1 ActionManager::TagTrack Tagging Failed\r\n");
    return ok;
}

int ActionManager::TagTracks(const FullTrackRecordCollection& tracks, const TagInfo& tag) {
    TRACEST("@3 ActionManager::TagTracks.");
    int written = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        std::string location = tracks[i]->track.location;
        m_api->ShowProgress(m_api->GetString(kTaggingCaption), location,
                            static_cast<float>(i) / static_cast<float>(tracks.size()));
        if (PathFileExistsEx(location, tracks[i]->collection.type, false) && TagTrack(location, tag)) ++written;
    }
    m_api->ShowProgress("", "", 0.0f);
    return written;
}

void ActionManager::FullTrackRecord2TagInfo(const FullTrackRecord& track, TagInfo& tag) {
    // Duration, bitrate, rating, track number and year are always marked valid. The four names are
    // marked only when they are not the placeholder: an album named "[Unknown]" leaves TIF_Album
    // clear and tag.Album as it was.
    tag.Duration = static_cast<unsigned>(track.track.duration);
    tag.Bitrate = static_cast<unsigned>(track.track.bitrate);
    tag.Rating = track.track.rating;
    tag.TrackNo = track.track.trackNo;
    tag.Year = track.track.year;
    tag.ValidFields = TIF_Duration | TIF_Bitrate | TIF_Rating | TIF_TrackNo | TIF_Year;
    const auto copy = [&tag](const std::string& from, std::string& to, unsigned bit) {
        if (from == kUnknownName) return;
        to = from;
        tag.ValidFields |= bit;
    };
    copy(track.album.name, tag.Album, TIF_Album);
    copy(track.artist.name, tag.Artist, TIF_Artist);
    copy(track.genre.name, tag.Genre, TIF_Genre);
    copy(track.track.name, tag.Title, TIF_Title);
    // Info kind 4 is read as lyrics and kind 3 as comment; each is marked valid only when the
    // library holds it.
    if (SQLManager* sql = m_api->GetSQLManager()) {
        InfoRecord info;
        if (sql->GetTrackInfo(track.track.ID, 4, info)) {
            tag.Lyrics = info.name;
            tag.ValidFields |= TIF_Lyrics;
        }
        if (sql->GetTrackInfo(track.track.ID, 3, info)) {
            tag.Comment = info.name;
            tag.ValidFields |= TIF_Comment;
        }
    }
}

bool ActionManager::WriteTags(const FullTrackRecord& track) {
    TRACEST("@3 ActionManager::WriteTags.");
    TagInfo tag;
    FullTrackRecord2TagInfo(track, tag);
    return TagTrack(track.track.location, tag);
}

bool ActionManager::WriteTags(const FullTrackRecordCollection& tracks) {
    // The result of each write is ignored; the method returns true in every case.
    for (const auto& t : tracks) WriteTags(*t);
    return true;
}

bool ActionManager::ReadTags(const FullTrackRecordCollection& tracks) {
    TRACEST("@3 ActionManager::ReadTags.");
    SQLManager* sql = m_api->GetSQLManager();
    FileTagger* tagger = m_api->GetTagger();
    for (const auto& t : tracks) {
        TagInfo tag;
        // The library takes exactly the fields the file had.
        tag.ValidFields = tagger->Read(t->track.location, tag);
        if (sql && tag.ValidFields != 0)
            sql->UpdateTrackFromTagInfo(t->track.ID, t->track.collectionID, t->track.location, tag);
    }
    m_api->SendMessage(AMSG_TracksChanged, 0, 0);
    return true;
}

bool ActionManager::SetTrackRating(const FullTrackRecordCollection& tracks, int rating) {
    TRACEST("@3 ActionManager::SetTrackRating.");
    SQLManager* sql = m_api->GetSQLManager();
    for (const auto& t : tracks) {
        // A track already at this rating gets neither a database write nor a tag. Other records
        // are changed in place, so any view sharing them shows the new rating.
        if (t->track.rating == rating) continue;
        t->track.rating = rating;
        if (sql) sql->UpdateTrackRecord(t->track);
        // Virtual and CD tracks have no file to carry the rating.
        if (FileSystem::IsFile(t->track.location)) {
            TagInfo tag;
            tag.Rating = rating;
            tag.ValidFields = TIF_Rating;
            TagTrack(t->track.location, tag);
        }
    }
    return true;
}

bool ActionManager::ChangeCaseFiles(const FullTrackRecordCollection& tracks, int mode) {
    TRACEST("@3 ActionManager::ChangeCaseFiles.");
    SQLManager* sql = m_api->GetSQLManager();
    bool saved = false;
    for (const auto& t : tracks) {
        // Only the library record is renamed; the file's tag and name stay as they are. The result
        // is true if at least one record was saved.
        TextCase::Apply(t->track.name, mode);
        if (sql && sql->UpdateTrackRecord(t->track)) saved = true;
    }
    return saved;
}

bool ActionManager::DeleteFile(const std::string& path) {
    TRACEST("@3 ActionManager::DeleteFile.");
    if (unlink(path.c_str()) == 0) return true;
    TRACE("@1 Delete File '%s' Failed.\r\n", path.c_str());
    NotifyFailure();
    return false;
}

bool ActionManager::DeleteFiles(FullTrackRecordCollection& tracks) {
    TRACEST("@3 ActionManager::DeleteFiles.");
    SQLManager* sql = m_api->GetSQLManager();
    int removed = 0;
    for (auto& t : tracks) {
        std::string location = t->track.location;
        const int type = t->collection.type;
        // Virtual tracks have no file, so only their record is removed. Any other track must be
        // found, with a message when it is not, and unlinked first. A removed record gets ID 0, so
        // callers can tell which entries are gone.
        if (type == kVirtual || (PathFileExistsEx(location, type, true) && DeleteFile(location))) {
            if (sql && sql->DeleteTrackRecord(t->track.ID)) {
                t->track.ID = 0;
                ++removed;
            }
        } else {
            m_api->MessageBox("\"" + location + "\"\r\nThe file could not been deleted", "", PrgAPI::MB_OK);
        }
    }
    // The failure notice appears only when nothing at all was removed.
    if (removed == 0) NotifyFailure();
    return removed > 0;
}

bool ActionManager::CopyFilesToFolder(const FullTrackRecordCollection& tracks, const std::string* folder) {
    TRACEST("@3 ActionManager::CopyFilesToFolder.");
    std::string target;
    // A folder given by the caller skips the dialog. The dialog opens at the last folder used,
    // which is remembered only once at least one source file has been found.
    if (folder) {
        target = *folder;
    } else {
        AppUserInterface* ui = PrgAPI::GetUserInterface();
        if (!ui || !ui->ChooseFolder("Select Folder", m_lastCopyFolder, target)) return false;
    }
    std::vector<std::string> files;
    for (const auto& t : tracks) {
        std::string location = t->track.location;
        if (PathFileExistsEx(location, t->collection.type, true)) files.push_back(location);
    }
    if (files.empty()) {
        NotifyFailure();
        return false;
    }
    m_lastCopyFolder = target;
    int copied = 0, failedError = 0;
    for (const std::string& f : files) {
        std::error_code ec;
        // FreeName keeps existing files from being overwritten. Only the error code of the last
        // failed copy is kept, for the trace.
        const fs::path to = FreeName(target, fs::path(f).filename());
        if (fs::copy_file(f, to, fs::copy_options::none, ec)) ++copied;
        else failedError = ec.value();
    }
    // Success requires every found file to be copied; a partial copy is reported as a failure.
    if (copied == static_cast<int>(files.size())) {
        m_api->NotifyUserById(kSuccess, 0, 1);
        return true;
    }
    NotifyFailure();
    TRACE("@1 op.Go bAPICalled: %d nAPIReturnVal: %d\n", copied, failedError);
    return false;
}

bool ActionManager::CopyFilesToClipboard(const FullTrackRecordCollection& tracks) {
    TRACEST("@3 ActionManager::CopyFilesToClipboard.");
    std::vector<std::string> files;
    for (const auto& t : tracks) {
        std::string location = t->track.location;
        if (PathFileExistsEx(location, t->collection.type, true)) files.push_back(location);
    }
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    // This fails when no file was found, when there is no user interface, or when the clipboard
    // refuses the list.
    if (files.empty() || !ui || !ui->SetClipboardFiles(files)) {
        NotifyFailure();
        return false;
    }
    return true;
}

bool ActionManager::CopyStringToClipboard(const std::string& text) {
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    return ui && ui->SetClipboardText(text);
}

bool ActionManager::CopyPathNameToClipboard(const std::string& location, int collectionType) {
    TRACEST("@3 ActionManager::CopyPathNameToClipboard.");
    std::string path = location;
    // The location is copied because PathFileExistsEx takes a non-const reference.
    return PathFileExistsEx(path, collectionType, true) && CopyStringToClipboard(path);
}

bool ActionManager::ExploreTrack(const std::string& location, int collectionType) {
    TRACEST("@3 ActionManager::ExploreTrack.");
    std::string path = location;
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    return PathFileExistsEx(path, collectionType, true) && ui && ui->ShowInFileManager(path);
}

bool ActionManager::ExternalOpen(const FullTrackRecordCollection& tracks) {
    TRACEST("@3 ActionManager::ExternalOpen.");
    // Only an empty list returns false. Tracks not found, or a missing user interface, still end
    // with true.
    if (tracks.empty()) return false;
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    for (const auto& t : tracks) {
        std::string location = t->track.location;
        if (PathFileExistsEx(location, t->collection.type, true) && ui) ui->OpenWithDefaultApp(location);
    }
    return true;
}

bool ActionManager::GetTempFile(std::string& path, const std::string* name) {
    // Only a name: a path or ".." would lead out of the private folder.
    if (name && (name->empty() || name->find('/') != std::string::npos || *name == "." || *name == ".."))
        return false;
    const std::string& folder = FileSystem::PrivateTempFolder();
    if (folder.empty()) return false;
    path = folder + (name ? *name : std::string("HM1.tmp"));
    return true;
}

// ---- Player and play lists ----

bool ActionManager::InsertMedia(MediaPlayer* player, const FullTrackRecordCollection& tracks, int position) {
    TRACEST("@3 ActionManager::InsertMedia.");
    if (!player || tracks.empty()) return false;
    MediaPlayList* list = player->GetPlayList();
    if (!list) return false;
    int inserted = 0;
    for (const auto& t : tracks) {
        std::string location = t->track.location;
        // A track not found is skipped with a message. For a found track the location that was
        // checked is written back into the shared record.
        if (!PathFileExistsEx(location, t->collection.type, true)) continue;
        t->track.location = location;
        // The play list may refuse library tracks, which stops the loop. The position advances
        // with each insert so the order holds: three tracks inserted at 5 land at 5, 6 and 7.
        if (!list->InsertFullTrack(t, position)) return inserted > 0;  // not a list of library tracks
        ++position;
        ++inserted;
    }
    // One change message covers the whole batch.
    if (inserted > 0) m_api->SendMessage(AMSG_PlayListChanged, 0, 0);
    return inserted > 0;
}

bool ActionManager::Enqueue(MediaPlayer* player, const FullTrackRecordCollection& tracks) {
    // Enqueue appends at the list's count; EnqueueAfter inserts just after the current position,
    // so with the position at 2 the tracks go in from 3.
    return player && player->GetPlayList() && InsertMedia(player, tracks, player->GetPlayList()->GetCount());
}

bool ActionManager::EnqueueAfter(MediaPlayer* player, const FullTrackRecordCollection& tracks) {
    return player && player->GetPlayList() && InsertMedia(player, tracks, player->GetPlayList()->GetPos() + 1);
}

bool ActionManager::Play(MediaPlayer* player, const FullTrackRecordCollection& tracks) {
    TRACEST("@3 ActionManager::Play.");
    if (!player || !player->GetPlayList()) return false;
    // Only a single-track play is logged to the history, with action 2 and the current time. The
    // list is cleared before enqueueing, so if no track is found the list is left empty and false
    // is returned.
    if (tracks.size() == 1) {
        if (SQLManager* sql = m_api->GetSQLManager())
            sql->HistoryLogTrack(tracks[0]->artist.name, tracks[0]->track.name, 2, DbDateTime::Now());
    }
    player->GetPlayList()->Clear();
    if (!Enqueue(player, tracks) || !player->OpenTrack(0)) return false;
    player->GetEngine()->Start();
    return true;
}

bool ActionManager::InsertPlayList(MediaPlayer* player, int position) {
    TRACEST("@3 ActionManager::InsertPlayList.");
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    std::string path;
    if (!player || !player->GetPlayList() || !ui || !ui->ChooseFile(false, "m3u", "m3u Files (*.m3u)|*.m3u|", path))
        return false;
    MediaPlayList* list = player->GetPlayList();
    // A position of -1 means replace: the list is cleared and loading starts at 0. LoadM3U's
    // result is the number of entries loaded.
    if (position == -1) {
        list->Clear();
        position = 0;
    }
    const int loaded = list->LoadM3U(path, position);
    if (loaded > 0) m_api->SendMessage(AMSG_PlayListChanged, 0, 0);
    return loaded > 0;
}

bool ActionManager::SavePlayList(MediaPlayer* player) {
    TRACEST("@3 ActionManager::SavePlayList.");
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    std::string path;
    if (!player || !player->GetPlayList() || !ui || !ui->ChooseFile(true, "m3u", "m3u Files (*.m3u)|*.m3u|", path))
        return false;
    // SaveM3U signals success with 1.
    return player->GetPlayList()->SaveM3U(path) == 1;
}

FullTracksPlayList* ActionManager::GetFullTracksList(MediaPlayer* player) {
    if (!player) return nullptr;
    MediaPlayList* list = player->GetPlayList();
    // An ImplPlayList exposes an inner full-tracks list; otherwise the list itself may be one.
    // dynamic_cast yields null when it is neither.
    if (auto* impl = dynamic_cast<ImplPlayList*>(list)) return impl->GetFullTracksList();
    return dynamic_cast<FullTracksPlayList*>(list);
}

bool ActionManager::GetFullTrackRecordFromPlayer(FullTrackRecordSP& track, MediaPlayer* player, int index) {
    FullTracksPlayList* list = GetFullTracksList(player);
    if (!list) return false;
    track = list->GetFullTrack(index);
    return track != nullptr;
}

bool ActionManager::GetFullTrackRecordByLocation(FullTrackRecordSP& track, const std::string& location) {
    SQLManager* sql = m_api->GetSQLManager();
    // This succeeds only when the lookup reports success and also fills a non-null record.
    return sql && sql->GetFullTrackRecordByLocation(location, 0, track) && track;
}

void ActionManager::GetRelativeRandomTrackFilter(TracksFilter& filter, const FullTrackRecord& track, int relation) {
    // The filter relates to the given track; the new-tracks-days option is passed to RandomTracks
    // as well.
    filter = RandomTracks::RelativeFilter(track, relation, m_api->GetOption(OPT_GEN_NewTracksDays));
}

bool ActionManager::GetRandomTrackCollection(FullTrackRecordCollection& tracks, const TracksFilter& filter, int count) {
    TRACEST("@3 ActionManager::GetRandomTrackCollection.");
    SQLManager* sql = m_api->GetSQLManager();
    return sql && RandomTracks::Draw(*sql, tracks, filter, count);
}

void ActionManager::UpdateMiniPlayerOptions(bool show) {
    if (AppUserInterface* ui = PrgAPI::GetUserInterface()) ui->UpdateMiniPlayer(show);
}

void ActionManager::HistoryTick() {
    if (!m_api->HasMediaPlayer()) return;
    MediaPlayer* player = m_api->GetMediaPlayer();
    MediaPlayerEngine* engine = player->GetEngine();
    MediaPlayList* list = player->GetPlayList();
    // Nothing happens unless the engine is playing. m_history.Tick decides from index, length and
    // position when the current entry counts as played, and only then is it submitted.
    if (engine->GetPlayState() != PS_Playing) return;
    const int index = list->GetPos();
    const double length = engine->GetMediaLength();
    if (!m_history.Tick(index, length, engine->GetMediaPos())) return;

    TrackerTrackInfo info;
    FullTrackRecordSP track;
    SQLManager* sql = m_api->GetSQLManager();
    // A library track supplies full details, with lyrics as info kind 4. Any other entry gets only
    // the artist and title the play list shows.
    if (GetFullTrackRecordByLocation(track, list->GetLocation(index))) {
        info.artist = track->artist.name;
        info.album = track->album.name;
        info.title = track->track.name;
        info.genre = track->genre.name;
        info.rating = track->track.rating;
        InfoRecord lyrics;
        if (sql->GetTrackInfo(track->track.ID, 4, lyrics)) info.lyrics = lyrics.name;
    } else {
        info.artist = list->GetItemText(PLT_Artist, index);
        info.title = list->GetItemText(PLT_Title, index);
    }
    // The length is truncated to whole units, and the timestamp is Unix seconds narrowed to 32
    // bits.
    info.duration = static_cast<int>(length);
    m_api->GetTracker()->SubmitTrack(TA_Played, info, static_cast<uint32_t>(std::time(nullptr)));
}

// ---- Collections ----

bool ActionManager::ShowAddNewCollectionDlg() {
    TRACEST("@3 ActionManager::ShowAddNewCollectionDlg.");
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    CollectionManager* collections = m_api->GetCollectionManager();
    std::string folder;
    if (!ui || !collections || !ui->ChooseFolder("Select Folder", "", folder)) return false;
    std::string error;
    // The chosen folder serves as both the collection's path and its name. The manager's error
    // text appears in a warning box.
    if (collections->AddCollection(folder, folder, &error)) return true;
    m_api->MessageBox(error, "", PrgAPI::MB_OK | PrgAPI::MB_ICONWARNING);
    return false;
}

bool ActionManager::ShowRenameCollectionDlg(CollectionRecord& collection) {
    TRACEST("@3 ActionManager::ShowRenameCollectionDlg.");
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    SQLManager* sql = m_api->GetSQLManager();
    std::string name = collection.name;
    // Cancelling, an unchanged name, or a missing user interface or SQL manager gives false. The
    // caller's record changes only after the database accepts the edited copy.
    if (!ui || !sql || !ui->InputText("Rename", "Please enter a new name", name) || name == collection.name)
        return false;
    CollectionRecord changed = collection;
    changed.name = name;
    if (!sql->UpdateCollectionRecord(changed)) return false;
    collection.name = changed.name;
    return true;
}

// ---- Dialogs ----

namespace {
bool ShowAppDialog(AppDialog which) {
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    return ui && ui->ShowDialog(which);
}
}  // namespace

bool ActionManager::ShowCollectionsDlg() { return ShowAppDialog(AppDialog::Collections); }
bool ActionManager::ShowHistoryDlg() { return ShowAppDialog(AppDialog::History); }
bool ActionManager::ShowAboutDlg() { return ShowAppDialog(AppDialog::About); }
bool ActionManager::ShowAdvancedSearchDlg() { return ShowAppDialog(AppDialog::AdvancedSearch); }
bool ActionManager::ShowLanguagesDlg() { return ShowAppDialog(AppDialog::Languages); }
bool ActionManager::ShowSkinsDlg() { return ShowAppDialog(AppDialog::Skins); }
bool ActionManager::ShowOptionsDlg() { return ShowAppDialog(AppDialog::Options); }

bool ActionManager::ShowGamesDlg() {
    // The game plays its own excerpts: the player must be quiet meanwhile.
    MediaPlayerEngine* engine = m_api->HasMediaPlayer() ? m_api->GetMediaPlayer()->GetEngine() : nullptr;
    // The player is paused only if it was playing.
    const bool wasPlaying = engine && engine->GetPlayState() == PS_Playing;
    if (wasPlaying) engine->Pause();
    const bool shown = ShowAppDialog(AppDialog::Games);
    // It is resumed only if still paused after the dialog, so a stop made meanwhile is kept.
    if (wasPlaying && engine->GetPlayState() == PS_Paused) engine->Start();
    return shown;
}

// ---- The user-message log ----

void ActionManager::LogUserMessage(const std::string& text, const std::string&, int) {
    // The second and third arguments are ignored. The lock lets GetUserLog copy the log without
    // seeing a half-done change.
    std::lock_guard<std::mutex> lock(m_logLock);
    if (m_userLog.size() >= kUserLogSize) m_userLog.pop_front();
    m_userLog.push_back(text);
}

std::vector<std::string> ActionManager::GetUserLog() const {
    std::lock_guard<std::mutex> lock(m_logLock);
    // Callers get a copy, so they can iterate it without holding the lock.
    return {m_userLog.begin(), m_userLog.end()};
}

void ActionManager::SaveSettings() {
    if (AppUserInterface* ui = PrgAPI::GetUserInterface()) ui->SaveMiniPlayerSettings();
}

bool ActionManager::ShowUsersLog() {
    TRACEST("@3 ActionManager::ShowUsersLog.");
    std::string text;
    // Each entry ends with a newline. The text is written atomically with mode 0600 as
    // "applog.txt" in the private temp folder and then opened with the default application.
    for (const std::string& line : GetUserLog()) text += line + "\n";
    const std::string& folder = FileSystem::PrivateTempFolder();
    if (folder.empty()) return false;
    const std::string path = folder + "applog.txt";
    if (!AtomicFile::Write(path, text, 0600)) return false;
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    return ui && ui->OpenWithDefaultApp(path);
}

bool ActionManager::GetToolTipText(const std::string& location, std::string& text) {
    FullTrackRecordSP t;
    if (!GetFullTrackRecordByLocation(t, location)) return false;
    // The values come from files and the web: escaped, so that they are never markup.
    const auto line = [this](int label, const std::string& value) {
        return "<b>" + TextFormat::HtmlEscaped(m_api->GetString(label)) + "</b>: " + TextFormat::HtmlEscaped(value);
    };
    // Star text is added only for a rating above 0; a rating of 0 leaves the name bare.
    const auto rated = [this](const std::string& name, int rating) {
        return rating > 0 ? name + " (" + m_api->GetStringForStars(static_cast<int>(StarsFromRating(rating))) + ")"
                          : name;
    };
    // The rows are track, album, artist, genre, then location and collection, each labelled by a
    // string id and separated into groups by rules.
    text = line(285, rated(t->track.name, t->track.rating)) + "<br>" + line(103, rated(t->album.name, t->album.rating)) +
           "<br>" + line(286, rated(t->artist.name, t->artist.rating)) + "<br>" + line(112, t->genre.name) + "<hr><br>" +
           line(106, t->track.location) + "<br>" + line(377, t->collection.name) + "<hr><br>";
    // Two history queries: all time with no bounds, then the last 30 days, 30 × 86400 = 2,592,000
    // seconds back from now.
    SQLManager* sql = m_api->GetSQLManager();
    TrackHistoryStats all, month;
    sql->GetTrackHistoryStats(t->artist.name, t->track.name, nullptr, nullptr, all);
    const DbDateTime now = DbDateTime::Now();
    const DbDateTime monthAgo = DbDateTime::FromTimeT(std::time(nullptr) - 30 * 86400);
    sql->GetTrackHistoryStats(t->artist.name, t->track.name, &monthAgo, &now, month);
    const auto stats = [this](const char* period, const TrackHistoryStats& s) {
        return "<b>" + TextFormat::HtmlEscaped(m_api->GetString(131) + " (" + period + ")") + "</b>: " +
               std::to_string(s.rank) + " (" + TextFormat::HtmlEscaped(m_api->GetString(132)) + ": " +
               std::to_string(s.hits) + ")<br>";
    };
    text += stats("total", all) + stats(m_api->GetString(275).c_str(), month);
    text += line(114, t->track.dateAdded.ToSqlText());
    // First and last play times appear only when the track was played at least once.
    if (all.hits > 0)
        text += "<br>" + line(129, all.firstTime.ToSqlText()) + "<br>" + line(130, all.lastTime.ToSqlText());
    return true;
}

// ---- Property sheets ----

namespace {

// Record kinds sent with AMSG_InfoChanged and AMSG_PictureChanged.
constexpr int kRecordArtist = 2, kRecordAlbum = 3;

void Announce(PrgAPI* api, int msg, int recordKind, int recordID) {
    InfoChangedDetails details(recordKind, recordID);
    // The details live on this stack frame and go out as an integer address, so receivers can use
    // them only during SendMessage and must not keep the pointer.
    api->SendMessage(msg, 0, reinterpret_cast<std::intptr_t>(&details));
}

// The file a track's tags live in: none for virtual and CD tracks or a missing file.
bool TaggableFile(const FullTrackRecord& t) {
    return t.collection.type != kVirtual && t.collection.type != kAudioCD && FileSystem::IsFile(t.track.location);
}

bool SameContents(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    // The sizes are compared first; any error reading them means "not the same". Then the bytes
    // are compared one by one, so two empty files count as equal.
    if (fs::file_size(a, ec1) != fs::file_size(b, ec2) || ec1 || ec2) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return fa && fb &&
           std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    // Case is folded per byte with tolower, so only single-byte letters match across case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

PropertyTextPage TextPage(int kind, const char* title, bool fixedPitch = false) {
    PropertyTextPage page;
    page.kind = kind;
    page.title = title;
    page.fixedPitch = fixedPitch;
    return page;
}

void FillPictures(PropertyPicturePage& page, const std::vector<std::string>& paths, const std::string& mainPath) {
    for (const std::string& p : paths) {
        PropertyPicturePage::Picture pic;
        pic.path = p;
        // A picture is main when its path equals the stored main path ignoring case. An empty main
        // path marks none.
        pic.main = !mainPath.empty() && EqualNoCase(p, mainPath);
        page.pictures.push_back(pic);
    }
}

}  // namespace

// Four callbacks let ApplyPictures work on an artist's or an album's pictures alike.
struct ActionManager::PictureOps {
    std::function<bool(const std::string&)> add;
    std::function<void(const std::string&)> remove;
    std::function<void(const std::string&)> setMain;
    std::function<void(std::vector<std::string>&)> list;
};

void ActionManager::DropTempPictures(const PropertyPicturePage& page) {
    // A cancelled sheet deletes the temporary files it added; pictures the user picked from
    // elsewhere stay where they are.
    for (const auto& pic : page.pictures)
        if (pic.origin == PropertyPicturePage::AddedTemp) unlink(pic.path.c_str());
}

void ActionManager::ApplyPictures(const PropertyPicturePage& page, const PictureOps& ops) {
    std::string mainPath;
    for (const auto& pic : page.pictures) {
        // A deleted stored picture is removed from the cache and a deleted temporary one is
        // unlinked. A deleted picture the user picked from a folder is just left out.
        if (pic.deleted) {
            if (pic.origin == PropertyPicturePage::Stored) ops.remove(pic.path);
            else if (pic.origin == PropertyPicturePage::AddedTemp) unlink(pic.path.c_str());
            continue;
        }
        if (pic.origin == PropertyPicturePage::Stored) {
            // An existing picture marked main is remembered; a later main in the list overrides
            // it.
            if (pic.main) mainPath = pic.path;
            continue;
        }
        // An added picture is copied into the cache; false when the cache holds it already.
        ops.add(pic.path);
        if (pic.main) {
            // The main picture is the cache's copy: the file the user chose may move and
            // a pasted one is deleted below.
            std::vector<std::string> cached;
            // The main added picture is found again among the cached files by content, since the
            // cache may keep it under another name. If nothing matches, the main stays as it was.
            ops.list(cached);
            for (const std::string& c : cached)
                if (SameContents(c, pic.path)) {
                    mainPath = c;
                    break;
                }
        }
        if (pic.origin == PropertyPicturePage::AddedTemp) unlink(pic.path.c_str());
    }
    // setMain is called once, after every add and delete.
    if (!mainPath.empty()) ops.setMain(mainPath);
}

bool ActionManager::ShowTrackPropertiesDlg(FullTrackRecord& track) {
    TRACE("@3 ActionManager::ShowTrackPropertiesDlg. (%s)\r\n", track.track.location.c_str());
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    SQLManager* sql = m_api->GetSQLManager();
    if (!ui || !sql) return false;
    TrackProperties props;
    props.caption = "Properties";
    props.headerLabel = "Title";
    props.headerText = track.track.name;
    // The aggregate order is title, track number, album, artist, genre, year and location.
    props.track = {track.track.name, track.track.trackNo, track.album.name, track.artist.name,
                   track.genre.name, track.track.year,   track.track.location};
    // Pages are keyed by info kinds 3 to 6; the last one uses a fixed-pitch font.
    props.texts = {TextPage(3, "Comment"), TextPage(4, "Lyrics"), TextPage(5, "Personal"),
                   TextPage(6, "Tablatures", true)};
    for (auto& page : props.texts) {
        InfoRecord info;
        if (sql->GetTrackInfo(track.track.ID, page.kind, info)) page.text = info.name;
    }
    // A snapshot taken before editing, compared below to find what the user changed.
    const TrackProperties before = props;
    if (!ui->EditTrackProperties(props)) return false;
    TRACE("@3 ActionManager::ShowTrackProperties. Pressed OK\r\n");

    bool changed = false;
    TagInfo tag;
    // If the user changed a field, pending download requests for the track are reset. The caller's
    // record is replaced, and the tag built, only when the library saves the edit.
    if (props.track != before.track) {
        changed = true;
        if (InfoDownloadManager* dm = m_api->GetInfoDownloadManager())
            dm->ResetTrackRequests(track.track, track.artist.name.c_str());
        FullTrackRecord edited = track;
        edited.track.name = props.track.title;
        edited.album.name = props.track.album;
        edited.artist.name = props.track.artist;
        edited.genre.name = props.track.genre;
        edited.track.trackNo = props.track.trackNo;
        edited.track.year = props.track.year;
        // The file is tagged only with what the library took, so the two stay alike.
        if (sql->UpdateFullTrackRecord(edited)) {
            track = edited;
            // The library's placeholder for a missing name never goes into a file.
            const auto text = [&tag](const std::string& value, std::string& to, unsigned bit) {
                if (value == kUnknownName) return;
                to = value;
                tag.ValidFields |= bit;
            };
            text(edited.track.name, tag.Title, TIF_Title);
            text(edited.album.name, tag.Album, TIF_Album);
            text(edited.artist.name, tag.Artist, TIF_Artist);
            text(edited.genre.name, tag.Genre, TIF_Genre);
            tag.TrackNo = edited.track.trackNo;
            tag.Year = edited.track.year;
            tag.ValidFields |= TIF_TrackNo | TIF_Year;
        } else {
            NotifyFailure();
        }
    }
    // Pages are compared pair by pair and each changed one is stored as track info. Only kinds 3
    // and 4 also go into the tag; the other two stay in the library.
    for (size_t i = 0; i < props.texts.size() && i < before.texts.size(); ++i) {
        const PropertyTextPage& page = props.texts[i];
        if (page.text == before.texts[i].text) continue;
        changed = true;
        sql->SetTrackInfo(track.track.ID, page.kind, page.text);
        if (page.kind == 3) {
            tag.Comment = page.text;
            tag.ValidFields |= TIF_Comment;
        } else if (page.kind == 4) {
            tag.Lyrics = page.text;
            tag.ValidFields |= TIF_Lyrics;
        }
    }
    // One write carries both the fields and the texts. It is skipped for virtual and CD tracks and
    // for missing files, and the result reports any difference even if the save failed.
    if (tag.ValidFields != 0 && TaggableFile(track)) TagTrack(track.track.location, tag);
    return changed;
}

bool ActionManager::ShowMultipleTrackPropertiesDlg(FullTrackRecordCollection& tracks) {
    TRACEST("@3 ActionManager::ShowMultipleTrackPropertiesDlg.");
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    SQLManager* sql = m_api->GetSQLManager();
    if (!ui || !sql || tracks.empty()) return false;
    MultipleTrackProperties props;
    props.caption = "Properties";
    props.header = "Multiple Files Properties";
    props.trackCount = static_cast<int>(tracks.size());
    // Each field shows the value every track shares, or nothing.
    const auto common = [&tracks](auto get) {
        auto value = get(*tracks.front());
        for (const auto& t : tracks)
            if (get(*t) != value) return decltype(value){};
        return value;
    };
    props.album = common([](const FullTrackRecord& t) { return t.album.name; });
    props.artist = common([](const FullTrackRecord& t) { return t.artist.name; });
    props.genre = common([](const FullTrackRecord& t) { return t.genre.name; });
    props.year = common([](const FullTrackRecord& t) { return t.track.year; });
    // The comment is read as info kind 3, which is one query per track.
    props.comment = common([sql](const FullTrackRecord& t) {
        InfoRecord info;
        return sql->GetTrackInfo(t.track.ID, 3, info) ? info.name : std::string();
    });
    const MultipleTrackProperties before = props;
    if (!ui->EditMultipleTrackProperties(props)) return false;

    TagInfo tag;
    // Only fields the user changed are applied, and every track gets the same value. With no
    // change at all, nothing is written and false is returned.
    if (props.album != before.album) { tag.Album = props.album; tag.ValidFields |= TIF_Album; }
    if (props.artist != before.artist) { tag.Artist = props.artist; tag.ValidFields |= TIF_Artist; }
    if (props.genre != before.genre) { tag.Genre = props.genre; tag.ValidFields |= TIF_Genre; }
    if (props.year != before.year) { tag.Year = props.year; tag.ValidFields |= TIF_Year; }
    if (props.comment != before.comment) { tag.Comment = props.comment; tag.ValidFields |= TIF_Comment; }
    if (tag.ValidFields == 0) return false;
    for (size_t i = 0; i < tracks.size(); ++i) {
        FullTrackRecordSP& t = tracks[i];
        m_api->ShowProgress(m_api->GetString(kTaggingCaption), t->track.location,
                            static_cast<float>(i) / static_cast<float>(tracks.size()));
        // A track the library refuses is skipped entirely, including its file. An accepted one is
        // reloaded into the shared record and then tagged.
        if (!sql->UpdateTrackFromTagInfo(t->track.ID, t->track.collectionID, t->track.location, tag)) continue;
        // The list shows the records it holds: give them what the library now has.
        FullTrackRecordSP fresh;
        if (sql->GetFullTrackRecord(t->track.ID, fresh) && fresh) *t = *fresh;
        if (TaggableFile(*t)) TagTrack(t->track.location, tag);
    }
    m_api->ShowProgress("", "", 0.0f);
    return true;
}

bool ActionManager::ShowArtistProperties(ArtistRecord& artist) {
    TRACEST("@3 ActionManager::ShowArtistProperties.");
    TRACE("@3 ActionManager::ShowArtistProperties. (%s)\r\n", artist.name.c_str());
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    SQLManager* sql = m_api->GetSQLManager();
    FullArtistRecordSP full;
    // False when there is no user interface or SQL manager, or the artist's full record cannot be
    // loaded.
    if (!ui || !sql || !sql->GetFullArtistRecord(artist.ID, full) || !full) return false;
    LocalPictureManager* pics = m_api->GetLocalPictureManager();

    ArtistProperties props;
    props.caption = "Properties";
    props.headerLabel = "Artist";
    props.headerText = full->artist.name;
    props.artist = {full->artist.name, full->genre.name, full->artist.rating};
    props.biography = TextPage(1, "Biography");
    InfoRecord info;
    if (sql->GetArtistInfo(full->artist.ID, 1, info)) props.biography.text = info.name;
    props.pictures.title = "Artist picture";
    if (pics) {
        std::vector<std::string> paths;
        pics->GetArtistPictures(full->artist, paths);
        LocalPictureRecord row;
        row.parID = full->artist.ID;
        // The stored main picture is looked up through a row keyed by the artist's ID and infoType
        // 7. When found, its path marks the main one among the listed pictures.
        row.infoType = 7;
        FillPictures(props.pictures, paths, sql->GetLocalPicture(row) ? row.path : std::string());
    }
    props.similarTitle = "Similar";
    std::vector<SimilarArtist> similar;
    // Only similar artists whose records load contribute a name.
    if (sql->GetSimilarArtists(similar, full->artist.ID, 5, 10))
        for (const SimilarArtist& s : similar) {
            ArtistRecord a;
            if (sql->GetArtistRecord(s.artID, a)) props.similar.push_back(a.name);
        }
    const ArtistProperties before = props;
    if (!ui->EditArtistProperties(props)) {
        // A cancelled sheet still deletes any temporary pictures it added.
        DropTempPictures(props.pictures);
        return false;
    }
    TRACE("@3 ActionManager::ShowArtistPropertiesDlg. Pressed OK\r\n");

    bool changed = false;
    if (props.artist != before.artist) {
        changed = true;
        FullArtistRecord edited = *full;
        // A rename resets the artist's download requests and clears its cached picture before the
        // save.
        const bool renamed = props.artist.name != before.artist.name;
        if (renamed) {
            if (InfoDownloadManager* dm = m_api->GetInfoDownloadManager()) dm->ResetArtistRequests(full->artist);
            if (pics) pics->ClearCachedArtistPicture(full->artist);
            edited.artist.name = props.artist.name;
        }
        edited.genre.name = props.artist.genre;
        edited.artist.rating = props.artist.rating;
        // Saved first: the files take the new name only once the library has it (a name
        // the library refuses would leave the files and the library apart).
        if (sql->UpdateFullArtistRecord(edited, true)) {
            *full = edited;
            artist = edited.artist;
            // After a rename, every track with this artist ID is re-tagged with the new name
            // through TagTracks, which shows progress.
            if (renamed) {
                TracksFilter filter;
                filter.artID.Set(edited.artist.ID, 1);
                FullTrackRecordCollection tracks;
                sql->GetFullTrackRecordCollection(tracks, filter);
                TagInfo tag;
                tag.Artist = edited.artist.name;
                tag.ValidFields = TIF_Artist;
                TagTracks(tracks, tag);
            }
        } else {
            NotifyFailure();
        }
    }
    if (props.biography.text != before.biography.text) {
        changed = true;
        // The biography is stored as artist info kind 1, then announced.
        sql->SetArtistInfo(full->artist.ID, 1, props.biography.text);
        Announce(m_api, AMSG_InfoChanged, kRecordArtist, full->artist.ID);
    }
    // Without a picture manager the temporary files are still removed, and the change is announced
    // either way.
    if (props.pictures.IsSomethingChanged(before.pictures)) {
        changed = true;
        if (pics) {
            const ArtistRecord& rec = full->artist;
            ApplyPictures(props.pictures,
                          {[&](const std::string& p) { return pics->AddArtistPicture(rec, p); },
                           [&](const std::string& p) { pics->DeleteArtistPicture(rec, p); },
                           [&](const std::string& p) { pics->SetMainArtistPicture(rec, p); },
                           [&](std::vector<std::string>& out) { pics->GetArtistPictures(rec, out); }});
        } else {
            DropTempPictures(props.pictures);
        }
        Announce(m_api, AMSG_PictureChanged, kRecordArtist, full->artist.ID);
    }
    return changed;
}

bool ActionManager::ShowAlbumPropertiesDlg(AlbumRecord& album) {
    TRACEST("@3 ActionManager::ShowAlbumPropertiesDlg.");
    TRACE("@3 ActionManager::ShowAlbumPropertiesDlg. (%s)\r\n", album.name.c_str());
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    SQLManager* sql = m_api->GetSQLManager();
    FullAlbumRecordSP full;
    // False when there is no user interface or SQL manager, or the album cannot be loaded.
    if (!ui || !sql || !sql->GetFullAlbumRecord(album.ID, full) || !full) return false;
    LocalPictureManager* pics = m_api->GetLocalPictureManager();

    AlbumProperties props;
    props.caption = "Properties";
    props.headerLabel = "Album";
    props.headerText = full->album.name;
    props.album = {full->album.name, full->artist.name, full->album.year, full->album.rating};
    props.review = TextPage(2, "Review");
    InfoRecord info;
    if (sql->GetAlbumInfo(full->album.ID, 2, info)) props.review.text = info.name;
    props.pictures.title = "Album picture";
    if (pics) {
        std::vector<std::string> paths;
        pics->GetAlbumPictures(*full, paths);
        LocalPictureRecord row;
        row.parID = full->album.ID;
        // Same lookup as for artists, keyed by the album's ID with infoType 8.
        row.infoType = 8;
        FillPictures(props.pictures, paths, sql->GetLocalPicture(row) ? row.path : std::string());
    }
    const AlbumProperties before = props;
    if (!ui->EditAlbumProperties(props)) {
        DropTempPictures(props.pictures);
        return false;
    }
    TRACE("@3 ActionManager::ShowAlbumPropertiesDlg. Pressed OK\r\n");

    bool changed = false;
    if (props.album != before.album) {
        changed = true;
        FullAlbumRecord edited = *full;
        const bool renamed = props.album.name != before.album.name;
        // A rename resets download requests for the album and clears its cached picture before the
        // save.
        if (renamed) {
            if (InfoDownloadManager* dm = m_api->GetInfoDownloadManager())
                dm->ResetAlbumRequests(full->album, full->artist.name.c_str());
            if (pics) pics->ClearCachedAlbumPicture(*full);
            edited.album.name = props.album.name;
        }
        edited.album.year = props.album.year;
        edited.album.rating = props.album.rating;
        // Saved before the files are re-tagged, as for artists.
        if (sql->UpdateFullAlbumRecord(edited, true)) {
            *full = edited;
            album = edited.album;
            // After a rename, every track with this album ID is re-tagged with the new album name.
            if (renamed) {
                TracksFilter filter;
                filter.albID.Set(edited.album.ID, 1);
                FullTrackRecordCollection tracks;
                sql->GetFullTrackRecordCollection(tracks, filter);
                TagInfo tag;
                tag.Album = edited.album.name;
                tag.ValidFields = TIF_Album;
                TagTracks(tracks, tag);
            }
        } else {
            NotifyFailure();
        }
    }
    if (props.review.text != before.review.text) {
        changed = true;
        // The review is stored as album info kind 2, then announced.
        sql->SetAlbumInfo(full->album.ID, 2, props.review.text);
        Announce(m_api, AMSG_InfoChanged, kRecordAlbum, full->album.ID);
    }
    if (props.pictures.IsSomethingChanged(before.pictures)) {
        TRACEST("ActionManager::ShowAlbumPropertiesDlg. Pic.IsSomethingChanged");
        changed = true;
        if (pics) {
            const FullAlbumRecord& rec = *full;
            ApplyPictures(props.pictures,
                          {[&](const std::string& p) { return pics->AddAlbumPicture(rec, p); },
                           [&](const std::string& p) { pics->DeleteAlbumPicture(rec, p); },
                           [&](const std::string& p) { pics->SetMainAlbumPicture(rec, p); },
                           [&](std::vector<std::string>& out) { pics->GetAlbumPictures(rec, out); }});
        } else {
            DropTempPictures(props.pictures);
        }
        Announce(m_api, AMSG_PictureChanged, kRecordAlbum, full->album.ID);
    }
    return changed;
}

FullTrackRecordSP ActionManager::AddVirtualTrackDialog(const std::string& location, TagInfo& tag) {
    TRACEST("@3 ActionManager::AddVirtualTrackDialog.");
    AppUserInterface* ui = PrgAPI::GetUserInterface();
    SQLManager* sql = m_api->GetSQLManager();
    if (!ui || !sql) return nullptr;
    // Fields the caller's tag does not mark start out blank or 0 in the sheet.
    const auto field = [&tag](unsigned bit, const std::string& value) {
        return (tag.ValidFields & bit) ? value : std::string();
    };
    TrackProperties props;
    props.caption = "Add Virtual Track";
    props.headerLabel = "Title";
    props.headerText = field(TIF_Title, tag.Title);
    props.virtualTrack = true;
    props.track = {field(TIF_Title, tag.Title),   (tag.ValidFields & TIF_TrackNo) ? tag.TrackNo : 0,
                   field(TIF_Album, tag.Album),   field(TIF_Artist, tag.Artist),
                   field(TIF_Genre, tag.Genre),   (tag.ValidFields & TIF_Year) ? tag.Year : 0,
                   location};
    props.texts = {TextPage(3, "Comment"), TextPage(4, "Lyrics")};
    props.texts[0].text = field(TIF_Comment, tag.Comment);
    props.texts[1].text = field(TIF_Lyrics, tag.Lyrics);
    // The loop shows the sheet again after a duplicate warning, keeping the user's edits.
    // Cancelling at any round returns null.
    while (ui->EditTrackProperties(props)) {
        tag.Title = props.track.title;
        tag.TrackNo = props.track.trackNo;
        tag.Album = props.track.album;
        tag.Artist = props.track.artist;
        tag.Genre = props.track.genre;
        tag.Year = props.track.year;
        tag.Comment = props.texts[0].text;
        tag.Lyrics = props.texts[1].text;
        // After editing, all eight fields are marked valid, including ones left empty.
        tag.ValidFields |= TIF_Title | TIF_TrackNo | TIF_Album | TIF_Artist | TIF_Genre | TIF_Year | TIF_Comment |
                           TIF_Lyrics;
        // The collection of type 4 holds the virtual tracks.
        CollectionRecordCollection collections;
        // The first collection of the virtual type receives the track.
        if (!sql->GetCollectionsByType(collections, kVirtual) || collections.empty()) {
            TRACE("@1 ActionManager::AddVirtualTrackDialog. No virtual tracks collection\r\n");
            NotifyFailure();
            return nullptr;
        }
        const int collectionID = collections.front()->ID;
        TrackRecord existing;
        // A location already in that collection brings a warning and another round of the sheet.
        if (sql->FindTrack(collectionID, location, existing)) {
            m_api->MessageBox("This item already exists", "", PrgAPI::MB_OK | PrgAPI::MB_ICONWARNING);
            continue;
        }
        const int id = sql->AddNewTrackFromTagInfo(collectionID, location, tag);
        FullTrackRecordSP added;
        // An ID of 0, or a record that cannot be read back, counts as failure.
        if (id == 0 || !sql->GetFullTrackRecord(id, added) || !added) {
            NotifyFailure();
            return nullptr;
        }
        return added;
    }
    return nullptr;
}
