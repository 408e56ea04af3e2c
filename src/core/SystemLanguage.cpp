/*
 * Turns the locale environment into a numeric language id. Split takes the language and region
 * from the locale. kPrimary gives the primary number for the language, and kRegions gives the
 * sublanguage for the language_REGION pair, 1 when the pair is absent. The two are packed as
 * sublanguage << 10 | primary.
 */
#include "core/SystemLanguage.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr int kNeutralDefault = 0x0400;
constexpr int kEnglishUS = 0x0409;

// Some codes share a number: "no", "nb" and "nn" give 20, and "hr" and "sr" give 26.
const std::pair<const char*, int> kPrimary[] = {
    {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},  {"el", 8},
    {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"hu", 14}, {"is", 15}, {"it", 16},
    {"ja", 17}, {"ko", 18}, {"nl", 19}, {"no", 20}, {"nb", 20}, {"nn", 20}, {"pl", 21}, {"pt", 22},
    {"ro", 24}, {"ru", 25}, {"hr", 26}, {"sk", 27}, {"sq", 28}, {"sv", 29}, {"th", 30}, {"tr", 31},
    {"id", 33}, {"uk", 34}, {"be", 35}, {"sl", 36}, {"et", 37}, {"lv", 38}, {"lt", 39}, {"fa", 41},
    {"vi", 42}, {"hy", 43}, {"eu", 45}, {"mk", 47}, {"af", 54}, {"ka", 55}, {"hi", 57}, {"ms", 62},
    {"sr", 26}, {"gl", 86}};

// Regions whose sublanguage is not the language's first one.
struct Region {
    const char* locale;  // language_REGION
    int sublanguage;
};
const Region kRegions[] = {
    {"zh_TW", 1}, {"zh_CN", 2}, {"zh_HK", 3}, {"zh_SG", 4}, {"de_CH", 2}, {"de_AT", 3}, {"en_GB", 2},
    {"en_AU", 3}, {"en_CA", 4}, {"en_NZ", 5}, {"en_IE", 6}, {"en_ZA", 7}, {"es_MX", 2}, {"es_ES", 3},
    {"fr_BE", 2}, {"fr_CA", 3}, {"fr_CH", 4}, {"it_CH", 2}, {"nl_BE", 2}, {"nn_NO", 2}, {"pt_PT", 2},
    {"sv_FI", 2}, {"sr_RS", 2}};

// "de_DE.UTF-8@euro" -> language "de", region "DE".
void Split(const std::string& locale, std::string& language, std::string& region) {
    // Everything from the first '.' or '@' is dropped. Without '_' the region is empty, so "fr"
    // gives language "fr" and region "".
    const size_t end = locale.find_first_of(".@");
    const std::string name = locale.substr(0, end);
    const size_t bar = name.find('_');
    language = name.substr(0, bar);
    region = bar == std::string::npos ? std::string() : name.substr(bar + 1);
}

}  // namespace

namespace SystemLanguage {

std::string UserLocale() {
    // The first variable that is set and not empty wins, in this order.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(var);
        if (v && *v) return v;
    }
    return std::string();
}

int PrimaryLangId(const std::string& locale) {
    std::string language, region;
    Split(locale, language, region);
    for (const auto& [code, id] : kPrimary)
        if (language == code) return id;
    return -1;
}

int LangIdFromLocale(const std::string& locale) {
    std::string language, region;
    Split(locale, language, region);
    // Checked before the table, since "C" and "POSIX" have no primary number and would otherwise
    // give the neutral default.
    if (language == "C" || language == "POSIX") return kEnglishUS;
    const int primary = PrimaryLangId(locale);
    if (primary < 0) return kNeutralDefault;
    int sublanguage = 1;
    const std::string key = language + "_" + region;
    for (const Region& r : kRegions)
        if (key == r.locale) sublanguage = r.sublanguage;
    // "en_GB" gives primary 9 and sublanguage 2, so 2 << 10 | 9 = 2057. A locale whose region is
    // not in kRegions keeps sublanguage 1: "de_DE" gives 1031.
    return (sublanguage << 10) | primary;
}

int DefaultLangId() { return LangIdFromLocale(UserLocale()); }

}  // namespace SystemLanguage
