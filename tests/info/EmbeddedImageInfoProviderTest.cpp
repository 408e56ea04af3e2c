// Pictures embedded in an album's files as a source of the local picture manager: found in
// every container, offered after the folder's pictures and before downloaded ones, copied
// into the picture cache so a second ask doesn't open the audio file, and nothing from
// files without a picture or with a damaged one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "info/CachedImageInfoProvider.h"
#include "info/EmbeddedImageInfoProvider.h"
#include "info/InfoProviderFactory.h"
#include "info/LocalPictureManager.h"
#include "info/PictureNames.h"
#include "library/QueryTestLibrary.h"
#include "support/PictureFixtures.h"

using namespace querytest;

namespace {

#define NEED(rc)                                                  \
    do {                                                          \
        int r = (rc);                                             \
        if (r == 77) GTEST_SKIP() << "mutagen is not installed"; \
        ASSERT_EQ(r, 0);                                          \
    } while (0)

class EmbeddedPictureSource : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        music = dir.file("music") + "/";
        std::filesystem::create_directories(music);
        collection = AddCollection("Main", dir.file("music"));
        storage = dir.file("Storage") + "/";
        ASSERT_TRUE(picturetest::MakeCover(dir.file("front.png"), "red"));
        ASSERT_TRUE(picturetest::MakeCover(dir.file("back.jpg"), "blue"));
        ASSERT_TRUE(picturetest::MakeCover(dir.file("other.png"), "yellow"));
        front = testsupport::ReadFile(dir.file("front.png"));
        manager = NewManager();
    }
    std::unique_ptr<LocalPictureManager> NewManager() {
        auto m = std::make_unique<LocalPictureManager>(store.get(), nullptr);
        EXPECT_TRUE(m->Init(dir.file("Storage")));
        return m;
    }
    // A track of album `album` by "Band" whose file is `file` in its own folder.
    FullAlbumRecord Track(const std::string& album, const std::string& file) {
        int id = AddTrack(collection, file, {"Band", album, "Song " + file, "Rock"});
        FullTrackRecordSP r;
        EXPECT_TRUE(store->GetFullTrackRecord(id, r));
        return r ? FullAlbumRecord{r->album, r->artist} : FullAlbumRecord{};
    }
    std::string Audio(const std::string& name) {
        std::string path = music + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(picturetest::MakeAudio(path)) << path;
        return path;
    }
    std::vector<std::string> Pictures(LocalPictureManager& m, const FullAlbumRecord& album) {
        std::vector<std::string> all;
        m.GetAlbumPictures(album, all);
        return all;
    }
    std::string Copy(const std::string& album, const std::string& ext) {
        return storage + EmbeddedImageInfoProvider::CacheFileName("Band", album, ext);
    }
    size_t StorageFiles() {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(storage)) n += e.is_regular_file();
        return n;
    }

    std::string music, storage, front;
    int collection = 0;
    std::unique_ptr<LocalPictureManager> manager;
};

}  // namespace

TEST_F(EmbeddedPictureSource, EachContainersFrontCoverIsOfferedWithItsBytes) {
    for (const std::string& ext : picturetest::Extensions()) {
        SCOPED_TRACE(ext);
        std::string file = Audio(ext + "/01." + ext);
        NEED(picturetest::Embed(file, dir.file("back.jpg"), 4, "image/jpeg"));
        NEED(picturetest::Embed(file, dir.file("front.png"), 3, "image/png"));
        FullAlbumRecord album = Track("Album " + ext, file);
        std::vector<std::string> all = Pictures(*manager, album);
        ASSERT_EQ(all.size(), 1u);
        if (ext == "m4a") {
            // MP4 covers have no types: the first one stored counts as the front cover.
            EXPECT_EQ(all[0], Copy("Album " + ext, "jpg"));
            EXPECT_EQ(testsupport::ReadFile(all[0]), testsupport::ReadFile(dir.file("back.jpg")));
        } else {
            EXPECT_EQ(all[0], Copy("Album " + ext, "png"));
            EXPECT_EQ(testsupport::ReadFile(all[0]), front);
        }
    }
    // A cover attached by ffmpeg, as other programs store it.
    std::string plain = Audio("ff/plain.mp3");
    std::string attached = music + "ff/01.mp3";
    ASSERT_TRUE(picturetest::AttachWithFfmpeg(plain, dir.file("back.jpg"), attached));
    std::vector<std::string> all = Pictures(*manager, Track("Attached", attached));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(all[0]), testsupport::ReadFile(dir.file("back.jpg")));
}

TEST_F(EmbeddedPictureSource, ComesAfterTheFolderImagesAndBeforeDownloadedOnes) {
    std::string file = Audio("Record/01.flac");
    NEED(picturetest::Embed(file, dir.file("front.png"), 3, "image/png"));
    FullAlbumRecord album = Track("Record", file);
    ASSERT_TRUE(testsupport::WriteFile(music + "Record/folder.jpg", "folder picture"));
    ASSERT_TRUE(testsupport::WriteFile(dir.file("download.jpg"), "downloaded picture"));
    ASSERT_TRUE(manager->AddAlbumPicture(album, dir.file("download.jpg")));
    const std::string downloaded = storage + PictureNames::AlbumBase("Band", "Record") + "00.jpg";

    EXPECT_EQ(Pictures(*manager, album),
              (std::vector<std::string>{music + "Record/folder.jpg", Copy("Record", "png"), downloaded}));
    // The cache provider itself doesn't list the copy a second time.
    EXPECT_EQ(Pictures(*manager, album).size(), 3u);
    EXPECT_EQ(manager->GetMainAlbumPicture(album), music + "Record/folder.jpg");

    // Without folder images the embedded picture is the main one.
    manager->ClearCachedAlbumPicture(album);
    manager->SetUseFolderImages(false);
    EXPECT_EQ(Pictures(*manager, album), (std::vector<std::string>{Copy("Record", "png"), downloaded}));
    EXPECT_EQ(manager->GetMainAlbumPicture(album), Copy("Record", "png"));
}

