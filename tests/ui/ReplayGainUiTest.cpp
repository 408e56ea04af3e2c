// The desktop's ReplayGain controls: the options group and the loudness scan of the
// track list, whose albums come from the library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "core/IniAppSettings.h"
#include "library/SQLManager.h"
#include "platform/taglib/TagLibTagger.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "support/TestSupport.h"
#include "ui/CLoudnessScanDlg.h"
#include "ui/COptionsSheet.h"
#include "ui/ProgramTest.h"
#include "ui/QuietUserInterface.h"

namespace {

// Runs on a fresh program home folder with every message answered OK. Tracks go into a library
// collection that points at the test's own media folder.
class ReplayGainUiTest : public uitest::ProgramTest<uitest::QuietUserInterface> {
protected:
    // Reads a key of the Player section straight from the settings file in the home folder, so the
    // tests see what reached disk. An absent key gives an empty string.
    std::string Stored(const char* key) {
        IniAppSettings ini;
        ini.Open(home.file("harmoria.ini"));
        std::string text;
        ini.ReadString("Player", key, text, "");
        return text;
    }
    // A track of the library in the album (0: none).
    FullTrackRecordSP AddTrack(const std::string& path, const std::string& album) {
        SQLManager* sql = api->GetSQLManager();
        // The collection is made on the first call only, and its ID is reused after that.
        if (collection == 0) {
            CollectionRecord c;
            c.name = "music";
            c.location = media.path();
            c.type = 1;
            EXPECT_TRUE(sql->AddCollectionRecord(c));
            collection = c.ID;
        }
        TagInfo tag;
        // The title is the file name after the last '/'. The album field counts only when an album
        // is given.
        tag.Title = path.substr(path.rfind('/') + 1);
        tag.Artist = "Band";
        tag.Album = album;
        tag.ValidFields = TIF_Title | TIF_Artist | (album.empty() ? 0u : unsigned(TIF_Album));
        EXPECT_GT(sql->AddNewTrackFromTagInfo(collection, path, tag), 0) << path;
        FullTrackRecordSP t;
        EXPECT_TRUE(sql->GetFullTrackRecordByLocation(path, collection, t)) << path;
        return t;
    }

