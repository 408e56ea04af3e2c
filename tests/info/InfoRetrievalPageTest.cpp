// The "Information Retrieval" options page model and the provider job the download manager
// runs on its queue.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

#include "core/IniAppSettings.h"
#include "core/OptionTable.h"
#include "info/InfoDownloadManager.h"
#include "info/InfoProviderJob.h"
#include "info/InfoRetrievalPage.h"
#include "info/LocalPictureManager.h"
#include "info/StoredInfoRequest.h"
#include "support/TestSupport.h"

namespace {

// Load reads each option through the accessor, so the map's operator[] hands 0 to any id not
// listed; the flags come out true for 1 and false for 0. Apply then stores the typed delay within
// 1 to 60: "0", "-5", "abc" and "" become 1, while "61" and a number far past int range become 60
// rather than wrapping.
TEST(InfoRetrievalPageTest, LoadsAndAppliesTheOptionsWithTheDelayKeptInRange) {
    std::map<int, int> options = {{OPT_IM_ActivationDelay, 3}, {OPT_IM_AutoDlArtistBio, 1},
                                  {OPT_IM_AutoDlArtistPicture, 0}, {OPT_IM_AutoDlAlbumPicture, 1},
                                  {OPT_IM_AutoDlAlbumReview, 0}, {OPT_IM_UseFolderImages, 1}};
    InfoRetrievalPage page;
    page.Load([&](int i) { return options[i]; });
    EXPECT_EQ(page.activationDelay, "3");
    EXPECT_TRUE(page.artistBiography);
    EXPECT_FALSE(page.artistPicture);
    EXPECT_TRUE(page.albumPicture);
    EXPECT_FALSE(page.albumReview);
    EXPECT_TRUE(page.useFolderImages);

    struct Case {
        const char* typed;
        int stored;
    };
    const Case cases[] = {{"10", 10}, {"0", 1}, {"-5", 1}, {"61", 60}, {"99999999999999999999999", 60},
                          {"abc", 1}, {"", 1}, {"60", 60}};
    // Apply gets the manager so the folder-images choice reaches it at once; both constructor
    // pointers are null because only that flag is used here.
    LocalPictureManager pictures(nullptr, nullptr);
    for (const Case& c : cases) {
        page.activationDelay = c.typed;
        // Reset on every pass so the checks after the loop see values Apply wrote, not values Load
        // left behind.
        page.artistPicture = true;
        page.useFolderImages = false;
        // Apply writes every option through the setter, so the map ends up holding what a settings
        // store would keep.
        page.Apply([&](int i, int v) { options[i] = v; }, &pictures);
        EXPECT_EQ(options[OPT_IM_ActivationDelay], c.stored) << c.typed;
    }
    // The "Artist picture" box is option 37, whose settings key is "Album picture".
    EXPECT_EQ(options[OPT_IM_AutoDlArtistPicture], 1);
    EXPECT_STREQ(OptionTable::Row(OPT_IM_AutoDlArtistPicture)->key, "Album picture");
    EXPECT_EQ(options[OPT_IM_UseFolderImages], 0);
    // The manager's flag changes without a reload, so the page and the manager agree as soon as
    // Apply returns.
    EXPECT_FALSE(pictures.GetUseFolderImages()) << "takes effect at once";
}

// The page keeps one provider id per info kind, indexed by kind with index 0 unused, and keeps
// them in the settings file, not in the option table. A second page reads back what the first
// applied, and the download manager's lookup reads the same entry for a given kind.
TEST(InfoRetrievalPageTest, TheSourceOfEachKindIsChosenAndKept) {
    testsupport::TempDir dir;
    IniAppSettings settings;
    ASSERT_TRUE(settings.Open(dir.file("harmoria.ini")));
    auto none = [](int) { return 0; };
    InfoRetrievalPage page;
    page.Load(none, &settings);
    // The open services by default, the older providers where there is none.
    const std::array<std::string, 7> defaults = {"", "WIKI", "WIKI", "AMZN", "MBCA", "LRCL", "GOLY"};
    EXPECT_EQ(page.sources, defaults);
    // Index 1 moves off its default, and index 5 takes an id that is the default of another kind,
    // so a read-back that merely reset to defaults would fail.
    page.sources[1] = "LAFM";
    page.sources[5] = "GOLY";
    // A no-op option writer and no picture manager: only the sources and the settings-file choices
    // are written here.
    page.Apply([](int, int) {}, nullptr, &settings);
    InfoRetrievalPage again;
    again.Load(none, &settings);
    EXPECT_EQ(again.sources[1], "LAFM");
    EXPECT_EQ(again.sources[5], "GOLY");
    // Never changed, so it must still read as its default after the round trip.
    EXPECT_EQ(again.sources[4], "MBCA");
    EXPECT_EQ(InfoDownloadManager::ProviderFromSettings(settings, 1), "LAFM") << "what requests then ask";
}

// The page's "confirm" box is the inverse of the download manager's stored standing choice.
// Loading after the choice is written clears the box, and applying with the box ticked erases that
// choice again.
TEST(InfoRetrievalPageTest, TheStandingChoiceToKeepDownloadedTextsUnseenCanBeTakenBack) {
    testsupport::TempDir dir;
    IniAppSettings settings;
    ASSERT_TRUE(settings.Open(dir.file("harmoria.ini")));
    auto none = [](int) { return 0; };
    InfoRetrievalPage page;
    page.Load(none, &settings);
    EXPECT_TRUE(page.confirmDownloadedTexts) << "asked by default";
    InfoDownloadManager::WriteStandingChoice(settings, true);  // "Do not ask again" with Accept
    page.Load(none, &settings);
    EXPECT_FALSE(page.confirmDownloadedTexts);
    page.confirmDownloadedTexts = true;
    page.Apply([](int, int) {}, nullptr, &settings);
    EXPECT_FALSE(InfoDownloadManager::ReadStandingChoice(settings));
}

// Hands out one result per call from a list; runs a hook first (to abort from inside).
class ListProvider : public IInfoProvider {
public:
    // Handed out in order, one per GetNextResult, across every request and Execute: nothing here
    // rewinds next.
    std::vector<std::string> results;
    // Runs before the bounds check, so a hook that aborts the job still lets this call hand out a
    // result.
    std::function<void()> hook;
    size_t next = 0;
    bool GetSettingInfo(int, ProviderSettingInfo&) override { return false; }
    int GetIntSetting(int) override { return 0; }
    const char* GetStringSetting(int) override { return ""; }
    void SetIntSetting(int, int) override {}
    void SetStringSetting(int, const char*) override {}
    IInfoProvider* Clone() override { return nullptr; }
    // Keeps the request so each result can be stamped with the request's kind.
    bool OpenRequest(const InfoRequest* r) override { return m_request.Set(r); }
    bool GetNextResult(InfoResult& result) override {
        if (hook) hook();
        if (next >= results.size()) return false;
        result.kind = m_request.Kind();
        // The text points into the results vector and stays valid only as long as that entry is
        // not changed.
        result.text = results[next].c_str();
        result.providerName = "list";
        ++next;
        return true;
    }
    const InfoRequest& GetRequest() override { return m_request.Get(); }
    bool AddResult(const InfoResult*) override { return false; }
    bool DeleteCurrentResult() override { return false; }
    bool CanHandle(int) override { return true; }
    const char* GetModuleInfo(int) override { return nullptr; }
    void SetInternetSession(InternetSession*) override {}
    InternetSession* GetInternetSession() override { return nullptr; }

private:
    StoredInfoRequest m_request;
};

// The job owns the provider and carries record id 42. Each Execute takes one result from the
// shared list, so the calls see "one", then "two", then nothing.
TEST(InfoProviderJobTest, RunsResetsAndReportsAborts) {
    auto provider = std::make_unique<ListProvider>();
    ListProvider* p = provider.get();
    p->results = {"one", "two"};
    InfoRequest req;
    req.kind = 1;
    req.artist = "Band";
    ASSERT_TRUE(p->OpenRequest(&req));
    // The request is opened before the provider is moved into the job; the job is never asked to
    // open it.
    InfoProviderJob job(std::move(provider), 42, 1);
    EXPECT_EQ(job.GetStatus(), InfoProviderJob::ST_New);
    job.Execute();
    EXPECT_EQ(job.GetStatus(), InfoProviderJob::ST_Finished);
    ASSERT_TRUE(job.HasResult());
    EXPECT_EQ(job.GetResultText(), "one");
    EXPECT_EQ(job.GetResultProvider(), "list");
    EXPECT_EQ(job.GetResultKind(), 1);
    EXPECT_EQ(job.GetRecordID(), 42);

    // Queued again for the next candidate: until it runs it looks new, not finished with
    // the old result (an abort may hand it back unexecuted).
    job.Reset();
    EXPECT_EQ(job.GetStatus(), InfoProviderJob::ST_New);
    EXPECT_FALSE(job.HasResult());
    EXPECT_TRUE(job.GetResultText().empty());

    // Abort is called from inside GetNextResult, during the second Execute. The job ends as
    // aborted but keeps "two", which was handed out before the abort was seen.
    p->hook = [&] { job.Abort(); };
    job.Execute();
    EXPECT_EQ(job.GetStatus(), InfoProviderJob::ST_Aborted);
    EXPECT_EQ(job.GetResultText(), "two");
    p->hook = nullptr;
    // The list is used up, so the run finishes normally but without a result.
    job.Execute();
    EXPECT_EQ(job.GetStatus(), InfoProviderJob::ST_Finished);
    EXPECT_FALSE(job.HasResult()) << "no candidates left";
}

}  // namespace
