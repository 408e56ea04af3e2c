/*
 * Keeps the list of known languages, where entry 0 is always the built-in one, plus the fallback
 * that puts the chosen translation in front of the built-in texts. The folders are searched in the
 * order given. ScanLanguagesFolder rebuilds the list from their ".lng" files, and the SetLanguage
 * methods load one file fully and hand it to the fallback. Statistics are worked out per entry on
 * first request and kept in that entry.
 */
#include "appearance/LanguageManager.h"

#include "appearance/BuiltInStrings.h"
#include "appearance/LanguageSerialization.h"
#include "core/FileSystem.h"
#include "core/Qlog.h"
#include "core/SystemLanguage.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Indexed by the low byte of a language number; the empty slot yields no file name.
const char* const kLanguageNames[32] = {
    "Neutral",   "Arabic",   "Bulgarian", "Catalan",  "Chinese", "Czech",     "Danish",   "German",
    "Greek",     "English",  "Spanish",   "Finnish",  "French",  "Hebrew",    "Hungarian", "Icelandic",
    "Italian",   "Japanese", "Korean",    "Dutch",    "Norwegian", "Polish",  "Portuguese", nullptr,
    "Romanian",  "Russian",  "Croatian",  "Slovak",   "Albanian", "Swedish",  "Thai",     "Turkish"};

std::string WithSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

bool EndsWithLng(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".lng") == 0;
}

}  // namespace

LanguageManager::LanguageManager(std::vector<std::string> languageFolders) {
    for (const std::string& f : languageFolders) {
        // Empty folder names are skipped, and each kept one ends in "/" so a file name can be
        // appended directly.
        if (!f.empty()) m_folders.push_back(WithSlash(f));
    }
    // Entry 0 is a copy of the built-in language's info.
    m_languages.push_back(m_fallBack.GetResourceLanguage().GetInfo());
}

const LanguageInfo* LanguageManager::GetLanguageInfo(int index) const {
    if (index < 0 || index >= GetLanguageCount()) return nullptr;
    return &m_languages[static_cast<size_t>(index)];
}

void LanguageManager::ScanLanguagesFolder() {
    TRACEST("LanguageManager::ScanLanguagesFolder");
    // Keeps only the built-in entry; any statistics pointer into the dropped entries is gone after
    // this.
    m_languages.resize(1);
    // File name -> full path; earlier folders win.
    std::map<std::string, std::string> files;
    for (const std::string& folder : m_folders) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (!EndsWithLng(name)) continue;
            // emplace keeps the first path seen for a name, and the map lists the files sorted by
            // name.
            files.emplace(name, folder + name);
        }
        closedir(dir);
    }
    for (const auto& [name, path] : files) {
        MappedLanguage header;
        if (LanguageSerialization::LoadLanguageFile(path, header, true)) {
            m_languages.push_back(header.GetInfo());
        } else {
            TRACE("@1LanguageManager::ScanLanguagesFolder. Invalide lng File '%s'\r\n", path.c_str());
        }
    }
}

bool LanguageManager::SetLanguageFile(const std::string& path) {
    // On failure the current translation stays in place.
    if (path.empty() || access(path.c_str(), R_OK) != 0) return false;
    auto translation = std::make_unique<MappedLanguage>();
    if (!LanguageSerialization::LoadLanguageFile(path, *translation, false)) return false;
    m_fallBack.SetTranslation(std::move(translation));
    return true;
}

void LanguageManager::ClearLanguage() {
    m_fallBack.SetTranslation(nullptr);
}

const char* LanguageManager::GetLanguageFileName(int langId) {
    const int primary = langId & 0xFF;
    // 0x0409 gives primary 9, which is "English"; a primary of 32 or more, or a negative number,
    // gives nothing.
    if (langId < 0 || primary >= 32) return nullptr;
    return kLanguageNames[primary];
}

bool LanguageManager::SetLanguageByLangId(int langId) {
    const char* name = GetLanguageFileName(langId);
    if (!name) return false;
    for (const std::string& folder : m_folders) {
        char path[4096];
        snprintf(path, sizeof(path), "%s%s.lng", folder.c_str(), name);
        // Only the first folder holding a readable file is used; a load failure there is not
        // retried in later folders.
        if (access(path, R_OK) == 0) return SetLanguageFile(path);
    }
    return false;
}

