/*
 * Returns a pointer into the map, valid until Clear removes the entry.
 */
#include "appearance/MappedLanguage.h"

const std::string* MappedLanguage::GetString(int id) const {
    auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}
