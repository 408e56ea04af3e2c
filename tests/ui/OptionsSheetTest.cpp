/*
 * Drives the options sheet and the related dialogs against a fresh program in each test. Each test
 * builds a COptionsSheet, either full or limited to one page, changes its widgets as a user would,
 * then calls accept() or reject(). It then checks the program's options, the ini file, the objects
 * that take the settings and the application messages sent. The fixture counts messages with a
 * registered MessageCounter and records mini-player updates through SheetUi. Stored and StoredText
 * reopen the ini file, so they see only what was really written. Option widgets are found by
 * object names made of "opt" and the option number.
 */
#include "appearance/ICtrlColors.h"
#include "appearance/LanguageManager.h"
#include "appearance/SkinManager.h"
#include "core/AppMessages.h"
#include "core/IniAppSettings.h"
#include "core/Receiver.h"
#include "app/AppUserInterface.h"
#include "app/HMCtrlStrings.h"
#include "app/HotKeyManager.h"
#include "app/PrgAPI.h"
#include "info/IInfoProvider.h"
#include "info/InfoProviderFactory.h"
#include "support/TestSupport.h"
#include "tracking/LastFMServices.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "ui/CAboutDlg.h"
#include "ui/CLanguagesPage.h"
#include "ui/CLastFMDlg.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/COptionsSheet.h"
#include "ui/CSkinsPage.h"
#include "ui/DesktopNotifier.h"
#include "ui/ProgramTest.h"
#include "ui/QuietUserInterface.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <map>
#include <sys/stat.h>

namespace {
// Records each argument passed to UpdateMiniPlayer, in order, so tests check both whether and how
// the mini player was updated.
class SheetUi : public uitest::QuietUserInterface {
public:
    std::vector<bool> miniPlayer;
    void UpdateMiniPlayer(bool show) override { miniPlayer.push_back(show); }
};

// operator[] inserts a zero count for an unseen id, so a test that wants no messages at all has to
// check empty() before any lookup.
class MessageCounter : public Receiver {
public:
    std::map<int, int> count;
    void OnMessage(int msg, std::intptr_t, std::intptr_t) override { ++count[msg]; }
};

// A window that shows translated texts: what it shows after the language changed.
class TextWindow : public HMCtrlStrings {
public:
    // Holds string 151 as of the last ReloadStrings, and stays empty until the first reload.
    std::string shown;
    void ReloadStrings() override { shown = PrgAPI::Instance()->GetString(151); }
};

// A skinnable window with one colour, "Bk".
class ColorWindow : public ICtrlColors {
public:
    CtrlColor bk = 0;
    // Only index 0 ("Bk") is stored; other indexes are ignored on set and read back as 0, and
    // names past index 0 are nullptr.
    void SetCtrlColor(int index, CtrlColor color) override {
        if (index == 0) bk = color;
    }
    CtrlColor GetCtrlColor(int index) const override { return index == 0 ? bk : 0; }
    const char* GetCtrlColorName(int index) const override { return index == 0 ? "Bk" : nullptr; }
};

class OptionsSheetTest : public uitest::ProgramTest<SheetUi> {
protected:
    // The receiver is registered only after the base class has set up the program, and removed
    // before the base class tears it down.
    void SetUp() override {
        ProgramTest::SetUp();
        api->RegisterReceiver(&messages);
    }
    void TearDown() override {
        api->UnregisterReceiver(&messages);
        ProgramTest::TearDown();
    }
    // The stored value of an option row, or "-" when the file does not have it.
    std::string Stored(int option) {
        IniAppSettings ini;
        ini.Open(home.file("harmoria.ini"));
        const OptionRow* row = OptionTable::Row(option);
        std::string text;
        // A missing key makes ReadString return false, so "-" tells "not written" apart from any
        // stored text.
        return ini.ReadString(row->section, row->key, text, "") ? text : "-";
    }
    // Unlike Stored, a missing key and an empty value both give "", which the key checks below
    // rely on.
    std::string StoredText(const char* section, const char* key) {
        IniAppSettings ini;
        ini.Open(home.file("harmoria.ini"));
        std::string text;
        ini.ReadString(section, key, text, "");
        return text;
    }
    template <class W>
    W* Control(QWidget* in, int option) {
        // A missing widget is reported with the option number, and the EXPECT does not stop the
        // test.
        W* w = in->findChild<W*>(QStringLiteral("opt%1").arg(option));
        EXPECT_NE(w, nullptr) << option;
        return w;
    }

