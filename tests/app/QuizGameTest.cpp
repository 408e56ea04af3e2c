// The music quiz on a small library, with its own player on the null output and a clock
// that the tests move by hand.
#include "AppTestSupport.h"
#include "core/IniAppSettings.h"
#include "core/IniFile.h"
#include "app/PrgAPI.h"
#include "app/QuizGame.h"
#include "app/QuizGameKinds.h"
#include "app/QuizLibraryTrackSource.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "playback/NativeVisualization.h"
#include "support/TestSupport.h"
#include "platform/taglib/TagInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <unistd.h>

using testsupport::TempDir;

namespace {

// Checks every row of the nine-entry game table: name, and total, penalty and bonus in
// milliseconds. The menu text renders those times as whole seconds in the form name
// (total-penalty-bonus).
TEST(QuizGameKinds, TableMenuAndNormalizing) {
    struct Row {
        int index;
        const char* name;
        int total, penalty, bonus;
        const char* menu;
    };
    const Row rows[] = {
        {0, "Short", 30000, 3000, 0, "Short (30s-3s-0s)"},
        {1, "Normal", 60000, 3000, 0, "Normal (60s-3s-0s)"},
        {2, "Long", 300000, 3000, 0, "Long (300s-3s-0s)"},
        {3, "Marathon", 1800000, 10000, 0, "Marathon (1800s-10s-0s)"},
        {4, "Bonus (short)", 30000, 3000, 1000, "Bonus (short) (30s-3s-1s)"},
        {5, "Bonus", 60000, 3000, 1000, "Bonus (60s-3s-1s)"},
        {6, "Keep it alive", 5000, 2000, 2000, "Keep it alive (5s-2s-2s)"},
        {7, "Just Answer", 30000, 0, 0, "Just Answer (30s-0s-0s)"},
        {8, "Better be sure", 30000, 30000, 0, "Better be sure (30s-30s-0s)"},
    };
    for (const Row& r : rows) {
        const QuizGameKind& k = QuizGameKinds::Get(r.index);
        EXPECT_STREQ(k.name, r.name);
        EXPECT_EQ(k.total, r.total) << r.name;
        EXPECT_EQ(k.penalty, r.penalty) << r.name;
        EXPECT_EQ(k.bonus, r.bonus) << r.name;
        EXPECT_EQ(QuizGameKinds::MenuText(r.index), r.menu);
    }
    // Values outside 0..8 normalize to index 1, Normal. The last value is written as -2147483647 -
    // 1 because the literal 2147483648 does not fit in an int before it is negated.
    for (int outside : {9, -1, 1536, -2147483647 - 1}) EXPECT_EQ(QuizGameKinds::Normalize(outside), 1) << outside;
    // Get normalizes an out-of-range index itself, so index 9 reads the Normal row.
    EXPECT_STREQ(QuizGameKinds::Get(9).name, "Normal");
}

TEST(QuizGameHelpers, IsTheNumberOfDigitsOfTheEligibleCount) {
    const std::pair<int, int> cases[] = {{0, 0}, {-5, 0}, {1, 1}, {9, 1}, {10, 2}, {99, 2}, {999, 3}, {1000, 4}, {100000, 6}};
    // The level is the number of decimal digits in the eligible-track count, and zero or negative
    // counts give level 0. For example, 999 gives 3 and 1000 gives 4.
    for (auto [count, level] : cases) EXPECT_EQ(QuizGame::LevelFor(count), level) << count;
}

TEST(QuizGameHelpers, BestScoreDatesAreLongDates) {
    // Noon UTC, the same calendar day in nearly every time zone.
    const std::string date = QuizGame::FormatLongDate(1765627200);  // 2025-12-13 12:00 UTC
    // Only substrings are checked, so the layout around them may vary.
    EXPECT_NE(date.find("December 2025"), std::string::npos) << date;
    EXPECT_NE(date.find("day, 1"), std::string::npos) << date;
}

// Quiz time comes only from here. TickMs is moved by hand through Advance, and Now supplies the
// value used for best-score dates and end times. ms starts away from zero.
class FakeClock : public QuizClock {
public:
    int64_t TickMs() override { return ms; }
    std::time_t Now() override { return now; }
    int64_t ms = 500000;
    std::time_t now = 1765584000;
};

class QuizGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The sounds are generated once for the whole suite into the static media directory: tones
        // of 45, 25 and 8 seconds, and a file that is not audio. Tracks link to them.
        ASSERT_TRUE(testsupport::MakeTone(media.file("long.ogg"), 440, 45.0));
        ASSERT_TRUE(testsupport::MakeTone(media.file("quarter.wav"), 550, 25.0));
        ASSERT_TRUE(testsupport::MakeTone(media.file("short.wav"), 660, 8.0));
        ASSERT_TRUE(testsupport::WriteFile(media.file("broken.ogg"), "not a sound at all"));
    }
    void SetUp() override {
        // Sends the players to the null audio output, so the tests play without a sound device.
        setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
        ASSERT_TRUE(settings.Open(dir.file("harmoria.ini")));
        NewLibrary();
    }
    void TearDown() override {
        // The game goes first because its track source holds the raw SQLManager pointer.
        game.reset();
        sql.reset();
        unsetenv("HARMORIA_AUDIO_OUTPUT");
    }
    // An empty library of its own (a test may start over with one).
    void NewLibrary() {
        // Drops any open game before the database is replaced, for the same reason as in TearDown.
        // The counter gives each library its own file.
        game.reset();
        sql = std::make_unique<SQLManager>();
        ASSERT_TRUE(sql->Init(dir.file("music" + std::to_string(++libraries) + ".mdb")));
        CollectionRecord c;
        c.name = "Music";
        c.location = dir.path();
        c.type = 1;
        ASSERT_TRUE(sql->AddCollectionRecord(c));
        collection = c.ID;
    }

    // A library track over one of the sounds (a link of its own), listed as `duration` s.
    std::string AddTrack(const std::string& artist, const std::string& title, const std::string& sound,
                         int duration = 45) {
        // The counter keeps each link name unique even for repeated artist and title, and the
        // sound's extension is kept.
        const std::string path =
            dir.file(artist + "-" + title + "-" + std::to_string(++files) + sound.substr(sound.rfind('.')));
        EXPECT_EQ(symlink(media.file(sound).c_str(), path.c_str()), 0);
        TagInfo tag;
        tag.Artist = artist;
        tag.Title = title;
        // The listed duration may differ from the real sound. Eligibility follows this value,
        // while the excerpt start follows the played length.
        tag.Duration = static_cast<unsigned>(duration);
        tag.ValidFields = TIF_Artist | TIF_Title | TIF_Duration;
        EXPECT_NE(sql->AddNewTrackFromTagInfo(collection, path, tag), 0);
        // Remembers the button text the game should show for this location.
        answers[path] = artist + " - " + title;
        return path;
    }
    void AddTracks(int count, const std::string& sound = "long.ogg", int duration = 45) {
        for (int i = 0; i < count; ++i) AddTrack("Artist " + std::to_string(i), "Song " + std::to_string(i), sound, duration);
    }

    QuizGame& OpenGame() {
        QuizGame::Services s;
        s.settings = &settings;
        s.tracks = std::make_unique<QuizLibraryTrackSource>(sql.get(), nullptr);
        auto c = std::make_unique<FakeClock>();
        clock = c.get();
        s.clock = std::move(c);
        // Randomness is scripted: each call takes the next queued value, or 0 once the queue is
        // empty. In the games below, a question's first value picks the right button and its
        // second value the excerpt start.
        s.random = [this] {
            if (randoms.empty()) return 0;
            const int r = randoms.front();
            randoms.pop_front();
            return r;
        };
        // Dates are formatted as "day N" so best-score dates can be compared exactly.
        s.formatDate = [](std::time_t t) { return "day " + std::to_string(t); };
        // Submitted results are collected in the fixture rather than sent anywhere.
        s.submit = [this](const QuizResult& r) { results.push_back(r); };
        game = std::make_unique<QuizGame>(std::move(s));
        game->Open();
        return *game;
    }
    // The fake tick count is raised first and then Tick lets the game react, so timeouts and
    // pauses fire exactly at the chosen millisecond.
    void Advance(int ms) {
        clock->ms += ms;
        game->Tick();
    }
    MediaPlayerEngine* Engine() { return game->GetPlayer()->GetEngine(); }
    std::string Setting(const std::string& key) {
        IniFile ini(dir.file("harmoria.ini"));
        ini.Load();
        std::string v;
        return ini.GetValue("QUIZ", key, v) ? v : "<none>";
    }
    // The shown texts of the five buttons, "-" for a hidden one.
    std::vector<std::string> Buttons() {
        std::vector<std::string> out;
        for (int b = 0; b < QuizGame::kButtons; ++b) {
            QuizGame::Button btn = game->GetButton(b);
            out.push_back(btn.visible ? btn.text : "-");
        }
        return out;
    }
    std::vector<int> Marks() {
        std::vector<int> out;
        for (int b = 0; b < QuizGame::kButtons; ++b) out.push_back(game->GetButton(b).mark);
        return out;
    }
    // The running question is the one whose file plays, and its text is on the right button.
    void ExpectConsistentQuestion() {
        ASSERT_EQ(game->GetState(), QuizGame::ST_Running);
        EXPECT_EQ(Engine()->GetLocation(), game->GetAnswerLocation());
        EXPECT_EQ(Engine()->GetPlayState(), PS_Playing);
        EXPECT_EQ(Engine()->GetVolume(), 95);
        EXPECT_EQ(game->GetButton(game->GetRightPosition()).text, answers[game->GetAnswerLocation()]);
        std::set<std::string> texts;
        for (int b = 0; b < 4; ++b) texts.insert(game->GetButton(b).text);
        EXPECT_EQ(texts.size(), 4u) << "four different tracks";
        EXPECT_EQ(Buttons()[4], "I don't know");
        for (int b = 0; b < QuizGame::kButtons; ++b) {
            EXPECT_TRUE(game->GetButton(b).enabled);
            EXPECT_EQ(game->GetButton(b).mark, QuizGame::MK_Plain);
        }
    }

    // Shared by every test in the suite and filled once in SetUpTestSuite.
    static TempDir media;
    TempDir dir;
    std::unique_ptr<SQLManager> sql;
    IniAppSettings settings;
    int collection = 0;
    int files = 0;
    int libraries = 0;
    std::map<std::string, std::string> answers;  // location -> "Artist - Title"
    std::unique_ptr<QuizGame> game;
    FakeClock* clock = nullptr;
    // Values handed out by the random service, front first.
    std::deque<int> randoms;
    std::vector<QuizResult> results;
};
TempDir QuizGameTest::media;

