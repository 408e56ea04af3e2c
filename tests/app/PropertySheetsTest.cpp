// The property sheets' commands: a fake user interface edits the sheet's data the way
// a user would, and the library, the files and the picture cache must show exactly the
// edits.
#include "AppTestSupport.h"
#include "core/AppMessages.h"
#include "core/MessageDetails.h"
#include "core/Receiver.h"
#include "app/ActionManager.h"
#include "app/AlbumProperties.h"
#include "app/ArtistProperties.h"
#include "app/MultipleTrackProperties.h"
#include "app/PrgAPI.h"
#include "app/TrackProperties.h"
#include "info/LocalPictureManager.h"
#include "library/SQLManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using testsupport::TempDir;

namespace {

class SheetUi : public apptest::FakeUi {
public:
    // Stands in for the sheet dialogs: each Edit call counts one showing and hands the sheet to
    // the test's callback, whose result means OK (true) or Cancel (false). An empty callback
    // converts to false, so a sheet the test did not prepare for is cancelled.
    bool EditTrackProperties(TrackProperties& p) override {
        ++shown;
        return onTrack && onTrack(p);
    }
    bool EditMultipleTrackProperties(MultipleTrackProperties& p) override {
        ++shown;
        return onMultiple && onMultiple(p);
    }
    bool EditArtistProperties(ArtistProperties& p) override {
        ++shown;
        return onArtist && onArtist(p);
    }
    bool EditAlbumProperties(AlbumProperties& p) override {
        ++shown;
        return onAlbum && onAlbum(p);
    }
    std::function<bool(TrackProperties&)> onTrack;
    std::function<bool(MultipleTrackProperties&)> onMultiple;
    std::function<bool(ArtistProperties&)> onArtist;
    std::function<bool(AlbumProperties&)> onAlbum;
    // Counts every sheet opened, whether accepted or not. The virtual-track test checks it even
    // when the command returns no track.
    int shown = 0;
};

class BusRecorder : public Receiver {
public:
    // Keeps one "msg:recordKind:recordID" string per info-changed or picture-changed message, in
    // arrival order, so a test can compare the whole list with exactly the notifications it
    // expects.
    void OnMessage(int msg, std::intptr_t, std::intptr_t param2) override {
        if (msg != AMSG_InfoChanged && msg != AMSG_PictureChanged) return;
        // Both message kinds are read through InfoChangedDetails from param2. Every other message
        // has already returned before this cast.
        const auto* d = reinterpret_cast<const InfoChangedDetails*>(param2);
        seen.push_back(std::to_string(msg) + ":" + std::to_string(d->recordKind) + ":" + std::to_string(d->recordID));
    }
    std::vector<std::string> seen;
};

class PropertySheetsTest : public apptest::LibraryTest<SheetUi> {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Returns early after a fatal failure in the base setup, so no option is set and no
        // receiver is registered on a fixture that did not finish.
        if (HasFatalFailure()) return;
        // Tag writing is switched on, together with comments and lyrics, which the tests below
        // then expect to find in the files.
        api->SetOption(OPT_TAG_Enabled, 1);
        api->SetOption(OPT_TAG_WriteComments, 1);
        api->SetOption(OPT_TAG_WriteLyrics, 1);
        api->RegisterReceiver(&bus);
    }
    void TearDown() override {
        // Unregistered before the base teardown, the reverse of SetUp's order.
        api->UnregisterReceiver(&bus);
        LibraryTest::TearDown();
    }
    // Creates a file in the fixture's files directory, adds it to the library with genre Rock,
    // then writes the library's tags into the file so disk and library agree before any sheet
    // runs. EXPECT_TRUE is used because a fatal assertion cannot sit in a function that returns a
    // value.
    FullTrackRecordSP Track(const std::string& name, const std::string& album = "Album",
                            const std::string& artist = "Artist") {
        const std::string path = files.file(name + ".mp3");
        TagInfo tag;
        tag.Title = name;
        tag.Artist = artist;
        tag.Album = album;
        tag.Genre = "Rock";
        tag.ValidFields = TIF_Title | TIF_Artist | TIF_Album | TIF_Genre;
        FullTrackRecordSP t = AddTrack(collection, path, tag);
        EXPECT_TRUE(actions->WriteTags(*t));
        return t;
    }
    // Loads a fresh copy by ID, so assertions see what the library stored rather than the record
    // the command was given.
    FullTrackRecordSP Reread(const FullTrackRecord& t) { return Stored(t.track.ID); }
    // Looks up an info-request row by parent ID and info type. The sheets are expected to delete
    // such rows when the matching data changes.
    bool HasRequestRow(int parID, int kind) {
        InfoRequestRecord r;
        r.parID = parID;
        r.infoType = kind;
        return sql->GetInfoRequest(r);
    }
    // Seeds an answered request row with a fixed timestamp and result. On failure the ASSERT only
    // ends this helper, not the calling test.
    void AddRequestRow(int parID, int kind) {
        InfoRequestRecord r;
        r.parID = parID;
        r.infoType = kind;
        r.requestTimeStamp = 1000;
        r.result = 1;
        ASSERT_TRUE(sql->SetInfoRequest(r));
    }
    // Writes the bytes into the separate pictures directory. Each test picture gets different
    // contents, so a copy in the picture cache can be recognized by reading it back.
    std::string Picture(const std::string& name, const std::string& bytes) {
        const std::string path = pictures.file(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }

    TempDir pictures;
    BusRecorder bus;
};

}  // namespace

