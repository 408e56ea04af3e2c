#pragma once
// What the skins page shows and does, without its widgets: the installed skins by display
// name with the current one selected, the selected skin's details, and on OK the switch to
// the selected skin.
#include "appearance/SkinDetails.h"

#include <string>
#include <vector>

class SkinManager;
class SkinnableRegistry;

class SkinsPageModel {
public:
    // Lists the skins at once. The manager must outlive the model.
    explicit SkinsPageModel(SkinManager* manager);

    void Refresh();
    const std::vector<SkinDetails>& GetSkins() const { return m_skins; }
    // Index of the selected skin, -1 when none (no skins, or the current one is not listed).
    int GetSelected() const { return m_selected; }
    // An index out of range selects nothing.
    void Select(int index);
    // The selected skin's details as the page shows them ("" when none is selected).
    std::string GetSelectedDetails() const;
    // OK: when another skin than the current one is selected, loads it and applies it to
    // every window. True when the skin changed.
    bool Apply(const SkinnableRegistry& windows);

private:
    SkinManager* m_manager;
    std::vector<SkinDetails> m_skins;
    int m_selected = -1;
};
