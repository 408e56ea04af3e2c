// Information texts, the available-texts mask, local pictures and the request log.
#include <gtest/gtest.h>

#include "QueryTestLibrary.h"

using namespace querytest;

namespace {

// Each test gets one track in the "Main" collection, plus the album and artist keys read back from
// it. Every kind of owner then has a real key.
class InfoStore : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        int c = AddCollection("Main", "/m");
        track = AddTrack(c, "/m/1.mp3", {"Art", "Alb", "Title", "Rock"});
        FullTrackRecordSP r;
        ASSERT_TRUE(store->GetFullTrackRecord(track, r));
        album = r->album.ID;
        artist = r->artist.ID;
    }
    int track = 0, album = 0, artist = 0;
};

}  // namespace

// The test sets the stored date back to 2001 by hand. A second store that replaced the row would
// show a new date, but an update keeps that date and changes only the text.
TEST_F(InfoStore, StoringTwiceKeepsOneRowWithTheFirstDate) {
    ASSERT_TRUE(store->SetTrackInfo(track, 4, "first words"));
    ASSERT_EQ(store->Exec("UPDATE TracksInfo SET DateAdded='2001-02-03 04:05:06'"), 1);
    ASSERT_TRUE(store->SetTrackInfo(track, 4, "second words"));
    EXPECT_EQ(store->Int("SELECT count(*) FROM TracksInfo WHERE trackID=? AND Type=4", {track}), 1);
    InfoRecord rec;
    ASSERT_TRUE(store->GetTrackInfo(track, 4, rec));
    EXPECT_EQ(rec.name, "second words");
    EXPECT_EQ(rec.dateAdded, At(2001, 2, 3, 4, 5, 6));
}

// An empty text deletes the stored row and returns true. When no row exists, the same call returns
// false.
TEST_F(InfoStore, EmptyTextRemovesOrFails) {
    ASSERT_TRUE(store->SetAlbumInfo(album, 2, "A review"));
    EXPECT_TRUE(store->SetAlbumInfo(album, 2, ""));
    InfoRecord rec;
    EXPECT_FALSE(store->GetAlbumInfo(album, 2, rec));
    EXPECT_FALSE(store->SetAlbumInfo(album, 2, ""));  // nothing there: nothing written
    EXPECT_EQ(store->Int("SELECT count(*) FROM AlbumsInfo"), 0);
}

// Each owner accepts only some kinds. A track takes 4 but not 2 or 7, an album refuses 1, and an
// artist refuses 2 but takes 1. Owner key 0 is refused, and deleting kind 1 from a track is
// refused as well. A text with single quotes comes back unchanged.
TEST_F(InfoStore, KindsMustFitTheOwner) {
    EXPECT_FALSE(store->SetTrackInfo(track, 2, "x"));
    EXPECT_FALSE(store->SetTrackInfo(track, 7, "x"));
    EXPECT_FALSE(store->SetAlbumInfo(album, 1, "x"));
    EXPECT_FALSE(store->SetArtistInfo(artist, 2, "x"));
    EXPECT_FALSE(store->SetTrackInfo(0, 4, "x"));
    EXPECT_FALSE(store->DeleteTrackInfo(track, 1));
    EXPECT_EQ(store->Int("SELECT count(*) FROM TracksInfo"), 0);
    EXPECT_TRUE(store->SetArtistInfo(artist, 1, "A biography with 'quotes'"));
    InfoRecord rec;
    ASSERT_TRUE(store->GetArtistInfo(artist, 1, rec));
    EXPECT_EQ(rec.name, "A biography with 'quotes'");
    EXPECT_FALSE(rec.dateAdded.IsZero());
    EXPECT_TRUE(store->DeleteArtistInfo(artist, 1));
    EXPECT_FALSE(store->GetArtistInfo(artist, 1, rec));
}

