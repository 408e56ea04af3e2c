#pragma once
// Something told about track plays. The virtual operations keep a fixed order that the
// rest of the program relies on.
#include <cstdint>
#include <string>

enum TrackerAction {
    TA_NowPlaying = 2,  // a new track started (the main window)
    TA_Played = 3,      // the play of the current track counts (the history tick)
};

// What a tracker learns of a play; empty texts and zeros when unknown.
struct TrackerTrackInfo {
    std::string artist;
    std::string album;
    std::string title;
    std::string genre;
    std::string lyrics;
    int duration = 0;  // whole seconds
    int rating = 0;    // as stored in the library
};

class ITracker {
public:
    virtual ~ITracker() = default;                                                          // 1
    // `time`: now, in whole seconds since 1970-01-01 UTC.
    virtual void SubmitTrack(int action, const TrackerTrackInfo& info, uint32_t time) = 0;  // 2
    virtual const char* GetTrackerName() = 0;                                               // 3
};
