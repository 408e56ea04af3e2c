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
#include <QPixmap>

#include <cstdlib>

using uitest::App;

TEST(PlayerBarModel, TextsIconsAndTheTicker) {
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
    EXPECT_EQ(PlayerBarModel::ScanText(3, 30, 120, 1, "R", "C", "Scanning Files"), "Scanning Files 30/120 [1]");
    EXPECT_EQ(PlayerBarModel::ScanText(2, 7, 0, 0, "R", "Counting files", "S"), "Counting files [7]");
    EXPECT_EQ(PlayerBarModel::ScanText(0, 7, 0, 0, "R", "C", "S"), "");
    EXPECT_EQ(PlayerBarModel::DownloadText("Downloading", 3), "Downloading [3]");
}

TEST(PlayerBarModel, LayoutOfBothStrips) {
    const PlayerBarModel::Layout on = PlayerBarModel::Arrange(900, 56, true, 60);
    const PlayerBarModel::Layout off = PlayerBarModel::Arrange(900, 56, false, 60);
    EXPECT_EQ(on.start, (PlayerBarModel::Rect{4, 1, 48, 48}));
    EXPECT_EQ(on.buttons[2], (PlayerBarModel::Rect{120, 1, 34, 35}));
    // The equalizer's room goes to the position slider and the title when it is off.
    EXPECT_EQ(off.position.width - on.position.width, 28);
    EXPECT_EQ(off.title.width - on.title.width, 28);
    EXPECT_EQ(on.bands[2].x, on.crossfade.x + 18 + 16);
    EXPECT_EQ(on.meters[1].x, on.meters[0].x + 9);

    const auto both = PlayerBarModel::ArrangeLower(900, 56, 80, 100);
    EXPECT_EQ(both.downloadLabel, (PlayerBarModel::Rect{819, 37, 80, 19}));
    EXPECT_EQ(both.downloadAnimation.x, 819 - 1 - 19);
    EXPECT_EQ(both.scanLabel.x + both.scanLabel.width, both.downloadAnimation.x - 1);
    const auto none = PlayerBarModel::ArrangeLower(900, 56, 0, 0);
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
        EXPECT_EQ(bar.TickerText(), "Harmoria");
        MediaPlayer* player = api->GetMediaPlayer();
        bar.SetPlayer(player);
        player->Start();
        player->GetEngine()->SetMediaPos(1.5);
        bar.OnMessage(AMSG_PositionChanged, 0, 0);
        EXPECT_EQ(bar.PositionValue(), 1500);
        bar.OnSecond();
        EXPECT_EQ(bar.TitleText(), "<b>&lt;Song&gt;</b> - Band &amp; Co") << "names are never markup";
        EXPECT_EQ(bar.TimeText(), "00:01|00:03");
        if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
            bar.show();
            bar.grab().save(QString(dir) + "/player-bar.png");
        }

        EXPECT_EQ(bar.ShowMessage("first", "", 1), 1);
        EXPECT_EQ(bar.TickerText(), "first");
        EXPECT_EQ(bar.ShowMessage("detail", "", 3), 0) << "dropped while the ticker is busy";
        EXPECT_EQ(bar.ShowMessage("second", "", 0), 1);
        EXPECT_EQ(bar.TickerText(), "first") << "waits its turn";
    }
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}
