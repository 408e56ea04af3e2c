#pragma once
// How other windows reach the track list.
#include <string>

#include "library/DataRecords.h"
#include "library/TracksFilter.h"

class ITrackViewer {
public:
    virtual ~ITrackViewer() = default;
    virtual void SetFilter(const TracksFilter& filter) = 0;
    virtual void Refresh() = 0;
    // 1 empty, 2 the filter's tracks, 3 the search text's tracks.
    virtual void SetMode(int mode) = 0;
    virtual void SetSearchText(const std::string& text) = 0;
    // Appends the selected rows' records in row order.
    virtual void GetSelectedTracks(FullTrackRecordCollection& out) const = 0;
    virtual const FullTrackRecordCollection& GetFullTrackRecordCollection() const = 0;
    virtual int GetItemCount() const = 0;
    // False when the index is past the end.
    virtual bool GetItem(FullTrackRecordSP& rec, int index) const = 0;
    virtual bool SelectTrack(int trackID) = 0;
};