TEST_F(QuizGameTest, OpensWithTheLastGameAndItsBestScore) {
    AddTracks(12);
    // Twelve 45-s tracks are eligible and the two listed at 29 s are not, so the level is 2.
    AddTracks(2, "long.ogg", 29);  // too short to be asked about
    ASSERT_TRUE(settings.WriteInt("QUIZ", "LastGame", 4));
    ASSERT_TRUE(settings.WriteInt("QUIZ", "Bonus (short).best", 7));
    // The stored date contains HTML special characters, which the info text must escape.
    ASSERT_TRUE(settings.WriteString("QUIZ", "Bonus (short).bestdate", "1 <May> & more"));
    QuizGame& g = OpenGame();
    EXPECT_EQ(g.GetState(), QuizGame::ST_Ready);
    EXPECT_EQ(g.GetGameIndex(), 4);
    EXPECT_EQ(g.GetCaption(), "Music Quiz - Bonus (short)");
    EXPECT_EQ(g.GetEligibleCount(), 12);
    EXPECT_EQ(g.GetLevel(), 2);
    EXPECT_EQ(g.GetHtml(),
              "<b>Game Info</b>:<br>Total Time: <b>30.0</b>s - Penalty: <b>3.0</b>s - Bonus: <b>1.0</b>s<br>"
              "<b>Best</b>: 7 ( 1 &lt;May&gt; &amp; more )<br><b>Level</b>: 2 (12 Tracks)");
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"Start", "Select Game", "-", "-", "Exit"}));
    EXPECT_EQ(g.GetPrompt(), "Recognize as fast as you can the song that you listen.");
    EXPECT_EQ(g.GetPromptColour(), QuizGame::kGrey);
    EXPECT_FALSE(g.IsBarVisible());
    EXPECT_EQ(g.GetBarMax(), 30000);
    ASSERT_NE(g.GetVisualization(), nullptr);
    EXPECT_TRUE(g.GetVisualization()->IsRunning());

    // Select Game asks the caller to show the menu. ChooseGame switches the kind, and since no
    // best is stored for that kind the best score is 0.
    EXPECT_EQ(g.OnButton(1), QuizGame::CMD_ShowGameMenu);
    const std::vector<std::string> menu = g.GetGameMenu();
    ASSERT_EQ(menu.size(), 9u);
    EXPECT_EQ(menu[6], "Keep it alive (5s-2s-2s)");
    g.ChooseGame(6);
    EXPECT_EQ(g.GetCaption(), "Music Quiz - Keep it alive");
    EXPECT_EQ(g.GetBestScore(), 0);
    EXPECT_EQ(g.GetBarMax(), 5000);
    EXPECT_EQ(g.OnButton(4), QuizGame::CMD_Close);
    // Close stops the visualization and stores the chosen kind as LastGame.
    g.Close();
    EXPECT_FALSE(g.GetVisualization()->IsRunning());
    EXPECT_EQ(Setting("LastGame"), "6");
}

