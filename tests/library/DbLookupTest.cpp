// Finding, adding, updating, merging and deleting library rows.
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "DbTestUtil.h"
#include "support/FileSizeLimit.h"

using namespace dbtest;

namespace {
// A fixture on StoreTest, whose store, path, dir and Count are used throughout. Collection adds a
// collection record and returns the ID that the add wrote back into it.
class DbLookup : public StoreTest {
protected:
    // The defaults give location "/music" and serial 7. Type 1 is set because AddCollectionRecord
    // refuses some types, as the test with type 8 shows.
    int Collection(const std::string& root = "/music", int serial = 7) {
        CollectionRecord c;
        c.location = root;
        c.serial = serial;
        c.type = 1;
        EXPECT_TRUE(store->AddCollectionRecord(c));
        return c.ID;
    }
};
}  // namespace

// Artist look-up folds Unicode case, so Abba/ABBA and Ärzte/ärzte each share one row. The album
// look-up under an artist folds case too.
TEST_F(DbLookup, ArtistNamesDifferingInCaseOrUnicodeCaseAreOneArtist) {
    int col = Collection();
    int t1 = store->AddNewTrackFromTagInfo(col, "/music/a.mp3", Tags("Abba", "Arrival", "One"));
    int t2 = store->AddNewTrackFromTagInfo(col, "/music/b.mp3", Tags("ABBA", "arrival", "Two"));
    int t3 = store->AddNewTrackFromTagInfo(col, "/music/c.mp3", Tags("Ärzte", "X", "Three"));
    int t4 = store->AddNewTrackFromTagInfo(col, "/music/d.mp3", Tags("ärzte", "x", "Four"));
    ASSERT_TRUE(t1 && t2 && t3 && t4);
    TrackRecord a, b, c, d;
    ASSERT_TRUE(store->GetTrackRecord(t1, a) && store->GetTrackRecord(t2, b));
    ASSERT_TRUE(store->GetTrackRecord(t3, c) && store->GetTrackRecord(t4, d));
    EXPECT_EQ(a.artID, b.artID);
    EXPECT_EQ(a.albID, b.albID);
    EXPECT_EQ(c.artID, d.artID);
    EXPECT_EQ(Count("SELECT count(*) FROM Artists"), 4);  // two defaults + Abba + Ärzte
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Artists WHERE ID=?", {a.artID}), "Abba") << "named as first written";
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Artists WHERE ID=?", {c.artID}), "Ärzte");
}

TEST_F(DbLookup, TagTextsAreTrimmedBeforeLookUpAndStore) {
    int col = Collection();
    // Leading and trailing whitespace, CR, LF and tab included, is removed before look-up and
    // storage, so both tracks reach the same artist, album and genre rows.
    int t1 = store->AddNewTrackFromTagInfo(col, "/music/a.mp3", Tags(" Abba\r\n", "\tGold ", "x", " Pop\n"));
    int t2 = store->AddNewTrackFromTagInfo(col, "/music/b.mp3", Tags("Abba", "Gold", "y", "Pop"));
    TrackRecord a, b;
    ASSERT_TRUE(store->GetTrackRecord(t1, a) && store->GetTrackRecord(t2, b));
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Artists WHERE ID=?", {a.artID}), "Abba");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Albums WHERE ID=?", {a.albID}), "Gold");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Genres WHERE ID=?", {a.genreID}), "Pop");
    EXPECT_EQ(a.artID, b.artID);
    EXPECT_EQ(a.albID, b.albID);
    EXPECT_EQ(a.genreID, b.genreID);
}

TEST_F(DbLookup, QuotesAndStatementLikeTextsAreStoredAndFoundIntact) {
    int col = Collection();
    // Texts with quotes, SQL fragments, Jet date and bracket syntax, and LIKE wildcards must be
    // stored and found unchanged, by every Find and by path.
    const std::vector<std::string> names = {"Guns N' Roses", "x'); DROP TABLE Tracks;--", "'", "''",
                                            "a\"b", "#1/2/2000#", "[Tracks.Name]", "100% _pure_"};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        std::string file = "/music/" + n + std::to_string(i) + ".mp3";
        int id = store->AddNewTrackFromTagInfo(col, file, Tags(n, n, n, n));
        ASSERT_NE(id, 0) << n;
        TrackRecord t;
        ASSERT_TRUE(store->GetTrackRecord(id, t));
        EXPECT_EQ(t.name, n);
        EXPECT_EQ(t.location, file);
        ArtistRecord a;
        ASSERT_TRUE(store->FindArtist(n, a)) << n;
        EXPECT_EQ(a.ID, t.artID);
        EXPECT_EQ(a.name, n);
        AlbumRecord al;
        ASSERT_TRUE(store->FindAlbum(t.artID, n, al));
        EXPECT_EQ(al.name, n);
        GenreRecord g;
        ASSERT_TRUE(store->FindGenre(n, g));
        EXPECT_EQ(g.name, n);
        TrackRecord found;
        ASSERT_TRUE(store->FindTrack(col, file, found));
        EXPECT_EQ(found.ID, id);
    }
    EXPECT_EQ(Count("SELECT count(*) FROM Tracks"), static_cast<int>(names.size()));
    ArtistRecord none;
    // Finds test for equality, not LIKE, so neither "%" nor "Guns N%" finds anything.
    EXPECT_FALSE(store->FindArtist("%", none)) << "no wildcard in look-ups";
    EXPECT_FALSE(store->FindArtist("Guns N%", none));
}

