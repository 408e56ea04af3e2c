#pragma once
// Lists the installed language files, makes one the current translation in front of the
// built-in texts, computes translation statistics and writes translation templates.
//
// Language files live in "Langs/" folders: the home folder's (writable, searched first)
// and the installed data folder's; a home file overrides an installed one of the same name.
#include "appearance/FallBackLanguage.h"
#include "appearance/LanguageInfo.h"

#include <string>
#include <vector>

class LanguageManager {
public:
    // Folders in order of preference (home "Langs/" first); missing ones are skipped.
    explicit LanguageManager(std::vector<std::string> languageFolders = {});

    // Rebuilds the list from the folders; entry 0, the built-in language, stays.
    void ScanLanguagesFolder();
    int GetLanguageCount() const { return static_cast<int>(m_languages.size()); }
    // nullptr for an index out of range.
    const LanguageInfo* GetLanguageInfo(int index) const;

    // Makes the file the current translation. On failure the current one stays.
    bool SetLanguageFile(const std::string& path);
    // Back to the built-in texts alone.
    void ClearLanguage();
    // Loads "<folder>/<name>.lng" for the system's primary language (low 8 bits of the id).
    bool SetLanguageByLangId(int langId);
    // Loads the language of that name (file title or its "NAME"); empty = built-in.
    bool SetLanguageByName(const std::string& name);

    // Statistics of entry index (computed once); nullptr for the built-in language.
    const LanguageStatistics* GetLanguageStatistics(int index);

    // Writes a translation template to path, including the texts of entry includeIndex
    // (-1 for none).
    bool CreateTemplate(const std::string& path, int includeIndex);

    FallBackLanguage& GetFallBackLanguage() { return m_fallBack; }
    // The text with that number in the current language, or nullptr.
    const std::string* GetString(int id) const { return m_fallBack.GetString(id); }
    // The current translation's file path, empty for the built-in language.
    std::string GetCurrentLanguagePath() const;

    // First folder (the writable one when present); "" when none was given.
    std::string GetLanguagesFolder() const;
    // File name (without ".lng") for a primary language number, nullptr when there is none.
    static const char* GetLanguageFileName(int langId);
    // Primary language number for a POSIX locale name such as "el_GR.UTF-8"; -1 when unknown.
    static int LangIdFromLocale(const std::string& locale);

private:
    std::vector<std::string> m_folders;
    std::vector<LanguageInfo> m_languages;
    FallBackLanguage m_fallBack;
};