TEST_F(QuizGameTest, AStoredGameOutsideTheTableChoosesNormal) {
    AddTracks(4);
    // Stored kinds outside the table open Normal, and closing writes the normalized 1 back.
    for (int stored : {9, -1}) {
        ASSERT_TRUE(settings.WriteInt("QUIZ", "LastGame", stored));
        OpenGame();
        EXPECT_EQ(game->GetGameIndex(), 1) << stored;
        EXPECT_EQ(game->GetCaption(), "Music Quiz - Normal");
        game->Close();
        EXPECT_EQ(Setting("LastGame"), "1");
    }
}

TEST_F(QuizGameTest, ThreeEligibleTracksLeaveOnlyExit) {
    AddTracks(3);
    // A question needs four distinct tracks. With only three eligible, because the 20-s tracks
    // don't count, Start and Select Game are hidden and pressing them does nothing.
    AddTracks(5, "long.ogg", 20);
    QuizGame& g = OpenGame();
    EXPECT_EQ(g.GetEligibleCount(), 3);
    EXPECT_EQ(g.GetLevel(), 1);
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"-", "-", "-", "-", "Exit"}));
    EXPECT_EQ(g.GetPrompt(), "Not enough tracks to play the quiz");
    EXPECT_EQ(g.OnButton(0), QuizGame::CMD_None);
    EXPECT_EQ(g.OnButton(1), QuizGame::CMD_None);
    EXPECT_EQ(g.GetState(), QuizGame::ST_Ready);
    EXPECT_EQ(g.OnButton(4), QuizGame::CMD_Close);
}

