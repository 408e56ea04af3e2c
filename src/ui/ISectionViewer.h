#pragma once
// How other windows reach the section tree.
#include "library/DataRecords.h"
#include "library/TracksFilter.h"

class ISectionViewer {
public:
    virtual ~ISectionViewer() = default;
    virtual void Reset() = 0;
    virtual void Refresh(bool reset) = 0;
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() const = 0;
    virtual void SetStyle(int style) = 0;
    virtual int GetStyle() const = 0;
    virtual void SetFilter(int filter) = 0;
    virtual int GetFilter() const = 0;
    virtual int GetChildType(int mode, int type) const = 0;
    virtual void SetItemGrouping(bool on) = 0;
    virtual bool GetItemGrouping() const = 0;
    virtual void SetMinTracks(int n) = 0;
    virtual int GetMinTracks() const = 0;
    // Types 2-8 only.
    virtual void SetSort(int type, int key, bool ascending) = 0;
    // (0, false) outside 2-8.
    virtual void GetSort(int type, int& key, bool& ascending) const = 0;
    // 1 when nothing is selected.
    virtual int GetSelectedType() const = 0;
    // True and the record when the selected node has exactly that type.
    virtual bool GetSelectedArtist(FullArtistRecordSP& rec) const = 0;
    virtual bool GetSelectedAlbum(FullAlbumRecordSP& rec) const = 0;
    virtual bool GetSelectedGenre(GenreRecordSP& rec) const = 0;
    virtual bool GetSelectedCollection(CollectionRecordSP& rec) const = 0;
    virtual bool GetSelectedYear(YearRecordSP& rec) const = 0;
    virtual bool GetSelectedMonth(MonthAddedRecordSP& rec) const = 0;
    // Selects the group holding the track, as deep as the type; false when none does.
    virtual bool SelectSection(const FullTrackRecord& track, int type) = 0;
    // The tracks filter of the selected node (the base filter when nothing is selected).
    virtual void GetSelectedFilter(TracksFilter& filter) const = 0;
};
