// The track list: sorting, cells, hit areas, persistence, commands and the widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QUrl>

#include <map>

#include "library/QueryTestLibrary.h"
#include "ui/CEnhTrackListWnd.h"
#include "ui/CMainListCtrl.h"
#include "ui/TrackListCommands.h"
#include "ui/TrackListModel.h"
#include "ui/UiTextCompare.h"
#include "tagging/FileNameParser.h"
#include "support/MemorySettings.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

#include <fstream>

using testsupport::MemorySettings;
using uitest::App;

namespace {

// Builds a record with only ID, title, year, location and artist set, leaving the rest at
// defaults; the location comes from the title, so "Great" gives "/m/Great.mp3".
FullTrackRecordSP Rec(int id, const std::string& title, const std::string& artist, int year) {
    auto r = std::make_shared<FullTrackRecord>();
    r->track.ID = id;
    r->track.name = title;
    r->track.year = year;
    r->track.location = "/m/" + title + ".mp3";
    r->artist.name = artist;
    return r;
}

// Reduces a collection to its track IDs in order, so sort results compare as plain vectors.
std::vector<int> Ids(const FullTrackRecordCollection& c) {
    std::vector<int> ids;
    for (const auto& r : c) ids.push_back(r->track.ID);
    return ids;
}

// Stands in for the player and the dialogs. Most overrides go through Log, so calls holds the
// command names in order and last holds the tracks of the latest logged call. The extra fields
// capture arguments such as folder, case mode, rating, tags and stored paths, and the flags script
// the answers.
class RecordingListSink : public TrackListCommands::Sink {
public:
    bool Play(const FullTrackRecordCollection& t) override { return Log("play", t); }
    bool Enqueue(const FullTrackRecordCollection& t) override { return Log("enqueue", t); }
    bool EnqueueAfter(const FullTrackRecordCollection& t) override { return Log("after", t); }
    bool ExternalOpen(const FullTrackRecordCollection& t) override { return Log("external", t); }
    bool OpenFolder(const FullTrackRecord& t) override { return Log("folder", {std::make_shared<FullTrackRecord>(t)}); }
    bool CopyToClipboard(const FullTrackRecordCollection& t) override { return Log("clipboard", t); }
    // Records where the folder dialog would start and answers with chosenFolder; an empty
    // chosenFolder counts as a cancel.
    bool AskFolder(std::string& folder, const std::string& start) override {
        askedFrom = start;
        folder = chosenFolder;
        return !folder.empty();
    }
    bool CopyToFolder(const FullTrackRecordCollection& t, const std::string& folder) override {
        copiedTo = folder;
        return Log("copy", t);
    }
    bool CopyPath(const FullTrackRecord& t) override { return Log("path", {std::make_shared<FullTrackRecord>(t)}); }
    bool ReadTags(const FullTrackRecordCollection& t) override { return Log("read", t); }
    bool WriteTags(const FullTrackRecordCollection& t) override { return Log("write", t); }
    bool ChangeCase(const FullTrackRecordCollection& t, int mode) override {
        caseMode = mode;
        return Log("case", t);
    }
    bool SetRating(const FullTrackRecordCollection& t, int r) override {
        rating = r;
        return Log("rating", t);
    }
    bool ConfirmDelete() override { return confirm; }
    // Logs first, then reports success only for a one-track selection, so a two-track delete comes
    // back as a partial failure.
    bool DeleteFiles(FullTrackRecordCollection& t) override {
        Log("delete", t);
        // The first file goes, the second cannot be erased.
        if (!t.empty()) t[0]->track.ID = 0;
        return t.size() == 1;
    }
    void TracksChanged() override { ++changed; }
    bool LocateAlbum(const FullTrackRecord&) override { return Log("locate", {}); }
    bool AskExportFile(std::string& path) override {
        path = "/tmp/x.xml";
        return true;
    }
    bool Export(const std::string&, const FullTrackRecordCollection& t) override { return Log("export", t); }
    bool ApplyTags(FullTrackRecord& t, const TagInfo& tag) override {
        tags.emplace_back(t.track.ID, tag);
        return true;
    }
    bool StoreTrackPath(FullTrackRecord& t) override {
        stored.push_back(t.track.location);
        return true;
    }
    bool ExternalEnqueue(const FullTrackRecordCollection& t) override { return Log("external enqueue", t); }
    // With this false, CMD_ExternalEnqueue fails before ExternalEnqueue is reached.
    bool CanExternalEnqueue() override { return canEnqueueOutside; }
    // Both dialogs answer with dialogChanges, which the commands turn into R_Redraw when true.
    bool ShowTagsFromFilename(FullTrackRecordCollection& t) override {
        Log("tags dialog", t);
        return dialogChanges;
    }
    bool ShowRenamer(FullTrackRecordCollection& t) override {
        Log("renamer", t);
        return dialogChanges;
    }
    void SectionsChanged() override { ++sectionsChanged; }
    bool canEnqueueOutside = false, dialogChanges = false;
    int sectionsChanged = 0;
    std::vector<std::pair<int, TagInfo>> tags;
    std::vector<std::string> stored;

