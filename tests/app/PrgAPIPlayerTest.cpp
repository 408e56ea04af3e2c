// The media player as the application makes it: restored from the last session and the
// command line, saved at shut-down.
#include "core/IniFile.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "support/TestSupport.h"
#include "tagging/EnhTagLibTagger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Each test gets a fresh home folder, so PrgAPI starts as on a first run unless the test writes
// harmoria.ini or lasttracks.m3u there before calling Instance; the tone files sit in one folder
// shared by the whole suite.
class PrgAPIPlayer : public ::testing::Test {
protected:
    // Runs once before the first test and makes three 3-second tones at different pitches, so the
    // engine has real files to open and measure; files a test adds to this folder stay there for
    // later tests.
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::MakeTone(media.file("one.ogg"), 440, 3.0));
        ASSERT_TRUE(testsupport::MakeTone(media.file("two.ogg"), 660, 3.0));
        ASSERT_TRUE(testsupport::MakeTone(media.file("three.ogg"), 880, 3.0));
    }
    // Both must be in place before the test's first PrgAPI::Instance call, which reads the
    // environment and the home folder while it builds the player.
    void SetUp() override {
        setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
        PrgAPI::SetHomeFolder(home.path());
    }
    // Deleting the instance first runs its shut-down save into this test's home folder; the
    // command line is emptied so the next test's Instance does not pick up these arguments.
    void TearDown() override {
        PrgAPI::DeleteInstance();
        PrgAPI::SetCommandLine({});
        unsetenv("HARMORIA_AUDIO_OUTPUT");
    }
    std::string Setting(const char* key) {
        IniFile ini(home.file("harmoria.ini"));
        ini.Load();
        std::string v;
        return ini.GetValue("Player", key, v) ? v : "<none>";
    }

    static TempDir media;
    TempDir home;
};
// The static folder is defined once and lasts until the program ends, outliving every test.
TempDir PrgAPIPlayer::media;

}  // namespace

TEST_F(PrgAPIPlayer, RestoresTheLastSessionAndTheCommandLineThenSavesIt) {
    const std::string one = media.file("one.ogg"), two = media.file("two.ogg"), three = media.file("three.ogg");
    // Only the first entry has an #EXTINF line; its "A - One" gives the artist and the title "One"
    // checked below.
    ASSERT_TRUE(WriteFile(home.file("lasttracks.m3u"), "#EXTM3U\n#EXTINF:3,A - One\n" + one + "\n" + two + "\n"));
    // Traced through the checks below: Play Control 2 comes back as PLM_Loop, LastTrackIndex 1
    // opens the second saved item, Remember Time with LastTime 1 seeks it to about one second, and
    // EQ3 70 sets equalizer band 3.
    ASSERT_TRUE(WriteFile(home.file("harmoria.ini"),
                          "[Player]\nPlay Control=2\nVolume=40\nLastTrackIndex=1\nRemember Time=1\nLastTime=1\n"
                          "Equalizer=2\nEQ3=70\n"));
    // With "-q" the file argument is enqueued behind the restored list instead of played;
    // "--verbose" is not a location and adds no item.
    PrgAPI::SetCommandLine({"--verbose", "-q", three});
    PrgAPI* api = PrgAPI::Instance();
    // The player is made on the first GetMediaPlayer call, and the same object is handed back
    // after that.
    EXPECT_FALSE(api->HasMediaPlayer());
    MediaPlayer* player = api->GetMediaPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(api->GetMediaPlayer(), player);
    MediaPlayList* list = player->GetPlayList();
    MediaPlayerEngine* engine = player->GetEngine();
    // The saved list comes first, the enqueued argument after it.
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetLocation(0), one);
    EXPECT_EQ(list->GetItemText(PLT_Title, 0), "One");
    EXPECT_EQ(list->GetLocation(2), three);
    EXPECT_EQ(list->GetMode(), PLM_Loop);
    EXPECT_EQ(list->GetPos(), 1);
    EXPECT_EQ(engine->GetLocation(), two);
    EXPECT_NEAR(engine->GetMediaPos(), 1.0, 0.05);
    // Restoring the session opens track two without starting it.
    EXPECT_NE(engine->GetPlayState(), PS_Playing) << "no auto play";
    EXPECT_EQ(engine->GetVolume(), 40);
    EXPECT_EQ(engine->GetConfig(MECO_EqualizerBandStart + 3), 70);

    // Each change shows in the saved settings: shuffle is saved as Play Control 1, the opened
    // track as LastTrackIndex 2 and the volume as 55.
    list->SetMode(PLM_Shuffle);
    player->OpenTrack(2);
    engine->SetVolume(55);
    PrgAPI::DeleteInstance();
    // Items that came without #EXTINF are written with a zero duration and an empty artist and
    // title; the first item keeps the line it was read with.
    EXPECT_EQ(ReadFile(home.file("lasttracks.m3u")),
              "#EXTM3U\n#EXTINF:3,A - One\n" + one + "\n#EXTINF:0, - \n" + two + "\n#EXTINF:0, - \n" + three + "\n");
    EXPECT_EQ(Setting("Play Control"), "1");
    EXPECT_EQ(Setting("LastTrackIndex"), "2");
    EXPECT_EQ(Setting("Volume"), "55");
    EXPECT_EQ(Setting("EQ3"), "70");

    // An empty list leaves no file behind; the first argument plays at once.
    PrgAPI::SetCommandLine({one});
    // This start reads the three items saved above and appends the argument, giving four; without
    // "-q" the first argument plays at once.
    api = PrgAPI::Instance();
    player = api->GetMediaPlayer();
    EXPECT_EQ(player->GetEngine()->GetPlayState(), PS_Playing) << "not interrupted by the last session's track";
    EXPECT_EQ(player->GetPlayList()->GetLocation(player->GetPlayList()->GetPos()), one);
    EXPECT_EQ(player->GetPlayList()->GetCount(), 4);
    // With the list emptied, the shut-down save leaves no lasttracks.m3u, as the access check
    // confirms.
    player->GetPlayList()->Clear();
    PrgAPI::DeleteInstance();
    EXPECT_NE(access(home.file("lasttracks.m3u").c_str(), F_OK), 0);
}

