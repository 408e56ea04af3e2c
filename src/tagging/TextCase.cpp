#include "tagging/TextCase.h"

#include <locale.h>
#include <wctype.h>

#include "tagging/Utf8Text.h"

namespace {
// glibc's C.UTF-8 carries the full Unicode simple case mappings; made once, read-only after.
locale_t CaseLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
        return l;
    }();
    return loc;
}

bool IsMappable(char32_t c) {
    // Not the escaped raw bytes of a non-UTF-8 name.
    return !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

bool StartsWord(char32_t prev) {
    switch (prev) {
    case '.': case ',': case '(': case ')': case '!': case ';': case ' ':
        return true;
    default:
        return false;
    }
}
}  // namespace

char32_t TextCase::ToUpper(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (!IsMappable(c) || !CaseLocale()) return c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), CaseLocale()));
}

char32_t TextCase::ToLower(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (!IsMappable(c) || !CaseLocale()) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), CaseLocale()));
}

void TextCase::Apply(std::string& text, int mode) {
    if (mode < CM_AllCaps || mode > CM_ProperCase || text.empty()) return;
    std::u32string s = Utf8Text::Decode(text);
    switch (mode) {
    case CM_AllCaps:
        for (char32_t& c : s) c = ToUpper(c);
        break;
    case CM_NoCaps:
        for (char32_t& c : s) c = ToLower(c);
        break;
    case CM_FirstCap:
        for (char32_t& c : s) c = ToLower(c);
        s[0] = ToUpper(s[0]);
        break;
    case CM_ProperCase: {
        // Decide on the original characters, so "A.B" keeps both capitals.
        std::u32string src = s;
        s[0] = ToUpper(src[0]);
        for (size_t i = 1; i < s.size(); ++i) s[i] = StartsWord(src[i - 1]) ? ToUpper(src[i]) : ToLower(src[i]);
        break;
    }
    }
    text = Utf8Text::Encode(s);
}

const char* TextCase::MenuText(int mode) {
    static const char* const texts[] = {"All Caps", "No Caps", "First Cap", "Proper Case"};
    return mode >= 0 && mode <= 3 ? texts[mode] : nullptr;
}
