// Plug-in providers: loading the "*.so" files of a folder, the checks on what is loaded,
// the wrapper's forwarding, clones and cleanup, and precedence over the built-in ones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "FakeInfoProvider.h"
#include "info/ExternalInfoProvider.h"
#include "info/InfoProviderFactory.h"
#include "library/DbTestUtil.h"
#include "platform/dl/SharedLibrary.h"
#include "support/TestSupport.h"

namespace {

// An arbitrary pointer value that the tests below only hand to the factory or provider and compare
// by address.
InternetSession* const kSession = reinterpret_cast<InternetSession*>(0x5678);

// Returns "" when the provider is null or reports no unique id, so a string comparison still works
// on a missing provider; it calls GetModuleInfo twice instead of keeping the first result.
std::string Id(IInfoProvider* p) { return p && p->GetModuleInfo(IPI_UniqueID) ? p->GetModuleInfo(IPI_UniqueID) : ""; }

class PluginFolder : public ::testing::Test {
protected:
    // Copies a built variant into the folder under `name`, with `mode`.
    std::string Put(const std::string& variant, const std::string& name, mode_t mode = 0644) {
        // The plug-in variants are read from the folder named by HARMORIA_TEST_INFO_PLUGINS as
        // "info_plugin_<variant>.so". EXPECT is used rather than ASSERT because gtest's ASSERT
        // macros only work in functions that return void.
        std::string data = testsupport::ReadFile(std::string(HARMORIA_TEST_INFO_PLUGINS) + "/info_plugin_" + variant + ".so");
        EXPECT_FALSE(data.empty()) << variant;
        std::string path = dir.file(name);
        EXPECT_TRUE(testsupport::WriteFile(path, data));
        // The mode is set after writing because the loader checks permissions: 0644 passes, while
        // 0666 and 0664 are refused as writable by other users.
        chmod(path.c_str(), mode);
        return path;
    }
    // Live provider objects of a loaded plug-in file.
    static int Live(const std::string& path) {
        // Opens the file itself and asks its TestPluginLiveObjects export for the count, returning
        // -1 when that export is missing.
        SharedLibrary lib({path.c_str()});
        int (*fn)() = nullptr;
        if (!lib.Bind("TestPluginLiveObjects", &fn)) return -1;
        return fn();
    }
    // Each test gets its own temporary folder, so no plug-ins leak from one test to another.
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(PluginFolder, LibraryWithOneFailingProviderContributesTheOthers) {
    dbtest::LogCapture log;
    // The "three" variant offers three providers, and one of them fails the check. Create keeps
    // the other two in order (TSTA, TSTC) and logs the refusal.
    std::string path = Put("three", "three.so");
    {
        auto list = ExternalInfoProvider::Create(path);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_TRUE(log.viewer->Contains("ExternalInfoProvider::Create. Invalid InfoProvider"));
        EXPECT_EQ(Id(list[0].get()), "TSTA");
        EXPECT_EQ(Id(list[1].get()), "TSTC");
        // IPI_File reports the exact path that was loaded, while an index with no info (9) gives
        // null rather than an empty string.
        EXPECT_STREQ(list[0]->GetModuleInfo(IPI_File), path.c_str());
        EXPECT_STREQ(list[0]->GetModuleInfo(IPI_Build), "1");
        EXPECT_EQ(list[0]->GetModuleInfo(9), nullptr);
        // The count is 2, not 3, so the refused provider's object is already gone by the time
        // Create returns.
        EXPECT_EQ(Live(path), 2);

        // Requests go through to the plug-in's object; its texts come back.
        IInfoProvider* p = list[0].get();
        EXPECT_TRUE(p->CanHandle(5));
        EXPECT_FALSE(p->CanHandle(1));
        // Kind 5 needs a title and an artist, as the table in InfoProviderFactoryTest shows, so
        // the missing album does not matter here.
        InfoRequest lyrics{5, "Song", nullptr, "Band"};
        ASSERT_TRUE(p->OpenRequest(&lyrics));
        EXPECT_EQ(p->GetRequest().kind, 5);
        InfoResult r;
        ASSERT_TRUE(p->GetNextResult(r));
        // The plug-in builds each text as "<id> about <artist> #<n>". It gives exactly two
        // results, and the third call returns false.
        EXPECT_STREQ(r.text, "TSTA about Band #1");
        EXPECT_STREQ(r.providerName, "Test TSTA");
        ASSERT_TRUE(p->GetNextResult(r));
        EXPECT_FALSE(p->GetNextResult(r));
        // Adding or deleting results through this provider is refused.
        EXPECT_FALSE(p->AddResult(&r));
        EXPECT_FALSE(p->DeleteCurrentResult());

        // No settings in the host; a clone is a new object of the same library and index.
        ProviderSettingInfo info;
        EXPECT_FALSE(p->GetSettingInfo(0, info));
        p->SetInternetSession(kSession);
        EXPECT_EQ(p->GetInternetSession(), kSession);
        // The clone is a third live object in the plug-in (the count goes from 2 to 3), and it
        // takes the session set just before.
        std::unique_ptr<IInfoProvider> clone(p->Clone());
        EXPECT_EQ(Id(clone.get()), "TSTA");
        EXPECT_EQ(clone->GetInternetSession(), kSession);
        EXPECT_EQ(Live(path), 3);
        EXPECT_EQ(clone->GetRequest().kind, 0);  // its own, fresh request state
    }
    // Leaving the scope destroys the two providers and the clone, bringing the count back from 3
    // to 0.
    EXPECT_EQ(Live(path), 0);  // every object went back through "DeleteInfoProvider"
}

TEST_F(PluginFolder, UnsafeOrIncompleteFilesContributeNothing) {
    dbtest::LogCapture log;
    // "two.so" lacks the DeleteInfoProvider export, so it is refused even though it loads.
    Put("twoexports", "two.so");
    Put("three", "writable.so", 0666);
    Put("three", "groupwritable.so", 0664);
    // A valid library that does not end in ".so" is not picked up from the folder.
    Put("three", "notalib.txt");
    ASSERT_TRUE(testsupport::WriteFile(dir.file("garbage.so"), "this is not a shared library"));
    chmod(dir.file("garbage.so").c_str(), 0644);
    ASSERT_EQ(mkdir(dir.file("folder.so").c_str(), 0755), 0);
    // The symlink points at a valid library, yet the count below stays 0, so a link named ".so" is
    // refused, and its ".bin" target is not picked up either.
    std::string real = Put("three", "real.bin");
    ASSERT_EQ(symlink(real.c_str(), dir.file("link.so").c_str()), 0);

    InfoProviderFactory f;
    // LoadPlugins returns the number of providers registered, not the number of files it saw.
    EXPECT_EQ(f.LoadPlugins(dir.path()), 0);
    EXPECT_EQ(f.GetProviderCount(), 0);
    EXPECT_TRUE(log.viewer->Contains("lacks DeleteInfoProvider"));
    EXPECT_TRUE(log.viewer->Contains("writable by other users"));
    EXPECT_TRUE(log.viewer->Contains("not a regular file"));
    EXPECT_TRUE(ExternalInfoProvider::Create(dir.file("two.so")).empty());
    // A relative path is refused outright.
    EXPECT_TRUE(ExternalInfoProvider::Create("relative.so").empty());
    // A folder that does not exist gives 0, not a failure.
    EXPECT_EQ(f.LoadPlugins(dir.file("no such folder")), 0);
}

TEST_F(PluginFolder, PluginsOfAFolderAreRegisteredForMenusWithTheSession) {
    Put("three", "b.so");
    // Both files offer the same ids. a.so is read first, so b.so's providers are refused because
    // an equal build does not replace an existing one.
    Put("three", "a.so");  // same ids: the first in name order wins
    InfoProviderFactory f;
    f.Init(kSession, nullptr);
    // The count is 2, the two valid providers of a.so; the third in the file fails the check.
    EXPECT_EQ(f.LoadPlugins(dir.path()), 2);
    ASSERT_EQ(f.GetProviderCount(), 2);
    EXPECT_EQ(std::string(f.GetProvider(0)->GetModuleInfo(IPI_File)), dir.file("a.so"));
    EXPECT_TRUE(f.IsMenuProvider(0));
    EXPECT_EQ(f.GetProvider(1)->GetInternetSession(), kSession);
    // TSTA does not handle kind 1, so the clone comes from TSTC.
    auto p = f.CreateProviderForKind(1);
    ASSERT_TRUE(p);
    EXPECT_EQ(Id(p.get()), "TSTC");
}

TEST_F(PluginFolder, PluginAgainstBuiltInOfTheSameId) {
    // Plug-ins load before the built-ins; the built-in "LAFM" has build 2.
    struct Case {
        const char* variant;
        bool pluginWins;
    };
    // pluginWins is true for "lafm2" too: when builds are equal, the provider registered first
    // stays, and plug-ins are registered before the built-ins.
    for (Case c : {Case{"lafm3", true}, Case{"lafm2", true}, Case{"lafm1", false}}) {
        testsupport::TempDir folder;
        std::string data = testsupport::ReadFile(std::string(HARMORIA_TEST_INFO_PLUGINS) + "/info_plugin_" + c.variant + ".so");
        ASSERT_TRUE(testsupport::WriteFile(folder.file("lafm.so"), data));
        chmod(folder.file("lafm.so").c_str(), 0644);
        InfoProviderFactory f;
        f.SetBuiltInProviderMaker([] {
            std::vector<std::unique_ptr<IInfoProvider>> v;
            v.push_back(std::make_unique<FakeInfoProvider>("GOLY", "6", std::set<int>{5, 6}));
            v.push_back(std::make_unique<FakeInfoProvider>("LAFM", "2", std::set<int>{1, 2}));
            return v;
        });
        // The factory ends with 2 providers either way: GOLY plus whichever LAFM won.
        ASSERT_EQ(f.LoadPlugins(folder.path()), 1) << c.variant;
        ASSERT_EQ(f.GetProviderCount(), 2) << c.variant;
        auto lafm = f.CreateProvider("LAFM");
        ASSERT_TRUE(lafm);
        // The winner is told apart by IPI_File, which the plug-in wrapper fills with its path and
        // a built-in fake leaves null.
        bool isPlugin = lafm->GetModuleInfo(IPI_File) != nullptr;
        EXPECT_EQ(isPlugin, c.pluginWins) << c.variant;
    }
}
