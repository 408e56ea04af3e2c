// The local picture manager over a real library store: main pictures remembered in the
// database and in memory, pictures from the album's folder, and stale entries.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "info/CachedImageInfoProvider.h"
#include "info/DirImageInfoProvider.h"
#include "info/InfoProviderFactory.h"
#include "info/LocalPictureManager.h"
#include "info/PictureNames.h"
#include "library/DbTestUtil.h"
#include "library/QueryTestLibrary.h"

using namespace querytest;

namespace {

// Every test starts with one collection holding one track inside "Band Collection". It reads back
// the artist and album records the store made for that track, and a manager whose cache lives in
// the temp "Storage" folder and whose providers are registered in the fixture's factory.
class PictureManager : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The trailing slash lets file names be appended directly when building expected paths.
        albumDir = dir.file("music/Band Collection") + "/";
        std::filesystem::create_directories(albumDir);
        int c = AddCollection("Main", dir.file("music"));
        int track = AddTrack(c, albumDir + "01.mp3", {"Band", "Album", "Song", "Rock"});
        FullTrackRecordSP r;
        ASSERT_TRUE(store->GetFullTrackRecord(track, r));
        artist = r->artist;
        album.album = r->album;
        album.artist = r->artist;
        manager = std::make_unique<LocalPictureManager>(store.get(), &factory);
        ASSERT_TRUE(manager->Init(dir.file("Storage")));
    }
    // Every byte is 'p', so two pictures of the same size have the same contents; that is how the
    // duplicate at "same.jpg" is made.
    std::string Picture(const std::string& name, size_t size) {
        std::string path = dir.file(name);
        EXPECT_TRUE(testsupport::WriteFile(path, std::string(size, 'p')));
        return path;
    }
    std::string Row(int parID, int kind) {
        LocalPictureRecord row;
        row.parID = parID;
        row.infoType = kind;
        return store->GetLocalPicture(row) ? row.path : "<none>";
    }
    // A file of `size` bytes that takes no room (only its size matters here).
    static void Sparse(const std::string& path, off_t size) {
        // ftruncate grows the new file to the full size without writing data, so 30 such files
        // cost almost no disk.
        int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }

    std::string albumDir;
    ArtistRecord artist;
    FullAlbumRecord album;
    InfoProviderFactory factory;
    std::unique_ptr<LocalPictureManager> manager;
};

}  // namespace

// Creating the manager registered exactly three local providers, none of them shown in menus, and
// none serving kind 4. Destroying the manager takes all three out of the factory again.
TEST_F(PictureManager, LocalProvidersAreRegisteredForTheirSettingsOnly) {
    ASSERT_EQ(factory.GetProviderCount(), 3);
    EXPECT_STREQ(factory.GetProvider(0)->GetModuleInfo(IPI_UniqueID), "CACH");
    EXPECT_STREQ(factory.GetProvider(1)->GetModuleInfo(IPI_UniqueID), "FOLD");
    EXPECT_STREQ(factory.GetProvider(2)->GetModuleInfo(IPI_UniqueID), "EMBD");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(factory.IsMenuProvider(i));
    EXPECT_EQ(factory.CreateProviderForKind(4), nullptr);
    manager.reset();
    EXPECT_EQ(factory.GetProviderCount(), 0);
}

TEST_F(PictureManager, ArtistPictureFromTheCacheBecomesTheMainOne) {
    dbtest::LogCapture log;
    // Nothing cached yet: an empty path and a log line, and the picture list call reports failure.
    EXPECT_EQ(manager->GetMainArtistPicture(artist), "");
    EXPECT_TRUE(log.viewer->Contains("GetMainArtistPicture. Picture Not Found"));
    std::vector<std::string> all;
    EXPECT_FALSE(manager->GetArtistPictures(artist, all));

    ASSERT_TRUE(manager->AddArtistPicture(artist, Picture("a.jpg", 300)));
    // Same size and contents as "a.jpg", so it is refused and uses no cache name.
    EXPECT_FALSE(manager->AddArtistPicture(artist, Picture("same.jpg", 300)));  // already cached
    ASSERT_TRUE(manager->AddArtistPicture(artist, Picture("b.jpg", 400)));
    std::string storage = dir.file("Storage") + "/";
    // Cached artist pictures are named from the artist base with a two-digit counter, so the first
    // one added is "00".
    std::string first = storage + PictureNames::ArtistBase("Band") + "00.jpg";
    EXPECT_EQ(manager->GetMainArtistPicture(artist), first);
    EXPECT_TRUE(log.viewer->Contains("GetMainArtistPicture. Found In Folder"));
    // The first lookup that finds a cached picture also stores it as the artist's main picture
    // (info kind 7) in the database.
    EXPECT_EQ(Row(artist.ID, 7), first);
    EXPECT_EQ(store->Int("SELECT type FROM LocalPic WHERE parID=? AND infoType=7", {artist.ID}), 1);
    ASSERT_TRUE(manager->GetArtistPictures(artist, all));
    EXPECT_EQ(all.size(), 2u);

    // A new run finds it in the database.
    LocalPictureManager again(store.get(), nullptr);
    ASSERT_TRUE(again.Init(dir.file("Storage")));
    EXPECT_EQ(again.GetMainArtistPicture(artist), first);
    EXPECT_TRUE(log.viewer->Contains("GetMainArtistPicture. Found In DB"));

    // The user picks the other one.
    manager->SetMainArtistPicture(artist, all[1]);
    EXPECT_EQ(manager->GetMainArtistPicture(artist), all[1]);
    EXPECT_EQ(Row(artist.ID, 7), all[1]);
    manager->ClearCachedArtistPicture(artist);
    EXPECT_EQ(Row(artist.ID, 7), "<none>");
}

