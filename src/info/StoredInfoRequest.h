#pragma once
// A provider's own copy of the request it works on: checked on the way in, texts copied, and
// handed back as an InfoRequest whose pointers point into the copy.
#include <string>

#include "info/IInfoProvider.h"

class StoredInfoRequest {
public:
    StoredInfoRequest() = default;
    StoredInfoRequest(const StoredInfoRequest& other) { *this = other; }
    StoredInfoRequest& operator=(const StoredInfoRequest& other);

    // A kind within 1..13 whose required texts are present and not empty.
    static bool IsValid(const InfoRequest* request);

    // Keeps a valid request; an invalid one is refused and the kept one stays.
    bool Set(const InfoRequest* request);
    void Clear();

    const InfoRequest& Get() const { return m_request; }
    int Kind() const { return m_request.kind; }
    const std::string& Title() const { return m_title; }
    const std::string& Album() const { return m_album; }
    const std::string& Artist() const { return m_artist; }
    const std::string& AlbumHint() const { return m_albumHint; }
    int LengthSeconds() const { return m_request.lengthSeconds; }

private:
    void Point();

    InfoRequest m_request;
    std::string m_title, m_album, m_artist, m_albumHint;
    bool m_hasTitle = false, m_hasAlbum = false, m_hasArtist = false, m_hasAlbumHint = false;
};
