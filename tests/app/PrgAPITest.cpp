/*
 * Checks the program-wide PrgAPI object from its first Instance call to DeleteInstance: start
 * bookkeeping in appmon.ini, the option table and its save to harmoria.ini, languages and their
 * listeners, text lookups, message boxes and the shut-down order. The fixture sets the locale
 * variables, the data folder, the home folder and a fake user interface before any test calls
 * Instance, and deletes the instance afterwards, so each test starts from whatever files it wrote
 * itself. appmon.ini's Running value is set at start and cleared by a clean shut-down, and finding
 * it still set at the next start is taken as a crash. The static helpers for ratings, time texts
 * and argument hand-over are tested without an instance.
 */
#include "AppTestSupport.h"

#include "appearance/LanguageManager.h"
#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "core/HomeFolder.h"
#include "core/IniFile.h"
#include "core/MessageViewer.h"
#include "core/Receiver.h"
#include "app/ArgumentHandOver.h"
#include "app/HMCtrlStrings.h"
#include "app/PrgAPI.h"
#include "collections/CollectionManager.h"
#include "library/SQLManager.h"
#include "tagging/EnhTagLibTagger.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <unistd.h>

using apptest::FakeUi;
using apptest::LogCapture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string IniValue(const std::string& path, const char* section, const char* key) {
    IniFile ini(path);
    ini.Load();
    std::string v;
    return ini.GetValue(section, key, v) ? v : std::string("<none>");
}

class PrgAPITest : public ::testing::Test {
protected:
    // LANG=C, with the more specific locale variables removed, keeps the built-in texts unless a
    // test sets LANG itself; all of this has to come before the test's first Instance call.
    void SetUp() override {
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "C", 1);
        setenv("HARMORIA_DATA_DIR", data.path().c_str(), 1);
        PrgAPI::SetHomeFolder(home.path());
        PrgAPI::SetUserInterface(&ui);
    }
    // The instance is deleted while the fake UI is still set, so its shut-down can still reach it.
    void TearDown() override {
        PrgAPI::DeleteInstance();
        PrgAPI::SetUserInterface(nullptr);
        unsetenv("HARMORIA_DATA_DIR");
    }
    std::string Ini() const { return home.file("harmoria.ini"); }
    std::string Mon() const { return home.file("appmon.ini"); }

    TempDir home, data;
    FakeUi ui;
};

// Counts ReloadStrings calls; SetLanguage below reaches one without an explicit registration, and
// a destroyed one is no longer called.
class Listener : public HMCtrlStrings {
public:
    void ReloadStrings() override { ++reloads; }
    int reloads = 0;
};

// Records the last message as "title:text:type" and returns 42, a value NotifyUserById must pass
// back unchanged.
class Sink : public MessageViewer {
public:
    int ShowMessage(const std::string& text, const std::string& title, int type) override {
        shown = title + ":" + text + ":" + std::to_string(type);
        return 42;
    }
    std::string shown;
};

// Appends "msg" and the message number for each delivery, so the test can check what arrived and
// in which order.
class ClosingReceiver : public Receiver {
public:
    explicit ClosingReceiver(std::vector<std::string>* order) : m_order(order) {}
    void OnMessage(int msg, std::intptr_t, std::intptr_t) override {
        m_order->push_back("msg" + std::to_string(msg));
    }

private:
    std::vector<std::string>* m_order;
};

}  // namespace

