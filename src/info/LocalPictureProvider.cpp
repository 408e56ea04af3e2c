/*
 * Serves a local picture request as a list of file paths built on demand. OpenRequest keeps the
 * request and resets the listing, the first GetNextResult has the subclass's BuildList fill
 * m_files, and each later call hands out the next path.
 */
#include "info/LocalPictureProvider.h"

#include "library/SQLManager.h"
#include "library/TracksFilter.h"

const char* LocalPictureProvider::GetModuleInfo(int index) {
    if (index < 0 || index > IPI_Email) return nullptr;
    return m_moduleInfo[index];
}

bool LocalPictureProvider::OpenRequest(const InfoRequest* request) {
    if (!Ready() || !request || !CanHandle(request->kind) || !StoredInfoRequest::IsValid(request)) return false;
    // Only the texts the kind needs are kept.
    InfoRequest kept;
    kept.kind = request->kind;
    kept.artist = request->artist;
    if (request->kind == IRK_AlbumPicture) kept.album = request->album;
    // The album is stored only for album-picture requests. The reset below makes the next
    // GetNextResult build the list again.
    m_request.Set(&kept);
    m_files.clear();
    m_index = -1;
    m_listed = false;
    return true;
}

bool LocalPictureProvider::GetNextResult(InfoResult& result) {
    if (m_request.Kind() == 0 || !Ready()) return false;
    if (!m_listed) BuildList();
    // Past the last file the index is pinned at the list size, so every later call also returns
    // false.
    if (m_index + 1 >= static_cast<int>(m_files.size())) {
        m_index = static_cast<int>(m_files.size());
        return false;
    }
    ++m_index;
    m_current = m_files[m_index];
    result.kind = m_request.Kind();
    result.text = m_current.c_str();
    result.providerName = ResultSource();
    return true;
}

bool LocalPictureProvider::AlbumTracks(SQLManager& sql, FullTrackRecordCollection& tracks, int limit) const {
    TracksFilter filter;
    filter.albumName.Set(m_request.Album(), 1);
    filter.artistName.Set(m_request.Artist(), 1);
    return sql.GetFullTrackRecordCollection(tracks, filter, limit) && !tracks.empty();
}
