#pragma once
// The library as the player's list sees it: look-ups by location in the library store (or
// the file's own tags for a file the library does not know),
// "Auto Continue" draws with the relation of option Player/"Auto Continue Mode", and the
// bus for the windows.
#include "playback/PlayListLibrary.h"

class PrgAPI;

class AppPlayListLibrary : public PlayListLibrary {
public:
    explicit AppPlayListLibrary(PrgAPI* api) : m_api(api) {}
    bool FillTrack(FullTrackRecord& track) override;
    FullTrackRecordSP AutoContinueTrack(const FullTrackRecord* track) override;
    void PlayListChanged() override;

private:
    // The file's own tags when the library does not know it; false for no file or no tags.
    bool FillFromFile(FullTrackRecord& track);

    PrgAPI* m_api;
};
