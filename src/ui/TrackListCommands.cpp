/*
 * Run rejects command numbers outside the known ranges first. It then handles export-all, which
 * needs no selection, checks the selection's size and passes each command to the sink. The sink's
 * answer becomes a Result that tells the list to redraw, drop rows or do nothing. Patterned
 * renames and tags-from-name walk the selection themselves and call the sink once per track.
 * m_lastFolder is set by CopyToFolder and read by CopyToLastFolder.
 */
#include "ui/TrackListCommands.h"

#include "core/Qlog.h"
#include "tagging/FileNameParser.h"
#include "ui/TrackListModel.h"

// These three commands use only selected.front(), so Run answers R_NotOne unless exactly one row
// is selected.
bool TrackListCommands::NeedsOneRow(int command) {
    return command == CMD_LocateAlbum || command == CMD_OpenFolder || command == CMD_CopyPath;
}

std::string TrackListCommands::LastFolderLabel(const std::string& folderText, const std::string& folder) {
    std::string shown = folder;
    // Sizes here are bytes. A longer path keeps its last 12 bytes, moved back to a character
    // start. For example, a 20-byte ASCII folder shows bytes 8 to 19.
    if (shown.size() > 15) {
        // Cut on a character boundary so the label stays valid UTF-8.
        size_t from = shown.size() - 12;
        while (from > 0 && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) --from;
        shown = shown.substr(from);
    }
    return folderText + " '" + shown + "'";
}

// ControlsHit maps the offset to a control: 1 plays, 2 enqueues after the playing item and 3
// enqueues at the end. Any other hit, or a null track, does nothing and returns false.
bool TrackListCommands::ControlsClick(int offset, const FullTrackRecordSP& track) {
    if (!track) return false;
    const FullTrackRecordCollection one{track};
    switch (TrackListModel::ControlsHit(offset)) {
    case 1: return m_sink.Play(one);
    case 2: return m_sink.EnqueueAfter(one);
    case 3: return m_sink.Enqueue(one);
    default: return false;
    }
}

