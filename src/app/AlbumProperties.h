#pragma once
// What the album sheet shows and the user edits: the album page, the review and the
// pictures.
#include <string>

#include "app/PropertyPicturePage.h"
#include "app/PropertyTextPage.h"

struct AlbumProperties {
    std::string caption;      // "Properties"
    std::string headerLabel;  // "Album"
    std::string headerText;

    struct AlbumPage {
        std::string name;
        std::string artist;  // shown, not edited: the album stays with its artist
        int year = 0;
        int rating = 0;  // 0..250
        bool operator==(const AlbumPage&) const = default;
    };
    AlbumPage album;
    PropertyTextPage review;
    PropertyPicturePage pictures;
};
