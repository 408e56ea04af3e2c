#pragma once
// Keeps the pictures of artists and albums on disk and answers quickly which picture shows
// a given artist or album. Owns the picture cache provider ("CACH"), the folder-images
// provider ("FOLD") and the embedded-pictures provider ("EMBD"); an album's pictures come
// from its folder first, then from its files' tags, then from the cache. The displayed
// (main) picture of each artist and album is remembered in the database (LocalPic rows,
// kinds 7 and 8) and in two maps, so that drawing the tree and the information pane needs
// neither a query nor a disk look per item.
// Runs on the user-interface thread.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/DataRecords.h"

class SQLManager;
class InfoProviderFactory;
class CachedImageInfoProvider;
class DirImageInfoProvider;
class EmbeddedImageInfoProvider;

class LocalPictureManager {
public:
    // Both borrowed and may be null (no database: nothing is remembered across runs; no
    // factory: the providers' settings are neither loaded nor saved). The factory must
    // outlive the manager.
    LocalPictureManager(SQLManager* sql, InfoProviderFactory* factory);
    ~LocalPictureManager();
    LocalPictureManager(const LocalPictureManager&) = delete;
    LocalPictureManager& operator=(const LocalPictureManager&) = delete;

    // The storage folder: the setting General/StoragePath when it names an existing folder,
    // else "Storage/" in the home folder; always with a trailing "/".
    static std::string ResolveStorageFolder(const std::string& settingFolder, const std::string& homeFolder);

    // Creates the providers (first call), registers them with the factory, and sets the
    // storage folder, created when missing. False when the folder cannot be made.
    bool Init(const std::string& storageFolder);

    void SetUseFolderImages(bool use) { m_useFolderImages = use; }
    bool GetUseFolderImages() const { return m_useFolderImages; }

    // The main picture's path; empty when there is none.
    std::string GetMainArtistPicture(const ArtistRecord& rec);
    std::string GetMainAlbumPicture(const FullAlbumRecord& rec);

    // Every picture found; true if any.
    bool GetArtistPictures(const ArtistRecord& rec, std::vector<std::string>& paths);
    bool GetAlbumPictures(const FullAlbumRecord& rec, std::vector<std::string>& paths);

    // Copies the picture file into the cache. False if it is already cached (a picture of
    // the same size), the cache is full or the copy failed.
    bool AddArtistPicture(const ArtistRecord& rec, const std::string& path);
    bool AddAlbumPicture(const FullAlbumRecord& rec, const std::string& path);

    // Forgets the main picture (map entry and database row).
    void ClearCachedArtistPicture(const ArtistRecord& rec);
    void ClearCachedAlbumPicture(const FullAlbumRecord& rec);

    void SetMainArtistPicture(const ArtistRecord& rec, const std::string& path);
    void SetMainAlbumPicture(const FullAlbumRecord& rec, const std::string& path);

    // Forgets the main picture and deletes the file.
    void DeleteArtistPicture(const ArtistRecord& rec, const std::string& path);
    void DeleteAlbumPicture(const FullAlbumRecord& rec, const std::string& path);

    // Records that can have pictures: a key, a name that is not empty and does not start
    // with "[" (placeholders such as "[Unknown]"), and the keys they hang on.
    static bool IsUsable(const ArtistRecord& rec);
    static bool IsUsable(const FullAlbumRecord& rec);

    CachedImageInfoProvider* GetCachedImageProvider() const { return m_cache.get(); }
    DirImageInfoProvider* GetDirImageProvider() const { return m_folder.get(); }
    EmbeddedImageInfoProvider* GetEmbeddedImageProvider() const { return m_embedded.get(); }

    static const int ArtistPictureKind = 7;
    static const int AlbumPictureKind = 8;

private:
    std::string FindArtistPicture(const ArtistRecord& rec);
    std::string FindAlbumPicture(const FullAlbumRecord& rec);
    bool FirstResult(class IInfoProvider* provider, int kind, const std::string& artist, const std::string& album,
                     std::string& path);
    void AllResults(class IInfoProvider* provider, int kind, const std::string& artist, const std::string& album,
                    std::vector<std::string>& paths);
    void WriteRow(int parID, int kind, const std::string& path);
    static bool IsReadable(const std::string& path);

    SQLManager* m_sql;
    InfoProviderFactory* m_factory;
    bool m_useFolderImages = true;
    std::unique_ptr<CachedImageInfoProvider> m_cache;
    std::unique_ptr<DirImageInfoProvider> m_folder;
    std::unique_ptr<EmbeddedImageInfoProvider> m_embedded;
    std::map<int, std::string> m_artistPictures;
    std::map<int, std::string> m_albumPictures;
};
