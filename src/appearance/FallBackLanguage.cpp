/*
 * Looks texts up in the translation first and falls back to the built-in texts; writing goes only
 * to the translation.
 */
#include "appearance/FallBackLanguage.h"

const std::string* FallBackLanguage::GetString(int id) const {
    if (m_translation) {
        // A number the translation lacks is answered by the built-in texts.
        if (const std::string* s = m_translation->GetString(id)) return s;
    }
    return m_resource.GetString(id);
}

LanguageInfo& FallBackLanguage::GetInfo() {
    return m_translation ? m_translation->GetInfo() : m_resource.GetInfo();
}

void FallBackLanguage::SetString(int id, const std::string& text) {
    // With no translation this does nothing; the built-in texts are never changed.
    if (m_translation) m_translation->SetString(id, text);
}

void FallBackLanguage::Clear() {
    if (m_translation) m_translation->Clear();
}

void FallBackLanguage::SetTranslation(std::unique_ptr<MappedLanguage> translation) {
    m_translation = std::move(translation);
}