TEST_F(QuizGameTest, AGameOfRightWrongAndTimedOutAnswers) {
    AddTracks(6);
    ASSERT_TRUE(settings.WriteInt("QUIZ", "LastGame", 0));  // "Short": 30 s, 3 s penalty
    QuizGame& g = OpenGame();

    // A right answer after 1.5 s; the excerpt of a 45-s track starts 20..25 s in.
    randoms = {2, 32767};
    g.OnButton(0);
    ExpectConsistentQuestion();
    EXPECT_EQ(g.GetRightPosition(), 2);
    EXPECT_NEAR(Engine()->GetMediaPos(), 25.0, 0.5);
    EXPECT_TRUE(g.IsBarVisible());
    // prj reads "..." while the time used is not above zero.
    EXPECT_EQ(g.GetHtml(), "<b>Score:</b> 0 (<b>prj</b>: ... <b>lrt</b>: 0ms)<br><b>Best</b>: 0 (  )");
    Advance(1500);
    EXPECT_EQ(g.GetBarValue(), 1500);
    EXPECT_EQ(g.OnButton(2), QuizGame::CMD_None);
    EXPECT_EQ(g.GetState(), QuizGame::ST_AnswerShown);
    EXPECT_EQ(g.GetScore(), 1);
    EXPECT_EQ(g.GetQuestions(), 1);
    EXPECT_EQ(g.GetTimeUsed(), 1500);
    EXPECT_EQ(g.GetLastReaction(), 1500);
    EXPECT_EQ(g.GetPrompt(), "Correct");
    EXPECT_EQ(g.GetPromptColour(), QuizGame::kGreen);
    // The right answer, button 2 here, gets mark 2.
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 2, 0, 0}));
    for (int b = 0; b < QuizGame::kButtons; ++b) EXPECT_FALSE(g.GetButton(b).enabled);
    // While the answer is shown, the excerpt drops from volume 95 to 40.
    EXPECT_EQ(Engine()->GetVolume(), 40);
    EXPECT_EQ(g.GetHtml(), "<b>Score:</b> 1 (<b>prj</b>: 20.0 <b>lrt</b>: 1500ms)<br><b>Best</b>: 0 (  )");
    // Buttons are disabled during the answer pause, so this press changes nothing.
    g.OnButton(1);
    EXPECT_EQ(g.GetScore(), 1) << "no answers while the last one is shown";

    // The next question comes after three seconds; this one is answered wrongly.
    randoms = {1, 0};
    // The answer stays on screen for 3000 ms. The pause is not counted as time used: the bar reads
    // 1500 + 1000 after the next second.
    Advance(2999);
    EXPECT_EQ(g.GetState(), QuizGame::ST_AnswerShown);
    Advance(1);
    ExpectConsistentQuestion();
    EXPECT_EQ(g.GetPromptColour(), QuizGame::kGrey);
    EXPECT_NEAR(Engine()->GetMediaPos(), 20.0, 0.5);
    Advance(1000);
    EXPECT_EQ(g.GetBarValue(), 2500);
    g.OnButton(3);
    EXPECT_EQ(g.GetPrompt(), "Mistake");
    EXPECT_EQ(g.GetPromptColour(), QuizGame::kRed);
    // The right button, 1, gets mark 2, and the wrongly chosen button 3 gets mark 3.
    EXPECT_EQ(Marks(), (std::vector<int>{0, 2, 0, 3, 0}));
    // The 3000-ms penalty is added to the 1000 ms spent on this question: 1500 + 1000 + 3000 =
    // 5500.
    EXPECT_EQ(g.GetTimeUsed(), 1500 + 3000 + 1000);
    EXPECT_EQ(g.GetScore(), 1);
    EXPECT_EQ(g.GetBarValue(), 5500);

    // Nobody answers: at the end of the budget the question counts as "I don't know".
    randoms = {0, 0};
    Advance(3000);
    ExpectConsistentQuestion();
    // 5500 + 24500 fills the 30000-ms bar exactly. The question times out only once the budget is
    // exceeded, one millisecond later.
    Advance(24500);
    EXPECT_EQ(g.GetState(), QuizGame::ST_Running);
    EXPECT_EQ(g.GetBarValue(), 30000);
    Advance(1);
    EXPECT_EQ(g.GetState(), QuizGame::ST_AnswerShown);
    EXPECT_EQ(Marks(), (std::vector<int>{2, 0, 0, 0, 3}));
    EXPECT_EQ(g.GetTimeUsed(), 5500 + 3000 + 24501);
    EXPECT_EQ(g.GetQuestions(), 3);

    // The budget is spent: game over, and the new best score is kept.
    clock->now = 1765600000;
    // After the pause, the 33001 ms used exceed the 30000-ms budget, so the game ends instead of
    // asking again.
    Advance(3000);
    EXPECT_EQ(g.GetState(), QuizGame::ST_GameOver);
    EXPECT_FALSE(g.IsBarVisible());
    EXPECT_EQ(g.GetPrompt(), "Game Over");
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"New", "Submit Results", "-", "-", "Exit"}));
    EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(g.GetButton(0).enabled);
    EXPECT_EQ(g.GetBestScore(), 1);
    EXPECT_EQ(g.GetBestDate(), "day 1765600000");
    EXPECT_EQ(Setting("Short.best"), "1");
    EXPECT_EQ(Setting("Short.bestdate"), "day 1765600000");
    EXPECT_EQ(g.GetEndTime(), 1765600000);
    // prj is the score projected over the whole budget: 1 * 30000 / 33001 is shown as 0.9, just as
    // 1 * 30000 / 1500 was shown as 20.0 earlier.
    EXPECT_EQ(g.GetHtml(), "<b>Score:</b> 1 (<b>prj</b>: 0.9 <b>lrt</b>: 24501ms)<br><b>Best</b>: 1 ( day 1765600000 )");

    // Submit Results hands the result to the submit service. The identifier is "QUIZ|" followed by
    // the game's total, penalty and bonus, and trackCount is the eligible count.
    EXPECT_EQ(g.OnButton(1), QuizGame::CMD_None);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].identifier, "QUIZ|30000:3000:0");
    EXPECT_EQ(results[0].score, 1);
    EXPECT_EQ(results[0].trackCount, 6);
    EXPECT_EQ(results[0].endTime, 1765600000);

    // New resets score and time and brings back the ready buttons, but keeps the best score.
    g.OnButton(0);
    EXPECT_EQ(g.GetState(), QuizGame::ST_Ready);
    EXPECT_EQ(g.GetScore(), 0);
    EXPECT_EQ(g.GetTimeUsed(), 0);
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"Start", "Select Game", "-", "-", "Exit"}));
    EXPECT_NE(g.GetHtml().find("<b>Best</b>: 1 ( day 1765600000 )"), std::string::npos);

    // A lower score later leaves the best one alone.
    randoms = {0, 0};
    // With no answer, the question times out after 30001 ms and scores nothing. A score of 0 does
    // not beat the stored 1, so neither best value is rewritten.
    g.OnButton(0);
    Advance(31000);
    Advance(3000);
    EXPECT_EQ(g.GetState(), QuizGame::ST_GameOver);
    EXPECT_EQ(g.GetScore(), 0);
    EXPECT_EQ(Setting("Short.best"), "1");
    EXPECT_EQ(Setting("Short.bestdate"), "day 1765600000");
}

