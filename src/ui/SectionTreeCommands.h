#pragma once
// The section tree's commands (context menu and keys on a node) and the re-tagging of
// files dropped on a node, as calls on a sink; CMainTreeCtrl gives a sink over the
// action manager and the player, tests a recording one.
#include <string>
#include <vector>

#include "library/DataRecords.h"
#include "library/TracksFilter.h"
#include "platform/taglib/TagInfo.h"

class SectionTree;
class SQLManager;
class TreeNode;

class SectionTreeCommands {
public:
    enum Command {
        CMD_Play = 8193,
        CMD_Enqueue = 8194,
        CMD_Properties = 8201,
        CMD_InsertRandom = 8210,
        CMD_RatingFirst = 8348,  // 0 stars .. 5 stars
        CMD_RatingLast = 8353,
    };

    class Sink {
    public:
        virtual ~Sink() = default;
        virtual bool Play(const FullTrackRecordCollection& tracks) = 0;
        virtual bool Enqueue(const FullTrackRecordCollection& tracks) = 0;
        virtual bool RandomTracks(FullTrackRecordCollection& out, const TracksFilter& filter, int count) = 0;
        // Writes the partial tag to the file as the tagging options allow.
        virtual bool WriteTag(const std::string& path, const TagInfo& tag) = 0;
        // fraction < 0 hides the progress.
        virtual void Progress(float fraction) = 0;
        virtual void TracksChanged() = 0;
        // The properties sheets; true when the user changed something.
        virtual bool ShowArtistProperties(ArtistRecord& artist) { (void)artist; return false; }
        virtual bool ShowAlbumProperties(AlbumRecord& album) { (void)album; return false; }
    };

    enum Result { R_Unknown, R_Done, R_Failed, R_Refresh };

    SectionTreeCommands(SectionTree& tree, SQLManager* sql, Sink& sink) : m_tree(tree), m_sql(sql), m_sink(sink) {}

    // The command on a node; R_Refresh when the tree should be reset.
    Result Run(int command, TreeNode* node);
    // Command of a key on the selected node (Enter, Backspace, Home, Insert); 0 for none.
    enum Key { KeyEnter = 1, KeyBackspace, KeyHome, KeyInsert };
    static int CommandForKey(int key);

    // The tag that dropping files on the node gives them: artist, album, genre and year
    // from the node and its ancestors. False when the node gives nothing.
    static bool BuildDropTag(const TreeNode* node, TagInfo& tag);
    // Re-tags the library's tracks of those files from the node; how many were updated.
    int RetagFiles(const std::vector<std::string>& paths, const TreeNode* node);

private:
    SectionTree& m_tree;
    SQLManager* m_sql;
    Sink& m_sink;
};
