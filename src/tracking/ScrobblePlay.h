#pragma once
// One play on its way to a scrobbling service.
#include <cstdint>
#include <string>

struct ScrobblePlay {
    std::string artist;
    std::string album;  // may be empty
    std::string title;
    std::uint32_t startTime = 0;  // when the play began, seconds since 1970-01-01 UTC
    std::uint32_t duration = 0;   // track length in seconds, 0 unknown
    int trackNumber = 0;          // 0 unknown

    // Set by the queue: its number for this run, and whether the play was sent before or
    // saved by an earlier run (a service may want such plays marked as imported).
    std::uint64_t id = 0;
    bool resent = false;
};
