// The program's commands on a real library, real files and the real player.
#include "AppTestSupport.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "core/FileSystem.h"
#include "library/SQLManager.h"
#include "playback/FullTracksPlayList.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "support/TestSupport.h"
#include "tagging/EnhTagLibTagger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using testsupport::TempDir;

namespace {

class ActionManagerTest : public apptest::LibraryTest<> {
protected:
    // The suite's tone is made two seconds long here instead of the base fixture's one second, and
    // every real track in these tests is a copy of it.
    static void SetUpTestSuite() { MakeSuiteTone(2.0); }
    void SetUp() override {
        LibraryTest::SetUp();
        // A fatal assertion in the base SetUp, such as a null SQL manager, would leave sql
        // unusable, so the second collection is added only when that setup got through.
        if (HasFatalFailure()) return;
        // A second collection of type 4 over a list path that is never created; its ID lands in
        // virtualCollection for Track to use.
        AddCollection("Imported", "/lists/x.xml", 4, virtualCollection);
    }
    // A library track over a copy of the tone (or over nothing, for a virtual track).
    FullTrackRecordSP Track(const std::string& name, bool virtualTrack = false) {
        // A virtual track's path lies under /lists/ and no file is ever written there; any other
        // track gets a real path inside the fixture's files folder.
        const std::string path = virtualTrack ? "/lists/" + name + ".mp3" : files.file(name + ".mp3");
        TagInfo tag;
        tag.Title = name;
        tag.Artist = "Artist";
        tag.ValidFields = TIF_Title | TIF_Artist;
        // Only non-virtual tracks get a copy of the tone, so a virtual track's location never
        // exists on disk.
        return AddTrack(virtualTrack ? virtualCollection : collection, path, tag, !virtualTrack);
    }

    // Set by SetUp through AddCollection; it stays 0 if that step failed.
    int virtualCollection = 0;
};

}  // namespace

// Each case pairs a location with a collection type and whether it should count as existing, with
// user logging off; a nonexistent path under type 4 still counts as found, while the real tone
// under type 9 does not.
TEST_F(ActionManagerTest, FindsFilesByCollectionKindAndTellsTheUserOfMissingOnes) {
    const std::string present = media.file("tone.mp3");
    const struct {
        std::string location;
        int type;
        bool found;
    } cases[] = {{present, 1, true},        {present, 0, true},  {present, 3, true},          {present, 5, true},
                 {"/no/such.mp3", 1, false}, {"#x.mp3", 0, false}, {"/virtual/any.mp3", 4, true},
                 {"cda://1", 6, false},      {present, 9, false}};
    for (const auto& c : cases) {
        std::string location = c.location;
        EXPECT_EQ(actions->PathFileExistsEx(location, c.type, false), c.found) << c.location << " " << c.type;
    }
    // Every call above passed false as the last argument, so none of the misses reached the user
    // log.
    EXPECT_TRUE(actions->GetUserLog().empty());
    std::string missing = "/no/such.mp3";
    // The same missing path with logging on adds exactly one entry: the message with the path in
    // quotes.
    actions->PathFileExistsEx(missing, 1, true);
    ASSERT_EQ(actions->GetUserLog().size(), 1u);
    EXPECT_EQ(actions->GetUserLog()[0], "Can' t Locate File! ('/no/such.mp3')");
}

TEST_F(ActionManagerTest, TaggingFollowsTheOptions) {
    // The track's file is a fresh copy of the tone with Title Song and Artist Artist.
    const std::string path = Track("Song")->track.location;
    TagInfo tag;
    tag.Title = "New Title";
    tag.Rating = 200;
    tag.ValidFields = TIF_Title | TIF_Rating;
    // With tagging disabled, TagTrack still reports success but leaves the file's title as it was.
    api->SetOption(OPT_TAG_Enabled, 0);
    EXPECT_TRUE(actions->TagTrack(path, tag));
    EXPECT_NE(FileTags(path).Title, "New Title") << "tagging off leaves the file alone";
    api->SetOption(OPT_TAG_Enabled, 1);
    // Tagging is on but ratings are excluded, so a tag carrying only a rating leaves nothing to
    // write, which still counts as success.
    api->SetOption(OPT_TAG_WriteRating, 0);
    TagInfo ratingOnly;
    ratingOnly.Rating = 200;
    ratingOnly.ValidFields = TIF_Rating;
    EXPECT_TRUE(actions->TagTrack(path, ratingOnly)) << "nothing left to write";
    // The full tag is written without its rating field: the title changes and the file ends up
    // with no rating at all.
    EXPECT_TRUE(actions->TagTrack(path, tag));
    EXPECT_EQ(FileTags(path).Title, "New Title");
    EXPECT_EQ(FileTags(path).ValidFields & TIF_Rating, 0u) << "the rating was not written";
}

