/*
 * Finds, remembers and changes the main pictures of artists and albums. A main-picture lookup
 * tries the in-memory map, then the LocalPic row in the database, then the picture providers. It
 * stores what it finds in the map, and for a found picture also in the database; an empty map
 * entry records that nothing was found. Map entries and rows whose files have become unreadable
 * are dropped on the way. Until Init creates the providers, every provider search finds nothing
 * and AddArtistPicture and AddAlbumPicture return false.
 */
#include "info/LocalPictureManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/HomeFolder.h"
#include "core/Qlog.h"
#include "info/CachedImageInfoProvider.h"
#include "info/DirImageInfoProvider.h"
#include "info/EmbeddedImageInfoProvider.h"
#include "info/InfoProviderFactory.h"
#include "library/SQLManager.h"

namespace {
// A picture type of LocalPic rows written here (the store keeps the number unchanged).
const int kPictureType = 1;

// Only the first byte is checked for "[".
bool UsableName(const std::string& name) { return !name.empty() && name[0] != '['; }
}  // namespace

LocalPictureManager::LocalPictureManager(SQLManager* sql, InfoProviderFactory* factory)
    : m_sql(sql), m_factory(factory) {}

// Unregisters only the providers Init created. The unique_ptr members delete them after this body
// runs, so the factory is told before they are freed.
LocalPictureManager::~LocalPictureManager() {
    if (!m_factory) return;
    if (m_cache) m_factory->UnregisterInfoProvider(m_cache.get());
    if (m_folder) m_factory->UnregisterInfoProvider(m_folder.get());
    if (m_embedded) m_factory->UnregisterInfoProvider(m_embedded.get());
}

bool LocalPictureManager::IsUsable(const ArtistRecord& rec) {
    // An artist also needs a genre key. An album needs its artist's key and a usable artist name,
    // because the providers are asked by artist and album name.
    return rec.ID != 0 && UsableName(rec.name) && rec.genreID != 0;
}

bool LocalPictureManager::IsUsable(const FullAlbumRecord& rec) {
    return rec.album.ID != 0 && UsableName(rec.album.name) && rec.album.artID != 0 && UsableName(rec.artist.name);
}