TEST_F(PropertySheetsTest, TrackSheetShowsTheTrackAndItsStoredTexts) {
    auto t = Track("Song");
    // A stored text of kind 6 must appear on the fourth page. Returning false cancels, so the
    // command reports false.
    ASSERT_TRUE(sql->SetTrackInfo(t->track.ID, 6, "e|---0---|"));
    TrackProperties seen;
    ui.onTrack = [&](TrackProperties& p) {
        seen = p;
        return false;
    };
    EXPECT_FALSE(actions->ShowTrackPropertiesDlg(*t)) << "cancelled";
    EXPECT_EQ(seen.caption, "Properties");
    EXPECT_EQ(seen.headerText, "Song");
    EXPECT_EQ(seen.track.title, "Song");
    EXPECT_EQ(seen.track.album, "Album");
    EXPECT_EQ(seen.track.artist, "Artist");
    EXPECT_EQ(seen.track.genre, "Rock");
    EXPECT_EQ(seen.track.location, t->track.location);
    // Four pages are expected, ordered by kind 3 to 6 with matching titles. Only the tablature
    // page, kind 6, uses fixed pitch.
    ASSERT_EQ(seen.texts.size(), 4u);
    const int kinds[] = {3, 4, 5, 6};
    const char* titles[] = {"Comment", "Lyrics", "Personal", "Tablatures"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen.texts[i].kind, kinds[i]);
        EXPECT_EQ(seen.texts[i].title, titles[i]);
        EXPECT_EQ(seen.texts[i].fixedPitch, kinds[i] == 6);
    }
    EXPECT_EQ(seen.texts[3].text, "e|---0---|");
}

TEST_F(PropertySheetsTest, ChangedTrackPageIsSavedTaggedAndForgetsEarlierRequests) {
    auto t = Track("Song");
    // Pending requests of kinds 4 and 6 exist before the edit and must be gone afterwards.
    AddRequestRow(t->track.ID, 4);
    AddRequestRow(t->track.ID, 6);
    ui.onTrack = [](TrackProperties& p) {
        p.track.title = "New Title";
        p.track.album = "Other Album";
        p.track.year = 1999;
        p.track.trackNo = 7;
        return true;
    };
    EXPECT_TRUE(actions->ShowTrackPropertiesDlg(*t));
    // The command writes the edits back into the record it was passed, not only into the library.
    EXPECT_EQ(t->track.name, "New Title") << "the caller's record takes the edits";
    auto r = Reread(*t);
    EXPECT_EQ(r->track.name, "New Title");
    EXPECT_EQ(r->album.name, "Other Album");
    // The artist was not edited and must come through unchanged, both in the library and in the
    // file.
    EXPECT_EQ(r->artist.name, "Artist");
    EXPECT_EQ(r->track.year, 1999);
    EXPECT_EQ(r->track.trackNo, 7);
    const TagInfo tag = FileTags(t->track.location);
    EXPECT_EQ(tag.Title, "New Title");
    EXPECT_EQ(tag.Album, "Other Album");
    EXPECT_EQ(tag.Artist, "Artist");
    EXPECT_EQ(tag.Year, 1999);
    EXPECT_EQ(tag.TrackNo, 7);
    EXPECT_FALSE(HasRequestRow(t->track.ID, 4));
    EXPECT_FALSE(HasRequestRow(t->track.ID, 6));
}

