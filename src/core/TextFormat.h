#pragma once
// Small text helpers shared by the models that build display texts.
#include <string>

class TextFormat {
public:
    // printf into a string of any length.
    static std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Outside text (language files, tags, settings) put into rich text shows as written,
    // never as markup.
    static std::string HtmlEscaped(const std::string& text);
};