TEST_F(PrgAPITest, FirstStartHasDefaultOptionsAndCountsTheStart) {
    LogCapture log;
    PrgAPI* api = PrgAPI::Instance();
    EXPECT_EQ(api, PrgAPI::Instance());
    EXPECT_EQ(api->GetOption(OPT_PL_Volume), 90);
    EXPECT_EQ(api->GetOption(OPT_GEN_OnlineService), -1);
    EXPECT_EQ(api->GetOption(OPT_TREE_Style), 3);
    EXPECT_EQ(api->GetMainThreadID(), std::this_thread::get_id());
    // The first start counts one run and marks the program as running in appmon.ini until a clean
    // shut-down clears the mark.
    EXPECT_EQ(api->GetAppMonitor().GetAppCountTotal(), 1);
    EXPECT_EQ(IniValue(Mon(), "AppMon", "Running"), "1");
    // The very first start is a "new version" (LastVersion 0), written at once.
    EXPECT_TRUE(log.Contains("New Version detected 0->" + std::to_string(PrgAPI::GetBuildNumber())));
    // LastVersion is written during start-up, not only at shut-down.
    EXPECT_EQ(IniValue(Ini(), "General", "LastVersion"), std::to_string(PrgAPI::GetBuildNumber()));
    EXPECT_TRUE(log.Contains("{Creating Language Manager...}"));
    // A first start asks no questions.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PrgAPITest, SameBuildLogsVersionAndKeepsCounters) {
    const std::string build = std::to_string(PrgAPI::GetBuildNumber());
    // LastVersion equals this build, so the counters carry on: AppCount 4 becomes 5, CrashCount 2
    // stays, and LastCheck is kept.
    ASSERT_TRUE(WriteFile(Ini(), "[General]\nLastVersion=" + build + "\nLastCheck=45000\n"));
    ASSERT_TRUE(WriteFile(Mon(), "[AppMon]\nRunning=0\nAppCount=4\nAppCountTotal=9\nCrashCount=2\nUniqueID=5\n"));
    LogCapture log;
    PrgAPI* api = PrgAPI::Instance();
    EXPECT_TRUE(log.Contains("Version: " + build));
    EXPECT_EQ(api->GetAppMonitor().GetAppCount(), 5);
    EXPECT_EQ(api->GetAppMonitor().GetCrashCount(), 2);
    EXPECT_EQ(api->GetOption(OPT_GEN_LastCheck), 45000);
}

TEST_F(PrgAPITest, NewBuildResetsVersionCounters) {
    // LastVersion -3 is not this build, so AppCount restarts at 1 and CrashCount at 0, while
    // AppCountTotal goes on from 9 to 10 and CrashCountTotal keeps 3.
    ASSERT_TRUE(WriteFile(Ini(), "[General]\nLastVersion=-3\nLastCheck=45000\n"));
    ASSERT_TRUE(WriteFile(Mon(), "[AppMon]\nRunning=0\nAppCount=4\nAppCountTotal=9\nCrashCount=2\nCrashCountTotal=3\n"));
    PrgAPI* api = PrgAPI::Instance();
    EXPECT_EQ(api->GetAppMonitor().GetAppCount(), 1);
    EXPECT_EQ(api->GetAppMonitor().GetCrashCount(), 0);
    EXPECT_EQ(api->GetAppMonitor().GetCrashCountTotal(), 3);
    EXPECT_EQ(IniValue(Mon(), "AppMon", "AppCount"), "1");
    EXPECT_EQ(IniValue(Mon(), "AppMon", "CrashCount"), "0");
    EXPECT_EQ(IniValue(Mon(), "AppMon", "AppCountTotal"), "10");
    // LastCheck is cleared on a new build, and LastVersion takes the current build number.
    EXPECT_EQ(api->GetOption(OPT_GEN_LastCheck), 0);
    EXPECT_EQ(api->GetOption(OPT_GEN_LastVersion), PrgAPI::GetBuildNumber());
}

TEST_F(PrgAPITest, CrashIsDetectedLogRenamedAndCrashLoggingOffered) {
    // Running=1 left by the last run means that run did not shut down cleanly.
    ASSERT_TRUE(WriteFile(Mon(), "[AppMon]\nRunning=1\nAppCountTotal=2\nCrashCount=0\nCrashCountTotal=0\n"));
    ASSERT_TRUE(WriteFile(home.file("debug.log"), "last lines of the crashed session\n"));
    // Answering yes to the crash question turns crash logging on.
    ui.answer = PrgAPI::IDYES;
    LogCapture log;
    PrgAPI* api = PrgAPI::Instance();
    EXPECT_TRUE(log.Contains("Abnormal Ending (Crash?) Detected"));
    // The crashed session's debug.log is copied to debug.crs.
    EXPECT_EQ(ReadFile(home.file("debug.crs")), "last lines of the crashed session\n");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Harmoria seems to have crashed. Do you want to enable crash logging?");
    EXPECT_EQ(ui.boxes[0].type & PrgAPI::kTypeMask, PrgAPI::MB_YESNO);
    EXPECT_EQ(api->GetOption(OPT_GEN_Debugging), 1);
    // CrashCountTotal goes from 0 to 1.
    EXPECT_EQ(api->GetAppMonitor().GetCrashCountTotal(), 1);
    // Crash logging keeps the last 15 lines in debug.log.
    for (int i = 0; i < 40; ++i) TRACE("@2 line %d\r\n", i);
    const std::string text = ReadFile(home.file("debug.log"));
    EXPECT_NE(text.find("line 39"), std::string::npos);
    EXPECT_EQ(text.find("line 24\r"), std::string::npos);
    PrgAPI::DeleteInstance();
    // The Debugging option turned on by the answer is saved at shut-down.
    EXPECT_EQ(IniValue(Ini(), "General", "Debugging"), "1");
}