TEST_F(DbLookup, UntaggedFileLandsOnUnknownArtistGenreAndAlbum) {
    int col = Collection();
    TagInfo none;
    // A TagInfo with no valid fields falls back to the reserved artist 1, genre 1 and "[Unknown]"
    // names. Type 24 is the kind stored for this .wav path.
    int id = store->AddNewTrackFromTagInfo(col, "/music/noise.wav", none);
    ASSERT_NE(id, 0);
    TrackRecord t;
    ASSERT_TRUE(store->GetTrackRecord(id, t));
    EXPECT_EQ(t.artID, 1);
    EXPECT_EQ(t.genreID, 1);
    EXPECT_EQ(t.name, "[Unknown]");
    EXPECT_EQ(t.type, 24);
    AlbumRecord al;
    ASSERT_TRUE(store->GetAlbumRecord(t.albID, al));
    EXPECT_EQ(al.name, "[Unknown]");
    EXPECT_EQ(al.artID, 1);
    // A second untagged file reuses that album.
    int id2 = store->AddNewTrackFromTagInfo(col, "/music/noise2.wav", none);
    TrackRecord t2;
    ASSERT_TRUE(store->GetTrackRecord(id2, t2));
    EXPECT_EQ(t2.albID, t.albID);
    // Only the reserved genre exists, so no genre row is added for untagged files.
    EXPECT_EQ(Count("SELECT count(*) FROM Genres"), 1);
}

TEST_F(DbLookup, LongNamesFindTheirOwnRowsAndPathsAreKeptWhole) {
    int col = Collection();
    std::string longName;
    // 150 characters, alternating 'b' and a two-byte 'ä', make 225 bytes. Cutting to 100
    // characters keeps 50 of each, 150 bytes.
    for (int i = 0; i < 150; ++i) longName += (i % 2) ? "ä" : "b";  // cut inside would split "ä"
    std::string longPath = "/music/" + std::string(400, 'p') + ".mp3";
    int t1 = store->AddNewTrackFromTagInfo(col, longPath, Tags(longName, longName, longName, longName));
    // The second track names the same long texts and must reach the rows the first created, so
    // look-up cuts its key the same way the stored name was cut.
    int t2 = store->AddNewTrackFromTagInfo(col, longPath + "2.mp3", Tags(longName, longName, longName, longName));
    ASSERT_TRUE(t1 && t2);
    TrackRecord a, b;
    ASSERT_TRUE(store->GetTrackRecord(t1, a) && store->GetTrackRecord(t2, b));
    EXPECT_EQ(a.artID, b.artID);
    EXPECT_EQ(a.albID, b.albID);
    EXPECT_EQ(a.genreID, b.genreID);
    EXPECT_EQ(a.location, longPath);
    EXPECT_EQ(a.name, SQLManager::CutText(longName, 100));
    EXPECT_EQ(a.name.size(), 150u) << "50 two-byte and 50 one-byte characters";
    // The two reserved artists plus the one long name.
    EXPECT_EQ(Count("SELECT count(*) FROM Artists"), 3);
    TrackRecord found;
    EXPECT_TRUE(store->FindTrack(col, longPath, found));
    // The full path is found and its first 255 bytes are not, so paths are never cut.
    EXPECT_FALSE(store->FindTrack(col, longPath.substr(0, 255), found)) << "paths are not cut";
}

TEST_F(DbLookup, PathsCompareCaseSensitively) {
    int col = Collection();
    // Paths that differ only in case make two tracks, and look-up by path is exact, unlike the
    // name look-ups.
    int t1 = store->AddNewTrackFromTagInfo(col, "/music/Song.mp3", Tags("A", "B", "C"));
    int t2 = store->AddNewTrackFromTagInfo(col, "/music/song.mp3", Tags("A", "B", "C"));
    ASSERT_TRUE(t1 && t2);
    EXPECT_NE(t1, t2);
    TrackRecord t;
    ASSERT_TRUE(store->FindTrack(col, "/music/song.mp3", t));
    EXPECT_EQ(t.ID, t2);
    EXPECT_FALSE(store->FindTrack(col, "/MUSIC/song.mp3", t));
}

