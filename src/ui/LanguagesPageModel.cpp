/*
 * Wraps the language manager for the languages page. Refresh rescans the folders and selects the
 * current language, the page moves the selection with Select, and Apply switches to the selection
 * and saves the choice. Index 0 stands for the built-in language, whose current path is empty. A
 * null manager gives an empty list and no selection.
 */
#include "ui/LanguagesPageModel.h"

#include "appearance/LanguageManager.h"
#include "core/AppSettings.h"
#include "core/TextFormat.h"
#include "app/PrgAPI.h"

namespace {

void AddLine(std::string& html, const char* label, const std::string& value) {
    // An empty value leaves out its whole line.
    if (value.empty()) return;
    html += "<b>";
    html += label;
    html += "</b>: ";
    html += TextFormat::HtmlEscaped(value);
    html += "<br>";
}
}  // namespace

LanguagesPageModel::LanguagesPageModel(LanguageManager* manager) : m_manager(manager) { Refresh(); }

void LanguagesPageModel::Refresh() {
    m_selected = -1;
    if (!m_manager) return;
    m_manager->ScanLanguagesFolder();
    m_selected = CurrentIndex();
}

int LanguagesPageModel::CurrentIndex() const {
    const std::string current = m_manager->GetCurrentLanguagePath();
    // An empty current path means the built-in language, entry 0; a path found nowhere in the list
    // gives -1.
    if (current.empty()) return 0;
    for (int i = 1; i < m_manager->GetLanguageCount(); ++i)
        if (m_manager->GetLanguageInfo(i)->path == current) return i;
    return -1;
}

int LanguagesPageModel::GetCount() const { return m_manager ? m_manager->GetLanguageCount() : 0; }

std::string LanguagesPageModel::GetDisplayName(int index) const {
    const LanguageInfo* info = m_manager ? m_manager->GetLanguageInfo(index) : nullptr;
    if (!info) return {};
    if (info->localizedName.empty() || info->localizedName == info->name) return info->name;
    return info->name + " (" + info->localizedName + ")";
}

// Without a manager GetCount is 0, so every index selects nothing.
void LanguagesPageModel::Select(int index) { m_selected = (index >= 0 && index < GetCount()) ? index : -1; }

std::string LanguagesPageModel::GetSelectedDetails() {
    // A selection of 0 or more implies a manager, because Refresh and Select both leave -1 without
    // one.
    if (m_selected < 0) return {};
    const LanguageInfo* info = m_manager->GetLanguageInfo(m_selected);
    std::string html;
    AddLine(html, "Name", info->name);
    AddLine(html, "Localized name", info->localizedName);
    AddLine(html, "Author", info->author);
    AddLine(html, "Email", info->email);
    AddLine(html, "Description", info->description);
    AddLine(html, "Version", info->version);
    AddLine(html, "WebSite", info->www);
    AddLine(html, "File", info->path);
    if (const LanguageStatistics* s = m_manager->GetLanguageStatistics(m_selected)) {
        // The percentage rounds down: 7 of 9 gives 77, and a total of 0 gives 0.
        const int percent = s->total > 0 ? s->translated * 100 / s->total : 0;
        AddLine(html, "Translated",
                std::to_string(s->translated) + " / " + std::to_string(s->total) + " (" + std::to_string(percent) + "%)");
        AddLine(html, "Same as English", std::to_string(s->same));
        AddLine(html, "Unused", std::to_string(s->unused));
    }
    return html;
}

bool LanguagesPageModel::Apply(PrgAPI& api) {
    // Choosing the language that is already current changes nothing and returns false.
    if (!m_manager || m_selected < 0 || m_selected == CurrentIndex()) return false;
    const LanguageInfo* info = m_manager->GetLanguageInfo(m_selected);
    // Entry 0 is the built-in language, which SetLanguage knows by the empty name.
    const std::string name = m_selected == 0 ? std::string() : info->name;
    const std::string path = m_selected == 0 ? std::string() : info->path;
    // When SetLanguage fails, the stored setting is left as it was.
    if (!api.SetLanguage(name)) return false;
    if (AppSettings* settings = api.GetAppSettings())
        settings->WriteString("General", "Language", path.empty() ? "@RES@" : path);
    return true;
}
