#pragma once
// A ready-made ICtrlColors for windows: a fixed list of named colours with their defaults.
// The window owns one (or derives from it) and redraws in the change callback.
#include "appearance/ICtrlColors.h"

#include <functional>
#include <vector>

struct CtrlColorEntry {
    const char* name;          // constant text; must outlive the set
    CtrlColor defaultColor;    // kNoColor when the window has no default
};

class CtrlColorSet : public ICtrlColors {
public:
    explicit CtrlColorSet(std::vector<CtrlColorEntry> entries, std::function<void(int index)> onChanged = {});

    void SetCtrlColor(int index, CtrlColor color) override;
    CtrlColor GetCtrlColor(int index) const override;
    const char* GetCtrlColorName(int index) const override;

    // Called after a colour was stored (the window redraws).
    void SetOnChanged(std::function<void(int index)> onChanged) { m_onChanged = std::move(onChanged); }
    int Count() const { return static_cast<int>(m_entries.size()); }
    // Every colour back to its default (no change callbacks).
    void ResetToDefaults();

private:
    std::vector<CtrlColorEntry> m_entries;
    std::vector<CtrlColor> m_colors;
    std::function<void(int)> m_onChanged;
};
