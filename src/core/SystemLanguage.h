#pragma once
// The user's language as the rest of the program numbers it: language ids made of a
// primary language number (low 10 bits) and a sublanguage (the bits above), taken from
// the locale environment (LC_ALL, LC_MESSAGES, LANG).
#include <string>

namespace SystemLanguage {
// The first of LC_ALL, LC_MESSAGES, LANG that is set ("" when none is).
std::string UserLocale();
// "de_DE.UTF-8" -> 1031, "en_GB" -> 2057; "C" and "POSIX" are English (1033); 1024 (the
// neutral default) for a language without a number.
int LangIdFromLocale(const std::string& locale);
// The primary language number of the locale (9 for "en_US"), -1 when it has none
// ("C" included: no language was chosen).
int PrimaryLangId(const std::string& locale);
// LangIdFromLocale of the user's locale.
int DefaultLangId();
}  // namespace SystemLanguage