TEST_F(PrgAPITest, CrashWithAnOldCrashLogKeepsItAndNoQuestionWhenDebugging) {
    // With Debugging already on no question is asked, and the debug.crs from an earlier crash is
    // not overwritten by the new debug.log.
    ASSERT_TRUE(WriteFile(Ini(), "[General]\nDebugging=1\n"));
    ASSERT_TRUE(WriteFile(Mon(), "[AppMon]\nRunning=1\nAppCountTotal=2\n"));
    ASSERT_TRUE(WriteFile(home.file("debug.log"), "new\n"));
    ASSERT_TRUE(WriteFile(home.file("debug.crs"), "old\n"));
    PrgAPI::Instance();
    EXPECT_EQ(ReadFile(home.file("debug.crs")), "old\n");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PrgAPITest, OptionAccessChecksIndices) {
    LogCapture log;
    PrgAPI* api = PrgAPI::Instance();
    // A valid index stores the value and returns it.
    api->SetOption(OPT_PL_Volume, 33);
    EXPECT_EQ(api->GetOption(OPT_PL_Volume), 33);
    // -1 is below the table and 69 is the first index past it; a bad index stores nothing, reads
    // as 0 and is logged with the method's name.
    for (int bad : {-1, 69, 1000}) {
        api->SetOption(bad, 5);
        EXPECT_EQ(api->GetOption(bad), 0);
    }
    EXPECT_TRUE(log.Contains("PrgAPI::GetOption. Index out of range: 69"));
    EXPECT_TRUE(log.Contains("PrgAPI::SetOption. Index out of range: -1"));
    // Index 68, the last valid one, keeps its own default, and index 0 reads 0.
    EXPECT_EQ(api->GetOption(68), 3);  // neighbours untouched
    EXPECT_EQ(api->GetOption(0), 0);
}

TEST_F(PrgAPITest, SaveOptionsWritesTheTableAndKeepsOtherValues) {
    // Values the option table does not own, and those of services never started in this run, must
    // survive the save.
    ASSERT_TRUE(WriteFile(Ini(), "[LastFM]\nUser=someone\nPass=0123abcd\n[General]\nSkin=Dark\nDatabasePath=/x\n"));
    PrgAPI* api = PrgAPI::Instance();
    api->SetOption(OPT_PL_Volume, 12);
    api->SaveOptions();
    EXPECT_EQ(IniValue(Ini(), "Player", "Volume"), "12");
    EXPECT_EQ(IniValue(Ini(), "Tree", "Style"), "3");
    // "@RES@" is saved when no language was chosen; it selects the built-in texts, as
    // ResourceLanguageNameKeepsBuiltInTexts shows.
    EXPECT_EQ(IniValue(Ini(), "General", "Language"), "@RES@");
    // Services that never ran leave their stored values alone.
    EXPECT_EQ(IniValue(Ini(), "LastFM", "User"), "someone");
    EXPECT_EQ(IniValue(Ini(), "LastFM", "Pass"), "0123abcd");
    EXPECT_EQ(IniValue(Ini(), "General", "Skin"), "Dark");
    EXPECT_EQ(IniValue(Ini(), "General", "DatabasePath"), "/x");
    EXPECT_EQ(IniValue(Mon(), "AppMon", "Running"), "0");
    // Counts the option rows whose section and key are present in the saved file; every row must
    // be there.
    const int rows = [&] {
        int n = 0;
        for (int i = 0; i < OptionTable::Count; ++i)
            n += IniValue(Ini(), OptionTable::Row(i)->section, OptionTable::Row(i)->key) != "<none>";
        return n;
    }();
    EXPECT_EQ(rows, OptionTable::Count);
}

