/*
 * Keeps a vector of window and name pairs, searched one by one by pointer. Register renames a
 * window that is already listed in place, so each window appears once and keeps its first
 * position. Contains is GetName checked against nullptr.
 */
#include "appearance/SkinnableRegistry.h"

void SkinnableRegistry::Register(ICtrlColors* window, const std::string& name) {
    if (!window) return;
    for (Entry& e : m_entries) {
        if (e.window == window) {
            e.name = name;
            return;
        }
    }
    m_entries.push_back({window, name});
}

bool SkinnableRegistry::Unregister(const ICtrlColors* window) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->window == window) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

bool SkinnableRegistry::Contains(const ICtrlColors* window) const { return GetName(window) != nullptr; }

const std::string* SkinnableRegistry::GetName(const ICtrlColors* window) const {
    for (const Entry& e : m_entries)
        if (e.window == window) return &e.name;
    return nullptr;
}
