// The main window's frame: splitter arithmetic, the keypad's player keys, the panes and
// the window state kept in "MAINDLG".
#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "app/PrgAPI.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "support/TestSupport.h"
#include "ui/CHarmoriaDlg.h"
#include "library/SQLManager.h"
#include "platform/taglib/TagInfo.h"
#include "ui/CHarmoriaPane.h"
#include "ui/IconPainter.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/PlayerShortcuts.h"
#include "ui/SplitterLayout.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>

using uitest::App;

namespace {
// The preset and the default are both -999, so a missing key reads -999 rather than 0.
int IniInt(PrgAPI* api, const char* key) {
    int v = -999;
    api->GetAppSettings()->ReadInt("MAINDLG", key, v, -999);
    return v;
}
}  // namespace

// Each case splits a total between two panes with 20 passed as the third argument, and first +
// second always equals the total. At 590 the second keeps its minimum of 80, so first = 600 - 80 =
// 520. FirstOnly gives 600 - 20 = 580 and SecondOnly 20. With a total of 250, less than 200 + 80,
// the first minimum of 200 wins.
TEST(SplitterLayout, ModesAndMinimumSizes) {
    const struct {
        SplitterLayout layout;
        int total, first;
    } cases[] = {
        {{300, SplitterLayout::Both, 200, 80}, 600, 300},
        {{50, SplitterLayout::Both, 200, 80}, 600, 200},     // raised to the first minimum
        {{590, SplitterLayout::Both, 200, 80}, 600, 520},    // the second keeps its minimum
        {{300, SplitterLayout::Both, 200, 80}, 250, 200},    // too small: the first minimum wins
        {{300, SplitterLayout::FirstOnly, 200, 80}, 600, 580},
        {{300, SplitterLayout::SecondOnly, 200, 80}, 600, 20},
    };
    for (const auto& c : cases) {
        int first = 0, second = 0;
        c.layout.Sizes(c.total, 20, first, second);
        EXPECT_EQ(first, c.first) << c.layout.position << " " << c.layout.mode;
        EXPECT_EQ(first + second, c.total);
    }
    // ToggleCollapse(true) switches between Both and SecondOnly, and ToggleCollapse(false)
    // collapses to FirstOnly.
    SplitterLayout l{300, SplitterLayout::Both, 200, 80};
    l.ToggleCollapse(true);
    EXPECT_EQ(l.mode, SplitterLayout::SecondOnly);
    l.ToggleCollapse(true);
    EXPECT_EQ(l.mode, SplitterLayout::Both);
    l.ToggleCollapse(false);
    EXPECT_EQ(l.mode, SplitterLayout::FirstOnly);
    EXPECT_EQ(SplitterLayout::DefaultPosition(150), 300);
}

