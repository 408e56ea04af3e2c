// The music quiz's window over a game with a fake library: what it shows in each state and
// what its buttons do. The quiz player plays on the null output.
#include "UiTestSupport.h"
#include "app/QuizGame.h"
#include "app/QuizTrackSource.h"
#include "playback/MediaPlayer.h"
#include "support/TestSupport.h"
#include "ui/CMillionaireButton.h"
#include "ui/CQuizRunningDlg.h"

#include <gtest/gtest.h>

#include <QProgressBar>

#include <cstdlib>

namespace {

// Stands in for the library. The count ignores the filter, and each drawn track is numbered by
// position, plays the same tone file and lasts 45 s.
class FakeTracks : public QuizTrackSource {
public:
    FakeTracks(int count, std::string file) : m_count(count), m_file(std::move(file)) {}
    int CountTracks(const TracksFilter&) override { return m_count; }
    bool GetRandomTracks(FullTrackRecordCollection& out, const TracksFilter&, int count) override {
        // Gives at most count tracks, fewer when the library is smaller, and reports success
        // either way.
        for (int i = 0; i < std::min(count, m_count); ++i) {
            auto t = std::make_shared<FullTrackRecord>();
            t->artist.name = "Artist " + std::to_string(i);
            t->track.name = "Song " + std::to_string(i);
            t->track.location = m_file;
            t->track.duration = 45;
            out.push_back(t);
        }
        return true;
    }

private:
    int m_count;
    std::string m_file;
};

class QuizDialogTest : public ::testing::Test {
protected:
    // The 45 s, 440 Hz tone is made once for the whole suite in a shared folder, so every
    // FakeTracks track can play it.
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::MakeTone(media.file("tone.ogg"), 440, 45.0)); }
    void SetUp() override {
        uitest::App();
        // Sends the player to the null output so no sound device is needed; TearDown removes the
        // setting again.
        setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    }
    void TearDown() override { unsetenv("HARMORIA_AUDIO_OUTPUT"); }

    std::unique_ptr<CQuizRunningDlg> Open(int tracks) {
        QuizGame::Services s;
        s.tracks = std::make_unique<FakeTracks>(tracks, media.file("tone.ogg"));
        s.random = [] { return 0; };  // the right answer is always the first
        return std::make_unique<CQuizRunningDlg>(std::make_unique<QuizGame>(std::move(s)));
    }
    // One entry per button, in order; a button hidden in the dialog reads as "-".
    static std::vector<QString> Texts(CQuizRunningDlg& d) {
        std::vector<QString> texts;
        for (int i = 0; i < QuizGame::kButtons; ++i)
            texts.push_back(d.Button(i)->isVisibleTo(&d) ? d.Button(i)->text() : QStringLiteral("-"));
        return texts;
    }

    static testsupport::TempDir media;
};
testsupport::TempDir QuizDialogTest::media;

TEST_F(QuizDialogTest, TooFewTracksLeaveOnlyExit) {
    auto d = Open(1);  // counted once as audio and once as video: 2 eligible
    EXPECT_EQ(d->PromptText(), "Not enough tracks to play the quiz");
    // Only the fifth button stays, as Exit, and the progress bar is hidden.
    EXPECT_EQ(Texts(*d), (std::vector<QString>{"-", "-", "-", "-", "Exit"}));
    EXPECT_FALSE(d->Bar()->isVisibleTo(d.get()));
    d->show();
    d->Button(4)->click();
    EXPECT_FALSE(d->isVisible());
    // Exit closes the dialog as accepted.
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(QuizDialogTest, GameMenuChoosesTheGameShown) {
    auto d = Open(10);
    std::vector<std::string> offered;
    // Plays the game menu's part: it records the entries offered and picks entry 6.
    d->chooseGame = [&](const std::vector<std::string>& entries) {
        offered = entries;
        return 6;
    };
    EXPECT_EQ(d->CaptionText(), "Music Quiz - Normal");
    d->OnButton(1);  // "Select Game"
    // Nine games are offered. Choosing entry 6 also sets the caption and the time and penalty in
    // the info text.
    ASSERT_EQ(offered.size(), 9u);
    EXPECT_EQ(offered[6], "Keep it alive (5s-2s-2s)");
    EXPECT_EQ(d->CaptionText(), "Music Quiz - Keep it alive");
    EXPECT_NE(d->InfoHtml().indexOf("Total Time: <b>5.0</b>s - Penalty: <b>2.0</b>s"), -1)
        << d->InfoHtml().toStdString();

    d->chooseGame = [](const std::vector<std::string>&) { return -1; };  // menu dismissed
    d->OnButton(1);
    // A dismissed menu keeps the game chosen before.
    EXPECT_EQ(d->CaptionText(), "Music Quiz - Keep it alive");
}

TEST_F(QuizDialogTest, RightAndWrongAnswersAreMarked) {
    auto d = Open(10);
    d->OnButton(0);  // "Start"
    ASSERT_EQ(d->Game().GetState(), QuizGame::ST_Running) << d->PromptText().toStdString();
    EXPECT_TRUE(d->Bar()->isVisibleTo(d.get()));
    EXPECT_EQ(Texts(*d), (std::vector<QString>{"Artist 0 - Song 0", "Artist 1 - Song 1", "Artist 2 - Song 2",
                                               "Artist 3 - Song 3", "I don't know"}));
    // One timer tick runs before the answer.
    d->OnTick();

    // Button 0 is right because random always returns 0.
    d->OnButton(0);
    EXPECT_EQ(d->PromptText(), "Correct");
    EXPECT_EQ(d->PromptColour(), QColor(50, 250, 50));
    EXPECT_EQ(d->Button(0)->GetMark(), CMillionaireButton::Right);
    // After an answer every button is disabled.
    for (int i = 0; i < QuizGame::kButtons; ++i) EXPECT_FALSE(d->Button(i)->isEnabled()) << i;
    EXPECT_EQ(d->Game().GetScore(), 1);
}

TEST_F(QuizDialogTest, AWrongChoiceShowsBothMarks) {
    auto d = Open(10);
    d->OnButton(0);
    ASSERT_EQ(d->Game().GetState(), QuizGame::ST_Running);
    d->OnButton(2);
    EXPECT_EQ(d->PromptText(), "Mistake");
    EXPECT_EQ(d->PromptColour(), QColor(250, 50, 50));
    EXPECT_EQ(d->Button(0)->GetMark(), CMillionaireButton::Right);
    EXPECT_EQ(d->Button(2)->GetMark(), CMillionaireButton::Wrong);
    // A button neither chosen nor right stays plain.
    EXPECT_EQ(d->Button(1)->GetMark(), CMillionaireButton::Plain);
}

}  // namespace
