// The provider factory: registration by id and build, settings from and to the settings
// file, clones by id and by kind, and the check every provider makes on requests.
#include <gtest/gtest.h>

#include <memory>

#include "FakeInfoProvider.h"
#include "core/IniAppSettings.h"
#include "info/InfoProviderFactory.h"
#include "info/StoredInfoRequest.h"
#include "library/DbTestUtil.h"
#include "support/TestSupport.h"

namespace {

// An arbitrary pointer value that is only compared by address in the tests below.
InternetSession* const kSession = reinterpret_cast<InternetSession*>(0x1234);

// The three built-in web providers as the factory sees them.
InfoProviderFactory::BuiltInMaker FakeBuiltIns(int* live = nullptr) {
    // Each call of the maker creates three fresh objects in the order GOLY, LAFM, AMZN. When
    // given, `live` counts them, so tests can check that every object is deleted.
    return [live] {
        std::vector<std::unique_ptr<IInfoProvider>> v;
        v.push_back(std::make_unique<FakeInfoProvider>("GOLY", "6", std::set<int>{5, 6}, false, live));
        v.push_back(std::make_unique<FakeInfoProvider>("LAFM", "2", std::set<int>{1, 2}, true, live));
        v.push_back(std::make_unique<FakeInfoProvider>("AMZN", "3", std::set<int>{3, 4}, false, live));
        return v;
    };
}

// Gives "" for a null provider or a missing id, so a string comparison never dereferences null.
std::string Id(IInfoProvider* p) { return p && p->GetModuleInfo(IPI_UniqueID) ? p->GetModuleInfo(IPI_UniqueID) : ""; }

}  // namespace

// An empty text counts as missing, the same as null. Kinds 1, 2 and 7 need an artist, 3 and 8 need
// an album and an artist, 5 and 12 need a title and an artist, and kinds 4, 6, 13, 0, 14 and -1
// fail even when the texts are present.
TEST(InfoRequestCheck, RequiredFieldsPerKind) {
    struct Case {
        int kind;
        const char* title;
        const char* album;
        const char* artist;
        bool valid;
    };
    const Case cases[] = {
        {1, nullptr, nullptr, "Art", true},     {1, nullptr, nullptr, "", false},
        {1, nullptr, nullptr, nullptr, false},  {2, nullptr, nullptr, "Art", true},
        {3, nullptr, "Alb", "Art", true},       {3, nullptr, "", "Art", false},
        {3, nullptr, nullptr, "Art", false},    {4, nullptr, "Alb", nullptr, false},
        {5, "T", nullptr, "Art", true},         {5, "", nullptr, "Art", false},
        {6, nullptr, "Alb", "Art", false},      {7, nullptr, nullptr, "Art", true},
        {8, nullptr, "Alb", "Art", true},       {13, nullptr, nullptr, "Art", false},
        {12, "T", nullptr, "Art", true},        {0, "T", "Alb", "Art", false},
        {14, "T", "Alb", "Art", false},         {-1, "T", "Alb", "Art", false},
    };
    for (const auto& c : cases) {
        InfoRequest r{c.kind, c.title, c.album, c.artist};
        EXPECT_EQ(StoredInfoRequest::IsValid(&r), c.valid) << "kind " << c.kind;
    }
    EXPECT_FALSE(StoredInfoRequest::IsValid(nullptr));
}

TEST(InfoRequestCheck, KeptRequestOwnsItsTexts) {
    StoredInfoRequest kept;
    {
        std::string artist = "Someone", album = "Something";
        InfoRequest r{4, nullptr, album.c_str(), artist.c_str()};
        ASSERT_TRUE(kept.Set(&r));
        // If the kept request only pointed into the caller's strings, it would now read "x"
        // characters or freed memory.
        artist.assign(50, 'x');  // the caller's texts change or go away
    }
    // The copy is made before Clear, so the expectations below hold only if the copy owns separate
    // storage.
    StoredInfoRequest copy = kept;
    kept.Clear();
    EXPECT_EQ(copy.Get().kind, 4);
    EXPECT_STREQ(copy.Get().artist, "Someone");
    EXPECT_STREQ(copy.Get().album, "Something");
    EXPECT_EQ(copy.Get().title, nullptr);
    InfoRequest bad{3, nullptr, "", "Art"};
    // An empty album makes kind 3 invalid, so Set returns false and the old request is kept.
    EXPECT_FALSE(copy.Set(&bad));
    EXPECT_STREQ(copy.Get().album, "Something");  // a refused request keeps the old one
}

