#pragma once
// A text page of a property sheet: one stored text (comment, lyrics, biography...) that
// the user may edit. The sheet's command compares `text` with what it handed out.
#include <string>

struct PropertyTextPage {
    int kind = 0;             // information kind of the store
    std::string title;        // the page's tab text
    std::string text;
    bool fixedPitch = false;  // tablatures line up only in a fixed-pitch font
};