TEST_F(PropertySheetsTest, PlaceholderNamesAreNotWrittenIntoTheFile) {
    // Empty album and artist make the library fall back to the "[Unknown]" placeholder, which the
    // sheet then displays.
    auto t = Track("Song", "", "");
    ASSERT_EQ(t->artist.name, "[Unknown]");
    ui.onTrack = [](TrackProperties& p) {
        EXPECT_EQ(p.track.artist, "[Unknown]");
        p.track.title = "Named";
        return true;
    };
    EXPECT_TRUE(actions->ShowTrackPropertiesDlg(*t));
    const TagInfo tag = FileTags(t->track.location);
    EXPECT_EQ(tag.Title, "Named");
    // The placeholder stays in the library only. The file keeps an empty artist and album even
    // though the new title is written.
    EXPECT_EQ(tag.Artist, "");
    EXPECT_EQ(tag.Album, "");
}

TEST_F(PropertySheetsTest, ChangedTextPagesAreStoredAndCommentAndLyricsTagged) {
    auto t = Track("Song");
    ASSERT_TRUE(sql->SetTrackInfo(t->track.ID, 5, "old note"));
    ui.onTrack = [](TrackProperties& p) {
        // Pages follow the order checked in the first test: texts[1] is kind 4 and texts[2] is
        // kind 5, whose stored note is cleared here.
        p.texts[1].text = "la la la";   // lyrics
        p.texts[2].text = "";           // personal notes: removed
        return true;
    };
    EXPECT_TRUE(actions->ShowTrackPropertiesDlg(*t));
    InfoRecord info;
    ASSERT_TRUE(sql->GetTrackInfo(t->track.ID, 4, info));
    EXPECT_EQ(info.name, "la la la");
    // An emptied page deletes its stored row rather than saving an empty string.
    EXPECT_FALSE(sql->GetTrackInfo(t->track.ID, 5, info));
    EXPECT_FALSE(sql->GetTrackInfo(t->track.ID, 3, info)) << "an untouched page stores nothing";
    const TagInfo tag = FileTags(t->track.location);
    // Lyrics reach the file because SetUp enabled lyrics tagging. The title written by Track stays
    // as it was.
    EXPECT_EQ(tag.Lyrics, "la la la");
    EXPECT_EQ(tag.Title, "Song");
}

TEST_F(PropertySheetsTest, UnchangedOrCancelledSheetsWriteNothing) {
    auto t = Track("Song");
    const std::string bytes = testsupport::ReadFile(t->track.location);
    AddRequestRow(t->track.ID, 4);
    // Accepting an unchanged sheet returns false just like cancelling, so both go through the same
    // expectations.
    for (bool ok : {true, false}) {
        ui.onTrack = [ok](TrackProperties&) { return ok; };
        EXPECT_FALSE(actions->ShowTrackPropertiesDlg(*t));
    }
    // A byte-for-byte comparison shows that no tag write happened at all, not just that the values
    // match.
    EXPECT_EQ(testsupport::ReadFile(t->track.location), bytes) << "the file is untouched";
    EXPECT_TRUE(HasRequestRow(t->track.ID, 4));
    EXPECT_EQ(sql->GetTrackInfoMask(t->track.ID), 1);

    // The album, artist and multiple-track sheets are also accepted with nothing changed. Each
    // command must return false, leave the file identical and send no recorded notification.
    ui.onAlbum = [](AlbumProperties&) { return true; };
    AlbumRecord album = t->album;
    EXPECT_FALSE(actions->ShowAlbumPropertiesDlg(album));
    ui.onArtist = [](ArtistProperties&) { return true; };
    ArtistRecord artist = t->artist;
    EXPECT_FALSE(actions->ShowArtistProperties(artist));
    ui.onMultiple = [](MultipleTrackProperties&) { return true; };
    // Track("Other") writes a second file, but only t's bytes are compared.
    FullTrackRecordCollection both{t, Track("Other")};
    EXPECT_FALSE(actions->ShowMultipleTrackPropertiesDlg(both));
    EXPECT_EQ(testsupport::ReadFile(t->track.location), bytes);
    EXPECT_TRUE(bus.seen.empty());
}

