#pragma once
// What the track sheet shows and the user edits: the track page and the text pages. Also
// the sheet that describes a new virtual track.
#include <string>
#include <vector>

#include "app/PropertyTextPage.h"

struct TrackProperties {
    std::string caption;      // "Properties" or "Add Virtual Track"
    std::string headerLabel;  // "Title"
    std::string headerText;   // the track's title
    bool virtualTrack = false;  // the location is shown under "Virtual tracks"

    struct TrackPage {
        std::string title;
        int trackNo = 0;
        std::string album;
        std::string artist;
        std::string genre;
        int year = 0;
        std::string location;  // shown, not edited
        bool operator==(const TrackPage&) const = default;
    };
    TrackPage track;
    std::vector<PropertyTextPage> texts;  // in page order
};