    // Shared recorder for most overrides; it always returns true, so a logged command counts as
    // done.
    bool Log(const std::string& what, const FullTrackRecordCollection& t) {
        calls.push_back(what);
        last = t;
        return true;
    }
    std::vector<std::string> calls;
    FullTrackRecordCollection last;
    std::string chosenFolder, askedFrom, copiedTo;
    int caseMode = -1, rating = -1, changed = 0;
    bool confirm = false;
};

}  // namespace

// Header columns map to sort keys with other numbers: column 3 becomes key 4 and column 11 becomes
// key 10, as the sort lists below show.
TEST(TrackListModel, HeaderClicksBuildTheSortList) {
    TrackListModel m;
    m.SetRecords({Rec(1, "a", "Zappa", 1970), Rec(2, "b", "abba", 1976), Rec(3, "c", "ABBA", 1974),
                  Rec(4, "d", "zappa", 1969)});
    // Artist names compare without case and the sort is stable: abba (2) and ABBA (3) tie and keep
    // their input order ahead of Zappa (1) and zappa (4).
    EXPECT_TRUE(m.HeaderClick(3, false));  // Artist
    EXPECT_EQ(Ids(m.Records()), (std::vector<int>{2, 3, 1, 4}));  // equal names keep their order
    // Shift adds Year as a second ascending key: ABBA 1974, abba 1976, zappa 1969, Zappa 1970
    // gives 3, 2, 4, 1.
    EXPECT_TRUE(m.HeaderClick(11, true));  // Shift + Year
    EXPECT_EQ(Ids(m.Records()), (std::vector<int>{3, 2, 4, 1}));
    // HeaderArrow gives 1 for a column with an ascending key, 2 once its key is descending and 0
    // for a column outside the sort list.
    EXPECT_EQ(m.HeaderArrow(3), 1);
    EXPECT_EQ(m.HeaderArrow(11), 1);
    EXPECT_TRUE(m.HeaderClick(11, false));  // Year again: only its direction flips
    EXPECT_EQ(m.GetSortList(), (TrackListModel::SortList{{4, true}, {10, false}}));
    // The descending Year key puts 1976 before 1974 and 1970 before 1969 within each artist,
    // giving 2, 3, 1, 4.
    EXPECT_EQ(Ids(m.Records()), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(m.HeaderArrow(11), 2);
    EXPECT_EQ(m.HeaderArrow(1), 0);
    EXPECT_TRUE(m.HeaderClick(1, false));  // without Shift a new key replaces the list
    EXPECT_EQ(m.GetSortList(), (TrackListModel::SortList{{1, true}}));
    EXPECT_FALSE(m.HeaderClick(0, false));  // the controls column sorts nothing
    EXPECT_EQ(m.GetSortList().size(), 1u);

    // Titles fold case beyond ASCII, the same whether compared once or folded for a sort.
    TrackListModel t;
    t.SetRecords({Rec(1, "ÉTÉ", "", 0), Rec(2, "etz", "", 0), Rec(3, "Éta", "", 0), Rec(4, "été", "", 0)});
    t.HeaderClick(1, false);
    // Folded, the titles read été, etz, éta, été; plain e sorts before é, so etz comes first, éta
    // precedes été, and the two forms of été tie and stay in input order.
    EXPECT_EQ(Ids(t.Records()), (std::vector<int>{2, 3, 1, 4}));
    // Each pair checks that CompareNoCase and a comparison of FoldKey strings agree in sign, so a
    // one-off comparison and a sort key never disagree; ß against ss and Ω against ω cover folds
    // outside ASCII.
    for (const char* a : {"ÉTÉ", "etz", "Éta", "ß", "Ω", "abc"})
        for (const char* b : {"été", "ETZ", "éTA", "ss", "ω", "ABD"}) {
            const int direct = CompareNoCase(a, b);
            const int folded = FoldKey(a).compare(FoldKey(b));
            EXPECT_EQ(direct < 0, folded < 0) << a << " " << b;
            EXPECT_EQ(direct == 0, folded == 0) << a << " " << b;
        }

    // Collection (12) and number of tracks (14) never reorder tracks.
    TrackListModel n;
    // Had artist decided the order, 6 (artist a) would come first; both keys leave the rows in
    // input order.
    n.SetSortList({{12, true}, {14, false}});
    n.SetRecords({Rec(5, "x", "b", 1), Rec(6, "y", "a", 2)});
    EXPECT_EQ(Ids(n.Records()), (std::vector<int>{5, 6}));
}

TEST(TrackListModel, SortingTextAndSettings) {
    // Keys are separated by colons and a leading minus marks a descending key, so "4:-10" is key 4
    // ascending then key 10 descending.
    EXPECT_EQ(TrackListModel::ParseSorting("4:-10"), (TrackListModel::SortList{{4, true}, {10, false}}));
    EXPECT_EQ(TrackListModel::ParseSorting(""), TrackListModel::SortList{});
    // Fields that are not numbers and empty fields are dropped rather than failing the whole
    // parse.
    EXPECT_EQ(TrackListModel::ParseSorting("x:3::"), (TrackListModel::SortList{{3, true}}));
    // FormatSorting is the inverse and writes ascending keys without a sign.
    EXPECT_EQ(TrackListModel::FormatSorting({{4, true}, {10, false}}), "4:-10");
    EXPECT_EQ(TrackListModel::FormatSorting({}), "");

    MemorySettings settings;
    // Under the given prefix, the assertions bear out W for width, V for visibility and O for
    // order, followed by a letter counting columns from A.
    settings.values["LIST/Sorting"] = "4:-10";
    settings.values["LIST/WB"] = "321";
    settings.values["LIST/VG"] = "0";
    TrackListModel m;
    m.Load(settings, "LIST");
    EXPECT_EQ(m.GetSortList(), (TrackListModel::SortList{{4, true}, {10, false}}));
    // Only column 1 was stored; column 2 falls back to the default width of 100, and an unstored
    // order equals the column's own index.
    EXPECT_EQ(m.State(1).width, 321);
    EXPECT_EQ(m.State(2).width, 100);
    EXPECT_FALSE(m.State(6).visible);
    EXPECT_EQ(m.State(13).order, 13);
    m.State(0).order = 5;
    m.SetSortList({{13, false}});
    // Save also writes values left at their defaults, such as WN, the width of column 13 at 100.
    m.Save(settings, "LIST");
    EXPECT_EQ(settings.values["LIST/Sorting"], "-13");
    EXPECT_EQ(settings.values["LIST/OA"], "5");
    EXPECT_EQ(settings.values["LIST/WN"], "100");
    EXPECT_EQ(settings.values["LIST/VG"], "0");
}

TEST(TrackListModel, CellTexts) {
    // The callback answers only id 144 and returns an empty string for every other id; the model
    // shows its answer where a name reads "[Unknown]".
    TrackListModel m([](int id) { return id == 144 ? std::string("[Inconnu]") : std::string(); });
    FullTrackRecord r;
    r.track.name = "Title";
    r.track.trackNo = 0;
    r.track.size = 5120;
    r.track.duration = 125;
    r.track.bitrate = 192;
    r.track.year = 1900;
    r.track.location = "/m/t.mp3";
    r.album.name = "[Unknown]";
    r.artist.name = "Someone";
    r.genre.name = "[Unknown]";
    r.collection.name = "Music";
    EXPECT_EQ(m.CellText(r, 1), "Title");
    // The album "[Unknown]" is replaced by the callback's text, while a real artist passes
    // through.
    EXPECT_EQ(m.CellText(r, 2), "[Inconnu]");
    EXPECT_EQ(m.CellText(r, 3), "Someone");
    // Track number 0 shows as an empty cell; 7 shows zero-padded as "07" further down.
    EXPECT_EQ(m.CellText(r, 5), "");
    EXPECT_EQ(m.CellText(r, 6), "/m/t.mp3");
    EXPECT_EQ(m.CellText(r, 7), "Music");
    // The size counts kilobytes, so 5120 / 1024 gives "5.00 Mb"; duration 125 seconds is 2 minutes
    // 5 seconds, "2:05 s".
    EXPECT_EQ(m.CellText(r, 8), "5.00 Mb");
    EXPECT_EQ(m.CellText(r, 9), "2:05 s");
    EXPECT_EQ(m.CellText(r, 10), "192 Kbps");
    // Year 1900 shows empty while 1901 shows as written.
    EXPECT_EQ(m.CellText(r, 11), "");
    // Column 12 also goes through the callback, here for the other "[Unknown]" name.
    EXPECT_EQ(m.CellText(r, 12), "[Inconnu]");
    EXPECT_EQ(m.CellText(r, 13), "");
    r.track.trackNo = 7;
    r.track.year = 1901;
    // Zero size, duration and bitrate all show as empty cells rather than as 0.
    r.track.size = r.track.duration = r.track.bitrate = 0;
    EXPECT_EQ(m.CellText(r, 5), "07");
    EXPECT_EQ(m.CellText(r, 11), "1901");
    EXPECT_EQ(m.CellText(r, 8), "");
    EXPECT_EQ(m.CellText(r, 9), "");
    EXPECT_EQ(m.CellText(r, 10), "");
    r.track.dateAdded = DbDateTime::FromTimeT(1700000000);
    // CellText takes the current time as a third argument, so the date-added column can be checked
    // against a fixed now, one hour after the date.
    EXPECT_FALSE(m.CellText(r, 13, 1700000000 + 3600).empty());
    // SearchTitle joins label and value pairs with " | ", quoting the search text and wrapping
    // each value in <s> markers.
    EXPECT_EQ(TrackListModel::SearchTitle("Search", "abc", "Tracks", 12), "Search: <s>'abc'</s> | Tracks: <s>12</s>");
}

TEST(TrackListModel, IconsAndHitAreas) {
    using A = std::array<int, 5>;
    // RatingIcons gives five icon indices for a rating; 0, 40, 120 and 250 pin down where one
    // index changes to another.
    EXPECT_EQ(TrackListModel::RatingIcons(120), (A{38, 36, 37, 35, 35}));
    EXPECT_EQ(TrackListModel::RatingIcons(250), (A{38, 36, 36, 36, 36}));
    EXPECT_EQ(TrackListModel::RatingIcons(40), (A{39, 35, 35, 35, 35}));
    EXPECT_EQ(TrackListModel::RatingIcons(0), (A{38, 35, 35, 35, 35}));
    // A second argument is the hover offset over the stars: offset 80 previews the same icons as
    // rating 250, and offset 2 the same as rating 40, whatever rating is stored.
    EXPECT_EQ(TrackListModel::RatingIcons(0, 80), (A{38, 36, 36, 36, 36}));  // hover previews
    EXPECT_EQ(TrackListModel::RatingIcons(250, 2), (A{39, 35, 35, 35, 35}));
    // Offset 81 lies past the preview band, so the stored 250 shows even though a click at 81 sets
    // 255.
    EXPECT_EQ(TrackListModel::RatingIcons(250, 81), (A{38, 36, 36, 36, 36}));  // outside: the stored rating

    struct {
        int offset, hit;
    } controls[] = {{0, 1}, {17, 1}, {18, 2}, {33, 2}, {34, 3}, {49, 3}, {50, 0}, {-1, 0}};
    for (const auto& c : controls) EXPECT_EQ(TrackListModel::ControlsHit(c.offset), c.hit) << c.offset;
    struct {
        int offset, rating;
    } clicks[] = {{1, -1}, {2, 3}, {41, 127}, {80, 251}, {81, 255}, {82, -1}};
    for (const auto& c : clicks) EXPECT_EQ(TrackListModel::RatingFromClick(c.offset), c.rating) << c.offset;

    EXPECT_EQ(TrackListModel::MediaIcon(5), 28);
    EXPECT_EQ(TrackListModel::MediaIcon(101), 29);
    EXPECT_EQ(TrackListModel::MediaIcon(200), 30);
    EXPECT_EQ(TrackListModel::CollectionIcon(3), 45);
    // A collection index with no icon gives -1.
    EXPECT_EQ(TrackListModel::CollectionIcon(9), -1);
    // A full five-bit mask yields four icons.
    EXPECT_EQ(TrackListModel::InfoIcons(0x1F), (std::vector<int>{31, 33, 32, 34}));
    // The switch lies between 100 and 101.
    EXPECT_FALSE(TrackListModel::TitleShowsIcons(100));
    EXPECT_TRUE(TrackListModel::TitleShowsIcons(101));

    TrackListModel m;
    int asked = 0;
    // The source counts its calls; the model keeps each track's mask, so the second lookup of 7
    // does not ask again.
    m.SetInfoMaskSource([&](int) {
        ++asked;
        return 4;
    });
    EXPECT_EQ(m.GetInfoMask(7), 4);
    EXPECT_EQ(m.GetInfoMask(7), 4);
    EXPECT_EQ(asked, 1);  // once per track
}

TEST(TrackListModel, AnnouncementAndTyping) {
    TrackListModel m;
    // Announce is true only for a nonzero id that differs from the last announced one, so a
    // repeated 5 and id 0 are both refused.
    EXPECT_TRUE(m.Announce(5));
    EXPECT_FALSE(m.Announce(5));
    EXPECT_FALSE(m.Announce(0));
    EXPECT_TRUE(m.Announce(6));
    m.SetRecords({Rec(1, "Alpha", "", 0), Rec(2, "beta", "", 0), Rec(3, "Bravo", "", 0)});
    // FindTitle looks for a case-insensitive title prefix starting after the given row: from row 0
    // "b" finds beta at 1, and from row 1 "B" finds Bravo at 2.
    EXPECT_EQ(m.FindTitle(0, "b"), 1);
    EXPECT_EQ(m.FindTitle(1, "B"), 2);
    // From the last row the search wraps to row 0 and finds beta again; start -1 begins the search
    // at row 0 itself.
    EXPECT_EQ(m.FindTitle(2, "b"), 1);  // wraps
    EXPECT_EQ(m.FindTitle(-1, "alp"), 0);
    // No match gives -1, as does FindTrack for an id that is not listed; otherwise FindTrack
    // returns the track's row.
    EXPECT_EQ(m.FindTitle(0, "q"), -1);
    EXPECT_EQ(m.FindTrack(3), 2);
    EXPECT_EQ(m.FindTrack(9), -1);
}

TEST(TrackListCommands, SelectionRulesAndEffects) {
    TrackListModel model;
    model.SetRecords({Rec(1, "a", "x", 0), Rec(2, "b", "y", 0), Rec(3, "c", "z", 0)});
    RecordingListSink sink;
    TrackListCommands cmds(sink);
    FullTrackRecordCollection none;
    // An empty selection is refused before the sink is reached, and an id that maps to no command
    // gives R_Unknown.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_Play, none, model), TrackListCommands::R_NoSelection);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(cmds.Run(4242, none, model), TrackListCommands::R_Unknown);

    FullTrackRecordCollection two = {model.Records()[0], model.Records()[1]};
    // Commands that act on one track refuse a two-track selection without calling the sink.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_LocateAlbum, two, model), TrackListCommands::R_NotOne);
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_CopyPath, two, model), TrackListCommands::R_NotOne);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_Enqueue, two, model), TrackListCommands::R_Done);
    EXPECT_EQ(sink.calls.back(), "enqueue");
    // Raw ids carry their argument: this one reaches SetRating with 150, and 1203 reaches
    // ChangeCase with 3, each asking for a redraw.
    EXPECT_EQ(cmds.Run(8351, two, model), TrackListCommands::R_Redraw);
    EXPECT_EQ(sink.rating, 150);
    EXPECT_EQ(cmds.Run(1203, two, model), TrackListCommands::R_Redraw);
    EXPECT_EQ(sink.caseMode, 3);
    // ExportAll ignores the selection and passes all three rows of the model.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_ExportAll, none, model), TrackListCommands::R_Done);
    EXPECT_EQ(sink.last.size(), 3u);

    // Copy to a folder, then to the same folder again from its own item.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_CopyToLastFolder, two, model), TrackListCommands::R_Failed);
    // Copying to the last folder fails before any folder was chosen; once AskFolder answers,
    // CopyToFolder remembers that folder for the last-folder command.
    sink.chosenFolder = "/home/user/Music/Favourites/Summer";
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_CopyToFolder, two, model), TrackListCommands::R_Done);
    EXPECT_EQ(cmds.GetLastFolder(), "/home/user/Music/Favourites/Summer");
    sink.copiedTo.clear();
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_CopyToLastFolder, two, model), TrackListCommands::R_Done);
    EXPECT_EQ(sink.copiedTo, "/home/user/Music/Favourites/Summer");
    // The long folder is cut to its last 12 characters, "rites/Summer", while the 11-character
    // "/short/path" stays whole.
    EXPECT_EQ(TrackListCommands::LastFolderLabel("Folder", cmds.GetLastFolder()), "Folder 'rites/Summer'");
    EXPECT_EQ(TrackListCommands::LastFolderLabel("Folder", "/short/path"), "Folder '/short/path'");

    // Deleting needs a yes; the rows of the files that went leave the list even when
    // another one could not be erased.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_Delete, two, model), TrackListCommands::R_Done);
    // Without confirmation the command still reports R_Done, but DeleteFiles is never called.
    EXPECT_NE(sink.calls.back(), "delete");
    sink.confirm = true;
    // The sink cleared the ID of track 1 and reported failure; the row of track 1 still leaves the
    // model, track 2 stays, and TracksChanged runs once.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_Delete, two, model), TrackListCommands::R_RowsRemoved);
    EXPECT_EQ(Ids(model.Records()), (std::vector<int>{2, 3}));
    EXPECT_EQ(sink.changed, 1);

    // The inline controls.
    EXPECT_TRUE(cmds.ControlsClick(5, model.Records()[0]));
    // Offsets 5, 20 and 40 fall in the three ControlsHit bands and give play, enqueue after and
    // enqueue; 60 hits nothing and returns false.
    EXPECT_EQ(sink.calls.back(), "play");
    EXPECT_TRUE(cmds.ControlsClick(20, model.Records()[0]));
    EXPECT_EQ(sink.calls.back(), "after");
    EXPECT_TRUE(cmds.ControlsClick(40, model.Records()[0]));
    EXPECT_EQ(sink.calls.back(), "enqueue");
    EXPECT_FALSE(cmds.ControlsClick(60, model.Records()[0]));
}