    MessageCounter messages;
};
}  // namespace

TEST_F(OptionsSheetTest, PagesInOrder) {
    COptionsSheet sheet;
    const QStringList titles = sheet.PageTitles();
    const QStringList fixedBefore = {"Main Options", "Mini Player", "Tree View", "Special Info", "Information Retrieval"};
    const QStringList fixedAfter = {"Media Player", "Global Hotkeys", "Tagging", "Scrobbling", "Language", "Skin"};
    // Five fixed pages come first and six fixed pages come last; the provider pages in between
    // must number at least one and carry the "Information Retrieval::" prefix.
    ASSERT_GT(titles.size(), fixedBefore.size() + fixedAfter.size());
    EXPECT_EQ(titles.mid(0, fixedBefore.size()), fixedBefore);
    EXPECT_EQ(titles.mid(titles.size() - fixedAfter.size()), fixedAfter);
    const QStringList providers =
        titles.mid(fixedBefore.size(), titles.size() - fixedBefore.size() - fixedAfter.size());
    EXPECT_TRUE(providers.contains("Information Retrieval::LastFM")) << providers.join(", ").toStdString();
    for (const QString& t : providers) EXPECT_TRUE(t.startsWith("Information Retrieval::")) << t.toStdString();
    EXPECT_NE(sheet.Page("Global Hotkeys")->findChild<QKeySequenceEdit*>("hotKey101"), nullptr);

    // The single-page modes show just that page and take its title for the window.
    COptionsSheet skin(nullptr, COptionsSheet::SkinOnly), language(nullptr, COptionsSheet::LanguageOnly);
    EXPECT_EQ(skin.PageTitles(), QStringList{"Skin"});
    EXPECT_EQ(skin.windowTitle(), "Skin");
    EXPECT_EQ(language.PageTitles(), QStringList{"Language"});
    EXPECT_EQ(language.windowTitle(), "Language");
}

TEST_F(OptionsSheetTest, HotKeysPageShowsTheKeysAndOkAppliesThem) {
    HotKeyManager* hotKeys = api->GetHotKeyManager();
    // Control+Alt+P must show in the key editor as the same combination; an unassigned key such as
    // hotKey102 shows an empty sequence.
    const int ctrlAltP = HotKeyManager::MakeKey('P', HotKeyManager::MOD_Control | HotKeyManager::MOD_Alt);
    hotKeys->SetHotKey(HotKeyManager::HK_Play, ctrlAltP);
    hotKeys->SetMultimediaKeys(true);
    COptionsSheet sheet;
    QWidget* page = sheet.Page("Global Hotkeys");
    auto* play = page->findChild<QKeySequenceEdit*>("hotKey101");
    auto* next = page->findChild<QKeySequenceEdit*>("hotKey104");
    ASSERT_TRUE(play && next);
    EXPECT_EQ(play->keySequence(), QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_P));
    EXPECT_TRUE(page->findChild<QKeySequenceEdit*>("hotKey102")->keySequence().isEmpty());

    // A cleared editor stores key 0. Shift+F5 is stored as MakeKey(0x74, MOD_Shift), and the
    // multimedia box goes both to the manager and to the option.
    play->clear();
    next->setKeySequence(QKeySequence(Qt::ShiftModifier | Qt::Key_F5));
    Control<QCheckBox>(page, OPT_GEN_UseMultimediaHotKeys)->setChecked(false);
    sheet.accept();
    EXPECT_EQ(hotKeys->GetHotKey(HotKeyManager::HK_Play), 0);
    EXPECT_EQ(hotKeys->GetHotKey(HotKeyManager::HK_Next), HotKeyManager::MakeKey(0x74, HotKeyManager::MOD_Shift));
    EXPECT_FALSE(hotKeys->UsesMultimediaKeys());
    EXPECT_EQ(api->GetOption(OPT_GEN_UseMultimediaHotKeys), 0);
}

