#include "appearance/SkinsPageModel.h"

#include "appearance/SkinManager.h"

SkinsPageModel::SkinsPageModel(SkinManager* manager) : m_manager(manager) { Refresh(); }

void SkinsPageModel::Refresh() {
    m_skins.clear();
    m_selected = -1;
    if (!m_manager) return;
    m_manager->EnumerateSkins(m_skins);
    if (!m_manager->HasSkin()) return;
    const std::string& current = m_manager->GetCurrentSkin().folderName;
    for (size_t i = 0; i < m_skins.size(); ++i) {
        if (m_skins[i].folderName == current) m_selected = static_cast<int>(i);
    }
}

void SkinsPageModel::Select(int index) {
    m_selected = (index >= 0 && index < static_cast<int>(m_skins.size())) ? index : -1;
}

std::string SkinsPageModel::GetSelectedDetails() const {
    if (m_selected < 0) return {};
    return SkinManager::FormatDetails(m_skins[static_cast<size_t>(m_selected)]);
}

bool SkinsPageModel::Apply(const SkinnableRegistry& windows) {
    if (!m_manager || m_selected < 0) return false;
    const SkinDetails& chosen = m_skins[static_cast<size_t>(m_selected)];
    // The current skin chosen again is read again and re-applied: its file may have been
    // edited, or a window may have been recoloured since.
    if (!m_manager->LoadSkin(chosen.folderName)) return false;
    m_manager->ApplySkinToAll(windows);
    return true;
}