TEST(TrackListCommands, OutsidePlayersAndTheFileNameDialogs) {
    TrackListModel model;
    model.SetRecords({Rec(1, "a", "x", 0), Rec(2, "b", "y", 0)});
    RecordingListSink sink;
    TrackListCommands cmds(sink);
    FullTrackRecordCollection two = {model.Records()[0], model.Records()[1]};
    // Playing outside opens the files; enqueueing only where a program offers it.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_ExternalPlay, two, model), TrackListCommands::R_Done);
    EXPECT_EQ(sink.calls.back(), "external");
    sink.calls.clear();
    // Without CanExternalEnqueue the command fails and the sink sees no call at all.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_ExternalEnqueue, two, model), TrackListCommands::R_Failed);
    EXPECT_TRUE(sink.calls.empty()) << "nothing offers enqueueing: nothing runs";
    sink.canEnqueueOutside = true;
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_ExternalEnqueue, two, model), TrackListCommands::R_Done);
    EXPECT_EQ(sink.calls.back(), "external enqueue");
    EXPECT_EQ(sink.last.size(), 2u);
    // The dialogs get the selection; a change in the tags rebuilds the sections.
    const struct {
        int command;
        const char* call;
        bool changes;
        TrackListCommands::Result result;
        int sections;
    } cases[] = {
        {TrackListCommands::CMD_TagsFromNameManually, "tags dialog", false, TrackListCommands::R_Done, 0},
        {TrackListCommands::CMD_TagsFromNameManually, "tags dialog", true, TrackListCommands::R_Redraw, 1},
        {TrackListCommands::CMD_RenameManually, "renamer", false, TrackListCommands::R_Done, 0},
        {TrackListCommands::CMD_RenameManually, "renamer", true, TrackListCommands::R_Redraw, 0},
    };
    // Each case resets the counter and scripts the dialog's answer: only a changed tags dialog
    // rebuilds the sections, while a changed renamer only asks for a redraw.
    for (const auto& c : cases) {
        sink.sectionsChanged = 0;
        sink.dialogChanges = c.changes;
        EXPECT_EQ(cmds.Run(c.command, two, model), c.result) << c.call << " " << c.changes;
        EXPECT_EQ(sink.calls.back(), c.call);
        EXPECT_EQ(sink.last.size(), 2u);
        EXPECT_EQ(sink.sectionsChanged, c.sections) << c.call << " " << c.changes;
    }
    FullTrackRecordCollection none;
    // The dialogs need a selection too.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_RenameManually, none, model), TrackListCommands::R_NoSelection);
}