TEST_F(OptionsSheetTest, PagesShowTheStoredValues) {
    const int checks[] = {OPT_GEN_Debugging, OPT_GEN_LastFMScrobbler, OPT_GEN_MinimizeToTray, OPT_MP_Tooltips,
                          OPT_TREE_ItemGrouping, OPT_IC_ShowComments, OPT_IC_ShowAlbumPicture, OPT_VP_SyncWithPlayer,
                          OPT_PL_AutoPlay, OPT_PL_RememberTime, OPT_PL_Crossfade, OPT_TAG_Enabled, OPT_TAG_WriteRating};
    // Each check box option is flipped from its current value, so the sheet cannot pass by showing
    // defaults.
    for (int o : checks) api->SetOption(o, api->GetOption(o) ? 0 : 1);
    const std::pair<int, int> spins[] = {{OPT_GEN_NewTracksDays, 12}, {OPT_GEN_AutoUpdateDBDelay, 77},
                                         {OPT_MP_MaxSize, 300}, {OPT_TREE_MinNumTracks, 7}};
    for (auto [o, v] : spins) api->SetOption(o, v);
    api->SetOption(OPT_MP_Transparency, 99);
    api->SetOption(OPT_PL_End, 4500);
    api->SetOption(OPT_TAG_AutoReadDepth, 35);
    api->SetOption(OPT_MP_Behaviour, 2);
    api->SetOption(OPT_PL_PlayControl, 1);
    api->SetOption(OPT_IM_ActivationDelay, 9);
    api->SetOption(OPT_IM_AutoDlArtistPicture, 0);  // option 37: the "Artist picture" box

    COptionsSheet sheet;
    for (int o : checks) EXPECT_EQ(Control<QCheckBox>(&sheet, o)->isChecked(), api->GetOption(o) != 0) << o;
    for (auto [o, v] : spins) EXPECT_EQ(Control<QSpinBox>(&sheet, o)->value(), v) << o;
    EXPECT_EQ(Control<QSlider>(&sheet, OPT_MP_Transparency)->value(), 99);
    EXPECT_EQ(Control<QSlider>(&sheet, OPT_PL_End)->value(), 4500);
    // The depth slider counts in steps of five: stored depth 35 shows at position 7, and position
    // 4 is saved as 20 in the next test.
    EXPECT_EQ(Control<QSlider>(&sheet, OPT_TAG_AutoReadDepth)->value(), 7) << "depth 35 = position 7";
    // Radio groups are named after the option with the chosen value appended, here 2 for behaviour
    // and 1 for play control.
    EXPECT_TRUE(sheet.findChild<QRadioButton*>("behaviour2")->isChecked());
    EXPECT_TRUE(sheet.findChild<QRadioButton*>("playControl1")->isChecked());
    EXPECT_EQ(Control<QLineEdit>(&sheet, OPT_IM_ActivationDelay)->text(), "9");
    QCheckBox* artistPicture = Control<QCheckBox>(&sheet, OPT_IM_AutoDlArtistPicture);
    EXPECT_EQ(artistPicture->text(), "Artist picture");
    EXPECT_FALSE(artistPicture->isChecked());
}

TEST_F(OptionsSheetTest, OkWritesOnlyWhatChangedAndTellsThePlayerAndMiniPlayer) {
    COptionsSheet sheet;
    Control<QCheckBox>(&sheet, OPT_GEN_MinimizeToTray)->toggle();
    Control<QCheckBox>(&sheet, OPT_TAG_WriteLyrics)->toggle();
    sheet.findChild<QRadioButton*>("playControl2")->setChecked(true);
    Control<QSlider>(&sheet, OPT_MP_Transparency)->setValue(200);
    Control<QSlider>(&sheet, OPT_TAG_ManualReadDepth)->setValue(4);
    // Changed and changed back: not written.
    Control<QSpinBox>(&sheet, OPT_GEN_NewTracksDays)->setValue(5);
    Control<QSpinBox>(&sheet, OPT_GEN_NewTracksDays)->setValue(30);
    const std::string daysBefore = Stored(OPT_GEN_NewTracksDays);
    sheet.accept();

    const std::map<int, int> expected = {{OPT_GEN_MinimizeToTray, 0}, {OPT_TAG_WriteLyrics, 0}, {OPT_PL_PlayControl, 2},
                                         {OPT_MP_Transparency, 200}, {OPT_TAG_ManualReadDepth, 20}};
    for (auto [o, v] : expected) {
        EXPECT_EQ(api->GetOption(o), v) << o;
        EXPECT_EQ(Stored(o), std::to_string(v)) << o;
    }
    // LastResult lists exactly the five options that differ from what the sheet loaded.
    EXPECT_EQ(sheet.LastResult().changed.size(), expected.size());
    EXPECT_EQ(Stored(OPT_GEN_NewTracksDays), daysBefore);
    // One accept sends a single AMSG_PlayerSettingsChanged, and the mini player gets one update
    // with false.
    EXPECT_EQ(messages.count[AMSG_PlayerSettingsChanged], 1);
    EXPECT_EQ(ui.miniPlayer, std::vector<bool>{false}) << "the mini player took its options";
}

