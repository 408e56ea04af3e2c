#pragma once
// The section tree: the library as groups (artists, albums, genres...), loaded level by
// level as the user opens them. The behaviour lives in SectionTree; this widget draws the
// items, forwards clicks, keys and drops, and announces selection changes.
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <unordered_set>

#include "app/HMCtrlStrings.h"
#include "appearance/CtrlColorSet.h"
#include "ui/ISectionViewer.h"
#include "ui/SectionTree.h"
#include "ui/SectionTreeCommands.h"

class PrgAPI;
class QMenu;
class SectionTreeItemModel;

class CMainTreeCtrl : public QTreeView, public ISectionViewer, public ICtrlColors, public HMCtrlStrings {
    Q_OBJECT
public:
    // api null (tests): no bus messages, English texts, no pictures, commands only
    // through a sink given with SetCommandSink.
    CMainTreeCtrl(SQLManager* sql, PrgAPI* api, QWidget* parent = nullptr);
    ~CMainTreeCtrl() override;

    SectionTree& Tree() { return m_tree; }
    void SetCommandSink(SectionTreeCommands::Sink* sink);
    TreeNode* SelectedNode() const;
    QModelIndex IndexOf(const TreeNode* node) const;
    // Runs a command of the context menu on a node (the selected one when null).
    SectionTreeCommands::Result RunCommand(int command, TreeNode* node = nullptr);
    // Re-tags the files as dropped on the node.
    int DropFiles(const std::vector<std::string>& paths, TreeNode* node);
    // Loads every setting from the option table / saves them back (the main window
    // calls these at start and at close).
    void LoadOptions(PrgAPI& api);
    void SaveOptions(PrgAPI& api) const;

    // ISectionViewer
    void Reset() override;
    void Refresh(bool reset) override;
    void SetMode(int mode) override { m_tree.SetMode(mode); }
    int GetMode() const override { return m_tree.GetMode(); }
    void SetStyle(int style) override;
    int GetStyle() const override { return m_tree.GetStyle(); }
    void SetFilter(int filter) override;
    int GetFilter() const override { return m_tree.GetFilter(); }
    int GetChildType(int mode, int type) const override { return SectionTree::GetChildType(mode, type); }
    void SetItemGrouping(bool on) override { m_tree.SetItemGrouping(on); }
    bool GetItemGrouping() const override { return m_tree.GetItemGrouping(); }
    void SetMinTracks(int n) override { m_tree.SetMinTracks(n); }
    int GetMinTracks() const override { return m_tree.GetMinTracks(); }
    void SetSort(int type, int key, bool ascending) override { m_tree.SetSort(type, key, ascending); }
    void GetSort(int type, int& key, bool& ascending) const override { m_tree.GetSort(type, key, ascending); }
    int GetSelectedType() const override;
    bool GetSelectedArtist(FullArtistRecordSP& rec) const override;
    bool GetSelectedAlbum(FullAlbumRecordSP& rec) const override;
    bool GetSelectedGenre(GenreRecordSP& rec) const override;
    bool GetSelectedCollection(CollectionRecordSP& rec) const override;
    bool GetSelectedYear(YearRecordSP& rec) const override;
    bool GetSelectedMonth(MonthAddedRecordSP& rec) const override;
    bool SelectSection(const FullTrackRecord& track, int type) override;
    void GetSelectedFilter(TracksFilter& filter) const override;

    // ICtrlColors: 0 "Text", 1 "TextBk1", 2 "TextBk2", 3 "TextSub", 4 "TextSubBk1",
    // 5 "TextSubBk2", 6 "TextSel", 7 "TextSelBk1", 8 "TextSelBk2".
    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }
    QColor Color(int index) const;
    // The groups' texts ("[Various]: Artist", "Tracks: 3") are drawn in the new language.
    void ReloadStrings() override;

    // The picture of an artist or album node ("" when there is none).
    std::string PicturePath(const TreeNode& node) const;

signals:
    // The selected group changed (after the notice delay).
    void sectionChanged();

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ApplyBackground();
    void SendNotice();
    void TypeAheadFind();
    void SelectNode(TreeNode* node);
    SectionTreeCommands::Sink& Sink();

    PrgAPI* m_api;
    SQLManager* m_sql;
    SectionTree m_tree;
    SectionTreeItemModel* m_model;
    CtrlColorSet m_colors;
    std::unique_ptr<SectionTreeCommands::Sink> m_ownSink;
    SectionTreeCommands::Sink* m_sink = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastChange = -100000;
    QTimer m_noticeTimer;
    QTimer m_typeFindTimer;
    QTimer m_typeClearTimer;
    QString m_typed;
    bool m_resetting = false;
    // Artists (id) and albums (-id) whose picture was asked for in this run.
    mutable std::unordered_set<int> m_pictureAsked;
};