TEST_F(ActionManagerTest, RatingGoesToLibraryAndFileOnlyWhereItChanges) {
    FullTrackRecordSP a = Track("A"), b = Track("B"), v = Track("V", true);
    api->SetOption(OPT_TAG_Enabled, 1);
    api->SetOption(OPT_TAG_WriteRating, 1);
    // The virtual track has no file, yet all three library records take the rating; only a's file
    // is checked for the written tag.
    ASSERT_TRUE(actions->SetTrackRating({a, b, v}, 150));
    for (const auto& t : {a, b, v}) {
        FullTrackRecordSP stored;
        ASSERT_TRUE(sql->GetFullTrackRecord(t->track.ID, stored));
        EXPECT_EQ(stored->track.rating, 150) << t->track.name;
    }
    EXPECT_EQ(FileTags(a->track.location).Rating, 150);
    // The same rating again writes nothing.
    const std::string before = testsupport::ReadFile(a->track.location);
    // Compared byte for byte: setting the rating a track already has leaves its file untouched.
    ASSERT_TRUE(actions->SetTrackRating({a}, 150));
    EXPECT_EQ(testsupport::ReadFile(a->track.location), before);
}

TEST_F(ActionManagerTest, DeletingRemovesFilesAndRecordsAndVirtualTracksOnlyFromTheLibrary) {
    FullTrackRecordSP file = Track("Gone"), virt = Track("Virtual", true), missing = Track("Missing");
    // The third track's file is removed beforehand, so deleting it must fail while the other two
    // succeed.
    unlink(missing->track.location.c_str());
    FullTrackRecordCollection tracks = {file, virt, missing};
    const int missingID = missing->track.ID;
    // With two of three deleted the call still returns true; a removed record shows as a zeroed ID
    // on the caller's shared record, and the one failure raises a single message box.
    EXPECT_TRUE(actions->DeleteFiles(tracks));
    EXPECT_EQ(file->track.ID, 0);
    EXPECT_EQ(virt->track.ID, 0);
    EXPECT_EQ(missing->track.ID, missingID) << "kept: its file could not be deleted";
    EXPECT_NE(access(files.file("Gone.mp3").c_str(), F_OK), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("The file could not been deleted"), std::string::npos);
    // With only the undeletable track in the list nothing succeeds: the call returns false and the
    // user log ends with the failure message.
    FullTrackRecordCollection none = {missing};
    EXPECT_FALSE(actions->DeleteFiles(none));
    EXPECT_EQ(actions->GetUserLog().back(), "Operation Failed");
}

TEST_F(ActionManagerTest, CopyingNeverOverwrites) {
    FullTrackRecordSP a = Track("A");
    TempDir target;
    // The target already holds a file with the track's name, so the copy must take the next free
    // name, A (2).mp3, and leave the existing content alone.
    testsupport::WriteFile(target.file("A.mp3"), "mine");
    EXPECT_TRUE(actions->CopyFilesToFolder({a}, &target.path()));
    EXPECT_EQ(testsupport::ReadFile(target.file("A.mp3")), "mine");
    EXPECT_EQ(testsupport::ReadFile(target.file("A (2).mp3")), testsupport::ReadFile(a->track.location));
    EXPECT_FALSE(actions->CopyFilesToFolder({a}, nullptr)) << "no folder chooser here";
}