TEST_F(PropertySheetsTest, AlbumRenameRetagsItsTracksAndForgetsRequests) {
    auto a = Track("One");
    auto b = Track("Two");
    // The third track sits on another album of the same artist and must keep its album tag.
    auto elsewhere = Track("Three", "Another");
    const int albumID = a->album.ID;
    // Request rows of kinds 8 and 2 for the album must be removed. Afterwards kind 2 holds the
    // review as album info.
    AddRequestRow(albumID, 8);
    AddRequestRow(albumID, 2);
    AlbumProperties seen;
    ui.onAlbum = [&](AlbumProperties& p) {
        seen = p;
        p.album.name = "Renamed";
        p.album.rating = 150;
        p.review.text = "A fine record.";
        return true;
    };
    AlbumRecord album = a->album;
    EXPECT_TRUE(actions->ShowAlbumPropertiesDlg(album));
    // The header shows the album's name as it was before the edit, and the sheet carries the
    // album's artist.
    EXPECT_EQ(seen.headerText, "Album");
    EXPECT_EQ(seen.album.artist, "Artist");
    // The caller's album record takes the new name.
    EXPECT_EQ(album.name, "Renamed");
    AlbumRecord stored;
    ASSERT_TRUE(sql->GetAlbumRecord(albumID, stored));
    EXPECT_EQ(stored.name, "Renamed");
    EXPECT_EQ(stored.rating, 150);
    EXPECT_EQ(FileTags(a->track.location).Album, "Renamed");
    EXPECT_EQ(FileTags(b->track.location).Album, "Renamed");
    EXPECT_EQ(FileTags(elsewhere->track.location).Album, "Another");
    EXPECT_FALSE(HasRequestRow(albumID, 8));
    EXPECT_FALSE(HasRequestRow(albumID, 2));
    InfoRecord review;
    ASSERT_TRUE(sql->GetAlbumInfo(albumID, 2, review));
    EXPECT_EQ(review.name, "A fine record.");
    // A single recorded notification is expected for the whole sheet, carrying the album's ID.
    EXPECT_EQ(bus.seen, std::vector<std::string>{"9:3:" + std::to_string(albumID)});
}

TEST_F(PropertySheetsTest, ArtistRenameRetagsItsTracksAndSavesGenreAndRating) {
    auto a = Track("One");
    auto other = Track("Two", "Album", "Someone Else");
    const int artistID = a->artist.ID;
    // Request rows of kinds 7 and 1 for the artist must disappear after the rename.
    AddRequestRow(artistID, 7);
    AddRequestRow(artistID, 1);
    ui.onArtist = [](ArtistProperties& p) {
        EXPECT_EQ(p.artist.name, "Artist");
        EXPECT_EQ(p.artist.genre, "Rock");
        p.artist.name = "New Name";
        p.artist.genre = "Jazz";
        p.artist.rating = 200;
        return true;
    };
    ArtistRecord artist = a->artist;
    EXPECT_TRUE(actions->ShowArtistProperties(artist));
    FullArtistRecordSP stored;
    ASSERT_TRUE(sql->GetFullArtistRecord(artistID, stored));
    EXPECT_EQ(stored->artist.name, "New Name");
    EXPECT_EQ(stored->genre.name, "Jazz");
    EXPECT_EQ(stored->artist.rating, 200);
    EXPECT_EQ(FileTags(a->track.location).Artist, "New Name");
    // Only the renamed artist's files are retagged. A track on the same album name by another
    // artist keeps its artist tag.
    EXPECT_EQ(FileTags(other->track.location).Artist, "Someone Else");
    EXPECT_FALSE(HasRequestRow(artistID, 7));
    EXPECT_FALSE(HasRequestRow(artistID, 1));
}

// An empty artist name is refused by the library, yet the command still returns true. The caller's
// record, the library and the file all keep the old name, and one entry goes to the user log.
TEST_F(PropertySheetsTest, NameTheLibraryRefusesLeavesTheFilesAlone) {
    auto a = Track("One");
    ui.onArtist = [](ArtistProperties& p) {
        p.artist.name = "";
        return true;
    };
    ArtistRecord artist = a->artist;
    EXPECT_TRUE(actions->ShowArtistProperties(artist));
    EXPECT_EQ(artist.name, "Artist");
    EXPECT_EQ(Reread(*a)->artist.name, "Artist");
    EXPECT_EQ(FileTags(a->track.location).Artist, "Artist") << "the files follow the library only";
    EXPECT_EQ(actions->GetUserLog().size(), 1u) << "the user is told";
}

