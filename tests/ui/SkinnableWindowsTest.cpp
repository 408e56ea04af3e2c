// The main window's skinnable windows: each registered under its skin section, recoloured
// by a skin, and drawn in the style's own colours while no skin has set any.
#include "appearance/SkinManager.h"
#include "app/PrgAPI.h"
#include "support/TestSupport.h"
#include "ui/CEnhTrackListWnd.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CHarmoriaPane.h"
#include "ui/CPlayListListCtrl.h"
#include "ui/CPlayListPane.h"
#include "ui/CStatusBarChDlg.h"
#include "ui/SplitterColors.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSplitter>

using uitest::App;

namespace {
class SkinnableWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        PrgAPI::SetHomeFolder(home.path());
        api = PrgAPI::Instance();
    }
    void TearDown() override { PrgAPI::DeleteInstance(); }

    // Loads a skin of these sections, as a skin folder would hold it, and applies it to all.
    void ApplySkin(const std::string& sections) {
        SkinManager* skins = api->GetSkinManager();
        ASSERT_TRUE(skins->WriteSkinFile("Test", "[SkinDetails]\nName=Test\n\n" + sections, true));
        ASSERT_TRUE(skins->LoadSkin("Test"));
        api->ApplySkinToAll();
    }

    static void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    static QColor Pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }

    testsupport::TempDir home;
    PrgAPI* api = nullptr;
};

const char* const kKnownSkin =
    "[PlayList]\nBk=#102030\n"
    "[StatusBar]\nBk=#203040\nText=#F0E0D0\n"
    "[TrackListTitle]\nBk=#304050\nText=#E0D0C0\nTextTitle=#11AA22\n"
    "[Splitters]\nNormal=#405060\n"
    "[Panes]\nBk=#506070\nCaptionBk=#607080\nCaptionText=#C0B0A0\n";
}  // namespace

TEST_F(SkinnableWindowsTest, MainWindowRegistersEachWindowUnderItsSection) {
    std::set<const ICtrlColors*> ours;
    {
        CHarmoriaDlg window;
        std::map<std::string, std::set<const ICtrlColors*>> sections;
        for (const auto& entry : api->GetSkinnables().Entries()) sections[entry.name].insert(entry.window);
        EXPECT_EQ(sections["PlayList"], (std::set<const ICtrlColors*>{window.GetPlayList()->GetListCtrl()}));
        EXPECT_EQ(sections["StatusBar"], (std::set<const ICtrlColors*>{window.GetPlayerBar()}));
        auto* trackWnd = window.findChild<CEnhTrackListWnd*>();
        ASSERT_NE(trackWnd, nullptr);
        EXPECT_EQ(sections["TrackListTitle"], (std::set<const ICtrlColors*>{trackWnd}));
        EXPECT_EQ(sections["Panes"], (std::set<const ICtrlColors*>{window.GetSectionsPane(), window.GetPlayListPane(),
                                                                   window.GetTrackListPane(), window.GetViewerPane()}));
        EXPECT_EQ(sections["Splitters"].size(), 3u);
        EXPECT_EQ(sections["TreeCtrl"].size(), 1u);
        EXPECT_EQ(sections["TrackList"].size(), 1u);
        for (const auto& entry : api->GetSkinnables().Entries()) ours.insert(entry.window);
    }
    // A closed window leaves no dangling entry behind.
    for (const auto& entry : api->GetSkinnables().Entries()) EXPECT_EQ(ours.count(entry.window), 0u) << entry.name;
}

TEST_F(SkinnableWindowsTest, ASkinRecoloursWhatTheWindowsDraw) {
    CHarmoriaDlg window;
    window.resize(1000, 700);
    window.show();
    Settle();
    ApplySkin(kKnownSkin);
    Settle();

    // The pane caption's background, and its text colour.
    CHarmoriaPane* pane = window.GetViewerPane();
    EXPECT_EQ(Pixel(pane, {1, 1}), QColor(0x60, 0x70, 0x80));
    EXPECT_EQ(pane->GetCtrlColor(CHarmoriaPane::COL_CaptionText), 0xA0B0C0u);
    auto* caption = pane->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(0xC0, 0xB0, 0xA0));

    // Every splitter's dividers.
    for (QSplitter* splitter : window.findChildren<QSplitter*>()) {
        QSplitterHandle* handle = splitter->handle(1);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(Pixel(handle, handle->rect().center()), QColor(0x40, 0x50, 0x60));
    }

    // The track list's title line, its emphasised part in the title colour.
    auto* trackWnd = window.findChild<CEnhTrackListWnd*>();
    ASSERT_NE(trackWnd, nullptr);
    trackWnd->SetTitle("Tracks: <s>12</s>");
    EXPECT_EQ(Pixel(trackWnd->TitleLabel(), {0, 0}), QColor(0x30, 0x40, 0x50));
    EXPECT_NE(trackWnd->TitleHtml().indexOf("#11AA22"), -1) << trackWnd->TitleHtml().toStdString();

    // The player bar's background where no control covers it.
    CStatusBarChDlg* bar = window.GetPlayerBar();
    const QImage barImage = bar->grab().toImage();
    EXPECT_EQ(barImage.pixelColor(barImage.width() - 1, barImage.height() - 1), QColor(0x20, 0x30, 0x40));
    EXPECT_EQ(bar->palette().color(QPalette::WindowText), QColor(0xF0, 0xE0, 0xD0));

    // The play list's empty area.
    CPlayListListCtrl* list = window.GetPlayList()->GetListCtrl();
    QWidget* viewport = list->viewport();
    EXPECT_EQ(Pixel(viewport, {viewport->width() - 2, viewport->height() - 2}), QColor(0x10, 0x20, 0x30));
}

