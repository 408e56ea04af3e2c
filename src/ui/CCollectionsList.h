#pragma once
// The collections dialog's list: one owner-drawn row of two text lines per collection
// (kind icon, name, location and serial above; dates and totals below), rows in
// alternating colours, "Empty" on an empty list. The rows and their texts come from
// CollectionsDialogModel; the list keeps only its rows' selection.
#include <vector>

#include <QListView>

#include "appearance/CtrlColorSet.h"

class CollectionsDialogModel;
class CollectionsItemModel;

class CCollectionsList : public QListView, public ICtrlColors {
    Q_OBJECT
public:
    enum ColorIndex { COL_Bk, COL_Text, COL_TextBk, COL_TextAlt, COL_TextAltBk, COL_TextSel, COL_TextSelBk };
    static constexpr int kRowHeight = 34;

    CCollectionsList(const CollectionsDialogModel& rows, QWidget* parent = nullptr);
    ~CCollectionsList() override;

    // The rows were read again: the row count follows (the selection is cleared).
    void Reload();
    std::vector<int> SelectedRows() const;
    void SetSelectedRows(const std::vector<int>& rows);
    int RowCount() const;
    const CollectionsDialogModel& Rows() const { return m_rows; }

    // ICtrlColors
    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }

signals:
    // A right click (after the clicked row was selected if it was not): the menu over
    // `row` (-1: empty space) at the global point.
    void contextMenuRequested(int row, const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyColors();

    const CollectionsDialogModel& m_rows;
    CollectionsItemModel* m_model = nullptr;
    CtrlColorSet m_colors;
};
