#include "ui/AccessibleTexts.h"

#include <algorithm>
#include <cmath>

std::string AccessibleTexts::Rating(int rating, const std::string& ratingWord) {
    if (rating < 1) return ratingWord + ": none";
    // Ratings run 0-255 with 50 to a star; the list draws halves.
    // A rated record never reads as no stars: the list draws it a low star too.
    const int halves = std::max(1, static_cast<int>(std::lround(std::min(rating / 50.0, 5.0) * 2.0)));
    std::string stars = std::to_string(halves / 2);
    if (halves % 2) stars += ".5";
    return ratingWord + ": " + stars + " of 5 stars";
}

std::string AccessibleTexts::Item(const std::string& main, const std::string& secondary, const std::string& rating) {
    std::string text;
    for (const std::string* part : {&main, &secondary, &rating}) {
        if (part->empty()) continue;
        if (!text.empty()) text += ", ";
        text += *part;
    }
    return text;
}

std::string AccessibleTexts::Controls(const std::string& play, const std::string& playNext, const std::string& enqueue) {
    return Item(play, playNext, enqueue);
}
