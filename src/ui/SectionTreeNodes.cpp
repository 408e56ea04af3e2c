/*
 * Implements the section tree nodes: appending children and, for each kind, the text shown, the
 * filter condition and the membership test. A named node filters on its own record's ID, name,
 * year or month. A node without a record adds the "[Various]" condition for its kind and matches
 * no track.
 */
#include "ui/SectionTreeNodes.h"

#include <cstdio>

#include "library/TracksFilter.h"
#include "ui/SectionTree.h"
#include "ui/UiTextCompare.h"

// The row is taken from the child count before the push, so it stays the child's index as long as
// children are only appended.
TreeNode* TreeNode::AddChild(std::unique_ptr<TreeNode> child) {
    child->parent = this;
    child->m_row = static_cast<int>(children.size());
    children.push_back(std::move(child));
    return children.back().get();
}

void HMNode::AddVariousToFilter(TracksFilter& filter, int type) const {
    // A node with no owner uses a minimum of 3 tracks.
    const int n = m_owner ? m_owner->GetMinTracks() : 3;
    switch (type) {
    case ST_Artist: filter.artistGroupCount.Set(n, 3); break;
    case ST_Album:
    case ST_AlbumByName: filter.albumGroupCount.Set(n, 3); break;
    case ST_Genre: filter.genreGroupCount.Set(n, 3); break;
    case ST_Collection: filter.collectionGroupCount.Set(n, 3); break;
    case ST_Year: filter.yearGroupCount.Set(n, 3); break;
    case ST_MonthAdded: filter.monthGroupCount.Set(n, 3); break;
    default: break;
    }
}

// ---- Artist ----
std::string ArtistNode::GetText() const { return m_rec ? m_rec->artist.name : std::string(); }
// A named artist filters on its own ID; a record-less one adds the "[Various]" artist condition.
void ArtistNode::AddToFilter(TracksFilter& filter) const {
    if (m_rec)
        filter.artID.Set(m_rec->artist.ID, 1);
    else
        AddVariousToFilter(filter, ST_Artist);
}
bool ArtistNode::ContainsTrack(const FullTrackRecord& track) const {
    return m_rec && track.track.artID == m_rec->artist.ID;
}

// ---- Album ----
std::string AlbumNode::GetText() const { return m_rec ? m_rec->album.name : std::string(); }
void AlbumNode::AddToFilter(TracksFilter& filter) const {
    if (m_rec)
        filter.albID.Set(m_rec->album.ID, 1);
    else
        AddVariousToFilter(filter, ST_Album);
}
bool AlbumNode::ContainsTrack(const FullTrackRecord& track) const {
    return m_rec && track.track.albID == m_rec->album.ID;
}

// ---- Album name ----
void AlbumByNameNode::AddToFilter(TracksFilter& filter) const {
    if (m_rec)
        filter.albumName.Set(m_rec->album.name, 1);
    else
        AddVariousToFilter(filter, ST_AlbumByName);
}
bool AlbumByNameNode::ContainsTrack(const FullTrackRecord& track) const {
    // The name comparison ignores case, so tracks of same-named albums by different artists all
    // match.
    return m_rec && CompareNoCase(track.album.name, m_rec->album.name) == 0;
}

// ---- Genre ----
std::string GenreNode::GetText() const { return m_rec ? m_rec->name : std::string(); }
void GenreNode::AddToFilter(TracksFilter& filter) const {
    if (m_rec)
        filter.genreID.Set(m_rec->ID, 1);
    else
        AddVariousToFilter(filter, ST_Genre);
}
bool GenreNode::ContainsTrack(const FullTrackRecord& track) const {
    return m_rec && track.track.genreID == m_rec->ID;
}

// ---- Year ----
std::string YearNode::GetText() const {
    if (!m_rec) return {};
    // A year below 1 shows the owner's string 144, or the literal fallback when the node has no
    // owner.
    if (m_rec->year < 1) return m_owner ? m_owner->Text(144) : "[Unknown]";
    return std::to_string(m_rec->year);
}
void YearNode::AddToFilter(TracksFilter& filter) const {
    if (m_rec)
        filter.year.Set(m_rec->year, 1);
    else
        AddVariousToFilter(filter, ST_Year);
}
bool YearNode::ContainsTrack(const FullTrackRecord& track) const {
    return m_rec && track.track.year == m_rec->year;
}

// ---- Collection ----
std::string CollectionNode::GetText() const { return m_rec ? m_rec->name : std::string(); }
void CollectionNode::AddToFilter(TracksFilter& filter) const {
    if (m_rec)
        filter.collectionID.Set(m_rec->ID, 1);
    else
        AddVariousToFilter(filter, ST_Collection);
}
bool CollectionNode::ContainsTrack(const FullTrackRecord& track) const {
    return m_rec && track.track.collectionID == m_rec->ID;
}

// ---- Month added ----
std::string MonthAddedNode::GetText() const {
    if (!m_rec) return {};
    char buf[32];
    // The record counts months, so month / 12 gives the year and the remainder plus 1 gives the
    // month 1..12; for example, 24245 gives "2020 6".
    std::snprintf(buf, sizeof buf, "%d %d", m_rec->month / 12, m_rec->month % 12 + 1);
    return buf;
}
void MonthAddedNode::AddToFilter(TracksFilter& filter) const {
    if (m_rec)
        filter.monthAdded.Set(m_rec->month, 1);
    else
        AddVariousToFilter(filter, ST_MonthAdded);
}
bool MonthAddedNode::ContainsTrack(const FullTrackRecord& track) const {
    // Tracks with a zero date are rejected before a month index is computed, so they never fall
    // into a month group.
    return m_rec && !track.track.dateAdded.IsZero() && GetMonthIndex(track.track.dateAdded) == m_rec->month;
}