TEST_F(ActionManagerTest, PlayLogsAChosenTrackAndPlaysIt) {
    FullTrackRecordSP a = Track("A"), b = Track("B"), v = Track("V", true);
    MediaPlayer* player = api->GetMediaPlayer();
    // A stale item goes in first; after playing one track the count is 1, which shows the list was
    // replaced rather than appended to.
    player->GetPlayList()->InsertLocation("/old/item.mp3", -1);
    ASSERT_TRUE(actions->Play(player, {a}));
    EXPECT_EQ(player->GetPlayList()->GetCount(), 1);
    EXPECT_EQ(player->GetEngine()->GetPlayState(), PS_Playing);
    FullHistLogRecordCollection log;
    // Only a Play of a single track writes a history entry, so exactly one record, for A, is
    // expected.
    ASSERT_TRUE(sql->GetHistLogRecords(log, nullptr, nullptr, nullptr, nullptr, 2));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]->track.name, "A");
    // Enqueued after the playing item; the list holds the library records themselves.
    ASSERT_TRUE(actions->Enqueue(player, {b}));
    // After Enqueue the list is A, B; EnqueueAfter puts B again right after the playing A, giving
    // A, B, B, so index 1 is B and the count is 3. The equality compares shared pointers, not
    // names.
    ASSERT_TRUE(actions->EnqueueAfter(player, {b}));
    EXPECT_EQ(player->GetPlayList()->GetFullTrack(1), b);
    EXPECT_EQ(player->GetPlayList()->GetCount(), 3);
    // Playing two tracks adds no history entry: the log, fetched again, still holds only A's
    // record.
    ASSERT_TRUE(actions->Play(player, {a, b}));
    EXPECT_EQ(log.size(), 1u);
    log.clear();
    sql->GetHistLogRecords(log, nullptr, nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(log.size(), 1u) << "several tracks are not a choice of one";
}

TEST_F(ActionManagerTest, TitlesChangeCaseInTheLibraryAndTheUserLogKeepsTheNewest101) {
    FullTrackRecordSP t = Track("HELLO WORLD (LIVE),AGAIN");
    // Case mode 3 turns HELLO WORLD (LIVE),AGAIN into Hello World (Live),Again: each word starts
    // upper case, also after a bracket or a comma, and the rest goes lower case. The library
    // record is read back to check it.
    ASSERT_TRUE(actions->ChangeCaseFiles({t}, 3));
    FullTrackRecordSP stored;
    ASSERT_TRUE(sql->GetFullTrackRecord(t->track.ID, stored));
    EXPECT_EQ(stored->track.name, "Hello World (Live),Again");

    // 102 messages go in and the log keeps the newest 101, so message 1 is dropped and message 2
    // comes first.
    for (int i = 1; i <= 102; ++i) actions->LogUserMessage("message " + std::to_string(i), "", 1);
    const std::vector<std::string> log = actions->GetUserLog();
    ASSERT_EQ(log.size(), 101u);
    EXPECT_EQ(log.front(), "message 2");
    EXPECT_EQ(log.back(), "message 102");
}

// "Read tags" after the file was tagged elsewhere: the library takes the file's fields.
TEST_F(ActionManagerTest, ReadingTagsUpdatesTheLibraryFromTheFile) {
    FullTrackRecordSP t = Track("song");
    TagInfo edited;
    edited.Title = "Outside Title";
    edited.Artist = "Outside Artist";
    edited.Album = "Outside Album";
    edited.ValidFields = TIF_Title | TIF_Artist | TIF_Album;
    EnhTagLibTagger tagger;
    // The tag is written straight to the file, bypassing the library; a nonzero result from Write
    // is taken as success.
    ASSERT_NE(tagger.Write(t->track.location, edited), 0u);
    // ReadTags must copy the file's title, artist and album into the library record, which is then
    // read back from the database.
    ASSERT_TRUE(actions->ReadTags({t}));
    FullTrackRecordSP stored;
    ASSERT_TRUE(sql->GetFullTrackRecord(t->track.ID, stored));
    EXPECT_EQ(stored->track.name, "Outside Title");
    EXPECT_EQ(stored->artist.name, "Outside Artist");
    EXPECT_EQ(stored->album.name, "Outside Album");
}

// The track's tool tip is HTML: the names in it, from tags, are escaped.
TEST_F(ActionManagerTest, ToolTipEscapesTagTexts) {
    // The title is markup, so the tool tip must carry it as entities: the escaped form is present
    // and neither raw tag appears.
    FullTrackRecordSP t = Track("<b>x</b><img src=y.png>");
    std::string text;
    ASSERT_TRUE(actions->GetToolTipText(t->track.location, text));
    EXPECT_NE(text.find("&lt;b&gt;x&lt;/b&gt;&lt;img"), std::string::npos) << text;
    EXPECT_EQ(text.find("<img"), std::string::npos) << text;
    EXPECT_EQ(text.find("<b>x"), std::string::npos) << text;
}

