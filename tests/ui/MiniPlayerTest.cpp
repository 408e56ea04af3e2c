#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "core/Receiver.h"
#include "app/PrgAPI.h"
#include "library/DbDateTime.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "support/TestSupport.h"
#include "platform/taglib/TagInfo.h"
#include "ui/CMiniPlayerDlg.h"
#include "ui/MiniPlayerHost.h"
#include "ui/MiniPlayerModel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

using uitest::App;

namespace {
std::vector<int> Icons(const MiniPlayerModel& m) {
    std::vector<int> icons;
    for (const auto& i : m.Icons()) icons.push_back(i.icon);
    return icons;
}

class MessageLog : public Receiver {
public:
    std::vector<int> messages;
    void OnMessage(int msg, std::intptr_t, std::intptr_t) override { messages.push_back(msg); }
};
}  // namespace

TEST(MiniPlayerModel, RatingIconsTimeVolumeAndSnapping) {
    const std::pair<int, std::vector<int>> ratings[] = {
        {125, {36, 36}},  // 2.5 stars: two full stars
        {75, {36}},       // 1.5 stars: one full star
        {60, {37}},       // 1.2 stars: one half star
        {50, {39}},       // 1 star: the "low" icon
        {10, {39}},
        {0, {}},
        {250, {36, 36, 36, 36}},
    };
    for (const auto& [rating, icons] : ratings) EXPECT_EQ(MiniPlayerModel::RatingIcons(rating), icons) << rating;

    EXPECT_EQ(MiniPlayerModel::RemainingText(185.0, 3.4), "03:01");
    EXPECT_EQ(MiniPlayerModel::RemainingText(2.0, 5.0), "00:00");
    EXPECT_EQ(MiniPlayerModel::WheelVolume(98, true), 100);
    EXPECT_EQ(MiniPlayerModel::WheelVolume(3, false), 0);
    EXPECT_EQ(MiniPlayerModel::WheelVolume(50, false), 45);

    // A work area from (100, 20) to (1380, 1000) on a virtual screen 2000 wide.
    const MiniPlayerModel::Rect wa{100, 20, 1280, 980};
    struct Case {
        int x, y, wantX, wantY;
    } cases[] = {
        {105, 400, 100, 400},                 // 5 pixels from the left edge: on the edge
        {1380 - 192 - 7, 400, 1188, 400},     // near the right edge less the fixed width
        {500, 25, 500, 20},                   // near the top
        {500, 1000 - 25 - 5, 500, 975},       // near the bottom
        {500, 400, 500, 400},                 // free
        {1900, 400, 1808, 400},               // past the virtual screen's right end
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y;
        MiniPlayerModel::Snap(x, y, wa, 2000);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
}

TEST(CMiniPlayerDlg, InformationLineTimeVolumeAndOptions) {
    App();
    testsupport::TempDir home, media;
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    const std::string a = media.file("a.ogg"), b = media.file("b.ogg"), c = media.file("c.ogg");
    ASSERT_TRUE(testsupport::MakeTone(a, 440, 3.0));
    ASSERT_TRUE(testsupport::MakeTone(b, 550, 1.0));
    ASSERT_TRUE(testsupport::MakeTone(c, 660, 1.0));
    ASSERT_TRUE(testsupport::WriteFile(home.file("lasttracks.m3u"),
                                       "#EXTM3U\n#EXTINF:200,Band & Co - <Song>\n" + b + "\n#EXTINF:200,Band - Other\n" + c +
                                           "\n#EXTINF:3,Singer - Tune\n" + a + "\n"));
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    // A library track with a rating of 2.5 stars, lyrics and one play.
    SQLManager* sql = api->GetSQLManager();
    ASSERT_NE(sql, nullptr);
    CollectionRecord col;
    col.location = media.path();
    col.type = 1;
    ASSERT_TRUE(sql->AddCollectionRecord(col));
    TagInfo tag;
    tag.Artist = "Singer";
    tag.Title = "Tune";
    tag.Duration = 3;
    tag.ValidFields = TIF_Artist | TIF_Title | TIF_Duration;
    const int trackID = sql->AddNewTrackFromTagInfo(col.ID, a, tag);
    ASSERT_GT(trackID, 0);
    TrackRecord track;
    ASSERT_TRUE(sql->GetTrackRecord(trackID, track));
    track.rating = 125;
    ASSERT_TRUE(sql->UpdateTrackRecord(track));
    ASSERT_TRUE(sql->SetTrackInfo(trackID, 4, "la <la>"));
    ASSERT_TRUE(sql->HistoryLogTrack("Singer", "Tune", 1, DbDateTime::Now()));
    MessageLog log;
    api->RegisterReceiver(&log);
    {
        MediaPlayer* player = api->GetMediaPlayer();
        MediaPlayList* list = player->GetPlayList();
        ASSERT_EQ(list->GetCount(), 3);
        player->GetEngine()->Close();  // whatever the restored state, nothing is open
        list->SetPos(-1);
        CMiniPlayerDlg mini(player);
        mini.SetTransparency(255);
        EXPECT_FALSE(mini.InfoVisible()) << "no current item: no line";
        EXPECT_EQ(mini.TimeText(), "");

        // The line is built from the play list's texts (never markup) and the time from
        // the play list's duration while the engine has nothing open.
        list->SetPos(0);
        mini.OnTick();
        EXPECT_TRUE(mini.InfoVisible());
        EXPECT_EQ(mini.InfoText(), "<b>&lt;Song&gt;</b> - Band &amp; Co");
        EXPECT_EQ(mini.TimeText(), "03:20");
        EXPECT_TRUE(mini.Model().Icons().empty()) << "not in the library: the title only";

        // The next item has the same length: the line is not rebuilt...
        list->SetPos(1);
        mini.OnTick();
        EXPECT_EQ(mini.InfoText(), "<b>&lt;Song&gt;</b> - Band &amp; Co");
        // ...unless a command reset the cached length.
        mini.OnCommand(8253);  // "Shuffle"
        EXPECT_EQ(list->GetMode(), PLM_Shuffle);
        mini.OnTick();
        EXPECT_EQ(mini.InfoText(), "<b>Other</b> - Band");
        list->SetMode(PLM_Normal);

        // The library track: rank, media kind, two full stars, rank icon, lyrics.
        ASSERT_TRUE(player->OpenTrack(2));
        mini.OnTick();
        EXPECT_EQ(mini.InfoText(), "<b>Tune</b> - Singer (#1)");
        std::vector<int> icons = Icons(mini.Model());
        icons.erase(std::remove(icons.begin(), icons.end(), 41), icons.end());  // "new" depends on the options
        EXPECT_EQ(icons, (std::vector<int>{28, 36, 36, 23, 32}));
        const auto& tips = mini.Model().Icons();
        EXPECT_EQ(tips.back().tooltip, "<b>" + api->GetStringForInfoItemType(4) + "</b><br>la &lt;la&gt;");
        EXPECT_EQ(tips[3].tooltip.empty(), false);
        // A language change composes the line's tool tips again in the new language.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.file("Langs"))));
        ASSERT_TRUE(testsupport::WriteFile(home.file("Langs/German.lng"), "228=Liedtext\r\n"));
        ASSERT_TRUE(api->SetLanguage("German"));
        EXPECT_EQ(mini.Model().Icons().back().tooltip, "<b>Liedtext</b><br>la &lt;la&gt;");
        ASSERT_TRUE(api->SetLanguage(""));

        // Tool tips over the information line: the track's tool tip off the icons; none
        // outside the line or when they are off.
        const QPoint onTitle(MiniPlayerModel::InfoRect(250).x + 5, 12);
        EXPECT_TRUE(mini.ToolTipAt(onTitle).contains("Tune"));
        EXPECT_TRUE(mini.ToolTipAt(QPoint(50, 12)).isEmpty());
        mini.SetTooltips(false);
        EXPECT_TRUE(mini.ToolTipAt(onTitle).isEmpty());
        mini.SetTooltips(true);

        // Turning off the extra information rebuilds the line without rank and icons.
        mini.SetExtraInfo(false);
        mini.OnTick();
        EXPECT_EQ(mini.InfoText(), "<b>Tune</b> - Singer");
        EXPECT_TRUE(mini.Model().Icons().empty());

        // The wheel: volume +5 on the engine, AMSG_VolumeChanged, the volume text for a while.
        player->GetEngine()->SetVolume(50);
        mini.OnWheel(true);
        EXPECT_EQ(player->GetEngine()->GetVolume(), 55);
        EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), AMSG_VolumeChanged), log.messages.end());
        const QString volumeText = QString::fromStdString(api->GetString(444)) + ": 55%";
        EXPECT_EQ(mini.InfoText(), volumeText);
        mini.OnTick();
        EXPECT_EQ(mini.InfoText(), volumeText) << "the tick leaves the volume shown";
        mini.OnVolumeTimeout();
        EXPECT_EQ(mini.InfoText(), "<b>Tune</b> - Singer");

        // Options: the width follows the maximum size; transparency as given.
        mini.SetMaximumSize(300);
        EXPECT_EQ(mini.width(), 492);
        EXPECT_EQ(mini.height(), 25);
        EXPECT_EQ(mini.GetTransparency(), 255);
        // Opaque at full alpha, except where nothing is drawn: those pixels stay invisible.
        const QImage image = mini.grab().toImage();
        EXPECT_EQ(qAlpha(image.pixel(100, 12)), 255);
        EXPECT_EQ(qAlpha(image.pixel(mini.width() - 2, 12)), 0);
        mini.move(123, 45);
        if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
            mini.show();
            mini.grab().save(QString(dir) + "/mini-player.png");
        }
    }
    // The position is kept for the next time.
    int left = 0, top = 0;
    api->GetAppSettings()->ReadInt("MINIPLR", "LEFT", left, 0);
    api->GetAppSettings()->ReadInt("MINIPLR", "TOP", top, 0);
    EXPECT_EQ(left, 123);
    EXPECT_EQ(top, 45);
    api->UnregisterReceiver(&log);
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST(MiniPlayerHost, ShowsHidesAndConfiguresAsTheOptionsSay) {
    struct Case {
        int behaviour;
        bool mainHidden, flag, shown;
    } cases[] = {
        {1, true, false, true}, {1, false, true, false}, {2, false, false, true},
        {4, false, true, true}, {4, true, false, false}, {0, true, true, false}, {3, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MiniPlayerModel::ShouldShow(c.behaviour, c.mainHidden, c.flag), c.shown) << c.behaviour;

    App();
    testsupport::TempDir home;
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    {
        MiniPlayerHost host(api);
        api->SetOption(OPT_MP_Behaviour, 4);
        host.Update(false, true);
        EXPECT_EQ(host.Get(), nullptr) << "hidden and never made: nothing happens";
        api->SetOption(OPT_MP_MaxSize, 200);
        api->SetOption(OPT_MP_Transparency, 90);
        host.Update(true, false);
        ASSERT_NE(host.Get(), nullptr);
        EXPECT_TRUE(host.Get()->isVisible());
        EXPECT_EQ(host.Get()->width(), 392);
        EXPECT_EQ(host.Get()->GetTransparency(), 90);
        EXPECT_TRUE(api->GetSkinnables().Contains(host.Get()));
        int command = 0;
        host.SetAppCommandHandler([&command](int c) { command = c; });
        host.Get()->OnCommand(8194);
        EXPECT_EQ(command, 8194) << "application commands go to the handler";
        host.Update(false, false);
        EXPECT_FALSE(host.Get()->isVisible());
        CMiniPlayerDlg* dlg = host.Get();
        host.Destroy();
        EXPECT_FALSE(api->GetSkinnables().Contains(dlg));
    }
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}