    testsupport::TempDir media;
    int collection = 0;
};

TEST_F(ReplayGainUiTest, OptionsGroupStartsFromThePlayerAndOkAppliesAndKeepsTheMode) {
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    MediaPlayerEngine* engine = api->GetMediaPlayer()->GetEngine();
    // Mode 1 is set on the engine first, so the sheet must start from it with replayGain1 checked.
    engine->SetConfig(MECO_ReplayGainMode, 1);
    {
        COptionsSheet sheet;
        EXPECT_TRUE(sheet.findChild<QRadioButton*>("replayGain1")->isChecked());
        sheet.findChild<QRadioButton*>("replayGain2")->setChecked(true);
        sheet.findChild<QSlider*>("replayGainPreamp")->setValue(-35);
        // Accept applies mode and pre-amp to the engine and writes both, as text, to the settings
        // file.
        sheet.accept();
    }
    EXPECT_EQ(engine->GetConfig(MECO_ReplayGainMode), 2);
    EXPECT_EQ(engine->GetConfig(MECO_ReplayGainPreamp), -35);
    EXPECT_EQ(Stored("ReplayGain"), "2");
    EXPECT_EQ(Stored("ReplayGain pre-amp"), "-35");
    {
        COptionsSheet sheet;
        sheet.findChild<QRadioButton*>("replayGain0")->setChecked(true);
        // The sheet is rejected after a radio button was changed, so the engine must keep mode 2.
        sheet.reject();
    }
    EXPECT_EQ(engine->GetConfig(MECO_ReplayGainMode), 2) << "cancel changes nothing";
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST_F(ReplayGainUiTest, AlbumScanTakesEveryTrackOfTheAlbumAndTagsThemWithProgress) {
    const std::string a1 = media.file("a1.flac"), a2 = media.file("a2.flac"), b = media.file("b.flac");
    // a1 and a2 differ only in the last argument, by 6. The track gains read back must differ by
    // about 6 dB, with a2's gain the higher.
    ASSERT_TRUE(testsupport::MakeTone(a1, 1000, 2.0, -6.0));
    ASSERT_TRUE(testsupport::MakeTone(a2, 1000, 2.0, -12.0));
    ASSERT_TRUE(testsupport::MakeTone(b, 440, 2.0, -12.0));
    // a1 and a2 share album First; b is alone in Second.
    FullTrackRecordSP t1 = AddTrack(a1, "First"), t2 = AddTrack(a2, "First"), t3 = AddTrack(b, "Second");
    ASSERT_TRUE(t1 && t2 && t3);

    // One selected track of an album brings the whole album; tracks alone stay one group.
    using Groups = std::vector<std::vector<std::string>>;
    EXPECT_EQ(CLoudnessScanDlg::Groups(*api, {t1, t3}, true), (Groups{{a1, a2}, {b}}));
    EXPECT_EQ(CLoudnessScanDlg::Groups(*api, {t1, t3}, false), (Groups{{a1, b}}));

    // Selecting only t2 still scans both files of its album, so the bar's maximum is 2.
    CLoudnessScanDlg dlg(CLoudnessScanDlg::Groups(*api, {t2}, true), true);
    EXPECT_EQ(dlg.maximum(), 2);
    dlg.show();
    dlg.Start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!dlg.IsFinished() && std::chrono::steady_clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(dlg.IsFinished());
    EXPECT_EQ(dlg.value(), 2);
    EXPECT_EQ(dlg.Written(), 2u);
    EXPECT_EQ(dlg.Failed(), 0u);
    EXPECT_EQ(dlg.labelText(), QStringLiteral("2 of 2 files tagged."));
    EXPECT_TRUE(dlg.isVisible()) << "stays to show the result";

    TagLibTagger tagger;
    ReplayGainInfo i1, i2, i3;
    ASSERT_TRUE(tagger.ReadReplayGain(a1, i1));
    ASSERT_TRUE(tagger.ReadReplayGain(a2, i2));
    ASSERT_TRUE(tagger.ReadReplayGain(b, i3));
    // Both files must have a track and an album gain. The shared album gain lies between the two
    // track gains.
    ASSERT_TRUE(i1.albumGain && i2.albumGain && i1.trackGain && i2.trackGain);
    EXPECT_DOUBLE_EQ(*i1.albumGain, *i2.albumGain);
    EXPECT_NEAR(*i2.trackGain - *i1.trackGain, 6.0, 0.05);
    EXPECT_GT(*i1.albumGain, *i1.trackGain);
    EXPECT_LT(*i1.albumGain, *i2.trackGain);
    EXPECT_TRUE(i3.Empty()) << "the other album was not selected";

    // Cancelled at once: the dialog goes, the file is left untagged.
    const std::string longer = media.file("long.flac");
    ASSERT_TRUE(testsupport::MakeTone(longer, 440, 60.0, -12.0));
    CLoudnessScanDlg cancelled({{longer}}, false);
    cancelled.show();
    cancelled.Start();
    // The first push button found in the dialog is taken as its cancel button.
    QPushButton* cancel = cancelled.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    // The click comes right after Start, long before the 60 s file could be scanned.
    QTest::mouseClick(cancel, Qt::LeftButton);
    const auto until2 = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!cancelled.IsFinished() && std::chrono::steady_clock::now() < until2)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(cancelled.IsFinished());
    // A cancelled dialog hides itself instead of staying to show a result.
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.Written(), 0u);
    ReplayGainInfo none;
    ASSERT_TRUE(tagger.ReadReplayGain(longer, none));
    EXPECT_TRUE(none.Empty());
}

}  // namespace