TEST_F(DbLookup, YearBelow1000IsZeroOnAddButKeptOnUpdate) {
    int col = Collection();
    TagInfo ti = Tags("A", "B", "C");
    // ValidFields marks which TagInfo members hold data. Year is only read with TIF_Year set.
    ti.Year = 999;
    ti.ValidFields |= TIF_Year;
    int id = store->AddNewTrackFromTagInfo(col, "/music/a.mp3", ti);
    TrackRecord t;
    ASSERT_TRUE(store->GetTrackRecord(id, t));
    // A year below 1000 is stored as 0 by the add, but UpdateTrackFromTagInfo writes 999 as given.
    EXPECT_EQ(t.year, 0);
    ASSERT_TRUE(store->UpdateTrackFromTagInfo(id, col, "/music/a.mp3", ti));
    ASSERT_TRUE(store->GetTrackRecord(id, t));
    EXPECT_EQ(t.year, 999);
}

TEST_F(DbLookup, NumbersAndTextsFromTagsAndNullColumnsReadZero) {
    int col = Collection();
    TagInfo ti = Tags("A", "B", "Title");
    ti.Bitrate = 320;
    ti.Duration = 200;
    ti.Size = 4096;
    ti.TrackNo = 3;
    ti.Rating = 150;
    ti.Comment = "  nice  ";
    ti.Lyrics = "la la";
    ti.ValidFields |= TIF_Bitrate | TIF_Duration | TIF_Size | TIF_TrackNo | TIF_Rating | TIF_Comment | TIF_Lyrics;
    // The uppercase .FLAC extension still gives type 16, so the extension is matched regardless of
    // case.
    int id = store->AddNewTrackFromTagInfo(col, "/music/a.FLAC", ti);
    TrackRecord t;
    ASSERT_TRUE(store->GetTrackRecord(id, t));
    EXPECT_EQ(t.bitrate, 320);
    EXPECT_EQ(t.duration, 200);
    EXPECT_EQ(t.size, 4096);
    EXPECT_EQ(t.trackNo, 3);
    EXPECT_EQ(t.rating, 150);
    EXPECT_EQ(t.type, 16);
    EXPECT_NE(t.dateAdded.year, 0);
    // The comment and lyrics live in TracksInfo rows of Type 3 and Type 4. The comment is trimmed
    // before it is stored.
    EXPECT_EQ(QueryText(path, "SELECT Name FROM TracksInfo WHERE trackID=? AND Type=3", {id}), "nice");
    EXPECT_EQ(QueryText(path, "SELECT Name FROM TracksInfo WHERE trackID=? AND Type=4", {id}), "la la");

    // Null numbers written by another program read back 0.
    ASSERT_TRUE(SqliteTool(path, "UPDATE Tracks SET Bitrate=NULL, Duration=NULL, Size=NULL, TrackNo=NULL"));
    ASSERT_TRUE(store->GetTrackRecord(id, t));
    EXPECT_EQ(t.bitrate + t.duration + t.size + t.trackNo, 0);

    // Updating from tags: a new comment replaces the old one (date kept), an empty one deletes.
    std::string date = QueryText(path, "SELECT DateAdded FROM TracksInfo WHERE trackID=? AND Type=3", {id});
    TagInfo upd;
    upd.Comment = "better";
    upd.Lyrics = "";
    upd.ValidFields = TIF_Comment | TIF_Lyrics;
    ASSERT_TRUE(store->UpdateTrackFromTagInfo(id, col, "/music/a.FLAC", upd));
    EXPECT_EQ(QueryText(path, "SELECT Name FROM TracksInfo WHERE trackID=? AND Type=3", {id}), "better");
    EXPECT_EQ(QueryText(path, "SELECT DateAdded FROM TracksInfo WHERE trackID=? AND Type=3", {id}), date);
    // The empty lyrics text deletes its Type 4 row rather than storing an empty one.
    EXPECT_EQ(Count("SELECT count(*) FROM TracksInfo WHERE trackID=? AND Type=4", {id}), 0);
}

TEST_F(DbLookup, ArtistChangeFromTagsKeepsTheAlbumUnderTheNewArtist) {
    int col = Collection();
    TagInfo ti = Tags("Old", "Gold", "T");
    ti.Year = 1990;
    ti.ValidFields |= TIF_Year;
    int id = store->AddNewTrackFromTagInfo(col, "/music/a.mp3", ti);
    TagInfo upd;
    upd.Artist = "New";
    // Only the artist is flagged. The track's album must end up under "New", still named "Gold"
    // and still with year 1990.
    upd.ValidFields = TIF_Artist;
    ASSERT_TRUE(store->UpdateTrackFromTagInfo(id, col, "/music/a.mp3", upd));
    TrackRecord t;
    ASSERT_TRUE(store->GetTrackRecord(id, t));
    AlbumRecord al;
    ASSERT_TRUE(store->GetAlbumRecord(t.albID, al));
    ArtistRecord ar;
    ASSERT_TRUE(store->GetArtistRecord(t.artID, ar));
    EXPECT_EQ(ar.name, "New");
    EXPECT_EQ(al.name, "Gold");
    EXPECT_EQ(al.artID, t.artID);
    EXPECT_EQ(al.year, 1990);
}