// One collection with three tracks: Zulu and Yankee share their first two fields, Xray differs in
// both, and the years are 2001, 1999 and 2005.
class TrackListLibrary : public querytest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        const int c = AddCollection("Music", "/m");
        AddTrack(c, "/m/1.mp3", {"Alpha", "First", "Zulu", "Rock", 2001, 0, 100});
        AddTrack(c, "/m/2.mp3", {"Alpha", "First", "Yankee", "Rock", 1999, 0, 100});
        AddTrack(c, "/m/3.mp3", {"Beta", "Other", "Xray", "Jazz", 2005, 0, 100});
    }
};

TEST_F(TrackListLibrary, WidgetShowsSortsAnnouncesAndDrags) {
    App();
    MemorySettings settings;
    settings.values["LIST/Sorting"] = "1";
    {
        // The widget reads the settings here and writes them back when it is destroyed at the end
        // of the block.
        CMainListCtrl list(store.get(), nullptr, &settings);
        list.resize(900, 300);
        // Nothing loads until a filter, a mode and Refresh are given.
        EXPECT_EQ(list.GetItemCount(), 0);  // starts empty
        TracksFilter f;
        f.artID.Set(0, 0);
        list.SetFilter(f);
        list.SetMode(TrackListModel::ModeFilter);
        list.Refresh();
        ASSERT_EQ(list.GetItemCount(), 3);
        FullTrackRecordSP first;
        ASSERT_TRUE(list.GetItem(first, 0));
        // The stored sorting "1" orders by title, so Xray leads Yankee and Zulu.
        EXPECT_EQ(first->track.name, "Xray");  // sorted by title from the settings
        EXPECT_FALSE(list.GetItem(first, 3));
        EXPECT_EQ(list.model()->index(2, 5).data().toString(), "01");

        int announced = 0;
        QObject::connect(&list, &CMainListCtrl::trackSelectionChanged, [&] { ++announced; });
        // SelectTrack emits trackSelectionChanged once for a new track; selecting it again returns
        // true without a signal, and an unknown id returns false.
        ASSERT_TRUE(list.SelectTrack(first->track.ID));
        EXPECT_EQ(announced, 1);
        EXPECT_TRUE(list.SelectTrack(first->track.ID));
        EXPECT_EQ(announced, 1);  // the same track is not announced twice
        EXPECT_FALSE(list.SelectTrack(999));

        // Artist, then Shift + Year.
        list.ClickHeader(3, false);
        list.ClickHeader(11, true);
        std::vector<std::string> titles;
        for (const auto& r : list.GetFullTrackRecordCollection()) titles.push_back(r->track.name);
        // Artist then ascending year puts Yankee (1999) before Zulu (2001), and Xray, under the
        // other artist, last.
        EXPECT_EQ(titles, (std::vector<std::string>{"Yankee", "Zulu", "Xray"}));
        FullTrackRecordCollection sel;
        list.GetSelectedTracks(sel);
        ASSERT_EQ(sel.size(), 1u);  // the selection follows its track
        EXPECT_EQ(sel[0]->track.name, "Xray");

        // Two rows dragged: both files, in row order.
        list.selectAll();
        // Three indexes over rows 1 and 0, out of order and with row 1 twice, give two URLs, one
        // per row, ordered by row.
        QModelIndexList idx = {list.model()->index(1, 3), list.model()->index(0, 1), list.model()->index(1, 2)};
        std::unique_ptr<QMimeData> mime(list.model()->mimeData(idx));
        ASSERT_EQ(mime->urls().size(), 2);
        EXPECT_EQ(mime->urls()[0].toLocalFile().toStdString(), list.GetFullTrackRecordCollection()[0]->track.location);
        EXPECT_EQ(mime->urls()[1].toLocalFile().toStdString(), list.GetFullTrackRecordCollection()[1]->track.location);

        // Commands and clicks reach the sink.
        RecordingListSink sink;
        list.SetCommandSink(&sink);
        // Play takes the selection, which after selectAll is all three rows.
        EXPECT_EQ(list.RunCommand(TrackListCommands::CMD_Play), TrackListCommands::R_Done);
        EXPECT_EQ(sink.last.size(), 3u);
        // Row 2, column 4, offset 41 is a rating click and sets 127, as RatingFromClick gives;
        // offset 20 in column 0 is the second control, enqueue after.
        list.ClickCell(2, 4, 41);
        EXPECT_EQ(sink.rating, 127);
        list.ClickCell(1, 0, 20);
        EXPECT_EQ(sink.calls.back(), "after");
        // The same three by key, on the chosen rows.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* call;
        } keys[] = {{Qt::Key_Return, Qt::NoModifier, "play"},
                    {Qt::Key_Return, Qt::ShiftModifier, "after"},
                    {Qt::Key_Enter, Qt::ShiftModifier, "after"},
                    {Qt::Key_Backspace, Qt::NoModifier, "enqueue"}};
        // Each key acts on the one selected row, row 0: Return plays, Shift with Return or Enter
        // enqueues after, and Backspace enqueues.
        list.selectRow(0);
        for (const auto& k : keys) {
            sink.calls.clear();
            QTest::keyClick(&list, k.key, k.modifiers);
            ASSERT_EQ(sink.calls.size(), 1u) << k.call;
            EXPECT_EQ(sink.calls.back(), k.call);
            ASSERT_EQ(sink.last.size(), 1u);
            EXPECT_EQ(sink.last[0]->track.name, list.GetFullTrackRecordCollection()[0]->track.name);
        }

        EXPECT_FALSE(list.grab().isNull());
        // These changes reach the settings only when the widget is destroyed.
        list.setColumnWidth(1, 250);
        list.setColumnHidden(6, true);
    }
    // Written back on destruction.
    EXPECT_EQ(settings.values["LIST/Sorting"], "4:10");
    EXPECT_EQ(settings.values["LIST/WB"], "250");
    EXPECT_EQ(settings.values["LIST/VG"], "0");
    EXPECT_EQ(settings.values["LIST/WG"], "120");
}

