#pragma once
// The track list: one row per track of the selected section or the quick search, drawn
// on demand from the record collection of TrackListModel (no widget per row), with
// multi-key sorting from the header, inline play controls and rating stars, file drags
// and the track commands.
#include <QTableView>
#include <memory>

#include "app/HMCtrlStrings.h"
#include "appearance/CtrlColorSet.h"
#include "ui/ITrackViewer.h"
#include "ui/TrackListCommands.h"
#include "ui/TrackListModel.h"

class AppSettings;
class ISectionViewer;
class PrgAPI;
class SQLManager;
class TrackListItemModel;

class CMainListCtrl : public QTableView, public ITrackViewer, public ICtrlColors, public HMCtrlStrings {
    Q_OBJECT
public:
    // api null (tests): no bus messages, English texts, commands only through a sink
    // given with SetCommandSink. Column settings are read from `settings` (section
    // `section`, at most 10 characters) now and written back on destruction.
    CMainListCtrl(SQLManager* sql, PrgAPI* api, AppSettings* settings = nullptr, const std::string& section = "LIST",
                  QWidget* parent = nullptr);
    ~CMainListCtrl() override;

    TrackListModel& Model() { return m_data; }
    void SetCommandSink(TrackListCommands::Sink* sink);
    // The section tree that "Locate Album" selects in.
    void SetSectionViewer(ISectionViewer* viewer) { m_sectionViewer = viewer; }
    TrackListCommands::Result RunCommand(int command);
    // Header click on a column (as the user's, with or without Shift).
    void ClickHeader(int column, bool shift);
    // Redraws the rows of that track after its record changed in place.
    void UpdateTrack(int trackID);
    // Click at a horizontal offset inside a cell (controls and rating cells act).
    void ClickCell(int row, int column, int offset);
    // Writes the column settings now.
    void SaveSettings() const;
    // Shows these records (in the list's sort) in place of a query's.
    void SetRecords(FullTrackRecordCollection records);
    // The column titles and the cells' words in the new language.
    void ReloadStrings() override;

    // ITrackViewer
    void SetFilter(const TracksFilter& filter) override { m_data.SetFilter(filter); }
    void Refresh() override;
    void SetMode(int mode) override { m_data.SetMode(mode); }
    void SetSearchText(const std::string& text) override { m_data.SetSearchText(text); }
    void GetSelectedTracks(FullTrackRecordCollection& out) const override;
    const FullTrackRecordCollection& GetFullTrackRecordCollection() const override { return m_data.Records(); }
    int GetItemCount() const override { return m_data.GetItemCount(); }
    bool GetItem(FullTrackRecordSP& rec, int index) const override { return m_data.GetItem(rec, index); }
    bool SelectTrack(int trackID) override;

    // ICtrlColors: 0 "Bk", 1 "Text", 2 "TextBk", 3 "TextAlt", 4 "TextAltBk", 5 "TextSel", 6 "TextSelBk".
    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }
    QColor Color(int index) const;

    // Hover state for the delegate.
    int HoverRow() const { return m_hoverRow; }
    int HoverColumn() const { return m_hoverColumn; }
    int HoverOffset() const { return m_hoverOffset; }
    bool IsNew(const FullTrackRecord& rec) const;

signals:
    // The first selected track changed.
    void trackSelectionChanged();

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A double click on a row plays it, as Enter does.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AnnounceSelection();
    void ApplyColumnState();
    void CaptureColumnState();
    void HeaderMenu(const QPoint& pos);
    void UpdateHeaderArrows();
    std::string Str(int id, const char* fallback) const;

    PrgAPI* m_api;
    SQLManager* m_sql;
    AppSettings* m_settings;
    std::string m_section;
    TrackListModel m_data;
    TrackListItemModel* m_model;
    CtrlColorSet m_colors;
    std::unique_ptr<TrackListCommands::Sink> m_ownSink;
    TrackListCommands::Sink* m_sink = nullptr;
    std::unique_ptr<TrackListCommands> m_commands;
    ISectionViewer* m_sectionViewer = nullptr;
    int m_hoverRow = -1;
    int m_hoverColumn = -1;
    int m_hoverOffset = -1;
    QString m_typed;
    qint64 m_lastTypeMs = 0;
};
