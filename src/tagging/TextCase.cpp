/*
 * Applies one of four case transforms to UTF-8 text by decoding it to UTF-32, mapping each
 * character through Utf8Text's one-to-one case functions and encoding the result back; MenuText
 * maps the same mode numbers to menu labels.
 */
#include "tagging/TextCase.h"

#include "core/Utf8Text.h"

namespace {
// True for the characters after which Proper Case starts a new word.
bool StartsWord(char32_t prev) {
    switch (prev) {
    case '.': case ',': case '(': case ')': case '!': case ';': case ' ':
        return true;
    default:
        return false;
    }
}
}  // namespace

void TextCase::Apply(std::string& text, int mode) {
    // Returning before decoding keeps an empty text from reaching s[0] below.
    if (mode < CM_AllCaps || mode > CM_ProperCase || text.empty()) return;
    std::u32string s = Utf8Text::Decode(text);
    switch (mode) {
    case CM_AllCaps:
        for (char32_t& c : s) c = Utf8Text::ToUpper(c);
        break;
    case CM_NoCaps:
        for (char32_t& c : s) c = Utf8Text::ToLower(c);
        break;
    case CM_FirstCap:
        for (char32_t& c : s) c = Utf8Text::ToLower(c);
        s[0] = Utf8Text::ToUpper(s[0]);
        break;
    case CM_ProperCase: {
        // Decide on the original characters, so "A.B" keeps both capitals.
        std::u32string src = s;
        s[0] = Utf8Text::ToUpper(src[0]);
        for (size_t i = 1; i < s.size(); ++i) s[i] = StartsWord(src[i - 1]) ? Utf8Text::ToUpper(src[i]) : Utf8Text::ToLower(src[i]);
        break;
    }
    }
    text = Utf8Text::Encode(s);
}

const char* TextCase::MenuText(int mode) {
    static const char* const texts[] = {"All Caps", "No Caps", "First Cap", "Proper Case"};
    return mode >= 0 && mode <= 3 ? texts[mode] : nullptr;
}
