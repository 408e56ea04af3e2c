#pragma once
// The search window's list of full-text results: one row per track whose stored
// lyrics, comments or personal notes hold the searched text, with the part of the text
// around the match. A result is played by double-click or from its context menu.
#include <QTreeWidget>

#include "library/DataRecords.h"

class PrgAPI;

class CFullTextListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFullTextListCtrl(PrgAPI* api, QWidget* parent = nullptr);

    // Replaces the rows; each shows the excerpt of its stored text of `infoKind`.
    void SetResults(const FullTrackRecordCollection& records, const std::string& word, int infoKind);
    int GetItemCount() const { return static_cast<int>(m_records.size()); }
    const FullTrackRecordCollection& GetRecords() const { return m_records; }
    // The selected result (null when none).
    FullTrackRecordSP GetSelectedTrack() const;
    bool SelectRow(int row);
    // Play, Enqueue or Open Containing Folder (SearchDialogModel commands) for the selection.
    bool RunCommand(int command);
    void ReloadStrings();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::string Str(int id, const char* fallback) const;

    PrgAPI* m_api;
    FullTrackRecordCollection m_records;
    int m_infoKind = 4;
};