TEST_F(QuizGameTest, BonusesCanTakeTheTimeUsedBelowZero) {
    AddTracks(5);
    // A right answer after 500 ms gives 500 - 2000 = -1500. The bar shows 0 rather than a negative
    // value.
    ASSERT_TRUE(settings.WriteInt("QUIZ", "LastGame", 6));  // "Keep it alive": 5 s, 2 s penalty, 2 s bonus
    QuizGame& g = OpenGame();
    randoms = {0, 0, 0, 0, 0, 0};
    g.OnButton(0);
    Advance(500);
    g.OnButton(0);
    EXPECT_EQ(g.GetTimeUsed(), -1500);
    EXPECT_EQ(g.GetBarValue(), 0);
    EXPECT_EQ(g.GetHtml(), "<b>Score:</b> 1 (<b>prj</b>: ... <b>lrt</b>: 500ms)<br><b>Best</b>: 0 (  )");
    Advance(3000);
    ASSERT_EQ(g.GetState(), QuizGame::ST_Running);
    Advance(1000);
    g.OnButton(0);
    // -1500 + 1000 - 2000 = -2500.
    EXPECT_EQ(g.GetTimeUsed(), -2500);
    Advance(3000);
    // Below zero the budget lasts longer than 5 s: 7.5 s pass before the timeout.
    Advance(7500);
    EXPECT_EQ(g.GetState(), QuizGame::ST_Running);
    // At 7501 ms, -2500 + 7501 exceeds 5000. The timeout adds the 2000-ms penalty, giving 7001, so
    // the game ends after the pause.
    Advance(1);
    EXPECT_EQ(g.GetState(), QuizGame::ST_AnswerShown);
    EXPECT_EQ(g.GetTimeUsed(), -2500 + 2000 + 7501);
    // prj: 2 * 5000 / 7001 is shown as 1.4.
    EXPECT_EQ(g.GetHtml(), "<b>Score:</b> 2 (<b>prj</b>: 1.4 <b>lrt</b>: 7501ms)<br><b>Best</b>: 0 (  )");
    Advance(3000);
    EXPECT_EQ(g.GetState(), QuizGame::ST_GameOver);
    EXPECT_EQ(Setting("Keep it alive.best"), "2");
}

