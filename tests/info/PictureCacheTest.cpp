// The picture cache ("CACH"): names made from artist and album names, the older names it
// still finds, adding pictures into free slots, and deleting them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/Utf8Text.h"
#include "info/CachedImageInfoProvider.h"
#include "info/DirImageInfoProvider.h"
#include "info/PictureNames.h"
#include "support/TestSupport.h"

namespace {

// Opens a request for the artist, and for the album when one is given, and collects the text of
// each result in the order the provider returns them. A refused request yields an empty list.
std::vector<std::string> Results(IInfoProvider& p, int kind, const char* artist, const char* album = nullptr) {
    std::vector<std::string> out;
    InfoRequest r{kind, nullptr, album, artist};
    if (!p.OpenRequest(&r)) return out;
    InfoResult res;
    while (p.GetNextResult(res)) out.push_back(res.text);
    return out;
}

// AddResult works on the request opened just before it, so the open must succeed first; a refused
// request returns false without trying to store the file.
bool Add(CachedImageInfoProvider& p, int kind, const char* artist, const char* album, const std::string& file) {
    InfoRequest r{kind, nullptr, album, artist};
    if (!p.OpenRequest(&r)) return false;
    InfoResult res{kind, file.c_str(), nullptr};
    return p.AddResult(&res);
}

// Sorting makes the listing independent of directory order, so tests can compare whole vectors and
// read front and back as the lowest and highest slot names.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Each expected base is 32 hex digits, and an empty album selects the artist-only digest.
// CacheFileName appends the slot as two upper-case hex digits plus ".jpg", so slot 254 gives "FE".
TEST(PictureNamesTest, DigestsOfNames) {
    struct Case {
        std::string artist, album, base;
    };
    const Case cases[] = {
        {"abc", "", "900150983CD24FB0D6963F7D28E17F72"},
        // Names that fit Windows-1252 digest as such, so caches made there stay valid.
        {"Bj\xC3\xB6rk", "", "01087B692497A6B5BBD87E0356C8B487"},
        {"Beyonc\xC3\xA9 \xE2\x80\x93 B\xE2\x80\x99" "Day", "", "D92A99E1CA791B65D6E1DD57F1F5387C"},
        {"Sigur R\xC3\xB3s", "\xC3\x81g\xC3\xA6tis byrjun", "A192E37FF433D3F2D3083A12211B397D"},
        // Names outside it digest as UTF-8 rather than as a row of "?".
        {"\xD0\x9C\xD1\x83\xD0\xBC\xD0\xB8\xD0\xB9 \xD0\xA2\xD1\x80\xD0\xBE\xD0\xBB\xD0\xBB\xD1\x8C", "",
         "D49F6FFE7EFCA6A85E221805105BD650"},
    };
    for (const auto& c : cases) {
        std::string base = c.album.empty() ? PictureNames::ArtistBase(c.artist) : PictureNames::AlbumBase(c.artist, c.album);
        EXPECT_EQ(base, c.base) << c.artist;
    }
    EXPECT_EQ(PictureNames::CacheFileName("AB", 0), "AB00.jpg");
    EXPECT_EQ(PictureNames::CacheFileName("AB", 254), "ABFE.jpg");
}

TEST(PictureNamesTest, OlderNamesAndPatterns) {
    // Each character of the listed set becomes "_" one for one, so the 19-character input keeps
    // its length.
    EXPECT_EQ(PictureNames::LegacyArtistPrefix("AC/DC: \"Live\"?*<>|\\"), "AC_DC_ _Live_______");
    // Longer names are cut to their first 20 characters, and "A name longer than t" is exactly 20.
    EXPECT_EQ(PictureNames::LegacyArtistPrefix("A name longer than twenty characters"), "A name longer than t");
    // Tab and newline are replaced as well.
    EXPECT_EQ(PictureNames::LegacyArtistPrefix("Tab\there\n"), "Tab_here_");
    // Multi-byte characters pass through unchanged.
    EXPECT_EQ(PictureNames::LegacyArtistPrefix("\xC3\x96\xC3\x96\xC3\x96"), "\xC3\x96\xC3\x96\xC3\x96");
    // The album prefix joins artist and album with " - " and applies the same replacement to the
    // album part.
    EXPECT_EQ(PictureNames::LegacyAlbumPrefix("Art", "Al/b"), "Art - Al_b");

    struct Case {
        const char* file;
        bool any, jpg;
    };
    // A match needs the prefix at the very start, then exactly two hex digits in either case, then
    // a dot and an extension, with prefix and extension compared regardless of case. With the
    // jpg-only flag, only ".jpg" passes; without it, ".png" passes too. ".jpeg" fails both.
    const Case cases[] = {
        {"PRE00.jpg", true, true},  {"pre1a.JPG", true, true},   {"PRE00.png", true, false},
        {"PRE0.jpg", false, false}, {"PRE000.jpg", false, false}, {"PRE00.jpeg", false, false},
        {"PRE00jpg", false, false}, {"XPRE00.jpg", false, false}, {"PR", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureNames::Matches(c.file, "PRE", false), c.any) << c.file;
        EXPECT_EQ(PictureNames::Matches(c.file, "PRE", true), c.jpg) << c.file;
    }
    // The key is lower case and drops spaces, dots, dashes, apostrophes, "!" and "?", while the
    // colon and the digits stay.
    EXPECT_EQ(PictureNames::ComparisonKey("The Album: Vol. 2 - Don't Stop!?"), "thealbum:vol2dontstop");
    // Lowering reaches beyond ASCII: these two-byte letters map to two-byte lower-case forms, and
    // the space stays.
    EXPECT_EQ(Utf8Text::Lower("\xC3\x84\xC3\x96 \xD0\x96"), "\xC3\xA4\xC3\xB6 \xD0\xB6");
}

// Each test gets a fresh temporary folder with the cache stored in its "Storage" subfolder. Source
// pictures are written beside that subfolder, so listing it shows only what the cache itself
// wrote.
class PictureCache : public ::testing::Test {
protected:
    void SetUp() override {
        storage = dir.file("Storage");
        ASSERT_TRUE(cache.SetStoragePath(storage));  // created, "/" appended
        // The local copy gets the same trailing slash the provider appends, so paths built from it
        // match the result texts exactly.
        storage += "/";
        EXPECT_EQ(cache.GetStoragePath(), storage);
    }
    // Writes size bytes of 'p' under the given name, overwriting any earlier file; tests vary the
    // size to make pictures differ while reusing a name.
    std::string Picture(const std::string& name, size_t size) {
        std::string path = dir.file(name);
        EXPECT_TRUE(testsupport::WriteFile(path, std::string(size, 'p')));
        return path;
    }
    testsupport::TempDir dir;
    std::string storage;
    CachedImageInfoProvider cache;
};

TEST_F(PictureCache, AddingTheSamePictureTwiceStoresItOnce) {
    std::string pic = Picture("a.jpg", 1000);
    EXPECT_TRUE(Add(cache, 2, "Band", nullptr, pic));
    // Adding the same file again is refused, and only the single copy in slot 00 remains.
    EXPECT_FALSE(Add(cache, 2, "Band", nullptr, pic));
    std::string base = PictureNames::ArtistBase("Band");
    EXPECT_EQ(FilesIn(storage), std::vector<std::string>{base + "00.jpg"});
    EXPECT_EQ(testsupport::ReadFile(storage + base + "00.jpg"), std::string(1000, 'p'));
    // A picture one byte larger counts as a different picture and goes into the next slot, 01.
    EXPECT_TRUE(Add(cache, 2, "Band", nullptr, Picture("b.jpg", 1001)));
    EXPECT_EQ(Results(cache, 2, "Band"), (std::vector<std::string>{storage + base + "00.jpg", storage + base + "01.jpg"}));
    // Missing source, no request: nothing stored.
    EXPECT_FALSE(Add(cache, 2, "Band", nullptr, dir.file("missing.jpg")));
    InfoResult res{2, nullptr, nullptr};
    EXPECT_FALSE(cache.AddResult(&res));
}

TEST_F(PictureCache, TwoHundredFiftyFiveSlots) {
    // Sizes 10 to 264 keep every picture distinct, so each of the 255 adds takes a new slot, from
    // 00 up to FE.
    for (int i = 0; i < CachedImageInfoProvider::SlotCount; ++i)
        ASSERT_TRUE(Add(cache, 4, "Band", "Album", Picture("p.jpg", 10 + i))) << i;
    // With 00 to FE taken there is no free slot, so the 256th picture is refused.
    EXPECT_FALSE(Add(cache, 4, "Band", "Album", Picture("p.jpg", 5000)));
    auto files = FilesIn(storage);
    ASSERT_EQ(files.size(), 255u);
    std::string base = PictureNames::AlbumBase("Band", "Album");
    EXPECT_EQ(files.front(), base + "00.jpg");
    EXPECT_EQ(files.back(), base + "FE.jpg");
    // A freed slot is used again.
    InfoRequest r{4, nullptr, "Album", "Band"};
    ASSERT_TRUE(cache.OpenRequest(&r));
    InfoResult res;
    // The third result returned is the file in slot 02.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache.GetNextResult(res));
    // Deletes the file of the result GetNextResult returned last.
    EXPECT_TRUE(cache.DeleteCurrentResult());
    EXPECT_FALSE(std::filesystem::exists(storage + base + "02.jpg"));
    // Slot 02 is now the only free slot, so the new 5000-byte picture lands there.
    EXPECT_TRUE(Add(cache, 4, "Band", "Album", Picture("p.jpg", 5000)));
    EXPECT_EQ(testsupport::ReadFile(storage + base + "02.jpg").size(), 5000u);
}

TEST_F(PictureCache, ResultsAreTheOwnersFilesOnly) {
    std::string base = PictureNames::ArtistBase("Band");
    for (const char* name : {"00.jpg", "01.png"}) ASSERT_TRUE(testsupport::WriteFile(storage + base + name, "x"));
    // "Band" followed by two hex digits matches the older artist prefix, so this file is found for
    // the artist too.
    ASSERT_TRUE(testsupport::WriteFile(storage + "Band12.gif", "older name"));
    // After "Band" comes " - ", not two hex digits, so the artist request skips this file; only
    // the album request finds it, through the older album prefix.
    ASSERT_TRUE(testsupport::WriteFile(storage + "Band - Album12.jpg", "older album name"));
    // Neither another artist's digest file nor the ".part" file below may appear in the results.
    ASSERT_TRUE(testsupport::WriteFile(storage + PictureNames::ArtistBase("Other") + "00.jpg", "x"));
    ASSERT_TRUE(testsupport::WriteFile(storage + base + "00.jpg.part", "x"));
    // The digest-named files come first, then the file found under the older name.
    EXPECT_EQ(Results(cache, 2, "Band"),
              (std::vector<std::string>{storage + base + "00.jpg", storage + base + "01.png", storage + "Band12.gif"}));
    EXPECT_EQ(Results(cache, 4, "Band", "Album"), std::vector<std::string>{storage + "Band - Album12.jpg"});
    InfoRequest r{2, nullptr, nullptr, "Band"};
    ASSERT_TRUE(cache.OpenRequest(&r));
    InfoResult res;
    ASSERT_TRUE(cache.GetNextResult(res));
    EXPECT_EQ(res.kind, 2);
    // providerName carries the storage folder path.
    EXPECT_EQ(std::string(res.providerName), storage);
    // The stored request keeps the null album it was opened with.
    EXPECT_EQ(cache.GetRequest().album, nullptr);
}

TEST_F(PictureCache, NamesNeverLeaveTheStorageFolder) {
    // Whatever the names hold, the copy is named by the digest inside the folder.
    for (const char* artist : {"../../escape", "/etc/passwd", "a\nb", ".."}) {
        // The sizes depend on the name lengths (12, 11, 3 and 2), so no picture repeats.
        ASSERT_TRUE(Add(cache, 2, artist, nullptr, Picture("x.jpg", 100 + std::string(artist).size()))) << artist;
        ASSERT_TRUE(Add(cache, 4, artist, "../up", Picture("y.jpg", 200 + std::string(artist).size()))) << artist;
    }
    // Four names with two adds each give 8 files, all inside the storage folder.
    EXPECT_EQ(FilesIn(storage).size(), 8u);
    // Each name is 38 characters: 32 digest digits, 2 slot digits and ".jpg".
    for (const auto& name : FilesIn(storage)) EXPECT_EQ(name.size(), 38u) << name;
    // Nothing was written beside the storage folder or above it; x.jpg and y.jpg are the reused
    // sources.
    EXPECT_EQ(FilesIn(dir.path()).size(), 3u);  // Storage, x.jpg, y.jpg
}

TEST(LocalProviders, RefuseWhatTheyDoNotHandle) {
    CachedImageInfoProvider cache;
    DirImageInfoProvider folder;
    struct Case {
        InfoRequest r;
        bool cache, folder;
    };
    // The cache takes kind 2 with an artist, and kind 4 only when the album is not empty. Kinds 1
    // and 3 and an empty artist are refused, and the folder provider refuses every row.
    const Case cases[] = {
        {{2, nullptr, nullptr, "Art"}, true, false},
        {{4, nullptr, "Alb", "Art"}, true, false},  // the folder provider: no database
        {{4, nullptr, "", "Art"}, false, false},
        {{3, nullptr, "", "Art"}, false, false},
        {{3, nullptr, "Alb", "Art"}, false, false},
        {{1, nullptr, nullptr, "Art"}, false, false},
        {{2, nullptr, nullptr, ""}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cache.OpenRequest(&c.r), c.cache) << c.r.kind;
        EXPECT_EQ(folder.OpenRequest(&c.r), c.folder) << c.r.kind;
    }
    EXPECT_STREQ(cache.GetModuleInfo(IPI_UniqueID), "CACH");
    EXPECT_STREQ(folder.GetModuleInfo(IPI_Name), "Folder Images");
    // GetModuleInfo returns null both for IPI_File and for an unknown index.
    EXPECT_EQ(cache.GetModuleInfo(IPI_File), nullptr);
    EXPECT_EQ(folder.GetModuleInfo(42), nullptr);
}

TEST(LocalProviders, FolderSettingsAreClampedAndCloned) {
    DirImageInfoProvider folder;
    ProviderSettingInfo info;
    // Setting index 1 has info and index 2 does not.
    ASSERT_TRUE(folder.GetSettingInfo(1, info));
    EXPECT_STREQ(info.name, "Strict Max Files Size");
    EXPECT_FALSE(folder.GetSettingInfo(2, info));
    EXPECT_EQ(folder.GetIntSetting(0), 25);
    EXPECT_EQ(folder.GetIntSetting(1), 500000);
    struct Case {
        int index, value, stored;
    };
    // Index 0 is clamped to 1..100 and index 1 to 50000..10000000; values inside those ranges are
    // stored as given.
    for (Case c : {Case{0, 0, 1}, Case{0, 101, 100}, Case{0, 30, 30}, Case{1, 10, 50000}, Case{1, 20000000, 10000000}}) {
        folder.SetIntSetting(c.index, c.value);
        EXPECT_EQ(folder.GetIntSetting(c.index), c.stored);
    }
    // The clone carries the values last set, 30 and 10000000, not the defaults.
    std::unique_ptr<IInfoProvider> clone(folder.Clone());
    EXPECT_EQ(clone->GetIntSetting(0), 30);
    EXPECT_EQ(clone->GetIntSetting(1), 10000000);
}