TEST_F(OptionsSheetTest, MediaPlayerPageWorksOnThePlayersOwnSettings) {
    setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
    MediaPlayer* player = api->GetMediaPlayer();
    // The user changed them since the start; the table learns them only at exit.
    player->GetPlayList()->SetMode(1);
    player->GetEngine()->SetConfig(MECO_FadeEnd, 2000);
    // Clears messages sent while setting up, so the count below comes only from accept().
    messages.count.clear();
    {
        COptionsSheet sheet;
        EXPECT_TRUE(sheet.findChild<QRadioButton*>("playControl1")->isChecked());
        EXPECT_EQ(Control<QSlider>(&sheet, OPT_PL_End)->value(), 2000);
        Control<QSlider>(&sheet, OPT_PL_End)->setValue(6000);
        sheet.accept();
        // The unchanged mode is not rewritten, so the play list keeps mode 1 while the engine
        // takes the new fade.
        EXPECT_EQ(sheet.LastResult().changed, std::vector<int>{OPT_PL_End}) << "the mode was not touched";
    }
    EXPECT_EQ(player->GetEngine()->GetConfig(MECO_FadeEnd), 6000);
    EXPECT_EQ(player->GetPlayList()->GetMode(), 1);
    EXPECT_EQ(messages.count[AMSG_PlayerSettingsChanged], 1);
    unsetenv("HARMORIA_AUDIO_OUTPUT");
}

TEST_F(OptionsSheetTest, TheSectionTreeTakesItsChangedSettings) {
    ASSERT_NE(api->GetSQLManager(), nullptr);
    QWidget main;
    // The tree and the sheet share the same parent widget; the tree starts with at least 3 tracks
    // per group, read from the options.
    auto* tree = new CMainTreeCtrl(api->GetSQLManager(), api, &main);
    tree->LoadOptions(*api);
    EXPECT_EQ(tree->Tree().GetMinTracks(), 3);
    {
        COptionsSheet sheet(&main);
        Control<QCheckBox>(&sheet, OPT_TREE_ItemGrouping)->setChecked(true);
        Control<QSpinBox>(&sheet, OPT_TREE_MinNumTracks)->setValue(9);
        sheet.accept();
    }
    // After accept() the open tree already uses the new grouping and minimum.
    EXPECT_TRUE(tree->Tree().GetItemGrouping());
    EXPECT_EQ(tree->Tree().GetMinTracks(), 9);
    // What the tree stores at exit is what the page chose.
    tree->SaveOptions(*api);
    EXPECT_EQ(api->GetOption(OPT_TREE_MinNumTracks), 9);
}

TEST_F(OptionsSheetTest, DesktopNotificationsAreOffUntilTheBoxIsTicked) {
    {
        COptionsSheet sheet;
        auto* box = sheet.findChild<QCheckBox*>("desktopNotifications");
        ASSERT_NE(box, nullptr);
        // The box starts unticked; after accept() the setting reads as enabled and a new sheet
        // shows the box ticked.
        EXPECT_FALSE(box->isChecked());
        box->setChecked(true);
        sheet.accept();
    }
    EXPECT_TRUE(DesktopNotifier::IsEnabled(api->GetAppSettings()));
    COptionsSheet again;
    EXPECT_TRUE(again.findChild<QCheckBox*>("desktopNotifications")->isChecked());
}

TEST_F(OptionsSheetTest, CancelWritesNothing) {
    // The whole file is read before and after, so any write at all, even of unchanged values,
    // would show.
    const std::string before = testsupport::ReadFile(home.file("harmoria.ini"));
    {
        COptionsSheet sheet;
        Control<QCheckBox>(&sheet, OPT_GEN_History)->toggle();
        sheet.findChild<QRadioButton*>("playControl0")->setChecked(true);
        Control<QLineEdit>(&sheet, OPT_IM_ActivationDelay)->setText("30");
        sheet.reject();
    }
    // After reject() the options keep their starting values (1, 3, 3), and no message or
    // mini-player update goes out.
    EXPECT_EQ(api->GetOption(OPT_GEN_History), 1);
    EXPECT_EQ(api->GetOption(OPT_PL_PlayControl), 3);
    EXPECT_EQ(api->GetOption(OPT_IM_ActivationDelay), 3);
    EXPECT_EQ(testsupport::ReadFile(home.file("harmoria.ini")), before);
    EXPECT_TRUE(messages.count.empty());
    EXPECT_TRUE(ui.miniPlayer.empty());
}

