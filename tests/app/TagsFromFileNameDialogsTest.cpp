// The "Tags from filename" and "Renamer" dialogs' logic on a real library and real files.
#include "AppTestSupport.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "app/RenamerModel.h"
#include "app/TagsFromFilenameModel.h"
#include "library/SQLManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the filename-to-tags model and the renamer model over a real library. SetUp turns tagging
// on, which makes Save Tags start checked.
class FileNameDialogsTest : public apptest::LibraryTest<> {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // If the base setup failed fatally, api may be unusable, so nothing more is done.
        if (HasFatalFailure()) return;
        api->SetOption(OPT_TAG_Enabled, 1);
    }
    // A library track over a copy of the tone at files/<relative>, with the given tags.
    FullTrackRecordSP Track(const std::string& relative, const std::string& title = "Old", const std::string& artist = "Someone",
                            int trackNo = 0, const std::string& album = "") {
        const std::string path = files.file(relative);
        const size_t slash = path.rfind('/');
        // The relative path may hold folders, as in "Artist/Album/07 Intro.mp3". Single quotes
        // keep spaces in the path inside one shell argument.
        std::string cmd = "mkdir -p '" + path.substr(0, slash) + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        TagInfo tag;
        tag.Title = title;
        tag.Artist = artist;
        tag.TrackNo = trackNo;
        tag.Album = album;
        // Track number and album are marked valid only when given, so 0 or an empty album is left
        // unset rather than stored.
        tag.ValidFields = TIF_Title | TIF_Artist | (trackNo ? TIF_TrackNo : 0u) | (album.empty() ? 0u : TIF_Album);
        return AddTrack(collection, path, tag);
    }
    // Values flattens the preview to its values, in the fixed row order Artist, Album, TrackNo,
    // Title, Year, Disabled.
    static std::vector<std::string> Values(const TagsFromFilenameModel& m) {
        std::vector<std::string> out;
        for (const auto& row : m.Preview()) out.push_back(row.value);
        return out;
    }
};

}  // namespace

// The model guesses "$a-$l-$n-$t" from the four dash-separated parts of the name, with path and
// extension removed, and the preview always has six rows.
TEST_F(FileNameDialogsTest, PreviewCutsThePathAndAppliesUnderscoresAndCasing) {
    TagsFromFilenameModel m(*api, {Track("anna_vale-north lights-03-the_long road.mp3")});
    EXPECT_EQ(m.Pattern(), "$a-$l-$n-$t");
    const auto rows = m.Preview();
    ASSERT_EQ(rows.size(), 6u);
    const char* codes[] = {"$a", "$l", "$n", "$t", "$y", "$d"};
    const char* labels[] = {"Artist", "Album", "TrackNo", "Title", "Year", "Disabled"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(rows[i].code, codes[i]);
        EXPECT_STREQ(rows[i].label, labels[i]);
    }
    const struct {
        bool underscores;
        int casing;
        std::vector<std::string> values;
    } cases[] = {
        {false, TagsFromFilenameModel::Casing_Automatic, {"anna_vale", "north lights", "03", "the_long road", "", ""}},
        {true, TagsFromFilenameModel::Casing_Automatic, {"anna vale", "north lights", "03", "the long road", "", ""}},
        {true, TagsFromFilenameModel::Casing_ProperCase, {"Anna Vale", "North Lights", "03", "The Long Road", "", ""}},
        {true, TagsFromFilenameModel::Casing_AllCaps, {"ANNA VALE", "NORTH LIGHTS", "03", "THE LONG ROAD", "", ""}},
        {false, TagsFromFilenameModel::Casing_NoCaps, {"anna_vale", "north lights", "03", "the_long road", "", ""}},
    };
    // Underscores turn into blanks only when removal is on. Automatic and NoCaps keep the name's
    // own case, while ProperCase and AllCaps rewrite every word.
    for (const auto& c : cases) {
        m.SetRemoveUnderscores(c.underscores);
        m.SetCasing(c.casing);
        EXPECT_EQ(Values(m), c.values) << c.underscores << " " << c.casing;
    }
    // A pattern that does not fit shows nothing; a year shows as a plain number.
    m.SetPattern("$a-$l-$n-$t-$y");
    // Five fields against a name with four parts does not fit, so all six values come back empty.
    EXPECT_EQ(Values(m), std::vector<std::string>(6));
    TagsFromFilenameModel y(*api, {Track("Band-1999-Song.mp3")});
    y.SetPattern("$a-$y-$t");
    // $y takes "1999" into the Year row, fifth in the list, while Album and TrackNo stay empty.
    EXPECT_EQ(Values(y), (std::vector<std::string>{"Band", "", "", "Song", "1999", ""}));
}

