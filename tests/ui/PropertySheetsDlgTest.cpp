// The property sheets show their data and hand back the user's edits; the track list and
// the section tree open them and react to a change.
#include "UiTestSupport.h"
#include "app/AlbumProperties.h"
#include "app/ArtistProperties.h"
#include "app/MultipleTrackProperties.h"
#include "app/TrackProperties.h"
#include "support/TestSupport.h"
#include "ui/CAlbumPropertiesDlg.h"
#include "ui/CArtistPropertiesDlg.h"
#include "ui/CMultipleTrackPropertiesDlg.h"
#include "ui/CPropertyPicturePage.h"
#include "ui/CRatingCombo.h"
#include "ui/CTrackPropertiesDlg.h"
#include "ui/SectionTree.h"
#include "ui/SectionTreeCommands.h"
#include "ui/SectionTreeNodes.h"
#include "ui/TrackListCommands.h"
#include "ui/TrackListModel.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <functional>

namespace {

// Looks up a child widget by type and object name. A missing one fails the current test with its
// name, but the caller still gets null back.
template <class W>
W* Child(QWidget& parent, const char* name) {
    W* w = parent.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Builds one text page of a sheet from its kind, tab title, starting text and whether it is shown
// in a fixed-pitch font.
PropertyTextPage Text(int kind, const char* title, const char* text, bool fixed = false) {
    PropertyTextPage p;
    p.kind = kind;
    p.title = title;
    p.text = text;
    p.fixedPitch = fixed;
    return p;
}

}  // namespace

// Fills every field of a track sheet and checks that each widget shows it. It then edits a few
// fields and accepts, to see that only those edits come back into props.
TEST(PropertySheetsDlg, TrackSheetShowsTheTrackAndReturnsTheEdits) {
    uitest::App();
    TrackProperties props;
    props.caption = "Properties";
    props.headerLabel = "Title";
    props.headerText = "Song";
    props.track = {"Song", 3, "Album", "Artist", "Rock", 1999, "/music/song.mp3"};
    // Tablatures is the only page asked for a fixed-pitch font. The empty Personal text still gets
    // its own tab.
    props.texts = {Text(3, "Comment", "c"), Text(4, "Lyrics", "l"), Text(5, "Personal", ""),
                   Text(6, "Tablatures", "e|--0--|", true)};
    CTrackPropertiesDlg dlg(props);
    EXPECT_EQ(dlg.windowTitle(), "Properties");
    EXPECT_TRUE(Child<QLabel>(dlg, "header")->text().contains("Song"));
    EXPECT_EQ(Child<QLineEdit>(dlg, "title")->text(), "Song");
    EXPECT_EQ(Child<QSpinBox>(dlg, "trackNo")->value(), 3);
    EXPECT_EQ(Child<QLineEdit>(dlg, "album")->text(), "Album");
    EXPECT_EQ(Child<QLineEdit>(dlg, "artist")->text(), "Artist");
    EXPECT_EQ(Child<QLineEdit>(dlg, "genre")->text(), "Rock");
    EXPECT_EQ(Child<QSpinBox>(dlg, "year")->value(), 1999);
    EXPECT_TRUE(Child<QLineEdit>(dlg, "location")->isReadOnly());
    QTabWidget* tabs = dlg.Tabs();
    // There are five tabs: the track fields first, then one per text page. That is why the loop
    // below reads tab i + 1.
    ASSERT_EQ(tabs->count(), 5);
    const char* titles[] = {"Comment", "Lyrics", "Personal", "Tablatures"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->tabText(i + 1), titles[i]);
    // Tab 4 is Tablatures, the last text page; its editor is the child named "text" inside that
    // tab.
    auto* tab = tabs->widget(4)->findChild<QPlainTextEdit*>("text");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->toPlainText(), "e|--0--|");
    EXPECT_TRUE(QFontInfo(tab->font()).fixedPitch());

    Child<QLineEdit>(dlg, "title")->setText("New");
    Child<QSpinBox>(dlg, "year")->setValue(2001);
    // Tab 2 holds the second text page, Lyrics, so this edit must land in texts[1].
    tabs->widget(2)->findChild<QPlainTextEdit*>("text")->setPlainText("new lyrics");
    // Accepting is what copies the widgets back into props; the checks below read props, not the
    // dialog.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(props.track.title, "New");
    EXPECT_EQ(props.track.year, 2001);
    // Untouched fields come back unchanged: album stays "Album" and the Comment text stays "c".
    EXPECT_EQ(props.track.album, "Album");
    EXPECT_EQ(props.texts[1].text, "new lyrics");
    EXPECT_EQ(props.texts[0].text, "c");
}

