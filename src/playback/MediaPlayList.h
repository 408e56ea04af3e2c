#pragma once
// The ordered list the player works through, with a current position and a play mode.
// The virtual operations keep a fixed order that the rest of the program relies on.
// Out-of-range indexes never fault: they give -1, "", 0 or false.
#include <string>

#include "library/DataRecords.h"

class MediaPlayerEngine;

enum PlayListMode {
    PLM_Normal = 0,        // stop after the last item
    PLM_Shuffle = 1,       // endless, in the order of random keys
    PLM_Loop = 2,          // wrap around
    PLM_AutoContinue = 3,  // append a related random library track at the end
};

// GetItemText kinds.
enum PlayListText { PLT_Title = 0, PLT_Artist = 1, PLT_Album = 2 };
// GetItemNumber kinds.
enum PlayListNumber { PLN_Duration = 0, PLN_Size = 1, PLN_Rating = 2, PLN_TrackNo = 3 };

class MediaPlayList {
public:
    virtual ~MediaPlayList() = default;                                   // 0
    virtual void Clear() = 0;                                             // 1
    virtual std::string GetLocation(int index) = 0;                       // 2: "" when out of range
    virtual int GetCount() = 0;                                           // 3
    virtual bool Remove(int index) = 0;                                   // 4
    virtual bool Swap(int a, int b) = 0;                                  // 5
    virtual bool InsertLocation(const std::string& path, int index) = 0;  // 6: appends at index >= count
    virtual int GetNextIndex(int index) = 0;                              // 7: -1 for none
    virtual int GetPrevIndex(int index) = 0;                              // 8: -1 for none
    virtual void SetMode(int mode) = 0;                                   // 9
    virtual int GetMode() = 0;                                            // 10
    virtual std::string GetItemText(int kind, int index) = 0;             // 11: PlayListText
    virtual int GetItemNumber(int kind, int index) = 0;                   // 12: PlayListNumber
    virtual int LoadM3U(const std::string& path, int index) = 0;          // 13: inserted, -1 unreadable
    virtual int SaveM3U(const std::string& path) = 0;                     // 14: 1, 0 when it can't be written
    virtual void SetEngine(MediaPlayerEngine* engine) = 0;                // 15: not owned
    virtual MediaPlayerEngine* GetEngine() = 0;                           // 16
    virtual int GetPos() = 0;                                             // 17: -1 when none
    virtual void SetPos(int index) = 0;                                   // 18: clamped to -1..count-1
    // Lists of library records only; the others refuse.
    virtual bool InsertFullTrack(const FullTrackRecordSP& track, int index) {  // 19
        (void)track;
        (void)index;
        return false;
    }
    virtual FullTrackRecordSP GetFullTrack(int index) {  // 20: null when out of range
        (void)index;
        return nullptr;
    }
};
