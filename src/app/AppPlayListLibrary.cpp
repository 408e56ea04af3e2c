/*
 * Supplies the play list with track records and auto-continue picks from the library, and passes
 * play-list changes on to the windows as AMSG_PlayListChanged. FillTrack prefers the library's
 * record for a location and falls back on the file's own tags. AutoContinueTrack draws one random
 * library track, related to the given track when there is one.
 */
#include "app/AppPlayListLibrary.h"

#include "core/AppMessages.h"
#include "app/PrgAPI.h"
#include "library/RandomTracks.h"
#include "library/SQLManager.h"
#include "tagging/FileTagger.h"

#include <sys/stat.h>

// When the location is found, the whole record, ID included, is replaced by the library's. Without
// an SQL manager or a match, the file's tags are tried instead.
bool AppPlayListLibrary::FillTrack(FullTrackRecord& track) {
    SQLManager* sql = m_api->GetSQLManager();
    FullTrackRecordSP found;
    if (sql && sql->GetFullTrackRecordByLocation(track.track.location, 0, found) && found) {
        track = *found;
        return true;
    }
    return FillFromFile(track);
}

bool AppPlayListLibrary::FillFromFile(FullTrackRecord& track) {
    // A file from outside the library (command line, drop, M3U list) shows its own tags.
    const std::string& location = track.track.location;
    struct stat st {};
    // Only an existing regular file is read: an empty location, a folder or a failed stat returns
    // false.
    if (location.empty() || stat(location.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FileTagger* tagger = m_api->GetTagger();
    TagInfo tag;
    const unsigned int read = tagger ? tagger->Read(location, tag) : 0;
    // A file whose tags give none of title, artist, album or duration counts as unreadable, even
    // if other fields came back.
    if ((read & (TIF_Title | TIF_Artist | TIF_Album | TIF_Duration)) == 0) return false;
    // What the item already has (an M3U list's title and length) stays.
    const auto text = [read](unsigned int field, std::string& to, const std::string& from) {
        if ((read & field) && to.empty()) to = from;
    };
    const auto number = [read](unsigned int field, int& to, long long from) {
        if ((read & field) && to == 0) to = static_cast<int>(from);
    };
    text(TIF_Title, track.track.name, tag.Title);
    text(TIF_Artist, track.artist.name, tag.Artist);
    text(TIF_Album, track.album.name, tag.Album);
    text(TIF_Genre, track.genre.name, tag.Genre);
    number(TIF_Year, track.track.year, tag.Year);
    number(TIF_TrackNo, track.track.trackNo, tag.TrackNo);
    number(TIF_Duration, track.track.duration, tag.Duration);
    number(TIF_Bitrate, track.track.bitrate, tag.Bitrate);
    number(TIF_Size, track.track.size, tag.Size);
    track.track.ID = -1;  // still not a library track: not looked up again
    return true;
}

// With no track the draw uses a default TracksFilter. Returns null when there is no library store
// or nothing matches.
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
