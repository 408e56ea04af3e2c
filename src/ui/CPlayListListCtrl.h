#pragma once
// The play-list pane's list: a virtual view over the player's play list (it keeps only its
// rows' selection, so a list of 100,000 items costs nothing per row). Plays an item on
// double-click or Enter, reorders the selection by dragging, takes dropped files, and runs
// the context menu's commands. What each action does to the play list is PlayListPaneModel.
#include <random>
#include <string>
#include <vector>

#include <QListView>

#include "appearance/CtrlColorSet.h"
#include "app/HMCtrlStrings.h"
#include "library/DataRecords.h"

class MediaPlayer;
class QFontMetricsF;
class PlayListItemModel;

class CPlayListListCtrl : public QListView, public ICtrlColors, public HMCtrlStrings {
    Q_OBJECT
public:
    enum ColorIndex { COL_Bk, COL_Text, COL_TextBk, COL_TextCur, COL_TextSel, COL_TextSelBk, COL_TextSelCur };

    explicit CPlayListListCtrl(QWidget* parent = nullptr);
    ~CPlayListListCtrl() override;

    // The player, once it exists (not owned); the view follows its play list.
    void SetPlayer(MediaPlayer* player);
    MediaPlayer* GetPlayer() const { return m_player; }
    // On AMSG_PlayListChanged, AMSG_NewTrackStarted and a language change: the row count
    // follows the play list (rows keep their selection), the playing item is made visible.
    void Refresh();

    // ICtrlColors
    void SetCtrlColor(int index, CtrlColor color) override;
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }
    void ReloadStrings() override { Refresh(); }

    // The context menu's commands, as if chosen over `row` (-1: empty space).
    void OnCommand(int command, int row);
    // Files dropped at a point of the viewport.
    void DropFiles(const std::vector<std::string>& paths, const QPoint& viewportPos);
    std::vector<int> SelectedRows() const;
    void SetSelectedRows(const std::vector<int>& rows);
    int RowCount() const;
    int RememberedRow() const { return m_rememberedRow; }
    // The text shown on an empty list.
    QString EmptyText() const;
    // A row's title box is the title's real width, rounded up; the title as a row of that
    // width shows it beside an artist.
    static int TitleWidth(const QFontMetricsF& metrics, const QString& title);
    static QString ShownTitle(const QFontMetricsF& metrics, const QString& title, int rowWidth);

signals:
    // "Locate Album": show the track in the section tree (type 3) and the track list.
    void locateTrackRequested(const FullTrackRecordSP& track);
    // A command that belongs to the application (show main window, exit, options...).
    void appCommandRequested(int command);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyColors();
    void DragTo(const QPoint& viewportPos);

    MediaPlayer* m_player = nullptr;
    PlayListItemModel* m_model = nullptr;
    CtrlColorSet m_colors;
    int m_rememberedRow = -1;
    bool m_dragging = false;
    bool m_dragMoved = false;
    int m_dragRow = -1;
    bool m_fontSet = false;
    std::mt19937 m_rng;
};