// The main picture is taken from the first manager's memory and then from a fresh manager's
// database row. Each time the file behind it has been deleted, and the manager falls back to
// whatever pictures are still on disk or to nothing.
TEST_F(PictureManager, DeletedFilesFallBackToWhatIsLeft) {
    dbtest::LogCapture log;
    ASSERT_TRUE(manager->AddArtistPicture(artist, Picture("a.jpg", 300)));
    ASSERT_TRUE(manager->AddArtistPicture(artist, Picture("b.jpg", 400)));
    std::vector<std::string> all;
    ASSERT_TRUE(manager->GetArtistPictures(artist, all));
    ASSERT_EQ(manager->GetMainArtistPicture(artist), all[0]);

    // Removed behind the program's back: known from the map.
    ASSERT_EQ(unlink(all[0].c_str()), 0);
    // The in-memory entry points at a missing file, so the manager logs it, takes the remaining
    // picture and rewrites the row.
    EXPECT_EQ(manager->GetMainArtistPicture(artist), all[1]);
    EXPECT_TRUE(log.viewer->Contains("GetMainArtistPicture. A previously cached Picture has ot been found"));
    EXPECT_TRUE(log.viewer->Contains("GetMainArtistPicture. Found In DB but not in FS"));
    EXPECT_EQ(Row(artist.ID, 7), all[1]);

    // Removed between runs: known from the database.
    ASSERT_EQ(unlink(all[1].c_str()), 0);
    LocalPictureManager again(store.get(), nullptr);
    ASSERT_TRUE(again.Init(dir.file("Storage")));
    // Both files are gone and the database row is stale, so the result is empty and the row is
    // dropped.
    EXPECT_EQ(again.GetMainArtistPicture(artist), "");
    EXPECT_EQ(Row(artist.ID, 7), "<none>");

    // Deleting through the manager removes file and row.
    ASSERT_TRUE(manager->AddArtistPicture(artist, Picture("c.jpg", 500)));
    std::string main = manager->GetMainArtistPicture(artist);
    ASSERT_FALSE(main.empty());
    // DeleteArtistPicture removes the file and the row and clears the remembered main picture, so
    // the next lookup has nothing.
    manager->DeleteArtistPicture(artist, main);
    EXPECT_FALSE(std::filesystem::exists(main));
    EXPECT_EQ(Row(artist.ID, 7), "<none>");
    EXPECT_EQ(manager->GetMainArtistPicture(artist), "");
}

// Placeholder names, a zero genre id, an album whose artist is a placeholder and an album with id
// 0 are all refused, whether adding or looking up. The final count shows that no row of any kind
// was written.
TEST_F(PictureManager, PlaceholderAndIncompleteRecordsGetNoPictures) {
    ArtistRecord unknown = artist;
    unknown.name = "[Unknown]";
    EXPECT_FALSE(manager->AddArtistPicture(unknown, Picture("a.jpg", 300)));
    EXPECT_EQ(manager->GetMainArtistPicture(unknown), "");
    ArtistRecord noGenre = artist;
    noGenre.genreID = 0;
    EXPECT_FALSE(manager->AddArtistPicture(noGenre, Picture("a.jpg", 300)));
    FullAlbumRecord noArtist = album;
    noArtist.artist.name = "[Unknown]";
    EXPECT_FALSE(manager->AddAlbumPicture(noArtist, Picture("a.jpg", 300)));
    FullAlbumRecord noKey = album;
    noKey.album.ID = 0;
    EXPECT_EQ(manager->GetMainAlbumPicture(noKey), "");
    std::vector<std::string> all;
    EXPECT_FALSE(manager->GetAlbumPictures(noKey, all));
    EXPECT_EQ(store->Int("SELECT count(*) FROM LocalPic"), 0);
}

