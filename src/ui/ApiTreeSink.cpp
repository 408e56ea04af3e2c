/*
 * Forwards each section-tree command to a PrgAPI service. Play, enqueue, random picks, tag writing
 * and the property sheets go to the action manager, with the media player passed along for
 * playback. Progress goes to the progress window, and track changes go out as a message.
 */
#include "ui/ApiTreeSink.h"

#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "core/AppMessages.h"

ApiTreeSink::ApiTreeSink(PrgAPI* api) : m_api(api) {}

bool ApiTreeSink::Play(const FullTrackRecordCollection& tracks) {
    return m_api->GetActionManager()->Play(m_api->GetMediaPlayer(), tracks);
}

bool ApiTreeSink::Enqueue(const FullTrackRecordCollection& tracks) {
    return m_api->GetActionManager()->Enqueue(m_api->GetMediaPlayer(), tracks);
}

bool ApiTreeSink::RandomTracks(FullTrackRecordCollection& out, const TracksFilter& filter, int count) {
    return m_api->GetActionManager()->GetRandomTrackCollection(out, filter, count);
}

bool ApiTreeSink::WriteTag(const std::string& path, const TagInfo& tag) {
    return m_api->GetActionManager()->TagTrack(path, tag);
}

void ApiTreeSink::Progress(float fraction) {
    // A negative fraction clears the progress display with empty texts and zero; any other value
    // shows it under the text of string 336.
    if (fraction < 0)
        m_api->ShowProgress("", "", 0);
    else
        m_api->ShowProgress(m_api->GetString(336), "", fraction);
}

void ApiTreeSink::TracksChanged() { m_api->SendMessage(AMSG_TracksChanged, 0, 0); }

bool ApiTreeSink::ShowArtistProperties(ArtistRecord& artist) {
    return m_api->GetActionManager()->ShowArtistProperties(artist);
}

bool ApiTreeSink::ShowAlbumProperties(AlbumRecord& album) {
    return m_api->GetActionManager()->ShowAlbumPropertiesDlg(album);
}