TEST_F(QuizGameTest, PenaltiesOfJustAnswerAndBetterBeSure) {
    AddTracks(4);
    struct Case {
        int game;
        int timeAfterMistake;
        QuizGame::State afterPause;
    };
    // A mistake after one second: no penalty, or one that ends a 30-s game.
    const Case cases[] = {{7, 1000, QuizGame::ST_Running}, {8, 31000, QuizGame::ST_GameOver}};
    for (const Case& c : cases) {
        ASSERT_TRUE(settings.WriteInt("QUIZ", "LastGame", c.game));
        QuizGame& g = OpenGame();
        randoms = {0, 0, 0, 0};
        g.OnButton(0);
        Advance(1000);
        g.OnButton(1);
        EXPECT_EQ(g.GetTimeUsed(), c.timeAfterMistake) << c.game;
        Advance(3000);
        EXPECT_EQ(g.GetState(), c.afterPause) << c.game;
        // A game without a right answer stores no best score for its kind.
        EXPECT_EQ(Setting(std::string(g.GetGameKind().name) + ".best"), "<none>") << "no right answer, no best score";
    }
}

TEST_F(QuizGameTest, AnExcerptOfA25SecondTrackStartsBetween5And20Seconds) {
    // Tracks listed as 30 s are eligible, while the real sound lasts 25 s, which is the length the
    // start is computed from.
    for (int i = 0; i < 4; ++i) AddTrack("Band", "Short " + std::to_string(i), "quarter.wav", 30);
    QuizGame& g = OpenGame();
    ASSERT_EQ(g.GetEligibleCount(), 4);
    g.OnButton(0);  // random 0: position 0, start 20 s
    ASSERT_EQ(g.GetState(), QuizGame::ST_Running);
    EXPECT_EQ(static_cast<int>(Engine()->GetMediaLength()), 25);
    EXPECT_NEAR(Engine()->GetMediaPos(), 20.0, 0.5);
    // r * (25 - 40) / 32767 + 20 in integer arithmetic.
    const std::pair<int, double> cases[] = {{32767, 5.0}, {16384, 13.0}, {3000, 19.0}, {1, 20.0}};
    for (auto [r, start] : cases) {
        // Each right answer followed by the 3000-ms pause brings the next question, which uses the
        // randoms queued just before.
        g.OnButton(g.GetRightPosition());
        randoms = {0, r};
        Advance(3000);
        ASSERT_EQ(g.GetState(), QuizGame::ST_Running);
        EXPECT_NEAR(Engine()->GetMediaPos(), start, 0.5) << r;
    }
}

