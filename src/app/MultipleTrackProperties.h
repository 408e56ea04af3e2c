#pragma once
// The common properties of several tracks. Each field starts with the value all the
// tracks share (empty, or year 0, when they differ); a field the user leaves as it was
// is not applied.
#include <string>

struct MultipleTrackProperties {
    std::string caption;  // "Properties"
    std::string header;   // "Multiple Files Properties"
    int trackCount = 0;
    std::string album;
    std::string artist;
    std::string genre;
    int year = 0;
    std::string comment;
};
