#pragma once
// What a language file says about itself, plus its translation statistics.
#include <string>

struct LanguageStatistics {
    int total = 0;       // numbers with a built-in text
    int translated = 0;  // of those, numbers the file translates
    int same = 0;        // translated, but identical to the built-in text
    int unused = 0;      // numbers the file has but the program does not
};

struct LanguageInfo {
    std::string name;           // file title unless the file gives "NAME"
    std::string path;           // full path; empty for the built-in language
    std::string localizedName;
    std::string author;
    std::string email;
    std::string www;
    std::string description;
    std::string version;
    std::string autoUpdateURL;
    int build = 0;
    bool statisticsComputed = false;
    LanguageStatistics statistics;
};