TEST_F(QuizGameTest, AQuestionThatCannotBePresentedIsTriedFiveTimes) {
    struct Case {
        const char* sound;
        const char* log;
    };
    // An 8-s sound listed as 40 s, and a file that cannot be played, each make five attempts to
    // present a question fail. The game then ends with no question asked, and the log lines are
    // counted once per attempt.
    const Case cases[] = {
        {"short.wav", "CQuizRunningDlg::DisplayNextQuestion. trackLength is 8 '"},
        {"broken.ogg", "CQuizRunningDlg::DisplayNextQuestion. Cannot play the file '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        NewLibrary();
        for (int i = 0; i < 4; ++i) AddTrack("Band", "Song " + std::to_string(i), c.sound, 40);
        apptest::LogCapture log;
        QuizGame& g = OpenGame();
        g.OnButton(0);
        EXPECT_EQ(g.GetState(), QuizGame::ST_GameOver);
        EXPECT_EQ(g.GetQuestions(), 0);
        int tries = 0;
        for (const std::string& line : log.lines)
            if (line.find(c.log) != std::string::npos) ++tries;
        EXPECT_EQ(tries, 5);
    }

    // Four tracks counted, but one file is gone: no question can be put together.
    NewLibrary();
    AddTracks(3);
    const std::string gone = AddTrack("Band", "Gone", "long.ogg");
    QuizGame& g = OpenGame();
    EXPECT_EQ(g.GetEligibleCount(), 4);
    ASSERT_EQ(unlink(gone.c_str()), 0);
    apptest::LogCapture log;
    g.OnButton(0);
    EXPECT_EQ(g.GetState(), QuizGame::ST_GameOver);
    EXPECT_TRUE(log.Contains("CQuizRunningDlg::DisplayNextQuestion. Not enough random tracks: 3"));
}

// Two files with the same artist and title give equal button texts. Answering with the twin counts
// as right, and the twin is not marked. Marathon's budget leaves room for up to 40 questions
// before the song comes up.
TEST_F(QuizGameTest, OneSongInTwoFilesIsRightOnEitherButton) {
    AddTrack("Band", "Same Song", "long.ogg");
    AddTrack("Band", "Same Song", "long.ogg");
    AddTracks(2);
    ASSERT_TRUE(settings.WriteInt("QUIZ", "LastGame", 3));  // "Marathon": time for many questions
    QuizGame& g = OpenGame();
    g.OnButton(0);
    bool tried = false;
    for (int question = 0; question < 40 && !tried; ++question) {
        ASSERT_EQ(g.GetState(), QuizGame::ST_Running);
        const int right = g.GetRightPosition();
        if (g.GetButton(right).text == "Band - Same Song") {
            int twin = -1;
            for (int b = 0; b < 4; ++b)
                if (b != right && g.GetButton(b).text == "Band - Same Song") twin = b;
            ASSERT_GE(twin, 0);
            const int score = g.GetScore();
            g.OnButton(twin);
            EXPECT_EQ(g.GetScore(), score + 1);
            EXPECT_EQ(g.GetPrompt(), "Correct");
            EXPECT_EQ(g.GetButton(twin).mark, QuizGame::MK_Plain);
            tried = true;
        } else {
            // Otherwise answer right and wait out the pause to reach the next question.
            g.OnButton(right);
            Advance(3000);
        }
    }
    EXPECT_TRUE(tried);
}

TEST_F(QuizGameTest, SubmittedResultsNameTheGameByItsTimes) {
    AddTracks(4);
    ASSERT_TRUE(settings.WriteInt("QUIZ", "LastGame", 4));
    QuizGame& g = OpenGame();
    // One session switches kinds between games. 40000 ms without an answer exceeds every chosen
    // budget, so after the pause each game is over and its identifier can be submitted.
    const std::pair<int, const char*> cases[] = {{4, "QUIZ|30000:3000:1000"}, {0, "QUIZ|30000:3000:0"},
                                                 {6, "QUIZ|5000:2000:2000"}};
    for (auto [index, id] : cases) {
        g.ChooseGame(index);
        g.OnButton(0);
        Advance(40000);
        Advance(3000);
        ASSERT_EQ(g.GetState(), QuizGame::ST_GameOver);
        results.clear();
        g.OnButton(1);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].identifier, id);
        // New returns to the ready state, so the next kind can be chosen and started.
        g.OnButton(0);
    }
}