TEST_F(PrgAPITest, LanguageFromSettingsAndSavedBack) {
    ASSERT_TRUE(HomeFolder::Ensure(home.file("Langs")));
    const std::string lng = home.file("Langs/German.lng");
    // A language file maps a string number to its text, one "number=text" per line.
    ASSERT_TRUE(WriteFile(lng, "285=Titel\r\n"));
    ASSERT_TRUE(WriteFile(Ini(), "[General]\nLanguage=" + lng + "\n"));
    PrgAPI* api = PrgAPI::Instance();
    EXPECT_EQ(api->GetString(285), "Titel");
    // A number the file lacks falls back to the built-in text; number 0 gives an empty string.
    EXPECT_EQ(api->GetString(286), "Artist");
    EXPECT_EQ(api->GetString(0), "");
    api->SaveOptions();
    EXPECT_EQ(IniValue(Ini(), "General", "Language"), lng);
}

TEST_F(PrgAPITest, FirstRunChoosesLanguageFromLocale) {
    ASSERT_TRUE(HomeFolder::Ensure(data.file("Langs")));
    // The Greek file lies in the data folder, not the home folder, and is chosen from LANG because
    // no language was saved.
    ASSERT_TRUE(WriteFile(data.file("Langs/Greek.lng"), "285=Τίτλος\r\n"));
    setenv("LANG", "el_GR.UTF-8", 1);
    PrgAPI* api = PrgAPI::Instance();
    EXPECT_EQ(api->GetString(285), "Τίτλος");
}

TEST_F(PrgAPITest, ResourceLanguageNameKeepsBuiltInTexts) {
    ASSERT_TRUE(HomeFolder::Ensure(data.file("Langs")));
    ASSERT_TRUE(WriteFile(data.file("Langs/Greek.lng"), "285=Τίτλος\r\n"));
    setenv("LANG", "el_GR.UTF-8", 1);
    // A saved "@RES@" wins over the locale, so the built-in "Title" is shown.
    ASSERT_TRUE(WriteFile(Ini(), "[General]\nLanguage=@RES@\n"));
    EXPECT_EQ(PrgAPI::Instance()->GetString(285), "Title");
}

TEST_F(PrgAPITest, SetLanguageTellsEveryListener) {
    ASSERT_TRUE(HomeFolder::Ensure(home.file("Langs")));
    ASSERT_TRUE(WriteFile(home.file("Langs/German.lng"), "285=Titel\r\n"));
    PrgAPI* api = PrgAPI::Instance();
    // a outlives the block; b is destroyed at its end.
    Listener a;
    {
        Listener b;
        // a is already registered, so this second registration must not make it reload twice.
        api->RegisterLanguageListener(&a, true);  // a second registration is ignored
        EXPECT_TRUE(api->SetLanguage("German"));
        EXPECT_EQ(a.reloads, 1);
        EXPECT_EQ(b.reloads, 1);
        EXPECT_EQ(api->GetString(285), "Titel");
    }
    // An empty name returns to the built-in texts; only a, still alive, reloads again.
    EXPECT_TRUE(api->SetLanguage(""));  // b is gone and unregistered itself
    EXPECT_EQ(a.reloads, 2);
    EXPECT_EQ(api->GetString(285), "Title");
}

