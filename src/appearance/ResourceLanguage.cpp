/*
 * Serves the built-in English texts. Each text is copied into a locked cache on first request, so
 * the returned pointer stays valid while the object lives.
 */
#include "appearance/ResourceLanguage.h"

#include "appearance/BuiltInStrings.h"

ResourceLanguage::ResourceLanguage() {
    m_info.name = "English";
    m_info.description = "Default Language";
}

const std::string* ResourceLanguage::GetString(int id) const {
    const char* text = BuiltInStrings::Get(id);
    if (!text) return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_cache.find(id);
    if (it == m_cache.end()) it = m_cache.emplace(id, text).first;
    return &it->second;
}