// Renaming an album to the name of another album by the same artist merges the two. The caller's
// record and the track take the existing album's ID.
TEST_F(PropertySheetsTest, AlbumRenamedToAnotherOfTheArtistJoinsIt) {
    auto a = Track("One", "First");
    auto b = Track("Two", "Second");
    ui.onAlbum = [](AlbumProperties& p) {
        p.album.name = "Second";
        return true;
    };
    AlbumRecord album = a->album;
    EXPECT_TRUE(actions->ShowAlbumPropertiesDlg(album));
    EXPECT_EQ(album.ID, b->album.ID);
    EXPECT_EQ(Reread(*a)->album.ID, b->album.ID);
    EXPECT_EQ(FileTags(a->track.location).Album, "Second");
}

TEST_F(PropertySheetsTest, ArtistPicturesAreDeletedAddedAndMadeMain) {
    auto t = Track("One");
    LocalPictureManager* pics = api->GetLocalPictureManager();
    ASSERT_NE(pics, nullptr);
    ASSERT_TRUE(pics->AddArtistPicture(t->artist, Picture("old.jpg", "old picture")));
    std::vector<std::string> before;
    ASSERT_TRUE(pics->GetArtistPictures(t->artist, before));
    ASSERT_EQ(before.size(), 1u);
    const std::string chosen = Picture("chosen.jpg", "a chosen picture");
    const std::string pasted = Picture("pasted.jpg", "a pasted picture, longer");
    // One cached picture is deleted, a user-chosen file is added, and a pasted temporary file is
    // added as the main picture. The last initializer field is the main flag, as the check of the
    // main row below shows.
    ui.onArtist = [&](ArtistProperties& p) {
        EXPECT_EQ(p.pictures.title, "Artist picture");
        EXPECT_EQ(p.pictures.pictures.size(), 1u);
        p.pictures.pictures[0].deleted = true;
        p.pictures.pictures.push_back({chosen, PropertyPicturePage::Added, false, false});
        p.pictures.pictures.push_back({pasted, PropertyPicturePage::AddedTemp, false, true});
        return true;
    };
    ArtistRecord artist = t->artist;
    EXPECT_TRUE(actions->ShowArtistProperties(artist));
    // Added copies the user's file into the cache and leaves the original in place. AddedTemp
    // copies the temporary file and then removes it.
    EXPECT_TRUE(std::filesystem::exists(chosen)) << "the user's own file stays";
    EXPECT_FALSE(std::filesystem::exists(pasted)) << "the pasted temporary file is gone";
    std::vector<std::string> after;
    ASSERT_TRUE(pics->GetArtistPictures(t->artist, after));
    ASSERT_EQ(after.size(), 2u);
    // Neither of the two remaining cached files has the deleted picture's contents.
    for (const std::string& p : after) EXPECT_NE(testsupport::ReadFile(p), "old picture") << "deleted from the cache";
    LocalPictureRecord row;
    row.parID = t->artist.ID;
    row.infoType = 7;
    // The main row is found by artist ID with info type 7. Its path must point to the cache's copy
    // of the pasted file, not to the temporary path.
    ASSERT_TRUE(sql->GetLocalPicture(row));
    EXPECT_EQ(testsupport::ReadFile(row.path), "a pasted picture, longer") << "main: the cache's copy";
    EXPECT_EQ(pics->GetMainArtistPicture(t->artist), row.path);
    // A single recorded notification is expected for the whole picture page, carrying the artist's
    // ID.
    EXPECT_EQ(bus.seen, std::vector<std::string>{"10:2:" + std::to_string(t->artist.ID)});
}

// Cancelling still deletes a pasted temporary file. The album gets no cached picture, so
// GetAlbumPictures reports false.
TEST_F(PropertySheetsTest, CancelledSheetDropsPastedPictures) {
    auto t = Track("One");
    const std::string pasted = Picture("pasted.jpg", "pasted");
    ui.onAlbum = [&](AlbumProperties& p) {
        p.pictures.pictures.push_back({pasted, PropertyPicturePage::AddedTemp, false, true});
        return false;
    };
    AlbumRecord album = t->album;
    EXPECT_FALSE(actions->ShowAlbumPropertiesDlg(album));
    EXPECT_FALSE(std::filesystem::exists(pasted));
    std::vector<std::string> cached;
    EXPECT_FALSE(api->GetLocalPictureManager()->GetAlbumPictures({t->album, t->artist}, cached));
}