TEST_F(TrackListLibrary, QuickSearchFillsTheListAndTitle) {
    App();
    auto* list = new CMainListCtrl(store.get(), nullptr);
    CEnhTrackListWnd wnd(list, nullptr);
    wnd.SearchBox()->setText("ray");
    // RunSearch fills the list from the search box and builds a title in which the <s> markers of
    // SearchTitle became <b> tags.
    wnd.RunSearch();
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(wnd.TitleHtml(), "Search: <b>'ray'</b> | Tracks: <b>1</b>");
    // An empty search empties the list and shows a prompt instead of a title.
    wnd.SearchBox()->setText("");
    wnd.RunSearch();
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(wnd.TitleHtml(), "Please enter at least 1 character.");
    // ToRichText escapes the text and turns only the <s> markers into bold tags, so a literal <b>
    // inside shows as text.
    EXPECT_EQ(CEnhTrackListWnd::ToRichText("a <s><b></s> c"), "a <b>&lt;b&gt;</b> c");
    int play = 0;
    QObject::connect(&wnd, &CEnhTrackListWnd::playAll, [&] { ++play; });
    // The first push button in the window emits playAll.
    wnd.findChildren<QPushButton*>().front()->click();
    EXPECT_EQ(play, 1);
}

TEST(TrackListCommands, TagsFromFileNamesAndRenaming) {
    TrackListModel model;
    testsupport::TempDir dir;
    // The name has the form artist - title, and the file must exist because renaming moves it on
    // disk.
    const std::string path = dir.file("Some Artist - Great Song.mp3");
    std::ofstream(path) << "x";
    auto rec = Rec(7, "Old", "Someone", 1999);
    rec->track.location = path;
    rec->track.trackNo = 3;
    rec->album.name = "Album";
    model.SetRecords({rec});
    RecordingListSink sink;
    TrackListCommands cmds(sink);
    FullTrackRecordCollection sel = {rec};

    // The first automatic pattern that reads this name gives its fields.
    const auto& patterns = FileNameParser::AutomaticPatterns();
    // Finds the index of the first automatic pattern that parses this name into the expected title
    // and artist; here ParseFileName returns 1 on a match.
    int n = -1;
    for (int i = 0; i < static_cast<int>(patterns.size()) && n < 0; ++i) {
        FileNameParser p;
        if (p.ParseFileName(path, patterns[i]) == 1 && p.Title == "Great Song" && p.Artist == "Some Artist") n = i;
    }
    ASSERT_GE(n, 0);
    // Ids from CMD_TagsFromNameFirst map one to one onto the pattern list, so adding n applies
    // pattern n: ApplyTags gets track 7 with the parsed fields, and TracksChanged runs once.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_TagsFromNameFirst + n, sel, model), TrackListCommands::R_Done);
    ASSERT_EQ(sink.tags.size(), 1u);
    EXPECT_EQ(sink.tags[0].first, 7);
    EXPECT_EQ(sink.tags[0].second.Title, "Great Song");
    EXPECT_TRUE(sink.tags[0].second.ValidFields & TIF_Artist);
    EXPECT_EQ(sink.changed, 1);

    // A pattern past the list is no command.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_TagsFromNameFirst + static_cast<int>(patterns.size()), sel, model),
              TrackListCommands::R_Unknown);

    // Renaming by the first renamer pattern moves the file and stores the new path.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_RenameFirst, sel, model), TrackListCommands::R_Redraw);
    // The rename moves the file, updates the record in place and hands the new path to
    // StoreTrackPath; the old path no longer opens and the new one does.
    ASSERT_EQ(sink.stored.size(), 1u);
    EXPECT_EQ(rec->track.location, sink.stored[0]);
    EXPECT_NE(rec->track.location, path);
    EXPECT_TRUE(std::ifstream(rec->track.location).good());
    EXPECT_FALSE(std::ifstream(path).good());
}