TEST(PlayerShortcuts, KeypadMovesThePlayer) {
    testsupport::TempDir home, media;
    ASSERT_TRUE(testsupport::MakeTone(media.file("tone.ogg"), 440, 12.0));
    // Selects the null audio output so that the tone plays without a sound device. It is unset at
    // the end.
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    // With no player, a key does nothing and reports None.
    EXPECT_EQ(PlayerShortcuts::Press(nullptr, PlayerShortcuts::Keypad5), PlayerShortcuts::None);
    MediaPlayer* player = api->GetMediaPlayer();
    MediaPlayerEngine* engine = player->GetEngine();
    ASSERT_EQ(player->Play(media.file("tone.ogg")), 1);
    // On the 12-second tone, the keypad steps 5 seconds: 8 goes to 3 and 3 goes to 8. A step that
    // would pass either end, from 3 back or from 8 forward, leaves the position as it is.
    engine->SetMediaPos(3);
    EXPECT_EQ(PlayerShortcuts::Press(player, PlayerShortcuts::Keypad4), PlayerShortcuts::PositionChanged);
    EXPECT_NEAR(engine->GetMediaPos(), 3, 0.1) << "not back past the start";
    engine->SetMediaPos(8);
    PlayerShortcuts::Press(player, PlayerShortcuts::Keypad4);
    EXPECT_NEAR(engine->GetMediaPos(), 3, 0.1);
    PlayerShortcuts::Press(player, PlayerShortcuts::Keypad6);
    EXPECT_NEAR(engine->GetMediaPos(), 8, 0.1);
    PlayerShortcuts::Press(player, PlayerShortcuts::Keypad6);
    EXPECT_NEAR(engine->GetMediaPos(), 8, 0.1) << "not forward past the end";
    // The volume stays between 0 and 100: +5 from 98 stops at 100, and -5 from 3 stops at 0.
    engine->SetVolume(98);
    EXPECT_EQ(PlayerShortcuts::Press(player, PlayerShortcuts::KeypadPlus), PlayerShortcuts::VolumeChanged);
    EXPECT_EQ(engine->GetVolume(), 100);
    engine->SetVolume(3);
    PlayerShortcuts::Press(player, PlayerShortcuts::KeypadMinus);
    EXPECT_EQ(engine->GetVolume(), 0);
    // Keypad 5 switches between paused and playing, and Keypad 0 stops.
    PlayerShortcuts::Press(player, PlayerShortcuts::Keypad5);
    EXPECT_EQ(engine->GetPlayState(), PS_Paused);
    PlayerShortcuts::Press(player, PlayerShortcuts::Keypad5);
    EXPECT_EQ(engine->GetPlayState(), PS_Playing);
    PlayerShortcuts::Press(player, PlayerShortcuts::Keypad0);
    EXPECT_EQ(engine->GetPlayState(), PS_Stopped);
    PrgAPI::DeleteInstance();
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST(MainLayout, SplittersComeBackAsTheyWereLeft) {
    App();
    testsupport::TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    // The settings file is written before PrgAPI::Instance so that the settings read it.
    ASSERT_TRUE(testsupport::WriteFile(home.file("harmoria.ini"),
                                       "[MAINDLG]\nTreeSplitterMode=2\nMainSplitter=250\nLEFT=10\nTOP=20\nRIGHT=1010\n"
                                       "BOTTOM=720\n"));
    PrgAPI* api = PrgAPI::Instance();
    {
        CHarmoriaDlg window;
        window.show();
        // Several event passes let the window lay out its splitters before sizes are read.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // The section tree is folded to its caption; the play list fills the column.
        EXPECT_EQ(window.GetSectionsPane()->height(), CHarmoriaPane::kCaptionHeight);
        EXPECT_GT(window.GetPlayListPane()->height(), 300);
        EXPECT_EQ(window.GetSectionsPane()->width(), 250);
        // A keypad key reaches the player wherever the focus is (no player yet: passed on).
        QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier);
        QApplication::sendEvent(window.GetTrackListPane(), &plus);
        // The saved width is RIGHT - LEFT = 1010 - 10 = 1000, as written in the file.
        window.SaveWindowState();
    }
    EXPECT_EQ(IniInt(api, "TreeSplitterMode"), 2);
    EXPECT_EQ(IniInt(api, "MainSplitter"), 250);
    EXPECT_EQ(IniInt(api, "RIGHT") - IniInt(api, "LEFT"), 1000);
    EXPECT_EQ(IniInt(api, "CMDSHOW"), 1);
    PrgAPI::DeleteInstance();
}

// Closing the window (Ctrl+Q, the close button, the end signal) saves it as shown, so
// that the next start is not minimised; a first start fills most of the screen, centred.
TEST(MainLayout, ClosingSavesTheWindowAsShownAndAFirstStartFillsTheScreen) {
    App();
    testsupport::TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    {
        CHarmoriaDlg window;
        const QRect first = window.geometry();
        // With nothing saved, the window takes 80% of the available screen and is centred, within
        // 2 pixels.
        EXPECT_NEAR(first.width(), avail.width() * 0.8, 2);
        EXPECT_NEAR(first.height(), avail.height() * 0.8, 2);
        EXPECT_NEAR(first.center().x(), avail.center().x(), 2);
        EXPECT_NEAR(first.center().y(), avail.center().y(), 2);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(window.close());
        EXPECT_FALSE(window.isVisible());
        // Closing the window saves its state, not only SaveWindowState.
        EXPECT_EQ(IniInt(api, "CMDSHOW"), 1) << "saved when the window closes";
    }
    EXPECT_EQ(IniInt(api, "CMDSHOW"), 1);
    // What was saved comes back as it was (not the first-start size).
    api->GetAppSettings()->WriteInt("MAINDLG", "LEFT", 10);
    api->GetAppSettings()->WriteInt("MAINDLG", "TOP", 20);
    api->GetAppSettings()->WriteInt("MAINDLG", "RIGHT", 1010);
    api->GetAppSettings()->WriteInt("MAINDLG", "BOTTOM", 720);
    {
        CHarmoriaDlg window;
        EXPECT_FALSE(window.StartsMinimized());
        // The saved edges give QRect(10, 20, 1010 - 10, 720 - 20) = (10, 20, 1000, 700).
        EXPECT_EQ(window.geometry(), QRect(10, 20, 1000, 700));
    }
    PrgAPI::DeleteInstance();
}

