/*
 * Defines the section tree's node types. TreeNode is both the plain root and the base class: it
 * owns its children through unique_ptr and keeps a raw parent pointer, its row and the lazy-load
 * flags. HMNode adds the filter condition and the track-membership test for groups; each subclass
 * holds a shared record of its own kind. A null record makes a node "[Various]" and negates the
 * value GetType returns, which is what IsVarious tests. AlbumByNameNode reuses AlbumNode's record
 * and text, but filters and matches by album name.
 */
#pragma once
// The nodes of the section tree: one group of the library each (an artist, an album, a
// genre...), owning its children. A node without a record is the "[Various]" group of
// its kind, which gathers the small groups.
#include <memory>
#include <string>
#include <vector>

#include "library/DataRecords.h"

class TracksFilter;
class SectionTree;

// Section types of the tree.
enum SectionType {
    // The values are positive, so negating one marks a "[Various]" node without clashing with any
    // of them; the same values serve as section types in the options' sort tables.
    ST_Root = 0,
    ST_Tracks = 1,
    ST_Artist = 2,
    ST_Album = 3,
    ST_Genre = 4,
    ST_Year = 5,
    ST_Collection = 6,
    ST_AlbumByName = 7,
    ST_MonthAdded = 8,
};

class TreeNode {
public:
    TreeNode() = default;
    // Copying is forbidden: children are owned through unique_ptr, and each child keeps a raw
    // pointer back to its parent.
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    virtual ~TreeNode() = default;
    virtual int GetType() const { return ST_Root; }
    virtual std::string GetText() const { return {}; }

    TreeNode* AddChild(std::unique_ptr<TreeNode> child);
    // Index among the parent's children (0 for the root).
    int Row() const { return m_row; }

    // The item model offers fetchMore on a node while it is expandable and not yet expanded.
    bool expanded = false;
    bool expandable = false;
    // Null only for the root; the item model maps a parentless node to the invalid index.
    TreeNode* parent = nullptr;
    // A child's position here equals its Row because AddChild only appends.
    std::vector<std::unique_ptr<TreeNode>> children;

private:
    // Set by AddChild from the child count before the child is appended.
    int m_row = 0;
};

class HMNode : public TreeNode {
public:
    // The owner may be null; the nodes then fall back to their own defaults for the minimum track
    // count and the unknown-year text.
    explicit HMNode(const SectionTree* owner) : m_owner(owner) {}
    // Adds the node's condition to the filter.
    virtual void AddToFilter(TracksFilter& filter) const = 0;
    // Whether the track belongs to this group (never for a "[Various]" group).
    virtual bool ContainsTrack(const FullTrackRecord& track) const = 0;
    // Record-less nodes return a negated type, such as -ST_Year, which is -5.
    bool IsVarious() const { return GetType() < 0; }

protected:
    // The condition of a "[Various]" group: at most min-tracks tracks per group.
    void AddVariousToFilter(TracksFilter& filter, int type) const;
    const SectionTree* m_owner;
};

class ArtistNode : public HMNode {
public:
    ArtistNode(const SectionTree* owner, FullArtistRecordSP rec) : HMNode(owner), m_rec(std::move(rec)) {}
    // The sign of the returned type tells a named artist from the "[Various]" artist group.
    int GetType() const override { return m_rec ? ST_Artist : -ST_Artist; }
    std::string GetText() const override;
    void AddToFilter(TracksFilter& filter) const override;
    bool ContainsTrack(const FullTrackRecord& track) const override;
    const FullArtistRecordSP& GetRecord() const { return m_rec; }

private:
    FullArtistRecordSP m_rec;
};

class AlbumNode : public HMNode {
public:
    AlbumNode(const SectionTree* owner, FullAlbumRecordSP rec) : HMNode(owner), m_rec(std::move(rec)) {}
    int GetType() const override { return m_rec ? ST_Album : -ST_Album; }
    std::string GetText() const override;
    void AddToFilter(TracksFilter& filter) const override;
    bool ContainsTrack(const FullTrackRecord& track) const override;
    const FullAlbumRecordSP& GetRecord() const { return m_rec; }

protected:
    // Protected so that AlbumByNameNode's overrides can read the same record; it inherits GetText
    // and GetRecord unchanged.
    FullAlbumRecordSP m_rec;
};

// Albums of one name across artists.
class AlbumByNameNode : public AlbumNode {
public:
    AlbumByNameNode(const SectionTree* owner, FullAlbumRecordSP rec) : AlbumNode(owner, std::move(rec)) {}
    // It has its own type constant, yet it is still an AlbumNode, so the delegate and the model
    // read its record through that base.
    int GetType() const override { return m_rec ? ST_AlbumByName : -ST_AlbumByName; }
    void AddToFilter(TracksFilter& filter) const override;
    bool ContainsTrack(const FullTrackRecord& track) const override;
};

class GenreNode : public HMNode {
public:
    GenreNode(const SectionTree* owner, GenreRecordSP rec) : HMNode(owner), m_rec(std::move(rec)) {}
    int GetType() const override { return m_rec ? ST_Genre : -ST_Genre; }
    std::string GetText() const override;
    void AddToFilter(TracksFilter& filter) const override;
    bool ContainsTrack(const FullTrackRecord& track) const override;
    const GenreRecordSP& GetRecord() const { return m_rec; }

private:
    GenreRecordSP m_rec;
};

class YearNode : public HMNode {
public:
    YearNode(const SectionTree* owner, YearRecordSP rec) : HMNode(owner), m_rec(std::move(rec)) {}
    int GetType() const override { return m_rec ? ST_Year : -ST_Year; }
    std::string GetText() const override;
    void AddToFilter(TracksFilter& filter) const override;
    bool ContainsTrack(const FullTrackRecord& track) const override;
    const YearRecordSP& GetRecord() const { return m_rec; }

private:
    YearRecordSP m_rec;
};

class CollectionNode : public HMNode {
public:
    CollectionNode(const SectionTree* owner, CollectionRecordSP rec) : HMNode(owner), m_rec(std::move(rec)) {}
    int GetType() const override { return m_rec ? ST_Collection : -ST_Collection; }
    std::string GetText() const override;
    void AddToFilter(TracksFilter& filter) const override;
    bool ContainsTrack(const FullTrackRecord& track) const override;
    const CollectionRecordSP& GetRecord() const { return m_rec; }

private:
    CollectionRecordSP m_rec;
};

class MonthAddedNode : public HMNode {
public:
    MonthAddedNode(const SectionTree* owner, MonthAddedRecordSP rec) : HMNode(owner), m_rec(std::move(rec)) {}
    int GetType() const override { return m_rec ? ST_MonthAdded : -ST_MonthAdded; }
    std::string GetText() const override;
    void AddToFilter(TracksFilter& filter) const override;
    bool ContainsTrack(const FullTrackRecord& track) const override;
    const MonthAddedRecordSP& GetRecord() const { return m_rec; }

private:
    MonthAddedRecordSP m_rec;
};
