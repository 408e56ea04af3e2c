#pragma once
// The section tree's commands carried out by the program's services: the action manager,
// the player, the progress window and the property sheets.
#include "ui/SectionTreeCommands.h"

class PrgAPI;

class ApiTreeSink : public SectionTreeCommands::Sink {
public:
    explicit ApiTreeSink(PrgAPI* api);
    bool Play(const FullTrackRecordCollection& tracks) override;
    bool Enqueue(const FullTrackRecordCollection& tracks) override;
    bool RandomTracks(FullTrackRecordCollection& out, const TracksFilter& filter, int count) override;
    bool WriteTag(const std::string& path, const TagInfo& tag) override;
    void Progress(float fraction) override;
    void TracksChanged() override;
    bool ShowArtistProperties(ArtistRecord& artist) override;
    bool ShowAlbumProperties(AlbumRecord& album) override;

private:
    PrgAPI* m_api;
};