TEST(CHarmoriaPane, CaptionTextsTakeTurns) {
    App();
    CHarmoriaPane pane("Play List");
    EXPECT_EQ(pane.CaptionText(), "Play List");
    // Setting the caption source does not move on: the first text stays until NextCaption, which
    // wraps back to the first after the last.
    pane.SetCaptionTexts([] { return std::vector<QString>{"Play List", "Mode: Loop"}; });
    EXPECT_EQ(pane.CaptionText(), "Play List");
    pane.NextCaption();
    EXPECT_EQ(pane.CaptionText(), "Mode: Loop");
    pane.NextCaption();
    EXPECT_EQ(pane.CaptionText(), "Play List");
}

// A long caption ("Current: <path>") is cut to the pane's width with an ellipsis; it
// never sets the pane's minimum width (the splitter's column would jump at each turn).
TEST(CHarmoriaPane, ALongCaptionIsCutNotWidened) {
    App();
    CHarmoriaPane pane("Play List");
    // The narrowest width is taken before the long caption, so the test can show that the caption
    // does not widen it.
    const int narrowest = pane.minimumSizeHint().width();
    const QString longText = "Current: /music/" + QString(300, 'x') + ".mp3";
    pane.SetCaptionTexts([&] { return std::vector<QString>{longText}; });
    EXPECT_EQ(pane.minimumSizeHint().width(), narrowest);
    EXPECT_LT(pane.minimumSizeHint().width(), 100);
    pane.resize(200, 100);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    auto* label = pane.findChild<QLabel*>("PaneCaption");
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->width(), 200);
    // The cut text ends with an ellipsis (U+2026) and fits the label's width. CaptionText and the
    // tooltip keep the full text.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_EQ(pane.CaptionText(), longText);
    EXPECT_EQ(label->toolTip(), longText);
    // Wider again: more of the text shows.
    const int shown = label->text().size();
    pane.resize(400, 100);
    QApplication::processEvents();
    EXPECT_GT(label->text().size(), shown);
}

TEST(MainLayout, TheTreesSelectionFillsTheTrackListAndIsRememberedByItsFirstTrack) {
    App();
    testsupport::TempDir home;
    PrgAPI::SetHomeFolder(home.path());
    PrgAPI* api = PrgAPI::Instance();
    SQLManager* sql = api->GetSQLManager();
    ASSERT_NE(sql, nullptr);
    // One collection and two tracks by the same artist and album give the tree a section to
    // select.
    CollectionRecord c;
    c.name = "Main";
    c.location = "/music";
    c.type = 1;
    ASSERT_TRUE(sql->AddCollectionRecord(c));
    for (const char* title : {"One", "Two"}) {
        TagInfo tag;
        tag.Title = title;
        tag.Artist = "Band";
        tag.Album = "Record";
        // ValidFields marks which tag fields hold values.
        tag.ValidFields = TIF_Title | TIF_Artist | TIF_Album;
        ASSERT_NE(sql->AddNewTrackFromTagInfo(c.ID, std::string("/music/") + title + ".mp3", tag), 0);
    }
    {
        CHarmoriaDlg window;
        window.show();
        ASSERT_NE(window.GetTree(), nullptr);
        QElapsedTimer waited;
        waited.start();
        // Pumps both Qt events and the program's posted messages for up to 5 s, until the track
        // list fills.
        while (window.GetTrackList()->GetItemCount() == 0 && waited.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            api->ProcessPostedMessages();
        }
        EXPECT_EQ(window.GetTrackList()->GetItemCount(), 2) << "the first section was selected and shown";
        // A snapshot is saved only when the variable names a folder.
        if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
            for (int i = 0; i < 10; ++i) QApplication::processEvents();
            window.grab().save(QString(dir) + "/main-window-library.png");
        }
        window.SaveWindowState();
    }
    // Saving records the selected section, so LastSectionID is no longer 0.
    EXPECT_NE(IniInt(api, "LastSectionID"), 0);
    PrgAPI::DeleteInstance();
}

TEST(IconPainter, DrawsTheKnownIconsOnly) {
    App();
    // Each listed index must give a 16 x 16 image with at least one pixel that is not fully
    // transparent. Index 50 gives a null pixmap.
    for (int index : {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 18, 28, 29, 30, 35, 36, 37, 38, 41, 49, 61, 62, 68}) {
        const QImage image = IconPainter::Draw(index, 16).toImage();
        ASSERT_FALSE(image.isNull()) << index;
        bool drawn = false;
        for (int y = 0; y < 16 && !drawn; ++y)
            for (int x = 0; x < 16 && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << index;
    }
    EXPECT_TRUE(IconPainter::Draw(50, 16).isNull());
}