// Runs the quiz against the program's singleton. The library set up through PrgAPI supplies four
// eligible tracks, and the quiz plays through its own player, so no main media player is created.
TEST(QuizGameApp, TheProgramsQuizUsesTheLibraryAndLeavesTheMainPlayerAlone) {
    TempDir home, music, media;
    ASSERT_TRUE(testsupport::MakeTone(media.file("tone.ogg"), 440, 30.0));
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    SQLManager* sql = api->GetSQLManager();
    ASSERT_NE(sql, nullptr);
    CollectionRecord c;
    c.name = "Music";
    c.location = music.path();
    c.type = 1;
    ASSERT_TRUE(sql->AddCollectionRecord(c));
    for (int i = 0; i < 4; ++i) {
        const std::string path = music.file("t" + std::to_string(i) + ".ogg");
        ASSERT_EQ(symlink(media.file("tone.ogg").c_str(), path.c_str()), 0);
        TagInfo tag;
        tag.Artist = "Band";
        tag.Title = "Track " + std::to_string(i);
        tag.Duration = 30;
        tag.ValidFields = TIF_Artist | TIF_Title | TIF_Duration;
        ASSERT_NE(sql->AddNewTrackFromTagInfo(c.ID, path, tag), 0);
    }
    {
        // The game is closed and destroyed inside this block, before DeleteInstance.
        std::unique_ptr<QuizGame> game = QuizGame::CreateForApp(*api);
        game->Open();
        EXPECT_EQ(game->GetEligibleCount(), 4);
        EXPECT_EQ(game->GetCaption(), "Music Quiz - Normal");
        game->ChooseGame(5);
        game->OnButton(0);
        EXPECT_EQ(game->GetState(), QuizGame::ST_Running);
        EXPECT_EQ(game->GetPlayer()->GetEngine()->GetLocation(), game->GetAnswerLocation());
        EXPECT_FALSE(api->HasMediaPlayer());
        game->Close();
    }
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
    // The ini file is read after DeleteInstance, so the value found is what reached the disk.
    IniFile ini(home.file("harmoria.ini"));
    ini.Load();
    std::string v;
    EXPECT_TRUE(ini.GetValue("QUIZ", "LastGame", v));
    EXPECT_EQ(v, "5");
}

}  // namespace