// Auto steps through a list of known patterns to the next one the current file name fits, wrapping
// around at the end. Only the name is used, not the Artist/Album folders.
TEST_F(FileNameDialogsTest, AutoFindsTheNextMatchingPatternAndStopsWhenItComesBack) {
    TagsFromFilenameModel m(*api, {Track("Artist/Album/07 Intro.mp3"), Track("Some Song.mp3")});
    EXPECT_TRUE(m.Auto());
    EXPECT_EQ(m.Pattern(), "$n $t");
    EXPECT_EQ(Values(m), (std::vector<std::string>{"", "", "07", "Intro", "", ""}));
    EXPECT_TRUE(m.Auto());
    EXPECT_EQ(m.Pattern(), "$t") << "the next match after \"$n $t\"";
    EXPECT_TRUE(m.Auto()) << "wraps round to \"$n $t\"";
    EXPECT_EQ(m.Pattern(), "$n $t");
    EXPECT_TRUE(m.AutoEnabled());
    // The next track matches only "$t": once there, another try comes back and disables Auto.
    m.Skip();
    EXPECT_TRUE(m.Auto());
    EXPECT_EQ(m.Pattern(), "$t");
    EXPECT_FALSE(m.Auto());
    EXPECT_EQ(m.Pattern(), "$t");
    EXPECT_FALSE(m.AutoEnabled());
    // A pattern the user typed is not in the list: the whole list is tried from the top.
    m.SetPattern("$a+$t");
    EXPECT_TRUE(m.AutoEnabled());
    EXPECT_TRUE(m.Auto());
    EXPECT_EQ(m.Pattern(), "$t");
}

// Accept stores the values from the first queued name in the library and updates the caller's
// record as well. The audio file is written only while Save Tags is checked.
TEST_F(FileNameDialogsTest, AcceptStoresInTheLibraryAndWritesTheFileOnlyWithSaveTags) {
    FullTrackRecordSP a = Track("Anna Vale-Northern Lights-03-Noon.mp3");
    FullTrackRecordSP b = Track("Bram Oak-Tides-05-Dusk.mp3");
    const std::string aBytes = testsupport::ReadFile(a->track.location);
    TagsFromFilenameModel m(*api, {a, b});
    EXPECT_TRUE(m.SaveTags()) << "checked while tagging is on";
    m.SetSaveTags(false);
    ASSERT_TRUE(m.Accept());
    EXPECT_TRUE(m.Changed());
    FullTrackRecordSP sa = Stored(a->track.ID);
    EXPECT_EQ(sa->track.name, "Noon");
    EXPECT_EQ(sa->artist.name, "Anna Vale");
    EXPECT_EQ(sa->album.name, "Northern Lights");
    EXPECT_EQ(sa->track.trackNo, 3);
    EXPECT_EQ(a->track.name, "Noon") << "the caller's record follows";
    // The bytes read before tagging are compared, so any write to the file with Save Tags off
    // would show here.
    EXPECT_EQ(testsupport::ReadFile(a->track.location), aBytes) << "Save Tags off leaves the file alone";
    // The next track is first now; with Save Tags the file gets the tags too.
    EXPECT_EQ(m.FileName(), b->track.location);
    m.SetSaveTags(true);
    ASSERT_TRUE(m.Accept());
    EXPECT_EQ(Stored(b->track.ID)->track.name, "Dusk");
    const TagInfo fb = FileTags(b->track.location);
    EXPECT_EQ(fb.Title, "Dusk");
    EXPECT_EQ(fb.Artist, "Bram Oak");
    EXPECT_EQ(fb.TrackNo, 5);
    EXPECT_TRUE(m.Done());
    EXPECT_TRUE(m.FileName().empty());
    // The capture starts before the preview on the empty queue so the log line that preview writes
    // is caught.
    testsupport::LogCapture log;
    EXPECT_EQ(Values(m), std::vector<std::string>(6));
    EXPECT_TRUE(log.Contains("CTagsFromFilenameDlg::UpdatePreview. col is empty"));
}