TEST_F(ActionManagerTest, TaggingSeveralTracksShowsItsCaptionInTheProgressWindow) {
    FullTrackRecordSP a = Track("A"), b = Track("B");
    api->SetOption(OPT_TAG_Enabled, 1);
    TagInfo tag;
    tag.Album = "Retagged";
    tag.ValidFields = TIF_Album;
    // TagTracks returns 2 for the two tracks. Each track shows one progress entry carrying the
    // fraction already done: 0 of 2 gives 0.000000 and 1 of 2 gives 0.500000, as std::to_string
    // prints six decimals. A last call with empty title and text follows.
    EXPECT_EQ(actions->TagTracks({a, b}, tag), 2);
    ASSERT_EQ(ui.progress.size(), 3u);
    EXPECT_EQ(ui.progress[0], "Tagging|" + a->track.location + "|0.000000");
    EXPECT_EQ(ui.progress[1], "Tagging|" + b->track.location + "|0.500000");
    EXPECT_EQ(ui.progress[2], "||0.000000") << "the window closes at the end";
    EXPECT_EQ(FileTags(b->track.location).Album, "Retagged");
}

TEST_F(ActionManagerTest, TemporaryFilesLieInTheProcessesOwnFolder) {
    const std::string& folder = FileSystem::PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    std::string path;
    // Without a name, GetTempFile gives HM1.tmp inside the process's private temp folder and
    // creates nothing there.
    ASSERT_TRUE(actions->GetTempFile(path));
    EXPECT_EQ(path, folder + "HM1.tmp");
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "the name only: no file is made";
    const std::string named = "cover.jpg";
    // A plain file name is used as given, inside the same folder.
    ASSERT_TRUE(actions->GetTempFile(path, &named));
    EXPECT_EQ(path, folder + "cover.jpg");
    // A name that leads out of the folder is refused.
    for (const std::string bad : {"../escape.txt", "a/b.txt", "", ".", ".."}) {
        // Each refused name, including the empty name, . and .., which would name the folder or
        // its parent, must leave the output string exactly as it was.
        std::string out = "unchanged";
        EXPECT_FALSE(actions->GetTempFile(out, &bad)) << bad;
        EXPECT_EQ(out, "unchanged") << bad;
    }
}

TEST_F(ActionManagerTest, PlayListItemsAreTheLibraryRecords) {
    FullTrackRecordSP a = Track("A"), b = Track("B");
    MediaPlayer* player = api->GetMediaPlayer();
    ASSERT_NE(actions->GetFullTracksList(player), nullptr);
    // A null player gives no list rather than failing.
    EXPECT_EQ(actions->GetFullTracksList(nullptr), nullptr);
    ASSERT_TRUE(actions->Enqueue(player, {a, b}));
    EXPECT_EQ(actions->GetFullTracksList(player)->GetCount(), 2);
    FullTrackRecordSP got;
    ASSERT_TRUE(actions->GetFullTrackRecordFromPlayer(got, player, 1));
    EXPECT_EQ(got, b) << "the record itself, shared with the list";
    // With two items, index 2 and index -1 are out of range, and a null player fails too; each
    // call returns false.
    EXPECT_FALSE(actions->GetFullTrackRecordFromPlayer(got, player, 2));
    EXPECT_FALSE(actions->GetFullTrackRecordFromPlayer(got, player, -1));
    EXPECT_FALSE(actions->GetFullTrackRecordFromPlayer(got, nullptr, 0));
}

TEST_F(ActionManagerTest, SavingTheOptionsSavesTheWindowsOfTheActionManager) {
    EXPECT_EQ(ui.miniPlayerSaves, 0);
    // PrgAPI::SaveOptions and ActionManager::SaveSettings each reach the interface's mini-player
    // save once, as counted by the fake UI.
    api->SaveOptions();
    EXPECT_EQ(ui.miniPlayerSaves, 1);
    actions->SaveSettings();
    EXPECT_EQ(ui.miniPlayerSaves, 2);
}
