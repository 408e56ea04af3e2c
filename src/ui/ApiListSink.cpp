/*
 * Implements the track list's action hooks against PrgAPI. Most hooks forward to the
 * ActionManager, passing the media player where playback is involved, and return its result. File
 * and folder choices use Qt dialogs parented to the list, database writes go through the
 * SQLManager, and change notices go out as application messages. The api and list pointers are
 * used on every call, so both must stay valid while the sink is in use.
 */
#include "ui/ApiListSink.h"

#include <QFileDialog>
#include <QProcess>

#include "app/ActionManager.h"
#include "app/ExternalPlayer.h"
#include "app/PrgAPI.h"
#include "core/AppMessages.h"
#include "core/MessageDetails.h"
#include "core/Qlog.h"
#include "library/DataRecordsXmlSerializer.h"
#include "library/SQLManager.h"
#include "ui/CMainListCtrl.h"
#include "ui/CLoudnessScanDlg.h"
#include "ui/CRenamerDlg.h"
#include "ui/CTagsFromFilenameDlg.h"

ApiListSink::ApiListSink(PrgAPI* api, CMainListCtrl* list) : m_api(api), m_list(list) {}

// Fetched from the api on every call rather than kept.
ActionManager* ApiListSink::AM() { return m_api->GetActionManager(); }

bool ApiListSink::Play(const FullTrackRecordCollection& t) { return AM()->Play(m_api->GetMediaPlayer(), t); }

bool ApiListSink::Enqueue(const FullTrackRecordCollection& t) { return AM()->Enqueue(m_api->GetMediaPlayer(), t); }

bool ApiListSink::EnqueueAfter(const FullTrackRecordCollection& t) {
    return AM()->EnqueueAfter(m_api->GetMediaPlayer(), t);
}

bool ApiListSink::ExternalOpen(const FullTrackRecordCollection& t) { return AM()->ExternalOpen(t); }

// True when the settings hold a non-empty enqueue command; the command is turned into process
// lines only in ExternalEnqueue.
bool ApiListSink::CanExternalEnqueue() { return !ExternalPlayer::EnqueueCommand(m_api->GetAppSettings()).empty(); }