// Rejecting must leave props as given, even after a widget was edited.
TEST(PropertySheetsDlg, CancelledTrackSheetLeavesTheData) {
    uitest::App();
    TrackProperties props;
    props.track.title = "Song";
    CTrackPropertiesDlg dlg(props);
    Child<QLineEdit>(dlg, "title")->setText("New");
    dlg.reject();
    EXPECT_EQ(props.track.title, "Song");
}

// The multiple-track sheet edits fields shared by several tracks; an album left unset shows as an
// empty box.
TEST(PropertySheetsDlg, MultipleTrackSheetReturnsTheFields) {
    uitest::App();
    MultipleTrackProperties props;
    props.header = "Multiple Files Properties";
    props.trackCount = 3;
    props.artist = "Artist";
    // Year 0 goes in and must come back as 0 when the year is not touched.
    props.year = 0;
    CMultipleTrackPropertiesDlg dlg(props);
    EXPECT_TRUE(Child<QLabel>(dlg, "header")->text().contains("Multiple Files Properties"));
    EXPECT_EQ(Child<QLineEdit>(dlg, "album")->text(), "");
    EXPECT_EQ(Child<QLineEdit>(dlg, "artist")->text(), "Artist");
    Child<QLineEdit>(dlg, "genre")->setText("Blues");
    Child<QPlainTextEdit>(dlg, "comment")->setPlainText("all of them");
    dlg.accept();
    EXPECT_EQ(props.genre, "Blues");
    EXPECT_EQ(props.comment, "all of them");
    EXPECT_EQ(props.artist, "Artist");
    EXPECT_EQ(props.year, 0);
}

// Picture edits are only marked in props. A deleted stored picture stays in props with its deleted
// flag, while it leaves the dialog's list.
TEST(PropertySheetsDlg, ArtistSheetEditsPagesAndMarksPictures) {
    uitest::App();
    testsupport::TempDir dir;
    const std::string stored = dir.file("a.jpg"), added = dir.file("b.jpg");
    testsupport::WriteFile(stored, "x");
    testsupport::WriteFile(added, "y");
    ArtistProperties props;
    props.headerLabel = "Artist";
    props.headerText = "Someone";
    props.artist = {"Someone", "Rock", 120};
    props.biography = Text(1, "Biography", "born");
    props.pictures.title = "Artist picture";
    props.pictures.pictures.push_back({stored, PropertyPicturePage::Stored, false, true});
    props.similarTitle = "Similar";
    props.similar = {"Other", "Another"};
    CArtistPropertiesDlg dlg(props);
    EXPECT_EQ(Child<QLineEdit>(dlg, "name")->text(), "Someone");
    EXPECT_EQ(Child<QLineEdit>(dlg, "genre")->text(), "Rock");
    EXPECT_EQ(Child<QListWidget>(dlg, "similar")->count(), 2);
    EXPECT_EQ(dlg.Tabs()->tabText(1), "Biography");
    EXPECT_EQ(dlg.Tabs()->tabText(2), "Artist picture");
    EXPECT_EQ(dlg.Tabs()->tabText(3), "Similar");
    ASSERT_EQ(dlg.Pictures()->List()->count(), 1);

    Child<QLineEdit>(dlg, "name")->setText("Renamed");
    // The added file becomes row 1. It is made main, then the stored picture in row 0 is deleted
    // from the list.
    dlg.Pictures()->AddPicture(added, false);
    dlg.Pictures()->SetMainRow(1);
    dlg.Pictures()->DeleteRow(0);
    EXPECT_EQ(dlg.Pictures()->List()->count(), 1) << "a deleted picture leaves the list";
    dlg.accept();
    EXPECT_EQ(props.artist.name, "Renamed");
    // The rating combo is never touched, and 120 must survive accept unchanged.
    EXPECT_EQ(props.artist.rating, 120) << "a rating between two stars is kept";
    EXPECT_EQ(props.biography.text, "born");
    // Two entries remain in props: the stored picture, now flagged deleted and no longer main, and
    // the added one, marked Added and main.
    ASSERT_EQ(props.pictures.pictures.size(), 2u);
    EXPECT_TRUE(props.pictures.pictures[0].deleted);
    EXPECT_FALSE(props.pictures.pictures[0].main);
    EXPECT_EQ(props.pictures.pictures[1].path, added);
    EXPECT_EQ(props.pictures.pictures[1].origin, PropertyPicturePage::Added);
    EXPECT_TRUE(props.pictures.pictures[1].main);
}

