/*
 * Tests the player bar: the PlayerBarModel text, icon and layout functions are checked with fixed
 * numbers, then a CStatusBarChDlg widget is driven by the shared media player. That player is
 * loaded from a one-item lasttracks.m3u in a temporary home folder. Each widget test writes that
 * file before PrgAPI::Instance(), selects the null audio output, and deletes the API instance
 * after the bar's block closes. The widget checks cover the position and time display, escaping of
 * tag names, the notification queue, and mouse clicks in the sliders' grooves.
 */
#include "core/AppMessages.h"
#include "app/PrgAPI.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "support/TestSupport.h"
#include "ui/CStatusBarChDlg.h"
#include "ui/PlayerBarModel.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QTest>

#include <cstdlib>

using uitest::App;

TEST(PlayerBarModel, TextsIconsAndTheTicker) {
    // Both times become two-digit minutes and seconds, the fraction dropped (125.7 s gives 02:05)
    // and with no hour field (3601 s gives 60:01); a negative time shows 00:00.
    EXPECT_EQ(PlayerBarModel::TimeText(125.7, 3601), "02:05|60:01");
    EXPECT_EQ(PlayerBarModel::TimeText(-3, 0), "00:00|00:00");
    EXPECT_EQ(PlayerBarModel::TitleText("T", "A"), "<s>T</s> - A");
    EXPECT_EQ(PlayerBarModel::StateIcon(2), 49);
    EXPECT_EQ(PlayerBarModel::StateIcon(4), 6);
    EXPECT_EQ(PlayerBarModel::StateIcon(3), 7);
    EXPECT_EQ(PlayerBarModel::TickerIcon(0), 3);
    EXPECT_EQ(PlayerBarModel::TickerIcon(1), 2);
    EXPECT_EQ(PlayerBarModel::TickerIcon(4), 1);
    EXPECT_FALSE(PlayerBarModel::TickerTakes(3, false));
    EXPECT_TRUE(PlayerBarModel::TickerTakes(3, true));
    EXPECT_TRUE(PlayerBarModel::TickerTakes(1, false));
    // With a first argument of 3 the text is the last label, then done/total and the bracketed
    // number; with 2 it is the counting label and the count only; with 0 it is empty.
    EXPECT_EQ(PlayerBarModel::ScanText(3, 30, 120, 1, "R", "C", "Scanning Files"), "Scanning Files 30/120 [1]");
    EXPECT_EQ(PlayerBarModel::ScanText(2, 7, 0, 0, "R", "Counting files", "S"), "Counting files [7]");
    EXPECT_EQ(PlayerBarModel::ScanText(0, 7, 0, 0, "R", "C", "S"), "");
    EXPECT_EQ(PlayerBarModel::DownloadText("Downloading", 3), "Downloading [3]");
}

TEST(PlayerBarModel, LayoutOfBothStrips) {
    // Both layouts use the same 900x56 bar, differing only in whether the equalizer is shown.
    const PlayerBarModel::Layout on = PlayerBarModel::Arrange(900, 56, true, 60);
    const PlayerBarModel::Layout off = PlayerBarModel::Arrange(900, 56, false, 60);
    EXPECT_EQ(on.start, (PlayerBarModel::Rect{4, 1, 48, 48}));
    EXPECT_EQ(on.buttons[2], (PlayerBarModel::Rect{120, 1, 34, 35}));
    // The equalizer's room goes to the position slider and the title when it is off.
    EXPECT_EQ(off.position.width - on.position.width, 28);
    EXPECT_EQ(off.title.width - on.title.width, 28);
    // Band 2 starts 18 + 16 = 34 pixels right of the crossfade control.
    EXPECT_EQ(on.bands[2].x, on.crossfade.x + 18 + 16);
    EXPECT_EQ(on.meters[1].x, on.meters[0].x + 9);

    const auto both = PlayerBarModel::ArrangeLower(900, 56, 80, 100);
    // The 80-wide download label ends at 819 + 80 = 899; the 19-wide animation sits 1 pixel left
    // of it, and the scan label ends 1 pixel before the animation.
    EXPECT_EQ(both.downloadLabel, (PlayerBarModel::Rect{819, 37, 80, 19}));
    EXPECT_EQ(both.downloadAnimation.x, 819 - 1 - 19);
    EXPECT_EQ(both.scanLabel.x + both.scanLabel.width, both.downloadAnimation.x - 1);
    const auto none = PlayerBarModel::ArrangeLower(900, 56, 0, 0);
    // With neither label the ticker spans x=50 to 899.
    EXPECT_EQ(none.ticker, (PlayerBarModel::Rect{50, 37, 849, 19}));
    EXPECT_LT(both.ticker.width, none.ticker.width);
}