TEST_F(SkinnableWindowsTest, UnskinnedWindowsKeepTheirLook) {
    // Without a skin the caption is drawn as it always was: in the style's "mid" colour.
    CHarmoriaPane plain(QStringLiteral("Plain"));
    plain.resize(200, 100);
    const QColor styleMid = plain.palette().color(QPalette::Mid);
    EXPECT_EQ(Pixel(&plain, {1, 1}).rgb(), styleMid.rgb());
    EXPECT_EQ(plain.GetCtrlColor(CHarmoriaPane::COL_CaptionBk), kNoColor);

    // A skin without a window's section leaves that window as it was (the window applies
    // the current skin when it opens, and again below).
    ApplySkin("[MiniPlayer]\nBk=#FF0000\n");
    CHarmoriaDlg window;
    window.resize(1000, 700);
    window.show();
    Settle();
    auto* trackWnd = window.findChild<CEnhTrackListWnd*>();
    ASSERT_NE(trackWnd, nullptr);
    trackWnd->SetTitle("Tracks: <s>12</s>");
    const QString titleBefore = trackWnd->TitleHtml();
    const QColor captionBefore = Pixel(window.GetViewerPane(), {1, 1});
    QSplitter* splitter = window.findChildren<QSplitter*>().value(0);
    ASSERT_NE(splitter, nullptr);
    const QImage handleBefore = splitter->handle(1)->grab().toImage();
    api->ApplySkinToAll();
    Settle();
    EXPECT_EQ(trackWnd->TitleHtml(), titleBefore);
    EXPECT_EQ(titleBefore, "Tracks: <b>12</b>");
    EXPECT_EQ(Pixel(window.GetViewerPane(), {1, 1}), captionBefore);
    EXPECT_EQ(splitter->handle(1)->grab().toImage(), handleBefore);
    EXPECT_TRUE(splitter->styleSheet().isEmpty());
}

TEST_F(SkinnableWindowsTest, TheDefaultSkinGivesItsOwnColours) {
    CHarmoriaDlg window;
    window.resize(1000, 700);
    window.show();
    Settle();
    SkinManager* skins = api->GetSkinManager();
    ASSERT_TRUE(skins->LoadSkin("Default"));
    api->ApplySkinToAll();
    Settle();
    EXPECT_EQ(Pixel(window.GetViewerPane(), {1, 1}), QColor(0x15, 0x11, 0x11));
    EXPECT_EQ(window.GetPlayerBar()->GetCtrlColor(CStatusBarChDlg::COL_Text), 0x3296FAu);
    auto* trackWnd = window.findChild<CEnhTrackListWnd*>();
    ASSERT_NE(trackWnd, nullptr);
    EXPECT_EQ(trackWnd->GetCtrlColor(CEnhTrackListWnd::COL_TextTitleSh), 0x646464u);
    QSplitter* splitter = window.findChildren<QSplitter*>().value(0);
    ASSERT_NE(splitter, nullptr);
    QSplitterHandle* handle = splitter->handle(1);
    EXPECT_EQ(Pixel(handle, handle->rect().center()), QColor(0xFA, 0x96, 0x32));
}

// The skin saved in the settings colours the main window when it opens, and the first
// start makes the "Default" skin in the home folder's skins folder.
TEST(SkinAtStart, TheSavedSkinColoursTheWindowAndDefaultIsMade) {
    App();
    const struct {
        const char* saved;    // General/Skin ("" none)
        QColor caption;       // the viewer pane's caption
    } cases[] = {{"Dark", QColor(0x60, 0x70, 0x80)}, {"", QColor(0x15, 0x11, 0x11)}};  // Default's own
    for (const auto& c : cases) {
        testsupport::TempDir home;
        std::string ini = "[General]\n";
        if (*c.saved) {
            ini += std::string("Skin=") + c.saved + "\n";
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.file("Skins/Dark"))));
            ASSERT_TRUE(testsupport::WriteFile(home.file("Skins/Dark/colors.ini"),
                                               std::string("[SkinDetails]\nName=Dark\n\n") + kKnownSkin));
        }
        ASSERT_TRUE(testsupport::WriteFile(home.file("harmoria.ini"), ini));
        PrgAPI::SetHomeFolder(home.path());
        PrgAPI::Instance();
        {
            CHarmoriaDlg window;
            window.resize(1000, 700);
            window.show();
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            EXPECT_EQ(window.GetViewerPane()->grab().toImage().pixelColor(1, 1), c.caption) << c.saved;
            // Without a saved skin the start looks for "Default" and makes it.
            if (!*c.saved) {
                EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(home.file("Skins/Default/Colors.ini"))));
            }
        }
        PrgAPI::DeleteInstance();
    }
}

TEST(SplitterColors, OnlyTheSetStatesAreStyled) {
    App();
    QSplitter splitter;
    SplitterColors colors(&splitter);
    EXPECT_STREQ(colors.GetCtrlColorName(0), "Normal");
    EXPECT_STREQ(colors.GetCtrlColorName(1), "Disabled");
    EXPECT_STREQ(colors.GetCtrlColorName(2), "Tracking");
    EXPECT_EQ(colors.GetCtrlColorName(3), nullptr);
    EXPECT_TRUE(colors.StyleSheet().isEmpty());
    colors.SetCtrlColor(SplitterColors::COL_Tracking, 0x32DDFF);
    EXPECT_EQ(splitter.styleSheet(), "QSplitter::handle:pressed { background-color: #FFDD32; }\n");
    colors.SetCtrlColor(7, 0x123456);  // outside the list: ignored
    EXPECT_EQ(colors.GetCtrlColor(7), 0u);
}
