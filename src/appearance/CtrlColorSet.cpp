/*
 * Keeps each entry's colour in a second list that runs in step with the entries, filled from their
 * defaults.
 */
#include "appearance/CtrlColorSet.h"

CtrlColorSet::CtrlColorSet(std::vector<CtrlColorEntry> entries, std::function<void(int)> onChanged)
    : m_entries(std::move(entries)), m_onChanged(std::move(onChanged)) {
    // Makes sure there is one colour per entry before any lookup.
    ResetToDefaults();
}

void CtrlColorSet::SetCtrlColor(int index, CtrlColor color) {
    if (index < 0 || index >= Count()) return;
    m_colors[size_t(index)] = color;
    // The callback runs only after a stored change, and never for an index outside the list.
    if (m_onChanged) m_onChanged(index);
}

CtrlColor CtrlColorSet::GetCtrlColor(int index) const {
    if (index < 0 || index >= Count()) return 0;
    return m_colors[size_t(index)];
}

const char* CtrlColorSet::GetCtrlColorName(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return m_entries[size_t(index)].name;
}

void CtrlColorSet::ResetToDefaults() {
    m_colors.clear();
    for (const CtrlColorEntry& e : m_entries) m_colors.push_back(e.defaultColor);
}