// A failed Accept leaves the track first and its library record untouched. Skip drops it, and All
// tags the rest with the current pattern and returns how many did not fit.
TEST_F(FileNameDialogsTest, AcceptFailsOnANameThePatternDoesNotFitAndSkipAndAllMoveOn) {
    FullTrackRecordSP odd = Track("no dashes here.mp3", "Keep");
    FullTrackRecordSP x = Track("X-One.mp3"), y = Track("Y-Two.mp3");
    TagsFromFilenameModel m(*api, {odd, x, y});
    m.SetPattern("$a-$t");
    m.SetSaveTags(false);
    EXPECT_FALSE(m.Accept());
    EXPECT_EQ(m.FileName(), odd->track.location) << "a failed track stays first";
    EXPECT_EQ(Stored(odd->track.ID)->track.name, "Keep");
    EXPECT_FALSE(m.Changed());
    m.Skip();
    EXPECT_EQ(m.Remaining(), 2u);
    m.SetSaveTags(true);
    // X-One and Y-Two both fit "$a-$t", so no failures, and Save Tags also wrote Y's file.
    EXPECT_EQ(m.All(), 0);
    EXPECT_TRUE(m.Done());
    EXPECT_EQ(Stored(x->track.ID)->artist.name, "X");
    EXPECT_EQ(Stored(y->track.ID)->track.name, "Two");
    EXPECT_EQ(FileTags(y->track.location).Artist, "Y");
    // All passes over what does not fit and counts it.
    TagsFromFilenameModel all(*api, {Track("a-b.mp3"), Track("plain.mp3")});
    all.SetPattern("$a-$t");
    // "plain.mp3" has no dash, so it counts as one failure, but the queue still ends.
    EXPECT_EQ(all.All(), 1);
    EXPECT_TRUE(all.Done());
}

// Renamer builds a file name from the tags with a pattern, padding the track number to two digits.
// Casing changes only the new file name.
TEST_F(FileNameDialogsTest, RenamerPreviewsWithCasingAndRenamesFileAndLibrary) {
    FullTrackRecordSP a = Track("x1.mp3", "the long road", "anna vale", 3, "north");
    FullTrackRecordSP b = Track("x2.mp3", "dusk", "bram oak", 5, "tides");
    RenamerModel m(*api, {a, b});
    EXPECT_EQ(m.Pattern(), "$a - $l - $n - $t");
    EXPECT_EQ(m.Preview(), "anna vale - north - 03 - the long road");
    const auto symbols = m.Symbols();
    ASSERT_EQ(symbols.size(), 5u);
    EXPECT_EQ(symbols[0], (std::pair<std::string, std::string>{"$a", "anna vale"}));
    EXPECT_EQ(symbols[2], (std::pair<std::string, std::string>{"$n", "03"}));
    EXPECT_EQ(symbols[3], (std::pair<std::string, std::string>{"$t", "the long road"}));
    m.SetCasing(TagsFromFilenameModel::Casing_ProperCase);
    EXPECT_EQ(m.Preview(), "Anna Vale - North - 03 - The Long Road");
    m.SetPattern("$n $t");
    EXPECT_EQ(m.Preview(), "03 The Long Road");
    const std::string old = a->track.location;
    ASSERT_TRUE(m.Rename());
    // The renamed file stays in the same folder and keeps its extension.
    const std::string renamed = files.file("03 The Long Road.mp3");
    EXPECT_EQ(access(old.c_str(), F_OK), -1);
    EXPECT_EQ(access(renamed.c_str(), F_OK), 0);
    EXPECT_EQ(Stored(a->track.ID)->track.location, renamed);
    // The library location follows the file, but the stored title keeps its original case.
    EXPECT_EQ(Stored(a->track.ID)->track.name, "the long road") << "the casing is for the name only";
    EXPECT_TRUE(m.Changed());
    EXPECT_EQ(m.FileName(), b->track.location);
    m.Skip();
    EXPECT_TRUE(m.Done());
    EXPECT_EQ(access(files.file("x2.mp3").c_str(), F_OK), 0) << "skipped, not renamed";
}