TEST_F(OptionsSheetTest, InformationRetrievalPageKeepsTheDelayInRangeAndTheCrosswiseKeys) {
    // The delay is kept within 1 to 60. "0" and "" become 1, "61" and a number too large for an
    // int become 60, and "12" stays 12. Each case uses a new sheet.
    const std::pair<const char*, int> delays[] = {{"0", 1}, {"", 1}, {"61", 60}, {"99999999999999999", 60}, {"12", 12}};
    for (auto [text, value] : delays) {
        COptionsSheet sheet;
        Control<QLineEdit>(&sheet, OPT_IM_ActivationDelay)->setText(text);
        sheet.accept();
        EXPECT_EQ(api->GetOption(OPT_IM_ActivationDelay), value) << text;
    }
    COptionsSheet sheet;
    Control<QCheckBox>(&sheet, OPT_IM_AutoDlArtistPicture)->setChecked(false);
    sheet.accept();
    EXPECT_EQ(api->GetOption(OPT_IM_AutoDlArtistPicture), 0);
    // The artist picture switch is saved under the key "Album picture", and the "Artist picture"
    // key stays unwritten.
    EXPECT_EQ(StoredText("InfoManager", "Album picture"), "0") << "the artist picture switch's key";
    EXPECT_EQ(StoredText("InfoManager", "Artist picture"), "");
}

TEST_F(OptionsSheetTest, ProviderPageWritesTheProvidersSetting) {
    COptionsSheet sheet;
    QWidget* page = sheet.Page("Information Retrieval::LastFM");
    ASSERT_NE(page, nullptr);
    auto* language = page->findChild<QComboBox*>("setting0");
    ASSERT_NE(language, nullptr);
    ASSERT_GT(language->count(), 1);
    // Picks an index other than the current one (2 if 1 is current, else 1), so accept() sees a
    // real change.
    const int chosen = language->currentIndex() == 1 ? 2 : 1;
    language->setCurrentIndex(chosen);
    sheet.accept();

    IInfoProvider* lastFM = nullptr;
    InfoProviderFactory* factory = api->GetInfoProviderFactory();
    // Providers are searched by position until GetProvider returns null, and the match is made on
    // the unique id.
    for (int i = 0; IInfoProvider* p = factory->GetProvider(i); ++i)
        if (std::string(p->GetModuleInfo(IPI_UniqueID)) == "LAFM") lastFM = p;
    ASSERT_NE(lastFM, nullptr);
    EXPECT_EQ(lastFM->GetIntSetting(0), chosen);
    EXPECT_EQ(StoredText("LastFM", "Language"), std::to_string(chosen));
}

TEST_F(OptionsSheetTest, ChoosingASkinAppliesIt) {
    ColorWindow window;
    api->RegisterSkinnable(&window, "MiniPlayer");
    api->GetSkinManager();  // makes the skins folder
    const std::string blue = home.file("Skins/Blue");
    ASSERT_EQ(mkdir(blue.c_str(), 0755), 0);
    // The skin's folder is Blue and its display name is Deep Blue; the author contains angle
    // brackets to check escaping in the details text.
    ASSERT_TRUE(testsupport::WriteFile(blue + "/colors.ini",
                                       "[SkinDetails]\nName=Deep Blue\nAuthor=<me>\n\n[MiniPlayer]\nBk=#0000FF\n"));
    {
        COptionsSheet sheet(nullptr, COptionsSheet::SkinOnly);
        auto* list = sheet.findChild<QComboBox*>("skins");
        const int index = list->findText("Deep Blue");
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        // The details text escapes the author's angle brackets as HTML entities.
        EXPECT_NE(sheet.SkinsPage()->Model().GetSelectedDetails().find("&lt;me&gt;"), std::string::npos);
        sheet.accept();
    }
    // The current skin and the stored setting use the folder name, not the display name.
    EXPECT_EQ(api->GetSkinManager()->GetCurrentSkinName(), "Blue");
    // The colour written as #0000FF reaches the registered window as 0xFF0000.
    EXPECT_EQ(window.bk, 0xFF0000u) << "blue, red in the lowest byte";
    EXPECT_EQ(StoredText("General", "Skin"), "Blue");
    api->UnregisterSkinnable(&window);
}