TEST_F(EmbeddedPictureSource, SecondAskTakesTheCachedCopyWithoutOpeningTheFile) {
    std::string file = Audio("Live/01.ogg");
    NEED(picturetest::Embed(file, dir.file("front.png"), 3, "image/png"));
    FullAlbumRecord album = Track("Live", file);
    ASSERT_EQ(Pictures(*manager, album), std::vector<std::string>{Copy("Live", "png")});

    // The file now holds another picture: the copy is still what is offered, this run and
    // the next, so the file was not read again.
    std::string other = Audio("Live/other.ogg");
    NEED(picturetest::Embed(other, dir.file("other.png"), 3, "image/png"));
    ASSERT_EQ(rename(other.c_str(), file.c_str()), 0);
    EXPECT_EQ(Pictures(*manager, album), std::vector<std::string>{Copy("Live", "png")});
    EXPECT_EQ(Pictures(*NewManager(), album), std::vector<std::string>{Copy("Live", "png")});
    EXPECT_EQ(testsupport::ReadFile(Copy("Live", "png")), front);

    // An album found without a picture is not looked at again in this run.
    std::string bare = Audio("Bare/01.mp3");
    FullAlbumRecord none = Track("Bare", bare);
    EXPECT_TRUE(Pictures(*manager, none).empty());
    NEED(picturetest::Embed(bare, dir.file("front.png"), 3, "image/png"));
    EXPECT_TRUE(Pictures(*manager, none).empty());
    EXPECT_EQ(Pictures(*NewManager(), none), std::vector<std::string>{Copy("Bare", "png")});

    // A copy deleted by the user comes back from the file.
    ASSERT_EQ(unlink(Copy("Live", "png").c_str()), 0);
    EXPECT_EQ(Pictures(*manager, album), std::vector<std::string>{Copy("Live", "png")});
    EXPECT_EQ(testsupport::ReadFile(Copy("Live", "png")), testsupport::ReadFile(dir.file("other.png")));
}

TEST_F(EmbeddedPictureSource, TheFirstTrackFileWithAPictureGivesIt) {
    // Tracks whose files are gone, hold no picture or are web links are passed over.
    Track("Mixed", music + "Mixed/missing.mp3");
    Track("Mixed", Audio("Mixed/01.mp3"));
    Track("Mixed", "http://127.0.0.1:9/stream.mp3");
    std::string withCover = Audio("Mixed/02.mp3");
    NEED(picturetest::Embed(withCover, dir.file("front.png"), 3, "image/png"));
    FullAlbumRecord album = Track("Mixed", withCover);
    ASSERT_EQ(Pictures(*manager, album), std::vector<std::string>{Copy("Mixed", "png")});
    EXPECT_EQ(testsupport::ReadFile(Copy("Mixed", "png")), front);
    // Another album of the same files' folder has none of its own.
    EXPECT_TRUE(Pictures(*manager, Track("Other", Audio("Mixed/03.mp3"))).empty());
}

TEST_F(EmbeddedPictureSource, DamagedPicturesGiveNoneInEveryContainer) {
    for (const std::string& ext : picturetest::Extensions()) {
        SCOPED_TRACE(ext);
        std::string file = Audio("bad-" + ext + "/01." + ext);
        NEED(picturetest::Damage(file));
        FullAlbumRecord album = Track("Bad " + ext, file);
        EXPECT_TRUE(Pictures(*manager, album).empty());
        EXPECT_EQ(manager->GetMainAlbumPicture(album), "");
    }
    // A file that is not media at all, under a media name.
    ASSERT_TRUE(testsupport::WriteFile(music + "junk.flac", std::string(5000, '\xff')));
    EXPECT_TRUE(Pictures(*manager, Track("Junk", music + "junk.flac")).empty());
    EXPECT_EQ(StorageFiles(), 0u);
}

TEST(EmbeddedPictureNames, FormatsAreKnownByTheirBytes) {
    struct Case {
        std::string bytes;
        const char* ext;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0 jfif", "jpg"},
        {std::string("\x89PNG\r\n\x1A\n\0\0", 10), "png"},
        {"GIF89a....", "gif"},
        {"GIF87a....", "gif"},
        {"BM" + std::string(40, '\0'), "bmp"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
        {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), ""},
        {"BM", ""},
        {"this is not a picture", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EmbeddedImageInfoProvider::ExtensionOf(c.bytes), c.ext) << c.bytes;
    // Not one of the cache's slot names: the cache provider never lists the copy.
    std::string name = EmbeddedImageInfoProvider::CacheFileName("Band", "Album", "jpg");
    EXPECT_FALSE(PictureNames::Matches(name, PictureNames::AlbumBase("Band", "Album"), false));
    EXPECT_EQ(name.substr(0, 32), PictureNames::AlbumBase("Band", "Album"));
}

TEST(EmbeddedPictureProvider, RefusesWhatItCannotAnswer) {
    EmbeddedImageInfoProvider p;
    InfoRequest req;
    req.kind = IRK_AlbumPicture;
    req.artist = "Band";
    req.album = "Album";
    EXPECT_FALSE(p.OpenRequest(&req));  // no library
    EXPECT_STREQ(p.GetModuleInfo(IPI_UniqueID), "EMBD");
    EXPECT_FALSE(p.CanHandle(IRK_ArtistPicture));
    std::unique_ptr<IInfoProvider> clone(p.Clone());
    EXPECT_STREQ(clone->GetModuleInfo(IPI_Name), "Embedded Pictures");
}