bool LocalPictureManager::IsReadable(const std::string& path) {
    struct stat st;
    // True only for an existing regular file the process may read; folders, missing paths and the
    // empty path are rejected. stat follows links, so a link to a readable file counts.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string LocalPictureManager::ResolveStorageFolder(const std::string& settingFolder, const std::string& homeFolder) {
    struct stat st;
    std::string folder;
    if (!settingFolder.empty() && stat(settingFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        folder = settingFolder;
    else
        folder = HomeFolder::Join(homeFolder, "Storage");
    // "/data/pics" becomes "/data/pics/"; a path already ending in "/" is kept. A setting naming a
    // file or a missing folder falls back to the home "Storage" folder.
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool LocalPictureManager::Init(const std::string& storageFolder) {
    TRACEST("LocalPictureManager::Init");
    // The providers are made and registered once; a later Init only changes the storage folder.
    if (!m_cache) {
        m_cache = std::make_unique<CachedImageInfoProvider>();
        m_folder = std::make_unique<DirImageInfoProvider>();
        m_folder->SetSQLManager(m_sql);
        m_embedded = std::make_unique<EmbeddedImageInfoProvider>();
        m_embedded->SetSQLManager(m_sql);
        if (m_factory) {
            // Registered for their settings only (menu flag 0): the manager uses its own
            // instances, so it keeps them.
            m_factory->RegisterBorrowedInfoProvider(m_cache.get(), false);
            m_factory->RegisterBorrowedInfoProvider(m_folder.get(), false);
            m_factory->RegisterBorrowedInfoProvider(m_embedded.get(), false);
        }
    }
    // On failure the providers stay created and registered, and the embedded provider keeps its
    // previous folder.
    if (!m_cache->SetStoragePath(storageFolder)) return false;
    // The embedded pictures are copied into the same cache folder.
    m_embedded->SetStoragePath(m_cache->GetStoragePath());
    return true;
}

// The first result of the kind, if any. path changes only on success, and a result without text
// counts as none. An empty album leaves the request's album unset, as artist requests need.
bool LocalPictureManager::FirstResult(IInfoProvider* provider, int kind, const std::string& artist,
                                      const std::string& album, std::string& path) {
    if (!provider) return false;
    InfoRequest req;
    req.kind = kind;
    req.artist = artist.c_str();
    if (!album.empty()) req.album = album.c_str();
    InfoResult res;
    if (!provider->OpenRequest(&req) || !provider->GetNextResult(res) || !res.text) return false;
    path = res.text;
    return true;
}

// Appends every result with text in the provider's order, keeping earlier entries and duplicates.
// A provider that refuses the request adds nothing.
void LocalPictureManager::AllResults(IInfoProvider* provider, int kind, const std::string& artist,
                                     const std::string& album, std::vector<std::string>& paths) {
    if (!provider) return;
    InfoRequest req;
    req.kind = kind;
    req.artist = artist.c_str();
    if (!album.empty()) req.album = album.c_str();
    if (!provider->OpenRequest(&req)) return;
    InfoResult res;
    while (provider->GetNextResult(res))
        if (res.text) paths.push_back(res.text);
}

// Without a database the main picture lives only in the maps, for this run.
void LocalPictureManager::WriteRow(int parID, int kind, const std::string& path) {
    if (!m_sql) return;
    LocalPictureRecord row;
    row.parID = parID;
    row.infoType = kind;
    row.path = path;
    row.type = kPictureType;
    m_sql->SetLocalPicture(row);
}

// Artist pictures come from the cache alone; folders and tags are searched only for albums.
std::string LocalPictureManager::FindArtistPicture(const ArtistRecord& rec) {
    std::string path;
    FirstResult(m_cache.get(), IRK_ArtistPicture, rec.name, "", path);
    return path;
}

// Order of preference: the album's folder (when folder images are on), the files' embedded
// pictures, then the cache. The first that answers wins.
std::string LocalPictureManager::FindAlbumPicture(const FullAlbumRecord& rec) {
    std::string path;
    if (m_useFolderImages && FirstResult(m_folder.get(), IRK_AlbumPicture, rec.artist.name, rec.album.name, path))
        return path;
    path.clear();
    if (FirstResult(m_embedded.get(), IRK_AlbumPicture, rec.artist.name, rec.album.name, path)) return path;
    path.clear();
    FirstResult(m_cache.get(), IRK_AlbumPicture, rec.artist.name, rec.album.name, path);
    return path;
}

// An empty map entry means "searched, none" and returns at once. A stale entry is erased, and the
// same call falls through to the database and the cache.
std::string LocalPictureManager::GetMainArtistPicture(const ArtistRecord& rec) {
    TRACEST("LocalPictureManager::GetMainArtistPicture");
    if (!IsUsable(rec)) return {};
    auto it = m_artistPictures.find(rec.ID);
    if (it != m_artistPictures.end()) {
        if (it->second.empty()) return {};
        if (IsReadable(it->second)) return it->second;
        TRACE("@1 LocalPictureManager::GetMainArtistPicture. A previously cached Picture has ot been found\r\n");
        m_artistPictures.erase(it);
        // Go on with the database and the cache, so this very call finds what is left.
    } else {
        TRACE("@4 LocalPictureManager::GetMainArtistPicture (Uncached)\r\n");
    }
    if (m_sql) {
        LocalPictureRecord row;
        row.parID = rec.ID;
        row.infoType = ArtistPictureKind;
        if (m_sql->GetLocalPicture(row)) {
            if (IsReadable(row.path)) {
                m_artistPictures[rec.ID] = row.path;
                TRACE("@3 LocalPictureManager::GetMainArtistPicture. Found In DB\r\n");
                return row.path;
            }
            TRACE("@3 LocalPictureManager::GetMainArtistPicture. Found In DB but not in FS\r\n");
            // Deleting the row whose file is gone keeps it from being read again. The search below
            // may write a new row.
            m_sql->DeleteLocalPicture(ArtistPictureKind, rec.ID);
        }
    }
    std::string path = FindArtistPicture(rec);
    if (path.empty()) {
        TRACE("@3 LocalPictureManager::GetMainArtistPicture. Picture Not Found\r\n");
        // Remembered as none until AddArtistPicture, ClearCachedArtistPicture,
        // SetMainArtistPicture or DeleteArtistPicture drops the entry.
        m_artistPictures[rec.ID] = std::string();
        return {};
    }
    TRACE("@3 LocalPictureManager::GetMainArtistPicture. Found In Folder\r\n");
    // SetMainArtistPicture erases the map entry while writing the row. The map is therefore filled
    // after it, or the next lookup would query the database again.
    SetMainArtistPicture(rec, path);
    m_artistPictures[rec.ID] = path;
    return path;
}

std::string LocalPictureManager::GetMainAlbumPicture(const FullAlbumRecord& rec) {
    TRACEST("LocalPictureManager::GetMainAlbumPicture");
    if (!IsUsable(rec)) return {};
    int id = rec.album.ID;
    auto it = m_albumPictures.find(id);
    if (it != m_albumPictures.end()) {
        if (it->second.empty()) return {};
        if (IsReadable(it->second)) return it->second;
        TRACE("@1 LocalPictureManager::GetMainAlbumPicture. A previously cached Picture has ot been found\r\n");
        m_albumPictures.erase(it);
    } else {
        TRACE("@3 LocalPictureManager::GetMainAlbumPicture (Uncached)\r\n");
    }
    if (m_sql) {
        LocalPictureRecord row;
        row.parID = id;
        row.infoType = AlbumPictureKind;
        if (m_sql->GetLocalPicture(row)) {
            if (IsReadable(row.path)) {
                m_albumPictures[id] = row.path;
                return row.path;
            }
            m_sql->DeleteLocalPicture(AlbumPictureKind, id);
        }
    }
    std::string path = FindAlbumPicture(rec);
    // The result is remembered even when empty. Only a found path gets a database row, and
    // WriteRow leaves the map alone.
    m_albumPictures[id] = path;
    if (!path.empty()) WriteRow(id, AlbumPictureKind, path);
    return path;
}

// Only the cache is searched. Paths are appended, and true means at least one was added by this
// call.
bool LocalPictureManager::GetArtistPictures(const ArtistRecord& rec, std::vector<std::string>& paths) {
    TRACEST("LocalPictureManager::GetArtistPictures");
    if (!IsUsable(rec)) return false;
    size_t before = paths.size();
    AllResults(m_cache.get(), IRK_ArtistPicture, rec.name, "", paths);
    return paths.size() > before;
}

bool LocalPictureManager::GetAlbumPictures(const FullAlbumRecord& rec, std::vector<std::string>& paths) {
    TRACEST("LocalPictureManager::GetAlbumPictures");
    if (!IsUsable(rec)) return false;
    size_t before = paths.size();
    // Same source order as FindAlbumPicture, but every source adds its pictures; none stops the
    // others.
    if (m_useFolderImages) AllResults(m_folder.get(), IRK_AlbumPicture, rec.artist.name, rec.album.name, paths);
    AllResults(m_embedded.get(), IRK_AlbumPicture, rec.artist.name, rec.album.name, paths);
    AllResults(m_cache.get(), IRK_AlbumPicture, rec.artist.name, rec.album.name, paths);
    return paths.size() > before;
}

// AddResult hands the cache a picture for the request opened just before, so the request must name
// this artist.
bool LocalPictureManager::AddArtistPicture(const ArtistRecord& rec, const std::string& path) {
    TRACEST("LocalPictureManager::AddArtistPicture");
    if (!IsUsable(rec) || !m_cache) return false;
    InfoRequest req;
    req.kind = IRK_ArtistPicture;
    req.artist = rec.name.c_str();
    if (!m_cache->OpenRequest(&req)) return false;
    InfoResult res;
    res.kind = IRK_ArtistPicture;
    res.text = path.c_str();
    if (!m_cache->AddResult(&res)) return false;
    auto it = m_artistPictures.find(rec.ID);
    // Only a "none" entry is dropped, so the next lookup searches again and can find the new
    // picture. An existing main picture stays the main one.
    if (it != m_artistPictures.end() && it->second.empty()) m_artistPictures.erase(it);
    return true;
}

bool LocalPictureManager::AddAlbumPicture(const FullAlbumRecord& rec, const std::string& path) {
    TRACEST("LocalPictureManager::AddAlbumPicture");
    if (!IsUsable(rec) || !m_cache) return false;
    InfoRequest req;
    req.kind = IRK_AlbumPicture;
    req.artist = rec.artist.name.c_str();
    req.album = rec.album.name.c_str();
    if (!m_cache->OpenRequest(&req)) return false;
    InfoResult res;
    res.kind = IRK_AlbumPicture;
    res.text = path.c_str();
    if (!m_cache->AddResult(&res)) return false;
    auto it = m_albumPictures.find(rec.album.ID);
    // Same as for artists: only a remembered "none" is forgotten.
    if (it != m_albumPictures.end() && it->second.empty()) m_albumPictures.erase(it);
    return true;
}

// Both are forgotten, since a map entry alone would be refilled from the database row on the next
// lookup.
void LocalPictureManager::ClearCachedArtistPicture(const ArtistRecord& rec) {
    TRACEST("LocalPictureManager::ClearCachedArtistPicture");
    if (!IsUsable(rec)) return;
    m_artistPictures.erase(rec.ID);
    if (m_sql) m_sql->DeleteLocalPicture(ArtistPictureKind, rec.ID);
}

void LocalPictureManager::ClearCachedAlbumPicture(const FullAlbumRecord& rec) {
    TRACEST("LocalPictureManager::ClearCachedAlbumPicture");
    if (!IsUsable(rec)) return;
    m_albumPictures.erase(rec.album.ID);
    if (m_sql) m_sql->DeleteLocalPicture(AlbumPictureKind, rec.album.ID);
}

void LocalPictureManager::SetMainArtistPicture(const ArtistRecord& rec, const std::string& path) {
    TRACEST("LocalPictureManager::SetMainArtistPicture");
    if (!IsUsable(rec)) return;
    // Clearing first drops any old map entry so the next lookup reads the new row. Without a
    // database, the new path is not remembered at all.
    ClearCachedArtistPicture(rec);
    WriteRow(rec.ID, ArtistPictureKind, path);
}

void LocalPictureManager::SetMainAlbumPicture(const FullAlbumRecord& rec, const std::string& path) {
    TRACEST("LocalPictureManager::SetMainAlbumPicture");
    if (!IsUsable(rec)) return;
    ClearCachedAlbumPicture(rec);
    WriteRow(rec.album.ID, AlbumPictureKind, path);
}

namespace {
void DeletePictureFile(const std::string& path) {
    struct stat st;
    // Only a picture file: never a folder or what a link points at.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // A failed unlink is only logged; the map entry and row were already gone by then.
    if (unlink(path.c_str()) != 0) TRACE("@1 LocalPictureManager. Cannot delete %s\r\n", path.c_str());
}
}  // namespace

// The main picture is forgotten even when path is some other picture or cannot be deleted.
void LocalPictureManager::DeleteArtistPicture(const ArtistRecord& rec, const std::string& path) {
    TRACEST("LocalPictureManager::DeleteArtistPicture");
    if (!IsUsable(rec)) return;
    ClearCachedArtistPicture(rec);
    DeletePictureFile(path);
}

void LocalPictureManager::DeleteAlbumPicture(const FullAlbumRecord& rec, const std::string& path) {
    TRACEST("LocalPictureManager::DeleteAlbumPicture");
    if (!IsUsable(rec)) return;
    ClearCachedAlbumPicture(rec);
    DeletePictureFile(path);
}