bool ApiListSink::ExternalEnqueue(const FullTrackRecordCollection& t) {
    std::vector<std::string> files;
    for (const auto& r : t) {
        std::string location = r->track.location;
        // Only files found for the track's collection type are passed on. A track whose file is
        // missing is skipped without a message.
        if (AM()->PathFileExistsEx(location, r->collection.type, true)) files.push_back(location);
    }
    const auto commands = ExternalPlayer::Commands(ExternalPlayer::EnqueueCommand(m_api->GetAppSettings()), files);
    // An empty command list counts as failure. Otherwise a failed start makes the result false
    // without stopping the other starts.
    bool ok = !commands.empty();
    for (const auto& argv : commands) {
        // An argument list, never a shell line: paths can hold any character.
        QStringList args;
        // argv[0] is the program and the remaining entries are its arguments.
        for (size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
        if (!QProcess::startDetached(QString::fromStdString(argv[0]), args)) {
            TRACE("@1 CMainListCtrl::ExternalEnqueue. Cannot start '%s'\r\n", argv[0].c_str());
            ok = false;
        }
    }
    return ok;
}

bool ApiListSink::OpenFolder(const FullTrackRecord& t) {
    return AM()->ExploreTrack(t.track.location, t.collection.type);
}

bool ApiListSink::CopyToClipboard(const FullTrackRecordCollection& t) { return AM()->CopyFilesToClipboard(t); }

bool ApiListSink::AskFolder(std::string& folder, const std::string& start) {
    const QString dir = QFileDialog::getExistingDirectory(m_list, QString(), QString::fromStdString(start));
    // Cancelling gives an empty string and leaves folder untouched.
    if (dir.isEmpty()) return false;
    folder = dir.toStdString();
    return true;
}

bool ApiListSink::CopyToFolder(const FullTrackRecordCollection& t, const std::string& folder) {
    return AM()->CopyFilesToFolder(t, &folder);
}

bool ApiListSink::CopyPath(const FullTrackRecord& t) {
    return AM()->CopyPathNameToClipboard(t.track.location, t.collection.type);
}

bool ApiListSink::ReadTags(const FullTrackRecordCollection& t) { return AM()->ReadTags(t); }

bool ApiListSink::WriteTags(const FullTrackRecordCollection& t) { return AM()->WriteTags(t); }

bool ApiListSink::ChangeCase(const FullTrackRecordCollection& t, int mode) { return AM()->ChangeCaseFiles(t, mode); }

bool ApiListSink::SetRating(const FullTrackRecordCollection& t, int rating) { return AM()->SetTrackRating(t, rating); }

bool ApiListSink::ConfirmDelete() {
    // Only a Yes answer confirms; any other answer declines.
    return m_api->MessageBox("The files will be completely erased from your PC. Are you sure?", "Deletion Operation",
                             PrgAPI::MB_YESNO | PrgAPI::MB_ICONQUESTION) == PrgAPI::IDYES;
}

bool ApiListSink::DeleteFiles(FullTrackRecordCollection& t) { return AM()->DeleteFiles(t); }

// Tells the application, with no details attached, that track records changed.
void ApiListSink::TracksChanged() { m_api->SendMessage(AMSG_TracksChanged, 0, 0); }

// Always reports failure without doing anything.
bool ApiListSink::LocateAlbum(const FullTrackRecord&) { return false; }

bool ApiListSink::AskExportFile(std::string& path) {
    QString file = QFileDialog::getSaveFileName(m_list, QString(), QString(),
                                                QStringLiteral("Xml Files (*.xml);;All Files (*)"));
    if (file.isEmpty()) return false;
    // A dot anywhere in the path, including a folder name, counts as an extension, so .xml is
    // added only when there is no dot at all.
    if (!file.contains('.')) file += QStringLiteral(".xml");
    path = file.toStdString();
    return true;
}

bool ApiListSink::Export(const std::string& path, const FullTrackRecordCollection& t) {
    return DataRecordsXmlSerializer::Export(path, t);
}

bool ApiListSink::ApplyTags(FullTrackRecord& t, const TagInfo& tag) {
    SQLManager* sql = m_api->GetSQLManager();
    // The database is updated first, and the file's tags are written only when that succeeded. A
    // missing SQLManager counts as failure, and TagTrack's result is not checked.
    if (!sql || !sql->UpdateTrackFromTagInfo(t.track.ID, t.track.collectionID, t.track.location, tag)) return false;
    AM()->TagTrack(t.track.location, tag);
    return true;
}

bool ApiListSink::StoreTrackPath(FullTrackRecord& t) {
    SQLManager* sql = m_api->GetSQLManager();
    // Writes the record as it stands, its location included; returns false without a database.
    return sql && sql->UpdateTrackRecord(t.track);
}

bool ApiListSink::ShowTrackProperties(FullTrackRecord& t) { return AM()->ShowTrackPropertiesDlg(t); }

bool ApiListSink::ShowTagsFromFilename(FullTrackRecordCollection& t) {
    return CTagsFromFilenameDlg::Show(*m_api, t, m_list->window());
}

bool ApiListSink::ShowRenamer(FullTrackRecordCollection& t) { return CRenamerDlg::Show(*m_api, t, m_list->window()); }

bool ApiListSink::ScanLoudness(const FullTrackRecordCollection& t, bool albums) {
    // Success means the dialog was created; the scan's own outcome is not reported here.
    return CLoudnessScanDlg::Show(*m_api, t, albums, m_list->window()) != nullptr;
}

bool ApiListSink::ShowMultipleTrackProperties(FullTrackRecordCollection& t) {
    return AM()->ShowMultipleTrackPropertiesDlg(t);
}

void ApiListSink::TrackInfoChanged(int trackID) {
    // The details object lives only until this method returns, so its address is valid only during
    // SendMessage.
    InfoChangedDetails details(8, trackID);
    m_api->SendMessage(AMSG_InfoChanged, 0, reinterpret_cast<std::intptr_t>(&details));
}