// RenameAll keeps going past failures, records one message per file it could not rename, and
// copies each message into the action manager's user log.
TEST_F(FileNameDialogsTest, RenameAllReportsEachFailureAndLeavesThoseFilesAndTracksAlone) {
    FullTrackRecordSP a = Track("a.mp3", "Same", "Band");
    FullTrackRecordSP b = Track("b.mp3", "Same", "Band");  // its name is taken by the time it comes
    FullTrackRecordSP c = Track("locked/c.mp3", "Other", "Band");
    FullTrackRecordSP d = Track("d.mp3", "Fine", "Band");
    const std::string lockedDir = files.file("locked");
    // Locking the folder cannot make the rename fail for the superuser, so that case is expected
    // only for other users.
    const bool canLock = geteuid() != 0;  // the superuser writes into any folder
    if (canLock) {
        ASSERT_EQ(chmod(lockedDir.c_str(), 0555), 0);
    }
    RenamerModel m(*api, {a, b, c, d});
    m.SetPattern("$a - $t");
    const int failed = m.RenameAll();
    // Permissions are restored right after the renames so the temporary folder can be cleaned up
    // even if a later check fails.
    if (canLock) chmod(lockedDir.c_str(), 0755);
    EXPECT_TRUE(m.Done());
    EXPECT_EQ(Stored(a->track.ID)->track.location, files.file("Band - Same.mp3"));
    EXPECT_EQ(Stored(d->track.ID)->track.location, files.file("Band - Fine.mp3"));
    // b would also become "Band - Same.mp3", which a already holds, so it is left where it was.
    EXPECT_EQ(Stored(b->track.ID)->track.location, files.file("b.mp3")) << "never replaces a file";
    EXPECT_EQ(access(files.file("b.mp3").c_str(), F_OK), 0);
    std::vector<std::string> expected = {"Operation Failed: Rename: '" + files.file("b.mp3") + "'"};
    if (canLock) {
        expected.push_back("Operation Failed: Rename: '" + files.file("locked/c.mp3") + "'");
        EXPECT_EQ(Stored(c->track.ID)->track.location, files.file("locked/c.mp3"));
    }
    EXPECT_EQ(failed, static_cast<int>(expected.size()));
    EXPECT_EQ(m.Failures(), expected);
    const auto log = api->GetActionManager()->GetUserLog();
    for (const auto& e : expected) EXPECT_NE(std::find(log.begin(), log.end(), e), log.end()) << e;
    // Skip (All) passes over everything.
    RenamerModel skip(*api, {Track("e.mp3"), Track("f.mp3")});
    // SkipAll ends the queue without renaming any file.
    skip.SkipAll();
    EXPECT_TRUE(skip.Done());
    EXPECT_EQ(access(files.file("e.mp3").c_str(), F_OK), 0);
}
