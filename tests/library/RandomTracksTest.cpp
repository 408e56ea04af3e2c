// Random tracks related to a track, drawn from the library.
#include <gtest/gtest.h>

#include <set>

#include "QueryTestLibrary.h"
#include "library/RandomTracks.h"

using namespace querytest;

namespace {

class RandomTracksTest : public LibraryTest {
protected:
    // Adds five tracks whose files exist, one whose file is never written and one in a second
    // collection; ids keeps only the five with files, in the order One to Five.
    void SetUp() override {
        LibraryTest::SetUp();
        const int main = AddCollection("Main", dir.path());
        const int imported = AddCollection("Imported", "/lists/x.xml");
        // AddCollection always stores type 1, so the second collection's type is changed to 4
        // afterwards by SQL.
        store->Exec("UPDATE Collections SET Type=4 WHERE ID=?", {imported});
        const TrackSpec specs[] = {{"A", "Alpha", "One", "Rock", 2001},  {"A", "Alpha", "Two", "Rock", 2001},
                                   {"A", "Beta", "Three", "Jazz", 2003}, {"B", "Gamma", "Four", "Jazz", 2003},
                                   {"B", "Gamma", "Five", "Pop", 1999}};
        for (const TrackSpec& s : specs) {
            const std::string file = dir.file(s.title + ".mp3");
            testsupport::WriteFile(file, "x");
            ids.push_back(AddTrack(main, file, s));
        }
        AddTrack(main, dir.file("gone.mp3"), {"A", "Alpha", "Gone", "Rock", 2001});   // no file
        AddTrack(imported, "/lists/virtual.mp3", {"A", "Alpha", "Virtual", "Rock", 2001});
        // Every track with a file is dated 2008 except Five, dated now, so Five is the only one
        // AddedLately can match.
        for (int id : ids) SetDateAdded(id, "2008-01-01 00:00:00");
        SetDateAdded(ids[4], DbDateTime::Now().ToSqlText());
        // first is One: artist A, album Alpha, genre Rock, year 2001, the values every relation
        // case is matched against.
        ASSERT_TRUE(store->GetFullTrackRecord(ids[0], first));
    }

    // Titles are unique in this fixture, so a set smaller than the drawn collection means one
    // track came back twice; any, when given, receives the return value of RandomTracks::Draw.
    std::set<std::string> Draw(const TracksFilter& f, int count, bool* any = nullptr) {
        FullTrackRecordCollection out;
        const bool r = RandomTracks::Draw(*store, out, f, count);
        if (any) *any = r;
        std::set<std::string> titles;
        for (const auto& t : out) titles.insert(t->track.name);
        EXPECT_EQ(titles.size(), out.size()) << "a track drawn twice";
        return titles;
    }

    std::vector<int> ids;
    FullTrackRecordSP first;
};

using Titles = std::set<std::string>;

TEST_F(RandomTracksTest, RelatedTracksLeaveOutTheTrackItselfVirtualAndMissingOnes) {
    const struct {
        int relation;
        Titles expected;
    } cases[] = {
        {RandomTracks::Any, {"Two", "Three", "Four", "Five"}},
        {RandomTracks::SameArtist, {"Two", "Three"}},
        {RandomTracks::SameAlbum, {"Two"}},
        {RandomTracks::SameGenre, {"Two"}},
        {RandomTracks::SameYear, {"Two"}},
        {RandomTracks::SameCollection, {"Two", "Three", "Four", "Five"}},
        {RandomTracks::AddedLately, {"Five"}},
    };
    // Gone and Virtual share One's artist, album, genre and year, yet SameAlbum expects only Two:
    // One itself, the missing file and the type-4 collection are all expected to be left out.
    for (const auto& c : cases)
        EXPECT_EQ(Draw(RandomTracks::RelativeFilter(*first, c.relation, 30), 10), c.expected) << c.relation;
}

TEST_F(RandomTracksTest, DrawsAtMostCountAndSaysWhenNothingMatches) {
    bool any = false;
    const Titles two = Draw(TracksFilter(), 2, &any);
    EXPECT_TRUE(any);
    EXPECT_EQ(two.size(), 2u);
    // Over many draws of one every playable track turns up.
    Titles seen;
    // Stops as soon as all five titles have appeared, or after 200 single draws.
    for (int i = 0; i < 200 && seen.size() < 5; ++i) {
        Titles one = Draw(TracksFilter(), 1);
        ASSERT_EQ(one.size(), 1u);
        seen.insert(*one.begin());
    }
    EXPECT_EQ(seen, (Titles{"One", "Two", "Three", "Four", "Five"}));
    // Matches exist but none can be played: true with nothing drawn.
    TracksFilter gone;
    // This filter matches the track whose file is missing: a match exists, so Draw returns true,
    // yet nothing is drawn.
    gone.name.Set("Gone", 1);
    EXPECT_TRUE(Draw(gone, 3, &any).empty());
    EXPECT_TRUE(any);
    TracksFilter none;
    none.name.Set("No such title", 1);
    EXPECT_TRUE(Draw(none, 3, &any).empty());
    // With no match at all Draw returns false, which tells "nothing matched" apart from "nothing
    // playable".
    EXPECT_FALSE(any);
}

}  // namespace
