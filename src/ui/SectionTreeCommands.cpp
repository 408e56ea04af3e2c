/*
 * Runs the section tree's menu and key commands on a node and retags dropped files from the node's
 * groups. Each command first turns the node into its tree filter through SectionTree::BuildFilter.
 * Play, enqueue, random insert and property sheets go to the sink, ratings are written through
 * SQLManager, and the Result tells the caller whether nothing changed, the tree must be refreshed,
 * or the command failed. File drops build one TagInfo from the node's ancestors, then update each
 * matching track in the database and in its file.
 */
#include "ui/SectionTreeCommands.h"

#include "core/Qlog.h"
#include "library/SQLManager.h"
#include "ui/SectionTree.h"

// Enter plays, Backspace enqueues, Home opens properties and Insert adds random tracks; other keys
// give 0 (no command).
int SectionTreeCommands::CommandForKey(int key) {
    switch (key) {
    case KeyEnter: return CMD_Play;
    case KeyBackspace: return CMD_Enqueue;
    case KeyHome: return CMD_Properties;
    case KeyInsert: return CMD_InsertRandom;
    default: return 0;
    }
}

SectionTreeCommands::Result SectionTreeCommands::Run(int command, TreeNode* node) {
    // Every command needs a node, and the filter is built once for all of them.
    if (!node) return R_Failed;
    TracksFilter filter;
    m_tree.BuildFilter(node, filter);
    switch (command) {
    case CMD_Play:
    case CMD_Enqueue: {
        FullTrackRecordCollection tracks;
        if (m_sql) m_sql->GetFullTrackRecordCollection(tracks, filter, 0);
        if (tracks.empty()) return R_Failed;
        const bool ok = command == CMD_Play ? m_sink.Play(tracks) : m_sink.Enqueue(tracks);
        return ok ? R_Done : R_Failed;
    }
    // Asks the sink for 5 tracks matching the node's filter and enqueues them; none found counts
    // as a failure.
    case CMD_InsertRandom: {
        FullTrackRecordCollection tracks;
        m_sink.RandomTracks(tracks, filter, 5);
        if (tracks.empty()) return R_Failed;
        return m_sink.Enqueue(tracks) ? R_Done : R_Failed;
    }
    case CMD_Properties: {
        // Only artists and albums have a sheet; a changed name moves the node: reset.
        bool changed = false;
        // Only artist and album nodes open a sheet; any other node fails. A change reported by the
        // sheet asks for a refresh because the node's name or place may have changed.
        if (auto artist = dynamic_cast<ArtistNode*>(node); artist && artist->GetRecord())
            changed = m_sink.ShowArtistProperties(artist->GetRecord()->artist);
        else if (auto album = dynamic_cast<AlbumNode*>(node); album && album->GetRecord())
            changed = m_sink.ShowAlbumProperties(album->GetRecord()->album);
        else
            return R_Failed;
        return changed ? R_Refresh : R_Done;
    }
    default: break;
    }
    if (command >= CMD_RatingFirst && command <= CMD_RatingLast) {
        // Rating commands are consecutive, each worth 50; for example, the fourth (CMD_RatingFirst
        // + 3) sets 150.
        const int rating = (command - CMD_RatingFirst) * 50;
        if (auto artist = dynamic_cast<ArtistNode*>(node); artist && artist->GetRecord()) {
            ArtistRecord& rec = artist->GetRecord()->artist;
            // Setting the rating a record already has does nothing and writes nothing.
            if (rec.rating == rating) return R_Done;
            const int old = rec.rating;
            rec.rating = rating;
            // The record in the node is changed first and put back if the database write fails or
            // there is no database, so the tree never shows a rating that was not stored.
            if (!m_sql || !m_sql->UpdateArtistRecord(rec, false)) {
                rec.rating = old;
                return R_Failed;
            }
            return R_Refresh;
        }
        // Albums are matched by type, so album-by-name nodes fall through to R_Failed.
        if (node->GetType() == ST_Album) {
            auto album = static_cast<AlbumNode*>(node);
            AlbumRecord& rec = album->GetRecord()->album;
            if (rec.rating == rating) return R_Done;
            const int old = rec.rating;
            rec.rating = rating;
            if (!m_sql || !m_sql->UpdateAlbumRecord(rec, false)) {
                rec.rating = old;
                return R_Failed;
            }
            return R_Refresh;
        }
        return R_Failed;
    }
    TRACE("@1CMainTreeCtrl::OnCommand. Unknown Command\n");
    return R_Unknown;
}

// Collects artist, album, genre and year from the node and each ancestor below the root, each
// setting its ValidFields bit; false when the path holds none of these levels.
bool SectionTreeCommands::BuildDropTag(const TreeNode* node, TagInfo& tag) {
    tag = TagInfo{};
    for (const TreeNode* n = node; n && n->parent; n = n->parent) {
        switch (n->GetType()) {
        case ST_Artist:
            tag.Artist = static_cast<const ArtistNode*>(n)->GetRecord()->artist.name;
            tag.ValidFields |= TIF_Artist;
            break;
        case ST_Album:
            tag.Album = static_cast<const AlbumNode*>(n)->GetRecord()->album.name;
            tag.ValidFields |= TIF_Album;
            break;
        case ST_Genre:
            tag.Genre = static_cast<const GenreNode*>(n)->GetRecord()->name;
            tag.ValidFields |= TIF_Genre;
            break;
        case ST_Year:
            tag.Year = static_cast<const YearNode*>(n)->GetRecord()->year;
            tag.ValidFields |= TIF_Year;
            break;
        default: break;
        }
    }
    return tag.ValidFields != 0;
}

int SectionTreeCommands::RetagFiles(const std::vector<std::string>& paths, const TreeNode* node) {
    TagInfo tag;
    if (!BuildDropTag(node, tag)) {
        TRACE("@1 CMainTreeCtrl::OnFileDrop Nothing to do\r\n");
        return 0;
    }
    int updated = 0;
    const size_t n = paths.size();
    for (size_t i = 0; i < n; ++i) {
        // Progress runs from 0 toward 1 before each file, e.g. 0, 0.33 and 0.67 for three files,
        // and -1 closes it after the loop.
        m_sink.Progress(static_cast<float>(i) / static_cast<float>(n));
        FullTrackRecordCollection tracks;
        if (m_sql) m_sql->GetFullTrackRecordsByLocation(tracks, paths[i]);
        if (tracks.empty()) {
            TRACE("@1 CMainTreeCtrl::OnFileDrop File Not Found: %s\r\n", paths[i].c_str());
            continue;
        }
        for (const auto& t : tracks) {
            // Counts only database updates that succeed; the file's tag is written whatever the
            // database result.
            if (m_sql->UpdateTrackFromTagInfo(t->track.ID, t->track.collectionID, t->track.location, tag)) ++updated;
            m_sink.WriteTag(t->track.location, tag);
        }
    }
    m_sink.Progress(-1.0f);
    m_sink.TracksChanged();
    return updated;
}