TEST_F(PrgAPIPlayer, APlayThatCountsReachesTheHistoryWithTheListItemsNames) {
    const std::string one = media.file("one.ogg");
    // The history is looked up by the artist and title on this #EXTINF line, so a hit shows that
    // the list item's names reached it.
    ASSERT_TRUE(WriteFile(home.file("lasttracks.m3u"), "#EXTM3U\n#EXTINF:3,Band - Song\n" + one + "\n"));
    PrgAPI* api = PrgAPI::Instance();
    MediaPlayer* player = api->GetMediaPlayer();
    MediaPlayerEngine* engine = player->GetEngine();
    player->Start();
    ASSERT_EQ(engine->GetPlayState(), PS_Playing);
    // The history looks once a second; here the positions are set for it.
    for (double at : {0.0, 0.1, 0.75, 2.55}) {
        engine->SetMediaPos(at);
        api->HistoryTick();
    }
    TrackHistoryStats stats;
    ASSERT_TRUE(api->GetSQLManager()->GetTrackHistoryStats("Band", "Song", nullptr, nullptr, stats));
    EXPECT_EQ(stats.hits, 1);
    // A further tick for the same play adds no second hit.
    api->HistoryTick();
    ASSERT_TRUE(api->GetSQLManager()->GetTrackHistoryStats("Band", "Song", nullptr, nullptr, stats));
    EXPECT_EQ(stats.hits, 1) << "counted once";
}

// A file from outside the library shows its own tags in the play list (and so in every
// window that names the playing item), the library's record when it has one.
TEST_F(PrgAPIPlayer, AFileOutsideTheLibraryShowsItsOwnTags) {
    // The file lies in the collection's folder but is never added as a track, so the library has
    // no record for it.
    const std::string outside = media.file("outside.ogg");
    ASSERT_TRUE(testsupport::MakeTone(outside, 440, 2.0));
    TagInfo tag;
    tag.Title = "Noon";
    tag.Artist = "Outsider";
    tag.Album = "Elsewhere";
    tag.ValidFields = TIF_Title | TIF_Artist | TIF_Album;
    ASSERT_NE(EnhTagLibTagger().Write(outside, tag), 0u);
    PrgAPI* api = PrgAPI::Instance();
    SQLManager* sql = api->GetSQLManager();
    CollectionRecord c;
    c.location = media.path();
    c.type = 1;
    // A collection over the media folder, holding one.ogg as a track whose library title differs
    // from anything in the file.
    ASSERT_TRUE(sql->AddCollectionRecord(c));
    TagInfo libraryTag;
    libraryTag.Title = "Library Title";
    libraryTag.ValidFields = TIF_Title;
    ASSERT_GT(sql->AddNewTrackFromTagInfo(c.ID, media.file("one.ogg"), libraryTag), 0);
    MediaPlayList* list = api->GetMediaPlayer()->GetPlayList();
    // Emptied first, so the three inserts below take indices 0, 1 and 2.
    list->Clear();
    ASSERT_TRUE(list->InsertLocation(outside, 0));
    ASSERT_TRUE(list->InsertLocation(media.file("one.ogg"), 1));
    ASSERT_TRUE(list->InsertLocation(media.file("missing.ogg"), 2));
    EXPECT_EQ(list->GetItemText(PLT_Title, 0), "Noon");
    EXPECT_EQ(list->GetItemText(PLT_Artist, 0), "Outsider");
    EXPECT_EQ(list->GetItemText(PLT_Album, 0), "Elsewhere");
    // The tone is 2 seconds long; any value from 1 to 3 passes.
    EXPECT_NEAR(list->GetItemNumber(PLN_Duration, 0), 2, 1);
    EXPECT_EQ(list->GetItemText(PLT_Title, 1), "Library Title");
    EXPECT_EQ(list->GetItemText(PLT_Title, 2), "") << "no file: nothing to read";
    ASSERT_TRUE(list->GetFullTrack(0));
    // An ID of zero or less marks the item as not matched to a library track.
    EXPECT_LE(list->GetFullTrack(0)->track.ID, 0) << "not taken for a library track";
}

// An item that came with its names (an M3U list's "#EXTINF") keeps them; the file fills
// only what is missing.
TEST_F(PrgAPIPlayer, AListsOwnNamesStayOverTheFilesTags) {
    const std::string outside = media.file("listed.ogg");
    ASSERT_TRUE(testsupport::MakeTone(outside, 440, 2.0));
    TagInfo tag;
    tag.Title = "File Title";
    tag.Album = "File Album";
    tag.ValidFields = TIF_Title | TIF_Album;
    ASSERT_NE(EnhTagLibTagger().Write(outside, tag), 0u);
    // The list gives the artist and title; the file's own tags add only the album.
    ASSERT_TRUE(WriteFile(home.file("lasttracks.m3u"), "#EXTM3U\n#EXTINF:2,List Artist - List Title\n" + outside + "\n"));
    PrgAPI* api = PrgAPI::Instance();
    MediaPlayList* list = api->GetMediaPlayer()->GetPlayList();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItemText(PLT_Album, 0), "File Album");
    EXPECT_EQ(list->GetItemText(PLT_Title, 0), "List Title");
    EXPECT_EQ(list->GetItemText(PLT_Artist, 0), "List Artist");
}