TEST(PropertySheetsDlg, AlbumSheetShowsItsArtistAndReturnsTheEdits) {
    uitest::App();
    AlbumProperties props;
    props.headerLabel = "Album";
    props.headerText = "Record";
    props.album = {"Record", "Someone", 1980, 0};
    props.review = Text(2, "Review", "");
    props.pictures.title = "Album picture";
    CAlbumPropertiesDlg dlg(props);
    EXPECT_EQ(Child<QLineEdit>(dlg, "name")->text(), "Record");
    EXPECT_TRUE(Child<QLineEdit>(dlg, "artist")->isReadOnly());
    EXPECT_EQ(Child<QSpinBox>(dlg, "year")->value(), 1980);
    Child<QLineEdit>(dlg, "name")->setText("Record (Live)");
    // The test expects combo index 4 to come back as rating 200.
    Child<CRatingCombo>(dlg, "rating")->setCurrentIndex(4);
    // Tab 1 holds the Review text page.
    dlg.Tabs()->widget(1)->findChild<QPlainTextEdit*>("text")->setPlainText("Good.");
    dlg.accept();
    EXPECT_EQ(props.album.name, "Record (Live)");
    EXPECT_EQ(props.album.rating, 200);
    EXPECT_EQ(props.album.year, 1980);
    EXPECT_EQ(props.review.text, "Good.");
    // No pictures were given and none were added, so the list stays empty.
    EXPECT_TRUE(props.pictures.pictures.empty());
}

namespace {

// Only the property calls are answered; the rest of the list's commands are not used here.
class PropertiesListSink : public TrackListCommands::Sink {
public:
    // Commands this test never issues just return false.
    bool Play(const FullTrackRecordCollection&) override { return false; }
    bool Enqueue(const FullTrackRecordCollection&) override { return false; }
    bool EnqueueAfter(const FullTrackRecordCollection&) override { return false; }
    bool ExternalOpen(const FullTrackRecordCollection&) override { return false; }
    bool OpenFolder(const FullTrackRecord&) override { return false; }
    bool CopyToClipboard(const FullTrackRecordCollection&) override { return false; }
    bool AskFolder(std::string&, const std::string&) override { return false; }
    bool CopyToFolder(const FullTrackRecordCollection&, const std::string&) override { return false; }
    bool CopyPath(const FullTrackRecord&) override { return false; }
    bool ReadTags(const FullTrackRecordCollection&) override { return false; }
    bool WriteTags(const FullTrackRecordCollection&) override { return false; }
    bool ChangeCase(const FullTrackRecordCollection&, int) override { return false; }
    bool SetRating(const FullTrackRecordCollection&, int) override { return false; }
    bool ConfirmDelete() override { return false; }
    bool DeleteFiles(FullTrackRecordCollection&) override { return false; }
    // Logged as "tracks": the call the list makes when the artist changes, as against "info <id>"
    // for a title-only change.
    void TracksChanged() override { calls.push_back("tracks"); }
    bool LocateAlbum(const FullTrackRecord&) override { return false; }
    bool AskExportFile(std::string&) override { return false; }
    bool Export(const std::string&, const FullTrackRecordCollection&) override { return false; }
    bool ApplyTags(FullTrackRecord&, const TagInfo&) override { return false; }
    bool StoreTrackPath(FullTrackRecord&) override { return false; }
    // Logs the call and returns what edit returns. With no edit set it returns false, which the
    // list takes as no change (R_Done in the first case below).
    bool ShowTrackProperties(FullTrackRecord& t) override {
        calls.push_back("track");
        return edit && edit(t);
    }
    // Logs the number of tracks, e.g. "multiple 2", and reports a change only when multipleChanged
    // is set.
    bool ShowMultipleTrackProperties(FullTrackRecordCollection& t) override {
        calls.push_back("multiple " + std::to_string(t.size()));
        return multipleChanged;
    }
    void TrackInfoChanged(int id) override { calls.push_back("info " + std::to_string(id)); }
    // Plays the user's part in the track sheet by changing the record in place.
    std::function<bool(FullTrackRecord&)> edit;
    bool multipleChanged = false;
    std::vector<std::string> calls;
};

// A one-track record whose ID is the given number, so a title change shows up as "info <id>" in
// the log.
FullTrackRecordSP ListTrack(int id) {
    auto t = std::make_shared<FullTrackRecord>();
    t->track.ID = id;
    t->track.name = "Song";
    t->album.name = "Album";
    t->artist.name = "Artist";
    t->genre.name = "Rock";
    return t;
}

}  // namespace

