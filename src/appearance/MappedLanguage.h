/*
 * Keeps a translation as an ordered map from text number to text, filled by the loader through
 * SetString. Lookups hand out pointers into that map.
 */
#pragma once
// A translation read from a language file: number -> text.
#include "appearance/ILanguage.h"

#include <map>

class MappedLanguage : public ILanguage {
public:
    const std::string* GetString(int id) const override;
    LanguageInfo& GetInfo() override { return m_info; }
    const LanguageInfo& Info() const { return m_info; }
    void SetString(int id, const std::string& text) override { m_strings[id] = text; }
    // Clears only the texts; the loader resets the info itself.
    void Clear() override { m_strings.clear(); }

    const std::map<int, std::string>& Strings() const { return m_strings; }

private:
    LanguageInfo m_info;
    std::map<int, std::string> m_strings;
};