TrackListCommands::Result TrackListCommands::Run(int command, FullTrackRecordCollection& selected,
                                                 TrackListModel& model) {
    // A pattern command counts as known only if its pattern exists. With 5 renamer patterns, 8432
    // is known but 8433 is not, although it is below CMD_RenameLast. This keeps the later index
    // into the pattern lists in range.
    const bool known = command == CMD_ExportAll || command == CMD_ExportSelected ||
                       (command >= CMD_CopyToClipboard && command <= CMD_CopyToLastFolder) ||
                       (command >= CMD_ChangeCaseFirst && command <= CMD_ChangeCaseLast) || command == CMD_Play ||
                       command == CMD_Enqueue || command == CMD_ExternalPlay || command == CMD_ExternalEnqueue ||
                       command == CMD_OpenFolder || command == CMD_Delete || command == CMD_CopyPath ||
                       command == CMD_ReadTags || command == CMD_WriteTags || command == CMD_LocateAlbum ||
                       command == CMD_Properties || command == CMD_RenameManually ||
                       command == CMD_TagsFromNameManually || command == CMD_ScanLoudness ||
                       command == CMD_ScanAlbumLoudness ||
                       (command >= CMD_RatingFirst && command <= CMD_RatingLast) ||
                       (command >= CMD_RenameFirst &&
                        command < CMD_RenameFirst + static_cast<int>(FileNameParser::RenamerPatterns().size()) &&
                        command <= CMD_RenameLast) ||
                       (command >= CMD_TagsFromNameFirst &&
                        command < CMD_TagsFromNameFirst + static_cast<int>(FileNameParser::AutomaticPatterns().size()) &&
                        command <= CMD_TagsFromNameLast);
    if (!known) {
        TRACE("@1CMainListCtrl::OnCommand. Unknown Command\n");
        return R_Unknown;
    }
    // Exporting everything does not need a selection.
    if (command == CMD_ExportAll) {
        std::string path;
        // A cancelled file dialog is R_Done, not R_Failed.
        if (!m_sink.AskExportFile(path)) return R_Done;
        return m_sink.Export(path, model.Records()) ? R_Done : R_Failed;
    }
    if (selected.empty()) {
        TRACE("@1CMainListCtrl::OnCommand. No Selection");
        return R_NoSelection;
    }
    if (NeedsOneRow(command) && selected.size() != 1) return R_NotOne;
    bool ok = false;
    switch (command) {
    case CMD_Play: ok = m_sink.Play(selected); break;
    case CMD_Enqueue: ok = m_sink.Enqueue(selected); break;
    case CMD_ExternalPlay: ok = m_sink.ExternalOpen(selected); break;
    // When no outside program offers a play list, this fails without calling ExternalEnqueue.
    case CMD_ExternalEnqueue: ok = m_sink.CanExternalEnqueue() && m_sink.ExternalEnqueue(selected); break;
    case CMD_OpenFolder: ok = m_sink.OpenFolder(*selected.front()); break;
    case CMD_CopyToClipboard: ok = m_sink.CopyToClipboard(selected); break;
    case CMD_CopyToFolder: {
        std::string folder;
        // A cancel returns R_Done and keeps the old folder. A chosen folder is remembered before
        // the copy, even if the copy then fails.
        if (!m_sink.AskFolder(folder, m_lastFolder)) return R_Done;
        m_lastFolder = folder;
        ok = m_sink.CopyToFolder(selected, folder);
        break;
    }
    case CMD_CopyToLastFolder:
        // With no folder remembered yet there is nowhere to copy to.
        if (m_lastFolder.empty()) return R_Failed;
        ok = m_sink.CopyToFolder(selected, m_lastFolder);
        break;
    case CMD_CopyPath: ok = m_sink.CopyPath(*selected.front()); break;
    case CMD_ReadTags: ok = m_sink.ReadTags(selected); break;
    case CMD_WriteTags: ok = m_sink.WriteTags(selected); break;
    case CMD_ScanLoudness:
    case CMD_ScanAlbumLoudness: ok = m_sink.ScanLoudness(selected, command == CMD_ScanAlbumLoudness); break;
    case CMD_LocateAlbum:
        // The list's own locator goes first. The sink's LocateAlbum runs only when no locator is
        // set or it returns false.
        ok = (m_locate && m_locate(*selected.front())) || m_sink.LocateAlbum(*selected.front());
        break;
    case CMD_ExportSelected: {
        std::string path;
        if (!m_sink.AskExportFile(path)) return R_Done;
        ok = m_sink.Export(path, selected);
        break;
    }
    case CMD_Properties: {
        if (selected.size() > 1) {
            if (!m_sink.ShowMultipleTrackProperties(selected)) return R_Done;
            m_sink.SectionsChanged();
            return R_Redraw;
        }
        FullTrackRecord& t = *selected.front();
        // The names are copied before the dialog edits the record in place. If album, artist and
        // genre are unchanged, only that track is refreshed; otherwise the section tree is
        // rebuilt.
        const std::string album = t.album.name, artist = t.artist.name, genre = t.genre.name;
        if (!m_sink.ShowTrackProperties(t)) return R_Done;
        if (t.album.name == album && t.artist.name == artist && t.genre.name == genre)
            m_sink.TrackInfoChanged(t.track.ID);
        else
            m_sink.SectionsChanged();
        return R_Redraw;
    }
    case CMD_TagsFromNameManually:
        if (!m_sink.ShowTagsFromFilename(selected)) return R_Done;
        m_sink.SectionsChanged();
        return R_Redraw;
    case CMD_RenameManually:
        // The records take the new paths in place; the list only redraws.
        return m_sink.ShowRenamer(selected) ? R_Redraw : R_Done;
    case CMD_Delete: {
        if (!m_sink.ConfirmDelete()) return R_Done;
        // Records removed from the library come back with ID 0, whether or not all went.
        const bool deleted = m_sink.DeleteFiles(selected);
        // Rows that left the list decide the answer: any removal gives R_RowsRemoved, even when
        // DeleteFiles returned false.
        if (model.RemoveDeleted() > 0) {
            m_sink.TracksChanged();
            return R_RowsRemoved;
        }
        return deleted ? R_Done : R_Failed;
    }
    default:
        if (command >= CMD_ChangeCaseFirst && command <= CMD_ChangeCaseLast) {
            // The offset from CMD_ChangeCaseFirst is the case mode, 0 to 3.
            ok = m_sink.ChangeCase(selected, command - CMD_ChangeCaseFirst);
            return ok ? R_Redraw : R_Failed;
        }
        if (command >= CMD_RenameFirst && command <= CMD_RenameLast)
            return RenameFiles(FileNameParser::RenamerPatterns()[command - CMD_RenameFirst], selected);
        if (command >= CMD_TagsFromNameFirst && command <= CMD_TagsFromNameLast)
            return TagsFromName(FileNameParser::AutomaticPatterns()[command - CMD_TagsFromNameFirst], selected);
        if (command >= CMD_RatingFirst && command <= CMD_RatingLast) {
            // Ratings step by 50. For example, 8351 stores 150 and CMD_RatingLast stores 250.
            ok = m_sink.SetRating(selected, (command - CMD_RatingFirst) * 50);
            return ok ? R_Redraw : R_Failed;
        }
        break;
    }
    return ok ? R_Done : R_Failed;
}