TEST_F(PropertySheetsTest, MultipleTracksTakeOnlyTheChangedFields) {
    auto a = Track("One", "First");
    auto b = Track("Two", "Second");
    // Only the first track has a comment, so the combined sheet shows an empty comment. Only genre
    // and year are edited.
    ASSERT_TRUE(sql->SetTrackInfo(a->track.ID, 3, "note a"));
    MultipleTrackProperties seen;
    ui.onMultiple = [&](MultipleTrackProperties& p) {
        seen = p;
        p.genre = "Blues";
        p.year = 1970;
        return true;
    };
    FullTrackRecordCollection tracks{a, b};
    EXPECT_TRUE(actions->ShowMultipleTrackPropertiesDlg(tracks));
    EXPECT_EQ(seen.trackCount, 2);
    // A field shows a value only when both tracks share it. The two albums differ, so the album
    // field is blank, while artist and genre are filled in.
    EXPECT_EQ(seen.album, "") << "the albums differ";
    EXPECT_EQ(seen.artist, "Artist");
    EXPECT_EQ(seen.genre, "Rock");
    EXPECT_EQ(seen.comment, "");
    const struct {
        FullTrackRecordSP track;
        const char* album;
    } cases[] = {{a, "First"}, {b, "Second"}};
    for (const auto& c : cases) {
        auto r = Reread(*c.track);
        EXPECT_EQ(r->genre.name, "Blues");
        EXPECT_EQ(r->track.year, 1970);
        EXPECT_EQ(r->album.name, c.album);
        // The shared pointers in the collection are refreshed in place, not only the library rows.
        EXPECT_EQ(c.track->genre.name, "Blues") << "the list's record is refreshed";
        const TagInfo tag = FileTags(c.track->track.location);
        EXPECT_EQ(tag.Genre, "Blues");
        EXPECT_EQ(tag.Year, 1970);
        EXPECT_EQ(tag.Album, c.album);
    }
    InfoRecord info;
    ASSERT_TRUE(sql->GetTrackInfo(a->track.ID, 3, info));
    // The untouched comment keeps each track's own stored value, and the second track still has
    // none.
    EXPECT_EQ(info.name, "note a") << "the comment was not touched";
    EXPECT_FALSE(sql->GetTrackInfo(b->track.ID, 3, info));
}

TEST_F(PropertySheetsTest, VirtualTrackIsAddedOnceToTheVirtualCollection) {
    ui.onTrack = [](TrackProperties& p) {
        EXPECT_EQ(p.caption, "Add Virtual Track");
        EXPECT_TRUE(p.virtualTrack);
        EXPECT_EQ(p.texts.size(), 2u);
        p.track.title = "Stream";
        p.track.artist = "Station";
        p.texts[0].text = "live";
        return true;
    };
    const std::string location = files.file("virtual.mp3");
    TagInfo tag;
    // With no collection of the virtual type, the call still shows the sheet once before returning
    // null.
    EXPECT_EQ(actions->AddVirtualTrackDialog(location, tag), nullptr) << "no virtual-tracks collection";
    EXPECT_EQ(ui.shown, 1);
    CollectionRecord v;
    v.name = "Virtual";
    v.location = "/lists/v.xml";
    // A collection of type 4 is what the second call adds the virtual track to.
    v.type = 4;
    ASSERT_TRUE(sql->AddCollectionRecord(v));
    auto added = actions->AddVirtualTrackDialog(location, tag);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->collection.ID, v.ID);
    EXPECT_EQ(added->track.name, "Stream");
    EXPECT_EQ(added->artist.name, "Station");
    // tag is filled from the accepted sheet, so the caller gets the entered title back.
    EXPECT_EQ(tag.Title, "Stream");
    InfoRecord comment;
    EXPECT_TRUE(sql->GetTrackInfo(added->track.ID, 3, comment));

    // The same location again: a warning, and the sheet opens again until cancelled.
    int round = 0;
    // With a duplicate location, each accepted sheet shows a warning box and the sheet reopens.
    // The third answer cancels, so round ends at 3, with two boxes shown and no track returned.
    ui.onTrack = [&round](TrackProperties&) { return ++round < 3; };
    ui.boxes.clear();
    EXPECT_EQ(actions->AddVirtualTrackDialog(location, tag), nullptr);
    EXPECT_EQ(round, 3);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "This item already exists");
}
