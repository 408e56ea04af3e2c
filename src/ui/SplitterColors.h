#pragma once
// The skin colours of one of the main window's splitters: its dividers are drawn in "Normal",
// "Disabled" while the splitter cannot be moved, and "Tracking" while being dragged.
#include <QPointer>
#include <QSplitter>

#include "appearance/CtrlColorSet.h"

class SplitterColors : public ICtrlColors {
public:
    enum ColorIndex { COL_Normal, COL_Disabled, COL_Tracking };

    // The splitter is not owned; the colours do nothing once it is gone.
    explicit SplitterColors(QSplitter* splitter);

    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }

    // The style sheet that draws the set colours; empty while none is set.
    QString StyleSheet() const;

private:
    void Apply();

    QPointer<QSplitter> m_splitter;
    CtrlColorSet m_colors;
};