TEST_F(DbLookup, UpdatingATrackToAnotherTracksPathIsRefused) {
    int col = Collection();
    int t1 = store->AddNewTrackFromTagInfo(col, "/music/a.mp3", Tags("A", "B", "C"));
    int t2 = store->AddNewTrackFromTagInfo(col, "/music/b.mp3", Tags("A", "B", "D"));
    TrackRecord t;
    ASSERT_TRUE(store->GetTrackRecord(t2, t));
    t.location = "/music/a.mp3";
    // Moving a track onto a path another track holds is refused. A free path, with a rating
    // change, is then accepted, and the first track keeps its own path.
    EXPECT_FALSE(store->UpdateTrackRecord(t));
    t.location = "/music/c.mp3";
    t.rating = 200;
    EXPECT_TRUE(store->UpdateTrackRecord(t));
    ASSERT_TRUE(store->GetTrackRecord(t2, t));
    EXPECT_EQ(t.location, "/music/c.mp3");
    EXPECT_EQ(t.rating, 200);
    ASSERT_TRUE(store->GetTrackRecord(t1, t));
    EXPECT_EQ(t.location, "/music/a.mp3");
}

TEST_F(DbLookup, AlbumRenameOntoExistingAlbum) {
    int col = Collection();
    int t1 = store->AddNewTrackFromTagInfo(col, "/music/1.mp3", Tags("Abba", "Gold", "a"));
    int t2 = store->AddNewTrackFromTagInfo(col, "/music/2.mp3", Tags("Abba", "Golden", "b"));
    TrackRecord a, b;
    ASSERT_TRUE(store->GetTrackRecord(t1, a) && store->GetTrackRecord(t2, b));
    // An info row on "Golden", so the merge below has an info row to handle.
    ASSERT_TRUE(SqliteTool(path, "INSERT INTO AlbumsInfo (albID, Name, DateAdded, Type) VALUES (" +
                                     std::to_string(b.albID) + ", 'review', '2008-01-01 00:00:00', 2)"));
    AlbumRecord golden;
    ASSERT_TRUE(store->GetAlbumRecord(b.albID, golden));
    golden.name = "GOLD";
    // "GOLD" matches "Gold" after case folding. Without the merge flag the rename is refused and
    // nothing moves.
    EXPECT_FALSE(store->UpdateAlbumRecord(golden, false));
    EXPECT_EQ(Count("SELECT count(*) FROM Albums"), 2);
    ASSERT_TRUE(store->GetTrackRecord(t2, b));
    EXPECT_EQ(b.albID, golden.ID);

    // With the merge flag, Golden's tracks move to Gold, and Golden's row and info row are
    // deleted. golden is overwritten with Gold's ID and stored name.
    EXPECT_TRUE(store->UpdateAlbumRecord(golden, true));
    EXPECT_EQ(golden.ID, a.albID) << "the caller's record becomes the surviving album";
    EXPECT_EQ(golden.name, "Gold");
    EXPECT_EQ(Count("SELECT count(*) FROM Albums"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM AlbumsInfo"), 0);
    ASSERT_TRUE(store->GetTrackRecord(t2, b));
    EXPECT_EQ(b.albID, a.albID);

    // A plain rename and a rating change.
    AlbumRecord gold;
    ASSERT_TRUE(store->GetAlbumRecord(a.albID, gold));
    gold.name = "Gold (Remastered)";
    gold.rating = 250;
    // A rename to a name no other album of that artist holds needs no merge, and the rating is
    // written in the same call.
    EXPECT_TRUE(store->UpdateAlbumRecord(gold, false));
    ASSERT_TRUE(store->GetAlbumRecord(a.albID, gold));
    EXPECT_EQ(gold.name, "Gold (Remastered)");
    EXPECT_EQ(gold.rating, 250);
}

TEST_F(DbLookup, ReservedArtistsAreNeverChanged) {
    // IDs 1 and 2 are the reserved artists every store starts with. Updating them fails with or
    // without the merge flag, and their names stay.
    for (int id : {1, 2}) {
        ArtistRecord a;
        ASSERT_TRUE(store->GetArtistRecord(id, a));
        std::string name = a.name;
        a.name = "Renamed";
        EXPECT_FALSE(store->UpdateArtistRecord(a, false));
        EXPECT_FALSE(store->UpdateArtistRecord(a, true));
        ASSERT_TRUE(store->GetArtistRecord(id, a));
        EXPECT_EQ(a.name, name);
    }
}

TEST_F(DbLookup, ArtistMergeMovesTracksAndMergesSameNamedAlbums) {
    int col = Collection();
    int t1 = store->AddNewTrackFromTagInfo(col, "/music/1.mp3", Tags("Beatles", "Help", "a"));
    int t2 = store->AddNewTrackFromTagInfo(col, "/music/2.mp3", Tags("The Beatles", "Help", "b"));
    int t3 = store->AddNewTrackFromTagInfo(col, "/music/3.mp3", Tags("The Beatles", "Revolver", "c"));
    TrackRecord a, b, c;
    ASSERT_TRUE(store->GetTrackRecord(t1, a) && store->GetTrackRecord(t2, b) && store->GetTrackRecord(t3, c));
    // An info row on "The Beatles", which must be gone once that artist is merged away.
    ASSERT_TRUE(SqliteTool(path, "INSERT INTO ArtistsInfo (artID, Name, DateAdded, Type) VALUES (" +
                                     std::to_string(b.artID) + ", 'bio', '2008-01-01 00:00:00', 1)"));
    ArtistRecord the;
    ASSERT_TRUE(store->GetArtistRecord(b.artID, the));
    // "beatles" matches "Beatles" after folding, so the rename collides and succeeds only with the
    // merge flag.
    the.name = "beatles";
    EXPECT_FALSE(store->UpdateArtistRecord(the, false));
    EXPECT_TRUE(store->UpdateArtistRecord(the, true));
    EXPECT_EQ(the.ID, a.artID);
    ASSERT_TRUE(store->GetTrackRecord(t2, b) && store->GetTrackRecord(t3, c));
    EXPECT_EQ(b.artID, a.artID);
    EXPECT_EQ(c.artID, a.artID);
    EXPECT_EQ(b.albID, a.albID) << "the two Help albums became one";
    AlbumRecord rev;
    ASSERT_TRUE(store->GetAlbumRecord(c.albID, rev));
    EXPECT_EQ(rev.artID, a.artID);
    EXPECT_EQ(Count("SELECT count(*) FROM Artists WHERE Name='The Beatles'"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ArtistsInfo"), 0);
    // Two albums remain: the same-named "Help" albums became one, and "Revolver" moved under the
    // surviving artist.
    EXPECT_EQ(Count("SELECT count(*) FROM Albums"), 2);
}

TEST_F(DbLookup, FailedMergeRollsBackAndReturnsFalse) {
    int col = Collection();
    int t1 = store->AddNewTrackFromTagInfo(col, "/music/1.mp3", Tags("A", "Gold", "a"));
    int t2 = store->AddNewTrackFromTagInfo(col, "/music/2.mp3", Tags("A", "Golden", "b"));
    TrackRecord a, b;
    ASSERT_TRUE(store->GetTrackRecord(t1, a) && store->GetTrackRecord(t2, b));
    // Deleting an album fails from now on: the merge's last step.
    ASSERT_TRUE(SqliteTool(path, "CREATE TRIGGER keep BEFORE DELETE ON Albums BEGIN SELECT RAISE(ABORT, 'kept'); END;"));
    AlbumRecord golden;
    ASSERT_TRUE(store->GetAlbumRecord(b.albID, golden));
    golden.name = "Gold";
    // The trigger makes the merge's final album delete fail, so the merge reports false and its
    // earlier steps are undone.
    EXPECT_FALSE(store->UpdateAlbumRecord(golden, true));
    ASSERT_TRUE(store->GetTrackRecord(t2, b));
    EXPECT_EQ(b.albID, golden.ID) << "the moved tracks went back";
    EXPECT_EQ(Count("SELECT count(*) FROM Albums"), 2);
}

TEST_F(DbLookup, CollectionsAreUniqueBySerialAndPath) {
    CollectionRecord c;
    c.location = "/media/usb";
    c.serial = 1234;
    c.type = 5;
    // The add fills an empty name from the location and sets dateAdded.
    ASSERT_TRUE(store->AddCollectionRecord(c));
    EXPECT_EQ(c.name, "/media/usb");
    EXPECT_NE(c.dateAdded.year, 0);
    CollectionRecord same = c;
    same.ID = 0;
    same.name = "";
    // The same serial and location as c is a duplicate, so it is refused.
    EXPECT_FALSE(store->AddCollectionRecord(same));
    CollectionRecord otherSerial = same;
    otherSerial.serial = 99;
    EXPECT_TRUE(store->AddCollectionRecord(otherSerial));
    CollectionRecord otherCase = same;
    otherCase.location = "/media/USB";
    // Locations compare case-sensitively, so "/media/USB" is a new collection.
    EXPECT_TRUE(store->AddCollectionRecord(otherCase));
    CollectionRecord badType = same;
    badType.location = "/x";
    badType.type = 8;
    // The add refuses this type value.
    EXPECT_FALSE(store->AddCollectionRecord(badType));
    // Updating onto another collection's serial and path is refused.
    otherSerial.serial = 1234;
    // Serial 1234 at "/media/usb" would equal c, so the update is refused.
    EXPECT_FALSE(store->UpdateCollectionRecord(otherSerial));
    otherSerial.serial = 5;
    otherSerial.name = "Stick";
    otherSerial.dateUpdated = DbDateTime::FromTimeT(1200000000);
    // With a free serial the update writes the serial, name and dateUpdated, which read back
    // through FindCollection by serial and path.
    EXPECT_TRUE(store->UpdateCollectionRecord(otherSerial));
    CollectionRecord back;
    ASSERT_TRUE(store->FindCollection(5, "/media/usb", back));
    EXPECT_EQ(back.ID, otherSerial.ID);
    EXPECT_EQ(back.name, "Stick");
    EXPECT_TRUE(back.dateUpdated == otherSerial.dateUpdated);
    ASSERT_TRUE(store->GetCollectionRecord(c.ID, back));
    EXPECT_EQ(back.location, "/media/usb");
}

TEST_F(DbLookup, DeletesAndKeysAreNeverReused) {
    int col = Collection();
    TagInfo ti = Tags("A", "B", "C");
    ti.Comment = "old comment";
    ti.ValidFields |= TIF_Comment;
    int t1 = store->AddNewTrackFromTagInfo(col, "/music/1.mp3", ti);
    int t2 = store->AddNewTrackFromTagInfo(col, "/music/2.mp3", ti);
    // Deleting a track also deletes its TracksInfo rows.
    ASSERT_TRUE(store->DeleteTrackRecord(t2));
    EXPECT_EQ(Count("SELECT count(*) FROM TracksInfo WHERE trackID=?", {t2}), 0);
    TrackRecord t;
    EXPECT_FALSE(store->GetTrackRecord(t2, t));
    // Deleting the collection with its tracks leaves their texts behind...
    ASSERT_TRUE(store->DeleteCollectionRecord(col, true));
    EXPECT_EQ(Count("SELECT count(*) FROM Tracks"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Collections"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM TracksInfo WHERE trackID=?", {t1}), 1);
    // ...which a new track must never inherit.
    int col2 = Collection("/other");
    int t3 = store->AddNewTrackFromTagInfo(col2, "/other/3.mp3", Tags("A", "B", "C"));
    // New IDs climb past deleted ones, so t1's leftover TracksInfo rows can never attach to a new
    // track. Collection IDs behave alike.
    EXPECT_GT(t3, t2);
    EXPECT_EQ(Count("SELECT count(*) FROM TracksInfo WHERE trackID=?", {t3}), 0);
    EXPECT_GT(col2, col);
}

TEST_F(DbLookup, HistoryLookUps) {
    HistArtistRecord ha;
    // An empty name finds nothing.
    EXPECT_FALSE(store->FindHistArtist("", ha));
    ha.name = "Abba";
    ASSERT_TRUE(store->AddHistArtistRecord(ha));
    HistArtistRecord found;
    ASSERT_TRUE(store->FindHistArtist("ABBA", found));
    EXPECT_EQ(found.ID, ha.ID);
    HistTrackRecord ht;
    ht.name = "Waterloo";
    ht.artID = ha.ID;
    ASSERT_TRUE(store->AddHistTrackRecord(ht));
    HistTrackRecord ft;
    // History tracks are found under their artist's ID, so artist 0 finds nothing. The track name
    // folds case.
    EXPECT_FALSE(store->FindHistTrack(0, "Waterloo", ft));
    ASSERT_TRUE(store->FindHistTrack(ha.ID, "waterloo", ft));
    EXPECT_EQ(ft.ID, ht.ID);
    HistTrackRecord noArtist;
    noArtist.name = "x";
    // A history track without an artist ID is refused.
    EXPECT_FALSE(store->AddHistTrackRecord(noArtist));
}

TEST_F(DbLookup, CompoundUpdatesFindOrAddTheirParts) {
    int col = Collection();
    int id = store->AddNewTrackFromTagInfo(col, "/music/1.mp3", Tags("A", "B", "C", "Rock"));
    TrackRecord t;
    ASSERT_TRUE(store->GetTrackRecord(id, t));
    FullTrackRecord full;
    full.track = t;
    // Only names are given. The update finds or adds the genre, artist and album, writes their IDs
    // back into full, and links the new artist to the new genre.
    full.genre.name = "Jazz";
    full.artist.name = "Miles";
    full.album.name = "Blue";
    ASSERT_TRUE(store->UpdateFullTrackRecord(full));
    ASSERT_TRUE(store->GetTrackRecord(id, t));
    EXPECT_EQ(t.genreID, full.genre.ID);
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Artists WHERE ID=?", {t.artID}), "Miles");
    EXPECT_EQ(QueryInt(path, "SELECT GenreID FROM Artists WHERE ID=?", {t.artID}), full.genre.ID);
    EXPECT_EQ(QueryText(path, "SELECT Name FROM Albums WHERE ID=? AND artID=?", {t.albID, t.artID}), "Blue");

    FullAlbumRecord fa;
    ASSERT_TRUE(store->GetAlbumRecord(t.albID, fa.album));
    fa.artist.name = "Nobody Yet";
    ASSERT_TRUE(store->UpdateFullAlbumRecord(fa, false)) << "a new artist takes the album's old artist's genre";
    // "Nobody Yet" was created by the album update and took over Jazz, the genre of the album's
    // previous artist.
    EXPECT_EQ(QueryInt(path, "SELECT GenreID FROM Artists WHERE Name='Nobody Yet'"), full.genre.ID);

    FullArtistRecord fr;
    ASSERT_TRUE(store->GetArtistRecord(t.artID, fr.artist));
    fr.genre.name = "Fusion";
    // Changing the genre by name adds "Fusion" and points the artist at it.
    ASSERT_TRUE(store->UpdateFullArtistRecord(fr, false));
    EXPECT_EQ(QueryText(path, "SELECT Genres.Name FROM Artists JOIN Genres ON Artists.GenreID=Genres.ID WHERE Artists.ID=?",
                        {t.artID}),
              "Fusion");
}

TEST_F(DbLookup, PreconditionsRefuseWithoutWriting) {
    GenreRecord g;
    // Each refused add returns false before writing anything, as the counts below confirm.
    EXPECT_FALSE(store->AddGenreRecord(g)) << "empty name";
    ArtistRecord a;
    a.name = "x";
    EXPECT_FALSE(store->AddArtistRecord(a)) << "genre 0";
    AlbumRecord al;
    EXPECT_FALSE(store->AddAlbumRecord(al)) << "artist 0";
    TrackRecord t;
    t.location = "/a.txt";
    t.artID = t.albID = t.genreID = t.collectionID = 1;
    // Media kind 0 is refused even with every ID set.
    EXPECT_FALSE(store->AddTrackRecord(t)) << "media kind 0";
    EXPECT_EQ(store->AddNewTrackFromTagInfo(1, "", TagInfo()), 0);
    // A .txt path has no media kind, so the add returns 0, and the artist, album and genre it
    // names are not created either.
    EXPECT_EQ(store->AddNewTrackFromTagInfo(1, "/music/readme.txt", Tags("New Artist", "New Album", "x", "New")), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM Tracks"), 0);
    // Only the reserved genre, the two reserved artists and no albums remain.
    EXPECT_EQ(Count("SELECT count(*) FROM Genres"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM Artists"), 2) << "nothing made for a file that is refused";
    EXPECT_EQ(Count("SELECT count(*) FROM Albums"), 0);
    // A track record without a date gets the current one.
    t.location = "/a.mp3";
    t.type = 1;
    // With a type set the add succeeds. The missing date and name become the current date and
    // "[Unknown]".
    ASSERT_TRUE(store->AddTrackRecord(t));
    TrackRecord back;
    ASSERT_TRUE(store->GetTrackRecord(t.ID, back));
    EXPECT_FALSE(back.dateAdded.IsZero());
    EXPECT_EQ(back.name, "[Unknown]");
    GenreRecord unknown;
    // An empty genre name finds the reserved genre 1.
    ASSERT_TRUE(store->FindGenre("", unknown));
    EXPECT_EQ(unknown.ID, 1);
    EXPECT_EQ(unknown.name, "[Unknown]");
}

TEST_F(DbLookup, BatchesAndTwoThreadsAddingAtOnce) {
    int col = Collection();
    // Each thread holds its own batch on the shared store and adds 200 tracks over 7 artist and 13
    // album names, committing every 50 adds. The scope ends the batch when the lambda returns.
    auto worker = [&](int base) {
        SQLManager::BatchScope batch(*store);
        for (int i = 0; i < 200; ++i) {
            std::string n = std::to_string(base + i);
            EXPECT_NE(store->AddNewTrackFromTagInfo(col, "/music/" + n + ".mp3",
                                                    Tags("Artist " + std::to_string(i % 7), "Album " + std::to_string(i % 13), n)),
                      0);
            if (i % 50 == 49) {
                EXPECT_TRUE(batch.Commit());
            }
        }
    };
    // Bases 0 and 1000 keep the threads' paths apart, while their artist and album names overlap,
    // so both race to create the same rows.
    std::thread a(worker, 0), b(worker, 1000);
    a.join();
    b.join();
    EXPECT_EQ(Count("SELECT count(*) FROM Tracks"), 400);
    // The race leaves no duplicates: 2 reserved artists plus 7 new ones, and 13 distinct album
    // names.
    EXPECT_EQ(Count("SELECT count(*) FROM Artists"), 2 + 7);
    EXPECT_EQ(Count("SELECT count(DISTINCT Name) FROM Albums"), 13);
    // Both scopes have closed their batches, so EndBatch has nothing to end.
    EXPECT_FALSE(store->EndBatch()) << "no batch left open";
}

// A cache hit answers with the row as stored, whatever spelling found it.
TEST_F(DbLookup, LookUpsAnswerTheStoredNameOnEveryHit) {
    int col = Collection();
    ASSERT_NE(store->AddNewTrackFromTagInfo(col, "/music/a.mp3", Tags("Abba", "Arrival", "One", "Pop")), 0);
    int artID = 0;
    // Asking "ABBA" again after "abba" makes both a later hit and a changed spelling return the
    // stored "Abba".
    for (const char* asked : {"ABBA", "abba", "ABBA"}) {
        ArtistRecord artist;
        ASSERT_TRUE(store->FindArtist(asked, artist)) << asked;
        EXPECT_EQ(artist.name, "Abba") << asked;
        artID = artist.ID;
        AlbumRecord album;
        ASSERT_TRUE(store->FindAlbum(artID, "ARRIVAL", album)) << asked;
        EXPECT_EQ(album.name, "Arrival") << asked;
        GenreRecord genre;
        ASSERT_TRUE(store->FindGenre("POP", genre)) << asked;
        EXPECT_EQ(genre.name, "Pop") << asked;
    }
}


// A batch whose commit fails is rolled back: rows the look-up caches learnt inside it
// are gone, and the next add must create them again rather than point at nothing.
TEST_F(DbLookup, FailedBatchCommitForgetsTheRowsItRolledBack) {
    const std::string childPath = dir.file("child.mdb");
    // The whole test runs in a child, so the full disk never reaches this process.
    int code = testsupport::FileSizeLimit::InChild(RLIM_INFINITY, [&] {
        SQLManager db;
        if (!db.Init(childPath)) return 10;
        CollectionRecord c;
        c.location = "/music";
        c.type = 1;
        if (!db.AddCollectionRecord(c)) return 11;
        // Within the batch nothing is committed until CommitBatch, so the new artist, album and
        // genre exist only in the open batch.
        if (!db.BeginBatch()) return 12;
        if (db.AddNewTrackFromTagInfo(c.ID, "/music/a.mp3", Tags("Zed", "Zenith", "One", "Zouk")) == 0) return 13;
        bool committed;
        {
            // The 1-byte file size limit lasts only for this scope, so the commit's writes fail
            // with EFBIG.
            testsupport::FileSizeLimit limit(1);
            committed = db.CommitBatch();
        }
        if (committed) return 14;
        // The failure is classed as a write fault, and its cause is the system's EFBIG message.
        if (!db.LastErrorIsWriteFault()) return 15;
        if (db.LastErrorCause() != strerror(EFBIG)) return 16;
        // After the rollback, the same add must create the artist, album and genre afresh rather
        // than reuse the cached IDs of rows that are gone. The checks below confirm each one with
        // its name and links.
        int id = db.AddNewTrackFromTagInfo(c.ID, "/music/a.mp3", Tags("Zed", "Zenith", "One", "Zouk"));
        if (id == 0) return 17;
        TrackRecord t;
        if (!db.GetTrackRecord(id, t)) return 18;
        ArtistRecord artist;
        if (!db.GetArtistRecord(t.artID, artist) || artist.name != "Zed") return 19;
        AlbumRecord album;
        if (!db.GetAlbumRecord(t.albID, album) || album.name != "Zenith" || album.artID != t.artID) return 20;
        GenreRecord genre;
        if (!db.FindGenre("Zouk", genre) || genre.ID != t.genreID) return 21;
        return 0;
    });
    // Each code from 10 to 21 names the step in the child that failed.
    EXPECT_EQ(code, 0) << "the child's step that failed (see the test's return codes)";
}

// Texts of tags and names that are not UTF-8 are stored as UTF-8 (read as CP1252);
// the path keeps its exact bytes.
TEST_F(DbLookup, TextsThatAreNotUtf8AreStoredAsUtf8) {
    int col = Collection();
    const std::string path = "/music/caf\xe9.mp3";
    // These tag bytes are not valid UTF-8, so the texts are converted as CP1252, while the path
    // keeps its raw bytes.
    int id = store->AddNewTrackFromTagInfo(col, path, Tags("Caf\xe9", "Cr\xe8me", "caf\xe9", "\x80uro"));
    ASSERT_NE(id, 0);
    FullTrackRecordSP rec;
    ASSERT_TRUE(store->GetFullTrackRecord(id, rec));
    EXPECT_EQ(rec->track.location, path);
    EXPECT_EQ(rec->track.name, "caf\xc3\xa9");
    EXPECT_EQ(rec->artist.name, "Caf\xc3\xa9");
    EXPECT_EQ(rec->album.name, "Cr\xc3\xa8me");
    EXPECT_EQ(rec->genre.name, "\xe2\x82\xacuro");
}