TEST_F(OptionsSheetTest, ChoosingALanguageMakesItCurrentAndWindowsReload) {
    const std::string langs = home.file("Langs");
    ASSERT_EQ(mkdir(langs.c_str(), 0755), 0);
    // A minimal language file gives a name, a localized name and one translated text, number 151.
    ASSERT_TRUE(testsupport::WriteFile(langs + "/Greek.lng", "@NAME=Greek\r\n@LOCALIZEDNAME=Ellinika\r\n151=Epiloges\r\n"));
    TextWindow window;
    COptionsSheet sheet(nullptr, COptionsSheet::LanguageOnly);
    auto* list = sheet.findChild<QListWidget*>("languages");
    // Row 0 is the built-in language, and it is current while no other language has been chosen.
    EXPECT_EQ(list->currentRow(), 0) << "the built-in language is current";
    // Each list entry is shown as "Name (LocalizedName)".
    const auto found = list->findItems("Greek (Ellinika)", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found[0]);
    LanguagesPageModel& model = sheet.LanguagesPage()->Model();
    EXPECT_NE(model.GetSelectedDetails().find("Translated"), std::string::npos);
    EXPECT_EQ(model.TemplateIncludeIndex(), list->currentRow());
    sheet.accept();

    // The window was never registered by hand, yet it shows the new text, so creating it is enough
    // for it to be reloaded.
    EXPECT_EQ(window.shown, "Epiloges");
    EXPECT_EQ(api->GetString(151), "Epiloges");
    EXPECT_EQ(StoredText("General", "Language"), langs + "/Greek.lng");

    // Back to the built-in language.
    COptionsSheet again(nullptr, COptionsSheet::LanguageOnly);
    again.findChild<QListWidget*>("languages")->setCurrentRow(0);
    again.accept();
    EXPECT_EQ(window.shown, "Options");
    // Going back to row 0 stores "@RES@" instead of a file path, and the window shows the built-in
    // "Options".
    EXPECT_EQ(StoredText("General", "Language"), "@RES@");
}

TEST_F(OptionsSheetTest, TemplateButtonWritesTheChosenFile) {
    COptionsSheet sheet(nullptr, COptionsSheet::LanguageOnly);
    const std::string path = home.file("Mine.lng");
    // The save dialog is answered as the user would.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    sheet.findChild<QPushButton*>("createTemplate")->click();
    const std::string text = testsupport::ReadFile(path);
    ASSERT_GT(text.size(), 2u);
    // The file must start with these two marker bytes.
    EXPECT_EQ(text.substr(0, 2), "\xFF\xFE");
    // The needle spells "#151=" with a zero byte after each character, the form a commented
    // built-in text takes in this file.
    const std::string needle = std::string("#\0" "1\0" "5\0" "1\0" "=\0", 10);
    EXPECT_NE(text.find(needle), std::string::npos) << "a commented built-in text";
}

TEST_F(OptionsSheetTest, LastFMAccountKeepsOrReplacesTheDigest) {
    LastFMServices* lfm = api->GetLastFMServices();
    lfm->SetUser("someone");
    lfm->SetPassword(LastFMServices::PasswordDigest("old"));
    {
        CLastFMDlg dlg;
        EXPECT_EQ(dlg.findChild<QLineEdit*>("user")->text(), "someone");
        // The password field shows "******" in place of the stored digest.
        EXPECT_EQ(dlg.findChild<QLineEdit*>("password")->text(), "******");
        dlg.findChild<QLineEdit*>("user")->setText("other");
        // An untouched password field keeps the old digest; only the user name is replaced and
        // saved.
        dlg.accept();
    }
    EXPECT_EQ(lfm->GetUser(), "other");
    EXPECT_EQ(lfm->GetPassword(), LastFMServices::PasswordDigest("old"));
    EXPECT_EQ(StoredText("LastFM", "User"), "other");
    {
        CLastFMDlg dlg;
        // Typing a new password replaces the stored value with the digest of that text.
        dlg.findChild<QLineEdit*>("password")->setText("new");
        dlg.accept();
    }
    EXPECT_EQ(lfm->GetPassword(), LastFMServices::PasswordDigest("new"));
}

TEST_F(OptionsSheetTest, AboutShowsNameBuildAndFolders) {
    CAboutDlg about;
    const QString all = about.Lines().join("\n");
    // The first line is the program name; the other lines must include the build number and the
    // home folder.
    EXPECT_TRUE(about.Lines().value(0) == "Harmoria");
    EXPECT_TRUE(all.contains(QStringLiteral("Build %1").arg(PrgAPI::GetBuildNumber())));
    EXPECT_TRUE(all.contains(QString::fromStdString(home.path())));
}
