#pragma once
// What the languages page shows and does, without its widgets: the installed languages
// (entry 0 the built-in one) with the current one selected, the selected language's
// information and translation statistics, the language a new template includes, and on OK
// the switch to the selected language.
#include <string>

class LanguageManager;
class PrgAPI;

class LanguagesPageModel {
public:
    // Scans the languages folders at once. The manager must outlive the model.
    explicit LanguagesPageModel(LanguageManager* manager);

    void Refresh();
    int GetCount() const;
    // "Name (Localized name)", or the name alone.
    std::string GetDisplayName(int index) const;
    // -1 when none (the current translation is no longer listed).
    int GetSelected() const { return m_selected; }
    // An index out of range selects nothing.
    void Select(int index);
    // The selected language's information and statistics as "<b>%s</b>: %s<br>" lines,
    // values HTML-escaped ("" when none is selected).
    std::string GetSelectedDetails();
    // A new template keeps the selected translation's texts; -1 (none) for the built-in one.
    int TemplateIncludeIndex() const { return m_selected > 0 ? m_selected : -1; }
    // OK: when another language than the current one is selected, makes it current through
    // PrgAPI::SetLanguage (every window reloads its texts) and stores the choice as
    // General/"Language". True when the language changed.
    bool Apply(PrgAPI& api);

private:
    int CurrentIndex() const;

    LanguageManager* m_manager;
    int m_selected = -1;
};
