#pragma once
// The four text-case transforms of the tag dialogs and the "Change case" command.
// Unicode-aware for the simple one-to-one case mappings.
#include <string>

#include "core/Utf8Text.h"

enum CaseMode {
    CM_AllCaps = 0,     // "All Caps"
    CM_NoCaps = 1,      // "No Caps"
    CM_FirstCap = 2,    // "First Cap"
    CM_ProperCase = 3,  // "Proper Case"
};

class TextCase {
public:
    // Transforms the UTF-8 text in place; an unknown mode leaves it as it is.
    static void Apply(std::string& text, int mode);
    // Menu text of the mode, nullptr outside 0-3.
    static const char* MenuText(int mode);

    // Utf8Text's, kept under this name for the widgets' text comparison.
    static char32_t ToUpper(char32_t c) { return Utf8Text::ToUpper(c); }
    static char32_t ToLower(char32_t c) { return Utf8Text::ToLower(c); }
};
