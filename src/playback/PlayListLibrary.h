#pragma once
// What a list of library tracks asks of the library: filling a track added by path alone,
// and drawing the next track in "Auto Continue" mode. Provided by the application; tests
// give their own.
#include "library/DataRecords.h"

class PlayListLibrary {
public:
    virtual ~PlayListLibrary() = default;
    // Fills the record from the library by its location; false when the library has no
    // track there.
    virtual bool FillTrack(FullTrackRecord& track) = 0;
    // One random library track related to `track` (null: any track) as the option
    // "Auto Continue Mode" says; null when there is none.
    virtual FullTrackRecordSP AutoContinueTrack(const FullTrackRecord* track) = 0;
    // The list changed by itself (a track was appended): tells the windows.
    virtual void PlayListChanged() = 0;
};