// Each location is parsed with the pattern. A track is skipped if it doesn't match, yields no
// field, or the sink refuses its tags. Only non-empty texts and positive numbers are marked valid,
// so blanks never overwrite tags. TracksChanged runs once, and only if some track took tags.
TrackListCommands::Result TrackListCommands::TagsFromName(const std::string& pattern,
                                                          FullTrackRecordCollection& selected) {
    int applied = 0;
    FileNameParser parser;
    for (auto& t : selected) {
        if (parser.ParseFileName(t->track.location, pattern) != 1) {
            TRACE("@3 CMainListCtrl::OnCommand. No match '%s': %s\r\n", pattern.c_str(), parser.LastError().c_str());
            continue;
        }
        TagInfo tag;
        if (!parser.Artist.empty()) { tag.Artist = parser.Artist; tag.ValidFields |= TIF_Artist; }
        if (!parser.Album.empty()) { tag.Album = parser.Album; tag.ValidFields |= TIF_Album; }
        if (!parser.Title.empty()) { tag.Title = parser.Title; tag.ValidFields |= TIF_Title; }
        if (parser.TrackNo > 0) { tag.TrackNo = parser.TrackNo; tag.ValidFields |= TIF_TrackNo; }
        if (parser.Year > 0) { tag.Year = parser.Year; tag.ValidFields |= TIF_Year; }
        if (tag.ValidFields != 0 && m_sink.ApplyTags(*t, tag)) ++applied;
    }
    if (applied == 0) return R_Failed;
    m_sink.TracksChanged();
    return R_Done;
}

// Each track's current names fill the pattern. Rename calls store with the new path, so the
// library moves with the file. A track counts only if its path really changed, so if no path
// changes the result is R_Failed.
TrackListCommands::Result TrackListCommands::RenameFiles(const std::string& pattern,
                                                         FullTrackRecordCollection& selected) {
    int renamed = 0;
    for (auto& t : selected) {
        FileNameParser::NameValues v;
        v.artist = t->artist.name;
        v.album = t->album.name;
        v.title = t->track.name;
        v.trackNo = t->track.trackNo;
        v.year = t->track.year;
        std::string newPath, error;
        const std::string oldPath = t->track.location;
        // The library follows the file; when it cannot, the file gets its old name back.
        auto store = [&](const std::string& path) {
            t->track.location = path;
            if (m_sink.StoreTrackPath(*t)) return true;
            // The record's location is put back too, so the record still matches the library.
            t->track.location = oldPath;
            return false;
        };
        if (!FileNameParser::Rename(oldPath, pattern, v, store, newPath, &error)) {
            TRACE("@1 CMainListCtrl::OnCommand. Rename failed '%s': %s\r\n", oldPath.c_str(), error.c_str());
            continue;
        }
        if (newPath != oldPath) ++renamed;
    }
    return renamed > 0 ? R_Redraw : R_Failed;
}