bool LanguageManager::SetLanguageByName(const std::string& name) {
    if (name.empty()) {
        ClearLanguage();
        return true;
    }
    // Scans only when the list holds just the built-in entry.
    if (GetLanguageCount() <= 1) ScanLanguagesFolder();
    for (int i = 1; i < GetLanguageCount(); ++i) {
        const LanguageInfo& info = m_languages[static_cast<size_t>(i)];
        // With no "/" in the path, npos + 1 is 0, so the whole path is used; "/x/German.lng" gives
        // "German".
        std::string title = info.path.substr(info.path.find_last_of('/') + 1);
        if (EndsWithLng(title)) title.erase(title.size() - 4);
        if (info.name == name || title == name) return SetLanguageFile(info.path);
    }
    return false;
}

const LanguageStatistics* LanguageManager::GetLanguageStatistics(int index) {
    TRACEST("LanguageManager::GetLanguageStatistics");
    // Entry 0, the built-in language, has no statistics.
    if (index <= 0 || index >= GetLanguageCount()) return nullptr;
    LanguageInfo& entry = m_languages[static_cast<size_t>(index)];
    if (entry.statisticsComputed) return &entry.statistics;
    MappedLanguage lang;
    if (!LanguageSerialization::LoadLanguageFile(entry.path, lang, false)) return nullptr;
    LanguageStatistics stats;
    ResourceLanguage& builtIn = m_fallBack.GetResourceLanguage();
    // If the built-in language has numbers 1 and 2 and the file has 2 and 5, the result is total
    // 2, translated 1 and unused 1.
    for (int id = 0; id <= BuiltInStrings::kMaxId; ++id) {
        const std::string* t = lang.GetString(id);
        const std::string* b = builtIn.GetString(id);
        if (t && b) {
            ++stats.total;
            ++stats.translated;
            if (*t == *b) {
                ++stats.same;
                TRACE("@4LanguageManager::GetLanguageStatistics. Same string found: %d=%s\r\n", id, t->c_str());
            }
        } else if (t) {
            ++stats.unused;
            TRACE("@4LanguageManager::GetLanguageStatistics. Unused string found: %d=%s\r\n", id, t->c_str());
        } else if (b) {
            ++stats.total;
            TRACE("@4LanguageManager::GetLanguageStatistics. UnTranslated string found: %d=%s\r\n", id, b->c_str());
        }
    }
    entry.statistics = stats;
    entry.statisticsComputed = true;
    return &entry.statistics;
}

bool LanguageManager::CreateTemplate(const std::string& path, int includeIndex) {
    std::string text;
    // 0 builds from the built-in texts, a positive number from that listed file, and a negative
    // one from no language at all.
    if (includeIndex == 0) {
        text = LanguageSerialization::BuildTemplate(&m_fallBack.GetResourceLanguage());
    } else if (includeIndex > 0) {
        if (includeIndex >= GetLanguageCount()) return false;
        MappedLanguage lang;
        if (!LanguageSerialization::LoadLanguageFile(m_languages[static_cast<size_t>(includeIndex)].path, lang, false))
            return false;
        text = LanguageSerialization::BuildTemplate(&lang);
    } else {
        text = LanguageSerialization::BuildTemplate(nullptr);
    }
    return LanguageSerialization::WriteUtf16File(path, text);
}

std::string LanguageManager::GetCurrentLanguagePath() const {
    const MappedLanguage* t = m_fallBack.GetTranslation();
    // Empty while only the built-in texts are in use.
    return t ? t->Info().path : std::string();
}

std::string LanguageManager::GetLanguagesFolder() const {
    for (const std::string& f : m_folders) {
        // The first folder that exists and can be written to; otherwise the first folder listed,
        // or "" when there are none.
        if (FileSystem::IsFolder(f) && access(f.c_str(), W_OK) == 0) return f;
    }
    return m_folders.empty() ? std::string() : m_folders.front();
}

int LanguageManager::LangIdFromLocale(const std::string& locale) {
    return SystemLanguage::PrimaryLangId(locale);
}
