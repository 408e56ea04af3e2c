#pragma once
// The program's own (English) texts, looked up by number. Translations fall back to these,
// and the option table's keys are these texts, so they never change with the user's language.

class BuiltInStrings {
public:
    // The text with that number, or nullptr when the program has none.
    static const char* Get(int id);
    // Numbers are 0..999; used by statistics and templates.
    static constexpr int kMaxId = 999;
};