TEST(CStatusBarChDlg, ShowsThePlayingItemAndQueuesNotifications) {
    App();
    testsupport::TempDir home, media;
    ASSERT_TRUE(testsupport::MakeTone(media.file("tone.ogg"), 440, 3.0));
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    PrgAPI::SetHomeFolder(home.path());
    ASSERT_TRUE(testsupport::WriteFile(home.file("lasttracks.m3u"),
                                       "#EXTM3U\n#EXTINF:3,Band & Co - <Song>\n" + media.file("tone.ogg") + "\n"));
    PrgAPI* api = PrgAPI::Instance();
    {
        CStatusBarChDlg bar;
        bar.resize(900, CStatusBarChDlg::kHeight);
        // Before a player is attached the ticker shows the program name.
        EXPECT_EQ(bar.TickerText(), "Harmoria");
        MediaPlayer* player = api->GetMediaPlayer();
        bar.SetPlayer(player);
        player->Start();
        player->GetEngine()->SetMediaPos(1.5);
        bar.OnMessage(AMSG_PositionChanged, 0, 0);
        // The slider counts milliseconds, so 1.5 s reads as 1500.
        EXPECT_EQ(bar.PositionValue(), 1500);
        // OnSecond refreshes the title and time texts checked next.
        bar.OnSecond();
        EXPECT_EQ(bar.TitleText(), "<b>&lt;Song&gt;</b> - Band &amp; Co") << "names are never markup";
        EXPECT_EQ(bar.TimeText(), "00:01|00:03");
        if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
            bar.show();
            bar.grab().save(QString(dir) + "/player-bar.png");
        }

        // ShowMessage returns 1 when a message is shown or queued and 0 when it is dropped; here
        // the last argument 3 is dropped while busy and 0 is queued behind "first".
        EXPECT_EQ(bar.ShowMessage("first", "", 1), 1);
        EXPECT_EQ(bar.TickerText(), "first");
        EXPECT_EQ(bar.ShowMessage("detail", "", 3), 0) << "dropped while the ticker is busy";
        EXPECT_EQ(bar.ShowMessage("second", "", 0), 1);
        EXPECT_EQ(bar.TickerText(), "first") << "waits its turn";
    }
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

// A click in the position slider's groove seeks to the clicked place; a click in the volume
// slider's groove sets that volume. Tag texts in notifications stay plain text.
TEST(CStatusBarChDlg, AGrooveClickSeeksAndNotificationsArePlainText) {
    App();
    testsupport::TempDir home, media;
    ASSERT_TRUE(testsupport::MakeTone(media.file("tone.ogg"), 440, 20.0));
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    PrgAPI::SetHomeFolder(home.path());
    ASSERT_TRUE(testsupport::WriteFile(home.file("lasttracks.m3u"), "#EXTM3U\n" + media.file("tone.ogg") + "\n"));
    PrgAPI* api = PrgAPI::Instance();
    {
        CStatusBarChDlg bar;
        bar.resize(900, CStatusBarChDlg::kHeight);
        MediaPlayer* player = api->GetMediaPlayer();
        bar.SetPlayer(player);
        bar.show();
        // The clicks below land at positions computed from the sliders' sizes, so the bar must be
        // on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        player->Start();
        // Pausing keeps the position from advancing between a click and its check.
        player->Pause();
        bar.OnMessage(AMSG_PositionChanged, 0, 0);
        auto* position = bar.findChild<QSlider*>("PositionSlider");
        ASSERT_NE(position, nullptr);
        // The 20-second tone gives a maximum above 15000 ms, so a quarter-width click differs
        // clearly from a three-quarter one.
        ASSERT_GT(position->maximum(), 15000);
        for (const double at : {0.75, 0.25}) {
            const QPoint click(static_cast<int>(position->width() * at), position->height() / 2);
            QTest::mouseClick(position, Qt::LeftButton, {}, click);
            // A click at 75% of the width expects 0.75 of the maximum in seconds, within 2 s to
            // allow for the groove's margins.
            const double expected = position->maximum() / 1000.0 * at;
            EXPECT_NEAR(player->GetEngine()->GetMediaPos(), expected, 2.0) << at;
            EXPECT_NEAR(position->value() / 1000.0, expected, 2.0) << at;
        }
        auto* volume = bar.findChild<QSlider*>("VolumeSlider");
        ASSERT_NE(volume, nullptr);
        QTest::mouseClick(volume, Qt::LeftButton, {}, QPoint(volume->width() / 5, volume->height() / 2));
        // A click at a fifth of the volume groove expects about 20, within 10.
        EXPECT_NEAR(player->GetEngine()->GetVolume(), 20, 10);

        bar.ShowMessage("<b>x</b><img src=\"/nothing.png\">", "", 1);
        auto* ticker = bar.findChild<QLabel*>("Ticker");
        ASSERT_NE(ticker, nullptr);
        // Plain-text format keeps the markup in the message from being rendered, so the tags show
        // as text.
        EXPECT_EQ(ticker->textFormat(), Qt::PlainText);
        EXPECT_EQ(bar.TickerText(), "<b>x</b><img src=\"/nothing.png\">");
    }
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}
