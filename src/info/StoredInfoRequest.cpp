/*
 * Copies the texts of an incoming request into owned strings and rebuilds the InfoRequest's
 * pointers to point into them. It remembers which texts were null, so a null stays distinct from
 * an empty text. Both copying and Set end in Point, which keeps those pointers valid after every
 * change.
 */
#include "info/StoredInfoRequest.h"

namespace {
bool Present(const char* text) { return text && *text; }
}  // namespace

StoredInfoRequest& StoredInfoRequest::operator=(const StoredInfoRequest& other) {
    if (this == &other) return *this;
    m_title = other.m_title;
    m_album = other.m_album;
    m_artist = other.m_artist;
    m_hasTitle = other.m_hasTitle;
    m_hasAlbum = other.m_hasAlbum;
    m_hasArtist = other.m_hasArtist;
    m_albumHint = other.m_albumHint;
    m_hasAlbumHint = other.m_hasAlbumHint;
    m_request.kind = other.m_request.kind;
    m_request.lengthSeconds = other.m_request.lengthSeconds;
    // Without this step, the copy's pointers would still point into other's strings.
    Point();
    return *this;
}

bool StoredInfoRequest::IsValid(const InfoRequest* request) {
    // Every kind needs a non-empty artist. The kinds below add an album or a title as a further
    // requirement, and a kind outside these lists is refused.
    if (!request || !Present(request->artist)) return false;
    switch (request->kind) {
    case 1: case 2: case 7:
        return true;
    case 3: case 4: case 8: case 13:
        return Present(request->album);
    case 5: case 6: case 9: case 10: case 11: case 12:
        return Present(request->title);
    default:
        return false;
    }
}

bool StoredInfoRequest::Set(const InfoRequest* request) {
    if (!IsValid(request)) return false;
    m_hasTitle = request->title != nullptr;
    m_hasAlbum = request->album != nullptr;
    m_hasArtist = request->artist != nullptr;
    m_title = m_hasTitle ? request->title : "";
    m_album = m_hasAlbum ? request->album : "";
    m_artist = m_hasArtist ? request->artist : "";
    m_hasAlbumHint = request->albumHint != nullptr;
    m_albumHint = m_hasAlbumHint ? request->albumHint : "";
    m_request.kind = request->kind;
    // A negative length is stored as 0.
    m_request.lengthSeconds = request->lengthSeconds > 0 ? request->lengthSeconds : 0;
    Point();
    return true;
}

void StoredInfoRequest::Clear() {
    m_title.clear();
    m_album.clear();
    m_artist.clear();
    m_albumHint.clear();
    m_hasTitle = m_hasAlbum = m_hasArtist = m_hasAlbumHint = false;
    m_request = InfoRequest();
}

void StoredInfoRequest::Point() {
    m_request.title = m_hasTitle ? m_title.c_str() : nullptr;
    m_request.album = m_hasAlbum ? m_album.c_str() : nullptr;
    m_request.artist = m_hasArtist ? m_artist.c_str() : nullptr;
    m_request.albumHint = m_hasAlbumHint ? m_albumHint.c_str() : nullptr;
}