TEST(InfoProviderFactoryTest, SameIdKeepsTheHigherBuild) {
    dbtest::LogCapture log;
    int live = 0;
    {
        InfoProviderFactory f;
        auto* first = new FakeInfoProvider("LAFM", "2", {1, 2}, false, &live);
        ASSERT_TRUE(f.RegisterInfoProvider(first, true));
        // Equal or lower build: refused, the caller keeps (and deletes) it.
        for (const char* build : {"2", "1", "", "junk"}) {
            auto other = std::make_unique<FakeInfoProvider>("LAFM", build, std::set<int>{1, 2}, false, &live);
            EXPECT_FALSE(f.RegisterInfoProvider(other.get(), true)) << build;
        }
        EXPECT_TRUE(log.viewer->Contains("InfoProviderFactory::RegisterInfoProvider. pIP Exists"));
        auto* newer = new FakeInfoProvider("LAFM", "3", {1, 2}, false, &live);
        EXPECT_TRUE(f.RegisterInfoProvider(newer, false));
        EXPECT_EQ(f.GetProviderCount(), 1);
        EXPECT_EQ(f.GetProvider(0), newer);
        EXPECT_FALSE(f.IsMenuProvider(0));
        // The count comes out as 1: first (1), then newer (2), then the replaced first is deleted
        // (1). The objects created in the loop were each deleted by their unique_ptr.
        EXPECT_EQ(live, 1);  // the replaced prototype was deleted
        // Ids compare exactly.
        EXPECT_TRUE(f.RegisterInfoProvider(new FakeInfoProvider("lafm", "1", {1}, false, &live), true));
        EXPECT_EQ(f.GetProviderCount(), 2);
        // Any index outside 0 to count-1, including a negative one, gives null.
        EXPECT_EQ(f.GetProvider(2), nullptr);
        EXPECT_EQ(f.GetProvider(-1), nullptr);
    }
    // Destroying the factory deletes both providers it owns.
    EXPECT_EQ(live, 0);
}

TEST(InfoProviderFactoryTest, BuiltInsComeWithTheFirstLookUp) {
    int live = 0;
    {
        InfoProviderFactory f;
        f.Init(kSession, nullptr);
        f.SetBuiltInProviderMaker(FakeBuiltIns(&live));
        // A provider registered before the first look-up comes first.
        auto* own = new FakeInfoProvider("CACH", "1", {2, 4}, false, &live);
        ASSERT_TRUE(f.RegisterInfoProvider(own, false));
        // Registering does not call the maker, so only CACH is alive; GetProviderCount then adds
        // the built-ins after it.
        EXPECT_EQ(live, 1);
        ASSERT_EQ(f.GetProviderCount(), 4);
        EXPECT_EQ(Id(f.GetProvider(0)), "CACH");
        EXPECT_EQ(Id(f.GetProvider(1)), "GOLY");
        EXPECT_EQ(Id(f.GetProvider(2)), "LAFM");
        EXPECT_EQ(Id(f.GetProvider(3)), "AMZN");
        // GOLY was made with false as its fourth argument, but built-ins still show up as menu
        // providers. They also receive the session given to Init.
        EXPECT_TRUE(f.IsMenuProvider(1));
        EXPECT_EQ(f.GetProvider(2)->GetInternetSession(), kSession);
        EXPECT_EQ(f.GetProviderCount(), 4);  // registered once

        EXPECT_EQ(f.CreateProvider("NONE"), nullptr);
        // Id look-up is case-sensitive.
        EXPECT_EQ(f.CreateProvider("goly"), nullptr);
        auto lyrics = f.CreateProviderForKind(5);
        ASSERT_TRUE(lyrics);
        EXPECT_EQ(Id(lyrics.get()), "GOLY");
        EXPECT_TRUE(static_cast<FakeInfoProvider*>(lyrics.get())->m_isClone);
        // Kind 2: CACH handles it but belongs to its owner; the web provider is made.
        auto artistPic = f.CreateProviderForKind(2);
        ASSERT_TRUE(artistPic);
        EXPECT_EQ(Id(artistPic.get()), "LAFM");
        EXPECT_EQ(artistPic->GetInternetSession(), kSession);
        EXPECT_EQ(f.CreateProviderForKind(9), nullptr);
        // The 6 live objects are CACH, the three built-ins and the two clones; kind 9 matched
        // nothing, so it added none.
        EXPECT_EQ(live, 6);
    }
    // The clones are destroyed before the factory, which then deletes the four it owns.
    EXPECT_EQ(live, 0);
}