TEST(PropertySheetsDlg, TrackListOpensTheSheetsAndTellsWhatChanged) {
    TrackListModel model;
    // Each row holds the sheet's edit, the result Run must give, and the sink calls it must make,
    // in order. The edits are none, a title change and an artist change, each on track 7.
    const struct {
        std::function<bool(FullTrackRecord&)> edit;
        TrackListCommands::Result result;
        std::vector<std::string> calls;
    } cases[] = {
        {nullptr, TrackListCommands::R_Done, {"track"}},
        {[](FullTrackRecord& t) { t.track.name = "New"; return true; }, TrackListCommands::R_Redraw, {"track", "info 7"}},
        {[](FullTrackRecord& t) { t.artist.name = "Other"; return true; }, TrackListCommands::R_Redraw,
         {"track", "tracks"}},
    };
    // A new sink and command set per case keeps each case's call log apart.
    for (const auto& c : cases) {
        PropertiesListSink sink;
        sink.edit = c.edit;
        TrackListCommands cmds(sink);
        FullTrackRecordCollection one{ListTrack(7)};
        EXPECT_EQ(cmds.Run(TrackListCommands::CMD_Properties, one, model), c.result);
        EXPECT_EQ(sink.calls, c.calls);
    }
    PropertiesListSink sink;
    TrackListCommands cmds(sink);
    FullTrackRecordCollection two{ListTrack(1), ListTrack(2)};
    // Two tracks open the multiple sheet instead; with no change reported the result is R_Done.
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_Properties, two, model), TrackListCommands::R_Done);
    sink.multipleChanged = true;
    EXPECT_EQ(cmds.Run(TrackListCommands::CMD_Properties, two, model), TrackListCommands::R_Redraw);
    // The log spans both runs: two multiple sheets, then a "tracks" notice after the second only,
    // once a change was reported.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"multiple 2", "multiple 2", "tracks"}));
}

namespace {

// Answers the tree's artist and album sheets with the changed flag, and logs which sheet opened on
// which name.
class PropertiesTreeSink : public SectionTreeCommands::Sink {
public:
    bool Play(const FullTrackRecordCollection&) override { return false; }
    bool Enqueue(const FullTrackRecordCollection&) override { return false; }
    bool RandomTracks(FullTrackRecordCollection&, const TracksFilter&, int) override { return false; }
    bool WriteTag(const std::string&, const TagInfo&) override { return false; }
    void Progress(float) override {}
    void TracksChanged() override {}
    bool ShowArtistProperties(ArtistRecord& a) override {
        shown.push_back("artist " + a.name);
        return changed;
    }
    bool ShowAlbumProperties(AlbumRecord& a) override {
        shown.push_back("album " + a.name);
        return changed;
    }
    bool changed = false;
    std::vector<std::string> shown;
};

}  // namespace

TEST(PropertySheetsDlg, SectionTreeOpensArtistAndAlbumSheets) {
    SectionTree tree(nullptr);
    auto artistRec = std::make_shared<FullArtistRecord>();
    artistRec->artist.name = "Someone";
    auto albumRec = std::make_shared<FullAlbumRecord>();
    albumRec->album.name = "Record";
    ArtistNode artist(&tree, artistRec);
    AlbumNode album(&tree, albumRec);
    // An artist node with no record gets no sheet: Run fails and nothing is logged for it, as the
    // final log check shows.
    ArtistNode various(&tree, nullptr);
    PropertiesTreeSink sink;
    SectionTreeCommands cmds(tree, nullptr, sink);
    // An unchanged artist sheet gives R_Done.
    EXPECT_EQ(cmds.Run(SectionTreeCommands::CMD_Properties, &artist), SectionTreeCommands::R_Done);
    EXPECT_EQ(cmds.Run(SectionTreeCommands::CMD_Properties, &various), SectionTreeCommands::R_Failed);
    sink.changed = true;
    // A changed album sheet asks the tree to refresh.
    EXPECT_EQ(cmds.Run(SectionTreeCommands::CMD_Properties, &album), SectionTreeCommands::R_Refresh);
    EXPECT_EQ(sink.shown, (std::vector<std::string>{"artist Someone", "album Record"}));
}
