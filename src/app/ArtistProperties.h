#pragma once
// What the artist sheet shows and the user edits: the artist page, the biography, the
// pictures and (shown only) the similar artists.
#include <string>
#include <vector>

#include "app/PropertyPicturePage.h"
#include "app/PropertyTextPage.h"

struct ArtistProperties {
    std::string caption;      // "Properties"
    std::string headerLabel;  // "Artist"
    std::string headerText;

    struct ArtistPage {
        std::string name;
        std::string genre;
        int rating = 0;  // 0..250
        bool operator==(const ArtistPage&) const = default;
    };
    ArtistPage artist;
    PropertyTextPage biography;
    PropertyPicturePage pictures;
    std::string similarTitle;  // "Similar"
    std::vector<std::string> similar;
};
