#include "app/AppPlayListLibrary.h"

#include "core/AppMessages.h"
#include "app/PrgAPI.h"
#include "library/RandomTracks.h"
#include "library/SQLManager.h"

bool AppPlayListLibrary::FillTrack(FullTrackRecord& track) {
    SQLManager* sql = m_api->GetSQLManager();
    FullTrackRecordSP found;
    if (!sql || !sql->GetFullTrackRecordByLocation(track.track.location, 0, found) || !found) return false;
    track = *found;
    return true;
}

FullTrackRecordSP AppPlayListLibrary::AutoContinueTrack(const FullTrackRecord* track) {
    SQLManager* sql = m_api->GetSQLManager();
    if (!sql) return nullptr;
    TracksFilter filter;
    if (track)
        filter = RandomTracks::RelativeFilter(*track, m_api->GetOption(OPT_PL_AutoContinueMode),
                                              m_api->GetOption(OPT_GEN_NewTracksDays));
    FullTrackRecordCollection drawn;
    RandomTracks::Draw(*sql, drawn, filter, 1);
    return drawn.empty() ? nullptr : drawn.front();
}

void AppPlayListLibrary::PlayListChanged() { m_api->SendMessage(AMSG_PlayListChanged, 0, 0); }
