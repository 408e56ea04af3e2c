#pragma once
// What the program shows: the current translation (if any) in front of the built-in texts.
#include "appearance/MappedLanguage.h"
#include "appearance/ResourceLanguage.h"

#include <memory>

class FallBackLanguage : public ILanguage {
public:
    const std::string* GetString(int id) const override;
    // The translation's info when there is one, else the built-in language's.
    LanguageInfo& GetInfo() override;
    void SetString(int id, const std::string& text) override;
    void Clear() override;

    // Takes ownership; nullptr goes back to the built-in texts alone.
    void SetTranslation(std::unique_ptr<MappedLanguage> translation);
    MappedLanguage* GetTranslation() const { return m_translation.get(); }
    ResourceLanguage& GetResourceLanguage() { return m_resource; }

private:
    ResourceLanguage m_resource;
    std::unique_ptr<MappedLanguage> m_translation;
};