TEST(InfoProviderFactoryTest, RequestBeforeAnyListingStillFindsTheBuiltIns) {
    InfoProviderFactory f;
    f.SetBuiltInProviderMaker(FakeBuiltIns());
    // CreateProvider also makes the built-ins on first use, without any Init call.
    auto p = f.CreateProvider("AMZN");
    ASSERT_TRUE(p);
    EXPECT_EQ(Id(p.get()), "AMZN");
    EXPECT_EQ(f.GetProviderCount(), 3);
}

TEST(InfoProviderFactoryTest, SettingsLoadOnRegistrationAndSaveBack) {
    testsupport::TempDir dir;
    std::string ini = dir.file("harmoria.ini");
    // Sections are named "Fake <id>". LAFM's section has no Key line, and TEXT's section has a Key
    // line with an empty value.
    ASSERT_TRUE(testsupport::WriteFile(ini, "[Fake LAFM]\nLanguage=2\n[Fake TEXT]\nKey=\n"));
    IniAppSettings settings;
    ASSERT_TRUE(settings.Open(ini));
    {
        InfoProviderFactory f;
        f.Init(nullptr, &settings);
        auto* lafm = new FakeInfoProvider("LAFM", "2", {1, 2}, true);
        auto* text = new FakeInfoProvider("TEXT", "1", {1}, true);
        auto* missing = new FakeInfoProvider("MISS", "1", {1}, true);
        missing->m_int = 7;
        // An older provider of the same id is replaced; the newer one still gets the values.
        ASSERT_TRUE(f.RegisterInfoProvider(new FakeInfoProvider("LAFM", "1", {1, 2}), true));
        ASSERT_TRUE(f.RegisterInfoProvider(lafm, true));
        ASSERT_TRUE(f.RegisterInfoProvider(text, true));
        ASSERT_TRUE(f.RegisterInfoProvider(missing, true));
        EXPECT_EQ(lafm->m_int, 2);
        EXPECT_EQ(lafm->m_text, "default text");  // key absent: default kept
        EXPECT_EQ(text->m_text, "");              // key present and empty: applied
        // MISS has no section, so the 7 it already held survives registration.
        EXPECT_EQ(missing->m_int, 7);
        EXPECT_EQ(missing->m_text, "default text");

        // Clones carry the values; changed values reach the file at the next save.
        auto clone = f.CreateProvider("LAFM");
        EXPECT_EQ(static_cast<FakeInfoProvider*>(clone.get())->m_int, 2);
        // Index 0 is saved as Language and index 1 as Key, as the values read back below show.
        lafm->SetIntSetting(0, 1);
        lafm->SetStringSetting(1, "a \"key\"");
        // The save happens while the factory still exists, and the settings object outlives it.
        f.SaveSettings();
    }
    int lang = -1;
    std::string key;
    EXPECT_TRUE(settings.ReadInt("Fake LAFM", "Language", lang, -1));
    EXPECT_EQ(lang, 1);
    settings.ReadString("Fake LAFM", "Key", key, "");
    EXPECT_EQ(key, "a \"key\"");
    // Saving writes every provider's values, so a section appears for MISS even though it was
    // never in the file.
    EXPECT_TRUE(settings.ReadInt("Fake MISS", "Language", lang, -1));
    EXPECT_EQ(lang, 7);
}

TEST(InfoProviderFactoryTest, BorrowedProvidersStayWithTheirOwner) {
    int live = 0;
    auto own = std::make_unique<FakeInfoProvider>("FOLD", "1", std::set<int>{4}, false, &live);
    {
        InfoProviderFactory f;
        ASSERT_TRUE(f.RegisterBorrowedInfoProvider(own.get(), false));
        // The same borrowed provider cannot be registered twice.
        EXPECT_FALSE(f.RegisterBorrowedInfoProvider(own.get(), false));
        EXPECT_EQ(f.GetProvider(0), own.get());
        // Unregistering removes the entry without deleting the object, so it can be registered
        // again.
        f.UnregisterInfoProvider(own.get());
        EXPECT_EQ(f.GetProviderCount(), 0);
        ASSERT_TRUE(f.RegisterBorrowedInfoProvider(own.get(), false));
        // A newer build of the same id takes the place without deleting the borrowed one.
        ASSERT_TRUE(f.RegisterInfoProvider(new FakeInfoProvider("FOLD", "2", {4}, false, &live), false));
        // Both are alive: the borrowed one and the newer owned one that replaced it.
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 1);  // the factory deleted only what it owned
}
