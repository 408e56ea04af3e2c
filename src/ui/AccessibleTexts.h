#pragma once
// What the main window's drawn-only parts say to assistive technology (screen readers
// read these where a sighted user reads icons and two-line items): a rating in stars, a
// tree item's two lines as one text, the track list's inline play controls.
#include <string>

class AccessibleTexts {
public:
    // "Rating: 4 of 5 stars"; halves as the list draws them ("2.5"); "Rating: none" for an
    // unrated record (0). ratingWord is the language's word for "Rating".
    static std::string Rating(int rating, const std::string& ratingWord = "Rating");
    // Both lines of a tree item, then its rating when it has one; empty parts are left out.
    static std::string Item(const std::string& main, const std::string& secondary, const std::string& rating = {});
    // The track list's controls cell: its three buttons in order.
    static std::string Controls(const std::string& play, const std::string& playNext, const std::string& enqueue);
};