// Bit 0x01 is set even with no texts stored, and even for a key with no track. Kinds 3 and 6
// together add 0x12, which makes 0x13, and kinds 4 and 5 add 0x0C, which makes 0x1F.
TEST_F(InfoStore, AvailabilityMask) {
    EXPECT_EQ(store->GetTrackInfoMask(track), 0x01);
    ASSERT_TRUE(store->SetTrackInfo(track, 3, "comment"));
    ASSERT_TRUE(store->SetTrackInfo(track, 6, "tab"));
    EXPECT_EQ(store->GetTrackInfoMask(track), 0x13);
    ASSERT_TRUE(store->SetTrackInfo(track, 4, "lyrics"));
    ASSERT_TRUE(store->SetTrackInfo(track, 5, "notes"));
    EXPECT_EQ(store->GetTrackInfoMask(track), 0x1F);
    EXPECT_EQ(store->GetTrackInfoMask(track + 1), 0x01);
}

// The owner key and info type identify one picture, so a second store replaces its path and type
// instead of adding a row. Another type for the same album finds nothing.
TEST_F(InfoStore, LocalPictureIsReplaced) {
    LocalPictureRecord pic;
    pic.parID = album;
    pic.infoType = 8;
    pic.path = "/pics/one.jpg";
    pic.type = 1;
    ASSERT_TRUE(store->SetLocalPicture(pic));
    pic.path = "/pics/two.png";
    pic.type = 3;
    ASSERT_TRUE(store->SetLocalPicture(pic));
    EXPECT_EQ(store->Int("SELECT count(*) FROM LocalPic"), 1);
    LocalPictureRecord read;
    read.parID = album;
    read.infoType = 8;
    ASSERT_TRUE(store->GetLocalPicture(read));
    EXPECT_EQ(read.path, "/pics/two.png");
    EXPECT_EQ(read.type, 3);
    read.infoType = 7;
    EXPECT_FALSE(store->GetLocalPicture(read));
    LocalPictureRecord none;
    none.infoType = 8;
    EXPECT_FALSE(store->SetLocalPicture(none));  // owner key 0
    // The delete takes the info type first and the owner key second.
    EXPECT_TRUE(store->DeleteLocalPicture(8, album));
    read.infoType = 8;
    EXPECT_FALSE(store->GetLocalPicture(read));
}

// The second store with the same owner and type replaces the first. 5000000000 is larger than a
// 32-bit int can hold (2147483647), and it reads back unchanged.
TEST_F(InfoStore, RequestLogIsAnUpsertWithWideTimes) {
    InfoRequestRecord r;
    r.parID = artist;
    r.infoType = 1;
    r.requestTimeStamp = 1200000000;
    r.result = 1;
    ASSERT_TRUE(store->SetInfoRequest(r));
    r.requestTimeStamp = 5000000000LL;  // past 2038
    r.result = 2;
    ASSERT_TRUE(store->SetInfoRequest(r));
    EXPECT_EQ(store->Int("SELECT count(*) FROM InfoRecordRequest"), 1);
    InfoRequestRecord read;
    read.parID = artist;
    read.infoType = 1;
    ASSERT_TRUE(store->GetInfoRequest(read));
    EXPECT_EQ(read.requestTimeStamp, 5000000000LL);
    EXPECT_EQ(read.result, 2);
    read.infoType = 2;
    EXPECT_FALSE(store->GetInfoRequest(read));
    EXPECT_TRUE(store->DeleteInfoRequest(artist, 1));
    read.infoType = 1;
    EXPECT_FALSE(store->GetInfoRequest(read));
}

// Owner key 0 is refused without touching the table. Once the table is dropped, both the store and
// the delete report false.
TEST_F(InfoStore, RequestLogReportsRealFailures) {
    InfoRequestRecord r;
    r.parID = 0;
    EXPECT_FALSE(store->SetInfoRequest(r));
    ASSERT_GE(store->Exec("DROP TABLE InfoRecordRequest"), 0);
    r.parID = 3;
    r.infoType = 1;
    EXPECT_FALSE(store->SetInfoRequest(r));    // nothing could be stored
    EXPECT_FALSE(store->DeleteInfoRequest(3, 1));  // the statement failed
}