TEST_F(PrgAPITest, TextLookups) {
    PrgAPI* api = PrgAPI::Instance();
    // Out-of-range inputs fall back differently for each lookup: "[Unknown]" for info item,
    // collection and relation types, "ErrorString" for stars, capitalization, filters and sort
    // options, and "Normal" for play list mode 9; track type 99 gives Audio, 100 Video and 200
    // Virtual tracks.
    struct Case {
        std::string got, want;
    } cases[] = {
        {api->GetStringForInfoItemType(1), "Artist Biography"}, {api->GetStringForInfoItemType(8), "Album picture"},
        {api->GetStringForInfoItemType(0), "[Unknown]"},        {api->GetStringForInfoItemType(9), "[Unknown]"},
        {api->GetStringForCollectionType(2), "Media"},          {api->GetStringForCollectionType(3), "Net Folder"},
        {api->GetStringForCollectionType(7), "[Unknown]"},      {api->GetStringForPlayListMode(3), "Auto Continue"},
        {api->GetStringForPlayListMode(9), "Normal"},           {api->GetStringForRelationType(6), "New"},
        {api->GetStringForRelationType(7), "[Unknown]"},        {api->GetStringForTrackType(99), "Audio"},
        {api->GetStringForTrackType(100), "Video"},             {api->GetStringForTrackType(200), "Virtual tracks"},
        {api->GetStringForStars(0), "Clear"},                   {api->GetStringForStars(5), "Outstanding"},
        {api->GetStringForStars(6), "ErrorString"},             {api->GetStringForCapitalizationStyle(2), "First Cap"},
        {api->GetStringForCapitalizationStyle(3), "Proper Case"}, {api->GetStringForCapitalizationStyle(4), "ErrorString"},
        {api->GetStringForTrackFilter(4), "New"},               {api->GetStringForTrackFilter(0), "ErrorString"},
        {api->GetStringForSortOption(1), "Name"},               {api->GetStringForSortOption(14), "Number of Tracks"},
        {api->GetStringForSortOption(15), "ErrorString"},       {api->GetStringForSectionType(8), "Month"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(PrgAPITest, MessageBoxesAndNotifications) {
    PrgAPI* api = PrgAPI::Instance();
    ui.answer = PrgAPI::IDYES;
    // Text 515 and caption 255 are string numbers looked up in the language; the fake UI's answer
    // is returned unchanged.
    EXPECT_EQ(api->MessageBoxById(515, 255, PrgAPI::MB_OK), PrgAPI::IDYES);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Press OK to add media files into your collection.");
    EXPECT_EQ(ui.boxes[0].caption, "Empty Collection");
    // An empty caption becomes "Harmoria", while caption number 0 gives an empty caption.
    api->MessageBox("x", "", PrgAPI::MB_OKCANCEL);
    EXPECT_EQ(ui.boxes.back().caption, "Harmoria");
    api->MessageBoxById(515, 0, PrgAPI::MB_YESNO);
    EXPECT_EQ(ui.boxes.back().caption, "");
    api->MessageBox("x", "", PrgAPI::MB_OK | PrgAPI::MB_ICONERROR);  // not the plain box: the system's
    EXPECT_EQ(ui.boxes.back().caption, "Harmoria");

    Sink sink;
    // With no notification target the call returns 0 and shows nothing.
    EXPECT_EQ(api->NotifyUser("text", "title", 1), 0);
    api->SetNotificationTarget(&sink);
    // Both numbers are turned into texts, title 441 and text 443, and the type is passed on as
    // given.
    EXPECT_EQ(api->NotifyUserById(443, 441, 2), 42);
    EXPECT_EQ(sink.shown, "Success:Failure:2");
    api->SetNotificationTarget(nullptr);

    // Hiding before anything was shown makes no UI call.
    api->ShowProgress("", "", 0.0f);  // nothing shown yet: nothing to hide
    EXPECT_TRUE(ui.progress.empty());
    // A fraction of 1.5 reaches the UI as 1.0; the empty call after it hides the bar with 0.
    api->ShowProgress("Tagging", "a.mp3", 1.5f);
    api->ShowProgress("", "", 0.0f);
    ASSERT_EQ(ui.progress.size(), 2u);
    EXPECT_EQ(ui.progress[0], "Tagging|a.mp3|1.000000");
    EXPECT_EQ(ui.progress[1], "||0.000000");
    PrgAPI::DeleteInstance();
    // Deleting the instance calls the UI's destroy exactly once.
    EXPECT_EQ(ui.destroyed, 1);
}

TEST_F(PrgAPITest, WithoutWindowsQuestionsGetTheCautiousAnswer) {
    PrgAPI::SetUserInterface(nullptr);
    PrgAPI* api = PrgAPI::Instance();
    // With no UI each question gets the answer that does nothing: NO for yes/no, CANCEL for
    // ok/cancel, and OK for a box with only OK.
    EXPECT_EQ(api->MessageBox("q", "c", PrgAPI::MB_YESNO), PrgAPI::IDNO);
    EXPECT_EQ(api->MessageBox("q", "c", PrgAPI::MB_OKCANCEL), PrgAPI::IDCANCEL);
    EXPECT_EQ(api->MessageBox("q", "c", PrgAPI::MB_OK | PrgAPI::MB_ICONERROR), PrgAPI::IDOK);
}

TEST_F(PrgAPITest, ShutDownOrder) {
    std::vector<std::string> order;
    ClosingReceiver receiver(&order);
    PrgAPI* api = PrgAPI::Instance();
    // Made now so that its deletion appears in the order below.
    api->GetLanguageManager();
    api->RegisterReceiver(&receiver);
    // Posted with false as the last argument; it is still queued when shut-down begins, and
    // shut-down delivers it.
    api->PostMessage(AMSG_TracksChanged, 0, 0, false);
    // Started here so the captured lines are those of shut-down.
    LogCapture log;
    PrgAPI::DeleteInstance();
    // The instance pointer is cleared as well.
    EXPECT_EQ(PrgAPI::InstanceIfExists(), nullptr);
    const char* expected[] = {">>>IN: PrgAPI::~PrgAPI",
                              "Closing Internet",
                              "*delete* m_pSkinManager",
                              "*delete* m_pHotKeyManager",
                              "*delete* m_pLastFMServices",
                              "*delete* m_pTracker",
                              "*delete* m_pCollectionManager",
                              "*delete* m_pServicesRegistrationSrv",
                              "*delete* m_pMediaPlayer",
                              "*delete* m_pLocalPictureManager",
                              "*delete* m_pInfoDownloadManager",
                              "*delete* m_pActionManager",
                              "*delete* m_pInfoProviderFactory",
                              "*delete* m_pFileTagger",
                              "*delete* m_pMenuManager",
                              "*delete* m_pLanguageManager",
                              "*delete* ObjFactory",
                              "*delete* m_pSQLManager",
                              "*delete* ..fonts...",
                              "*delete* ..icons...",
                              "*delete* m_pAppSettings",
                              "<<<OUT: PrgAPI::~PrgAPI"};
    // Each line is searched for from just after the previous match, so the lines must appear in
    // this order, with other lines allowed between them; a missing line fails and the search goes
    // on from the same place.
    int at = 0;
    for (const char* line : expected) {
        const int found = log.Find(line, at);
        EXPECT_GE(found, at) << line;
        if (found >= 0) at = found + 1;
    }
    // The bus delivers what was still queued, then says it is closing.
    EXPECT_EQ(order, (std::vector<std::string> {"msg14", "msg0"}));
    // A clean shut-down clears the running mark.
    EXPECT_EQ(IniValue(Mon(), "AppMon", "Running"), "0");
}

TEST(PrgAPIHelpers, RatingConversions) {
    // Stars times 50, clamped to 0..250: 0.3 gives 15, 4.99 (249.5) gives 249, -1 gives 0 and 7
    // gives 250.
    const std::pair<double, int> toRating[] = {{0, 0},     {1, 50},   {2.5, 125}, {5, 250},
                                               {0.3, 15},  {4.99, 249}, {-1, 0},   {7, 250}};
    for (const auto& [stars, rating] : toRating) EXPECT_EQ(PrgAPI::Stars2Rating(stars), rating) << stars;
    // The reverse divides by 50 and clamps to 0..5, so 255 gives 5 and -4 gives 0.
    const std::pair<int, double> toStars[] = {{0, 0}, {50, 1}, {125, 2.5}, {250, 5}, {255, 5}, {-4, 0}};
    for (const auto& [rating, stars] : toStars) EXPECT_DOUBLE_EQ(PrgAPI::Rating2Stars(rating), stars) << rating;
}

TEST(PrgAPIHelpers, FormatSeconds) {
    // Minutes are not wrapped into hours: 3725 s is 62 minutes 5 seconds.
    const std::pair<int, const char*> cases[] = {{0, "0:00 s"}, {59, "0:59 s"}, {61, "1:01 s"}, {3725, "62:05 s"}};
    for (const auto& [secs, text] : cases) EXPECT_EQ(PrgAPI::FormatSeconds(secs), text);
}

TEST(PrgAPIHelpers, FormatDateRelative) {
    // UTC and the C locale fix the clock times and the weekday and month names.
    setenv("TZ", "UTC", 1);
    tzset();
    setlocale(LC_TIME, "C");
    const std::time_t now = 1700000000;  // Tue 14 Nov 2023 22:13:20 UTC
    // Less than a day old shows only the time, even 86399 s back where the time is later than
    // now's; a day up to seven days shows weekday and time; anything older shows day, month and
    // year.
    const std::pair<std::time_t, const char*> cases[] = {
        {now - 60, "22:12:20"},
        {now - 86399, "22:13:21"},
        {now - 86400, "Monday 22:13:20"},
        {now - 7 * 86400, "Tuesday 22:13:20"},
        {now - 7 * 86400 - 1, "7 Nov 2023"},
        {now - 400 * 86400, "10 Oct 2022"},
    };
    for (const auto& [date, text] : cases) EXPECT_EQ(PrgAPI::FormatDateRelative(date, now), text) << date;
}

TEST_F(PrgAPITest, IsNewFollowsTheDaysOption) {
    PrgAPI* api = PrgAPI::Instance();
    const std::time_t now = 1700000000;
    // By default a date stays new for under 30 days: 29 days back is new, 30 is not, and a future
    // date is new.
    EXPECT_TRUE(api->IsNew(now - 29 * 86400, false, now));
    EXPECT_FALSE(api->IsNew(now - 30 * 86400, false, now));
    EXPECT_TRUE(api->IsNew(now + 5, false, now));
    // With 0 days a date equal to now is never new, but with the second argument true a date an
    // hour ahead still is.
    api->SetOption(OPT_GEN_NewTracksDays, 0);
    EXPECT_FALSE(api->IsNew(now, false, now));
    EXPECT_FALSE(api->IsNew(now, true, now));
    EXPECT_TRUE(api->IsNew(now + 3600, true, now));
    // With 2 days, a day and a half back is new and one second over two days is not.
    api->SetOption(OPT_GEN_NewTracksDays, 2);
    EXPECT_TRUE(api->IsNew(now - 86400 - 43200, false, now));
    EXPECT_FALSE(api->IsNew(now - 2 * 86400 - 1, false, now));
}

TEST(ArgumentHandOver, FirstPlaysRestEnqueueAndQEnqueuesAll) {
    using A = ArgumentHandOver;
    struct Step {
        const char* text;
        bool hasData;
        A::Action want;
    };
    // Empty records without data separate the starts: the first file of a start plays and the rest
    // are enqueued, "-Q" makes the whole start enqueue, other options and the backslash path give
    // None, and in the third start d plays again.
    const std::vector<Step> secondStart = {
        {"/m/a.mp3", true, A::Play},   {"/m/b.mp3", true, A::Enqueue}, {"", false, A::None},
        {"-Q", true, A::None},         {"/m/c.mp3", true, A::Enqueue}, {"", false, A::None},
        {"--home", true, A::None},     {"\\\\server\\x", true, A::None}, {"/m/d.mp3", true, A::Play},
    };
    A handOver(true);
    for (const Step& s : secondStart) EXPECT_EQ(handOver.OnRecord(s.text, s.hasData), s.want) << s.text;

    A own(false);  // the program's own command line: "-q" exactly
    // On the program's own command line "-Q" does not count, so the file still plays.
    EXPECT_EQ(own.OnRecord("-Q", true), A::None);
    EXPECT_EQ(own.OnRecord("/m/a.mp3", true), A::Play);
    A ownQ(false);
    EXPECT_EQ(ownQ.OnRecord("-q", true), A::None);
    // Only the exact "-q" makes the file enqueue.
    EXPECT_EQ(ownQ.OnRecord("/m/a.mp3", true), A::Enqueue);
}

TEST_F(PrgAPITest, LibraryStoreOpensInTheHomeFolder) {
    // A database folder that does not exist falls back to the home folder.
    ASSERT_TRUE(WriteFile(Ini(), "[General]\nDatabasePath=" + home.file("missing") + "\n"));
    LogCapture log;
    PrgAPI* api = PrgAPI::Instance();
    // The store is made on the first GetSQLManager call, and the same one is returned after that.
    EXPECT_FALSE(api->HasSQLManager());
    SQLManager* sql = api->GetSQLManager();
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(api->GetSQLManager(), sql);
    EXPECT_EQ(sql->GetDatabasePath(), home.file("music.mdb"));
    // The start of creation is logged before its end.
    const int creating = log.Find("{Creating SQL Manager...}");
    EXPECT_GE(creating, 0);
    EXPECT_GT(log.Find("{Creating SQL Manager Finished}"), creating);
    CollectionManager* collections = api->GetCollectionManager();
    ASSERT_NE(collections, nullptr);
    EXPECT_EQ(api->GetCollectionManager(), collections);
    EXPECT_TRUE(log.Contains("{Creating CollectionManager...}"));
}

TEST_F(PrgAPITest, FailedDatabaseStartSavesWithoutCreatingOrBlanking) {
    // "music.mdb" is a folder: the store cannot be opened.
    ASSERT_TRUE(HomeFolder::Ensure(home.file("music.mdb")));
    ASSERT_TRUE(WriteFile(Ini(), "[LastFM]\nUser=someone\nPass=0123abcd\n[General]\nSkin=Dark\n[Player]\nEQ3=71\n"));
    LogCapture log;
    PrgAPI* api = PrgAPI::Instance();
    // A failed start gives nullptr and is logged; the collection manager needs the store and is
    // null as well.
    EXPECT_EQ(api->GetSQLManager(), nullptr);
    EXPECT_TRUE(log.Contains("{Database Engine Failed to be created}"));
    EXPECT_EQ(api->GetCollectionManager(), nullptr);
    const size_t before = log.lines.size();
    EXPECT_EQ(api->GetSQLManager(), nullptr);  // every call tries again
    EXPECT_GE(log.Find("{Creating SQL Manager...}", static_cast<int>(before)), 0);
    api->SetOption(OPT_PL_Volume, 55);
    // The shut-down save writes the changed volume and keeps the other values it found, but makes
    // no collection manager or tracker, writes no play list and creates no Storage folder.
    PrgAPI::DeleteInstance();
    EXPECT_FALSE(log.Contains("{Creating CollectionManager...}"));
    EXPECT_FALSE(log.Contains("{Creating Tracker"));
    EXPECT_EQ(IniValue(Ini(), "Player", "Volume"), "55");
    EXPECT_EQ(IniValue(Ini(), "LastFM", "User"), "someone");
    EXPECT_EQ(IniValue(Ini(), "LastFM", "Pass"), "0123abcd");
    EXPECT_EQ(IniValue(Ini(), "General", "Skin"), "Dark");
    EXPECT_EQ(IniValue(Ini(), "Player", "EQ3"), "71");
    EXPECT_NE(access(home.file("lasttracks.m3u").c_str(), F_OK), 0);
    EXPECT_NE(access(home.file("Storage").c_str(), F_OK), 0);
    EXPECT_EQ(IniValue(Mon(), "AppMon", "Running"), "0");
}

TEST_F(PrgAPITest, TaggerFollowsTheManualReadDepth) {
    PrgAPI* api = PrgAPI::Instance();
    auto* tagger = dynamic_cast<EnhTagLibTagger*>(api->GetTagger());
    ASSERT_NE(tagger, nullptr);
    // The default read depth is 100; after the option changes, the next GetTagger returns the same
    // tagger with the new depth.
    EXPECT_EQ(tagger->GetReadDepth(), 100);
    api->SetOption(OPT_TAG_ManualReadDepth, 30);
    EXPECT_EQ(api->GetTagger(), tagger);
    EXPECT_EQ(tagger->GetReadDepth(), 30);
}
