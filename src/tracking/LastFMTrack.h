#pragma once
// One counted play waiting to be submitted to Last.fm.
#include <cstdint>
#include <string>

struct LastFMTrack {
    std::string artist;             // required
    std::string album;              // may be empty
    std::string title;              // required
    std::uint32_t startTime = 0;    // seconds since 1970 UTC; 0: stamped when queued
    std::uint32_t length = 0;       // seconds; plays shorter than 30 s are not submitted
    int trackNumber = 0;            // 0 when unknown
};
