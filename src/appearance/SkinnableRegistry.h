#pragma once
// The windows that take their colours from the skin, each under the name of its section in
// a skin file, in registration order. The windows are not owned.
#include "appearance/ICtrlColors.h"

#include <string>
#include <vector>

class SkinnableRegistry {
public:
    struct Entry {
        ICtrlColors* window;
        std::string name;
    };

    // Adds the window at the end; a window already listed keeps its place and takes the
    // new name. A null window is ignored.
    void Register(ICtrlColors* window, const std::string& name);
    // False when the window was not listed.
    bool Unregister(const ICtrlColors* window);
    bool Contains(const ICtrlColors* window) const;
    // The window's section name; nullptr when it is not listed.
    const std::string* GetName(const ICtrlColors* window) const;
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