// Of the seven files in the album folder, only the three pictures come back. Any name holding
// "front" is placed first, matched without regard to case, and the folder's pictures come before
// the downloaded one in the cache. "AlbumArtSmall.jpg", "{1234}_Small.jpg", "notes.txt" and
// "cover.png" are left out.
TEST_F(PictureManager, AlbumFolderPicturesComeFirstWithTheFrontCover) {
    for (const char* name : {"back.jpg", "scan Front.JPG", "inlay.jpg", "AlbumArtSmall.jpg",
                             "{1234}_Small.jpg", "notes.txt", "cover.png"})
        ASSERT_TRUE(testsupport::WriteFile(albumDir + name, "x"));
    ASSERT_TRUE(manager->AddAlbumPicture(album, Picture("dl.jpg", 300)));
    std::vector<std::string> all;
    ASSERT_TRUE(manager->GetAlbumPictures(album, all));
    std::string cached = dir.file("Storage") + "/" + PictureNames::AlbumBase("Band", "Album") + "00.jpg";
    EXPECT_EQ(all, (std::vector<std::string>{albumDir + "scan Front.JPG", albumDir + "inlay.jpg",
                                             albumDir + "back.jpg", cached}));
    EXPECT_EQ(manager->GetMainAlbumPicture(album), albumDir + "scan Front.JPG");
    // Album main pictures are info kind 8, and here the stored main picture is the front cover
    // from the folder.
    EXPECT_EQ(Row(album.album.ID, 8), albumDir + "scan Front.JPG");

    // Without folder images only the cache counts.
    manager->ClearCachedAlbumPicture(album);
    manager->SetUseFolderImages(false);
    all.clear();
    ASSERT_TRUE(manager->GetAlbumPictures(album, all));
    EXPECT_EQ(all, std::vector<std::string>{cached});
    EXPECT_EQ(manager->GetMainAlbumPicture(album), cached);
}

// Thirty large sparse tracks plus three pictures make the folder strict under the default limit,
// so only pictures whose names contain the album title, in any case, are taken: "Other Record.jpg"
// is dropped. With the StrictMaxFilesCount setting raised to 100, the same folder gives all three,
// with the front one still first.
TEST_F(PictureManager, FolderOfManyLargeFilesTakesOnlyPicturesNamingTheAlbum) {
    for (int i = 0; i < 30; ++i) Sparse(albumDir + "track" + std::to_string(i) + ".flac", 500001);
    for (const char* name : {"album-front.jpg", "Other Record.jpg", "ALBUM_back.jpg"})
        ASSERT_TRUE(testsupport::WriteFile(albumDir + name, "x"));
    std::vector<std::string> all;
    ASSERT_TRUE(manager->GetAlbumPictures(album, all));
    EXPECT_EQ(all, (std::vector<std::string>{albumDir + "album-front.jpg", albumDir + "ALBUM_back.jpg"}));

    manager->GetDirImageProvider()->SetIntSetting(DirImageInfoProvider::StrictMaxFilesCount, 100);
    all.clear();
    ASSERT_TRUE(manager->GetAlbumPictures(album, all));
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], albumDir + "album-front.jpg");
}

// The setting is used only when it names an existing directory, and the result always ends in a
// single slash. An empty setting, a missing path or a plain file all fall back to "Storage/" under
// the home folder.
TEST(PictureStorageFolder, SettingWhenItExistsElseStorageInTheHomeFolder) {
    testsupport::TempDir dir;
    std::string home = dir.file("home");
    EXPECT_EQ(LocalPictureManager::ResolveStorageFolder("", home), home + "/Storage/");
    EXPECT_EQ(LocalPictureManager::ResolveStorageFolder(dir.file("missing"), home), home + "/Storage/");
    EXPECT_EQ(LocalPictureManager::ResolveStorageFolder(dir.path(), home), dir.path() + "/");
    EXPECT_EQ(LocalPictureManager::ResolveStorageFolder(dir.path() + "/", home), dir.path() + "/");
    ASSERT_TRUE(testsupport::WriteFile(dir.file("file"), "x"));
    EXPECT_EQ(LocalPictureManager::ResolveStorageFolder(dir.file("file"), home), home + "/Storage/");
}
