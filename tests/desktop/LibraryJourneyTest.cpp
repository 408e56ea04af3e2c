// Journeys through the library: the first start, and browsing the section tree with the
// mouse in every mode.
#include "DesktopJourney.h"

#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CHarmoriaPane.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayerEngine.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <set>

namespace journey {
namespace {

// Fixture for the library journeys, adding helpers that read the track list as the user sees it
// and compare it with the generated songs picked by a predicate.
class LibraryJourney : public DesktopJourney {
protected:
    // The title line above the track list, as shown (markup removed).
    QString TrackListTitle() {
        // The title line is the pane's child label named "TrackListTitle". Its text is rich text,
        // so it is parsed by a QTextDocument and returned as plain text. An empty string comes
        // back if no such label exists.
        QWidget* pane = Window().GetTrackListPane();
        for (QLabel* l : pane->findChildren<QLabel*>())
            if (l->objectName() == "TrackListTitle") {
                QTextDocument doc;
                doc.setHtml(l->text());
                return doc.toPlainText();
            }
        return {};
    }
    // The titles the track list shows, in order.
    QStringList ListedTitles() {
        CMainListCtrl* list = Window().GetTrackList();
        QAbstractItemModel* m = list->model();
        // The column is found by its header text rather than by position, so reordered columns
        // still work. If several headers read "Title", the last one wins. With none, the list is
        // empty.
        int titleColumn = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == "Title") titleColumn = c;
        QStringList out;
        if (titleColumn < 0) return out;
        // Rows are read in the model's order, so after a header click this is the sorted order
        // shown.
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, titleColumn).data().toString();
        return out;
    }
    // Gives the titles of the generated songs that pick accepts, in the order of Songs().
    static QStringList TitlesOf(const std::function<bool(const Song&)>& pick) {
        QStringList out;
        for (const Song& s : Songs())
            if (pick(s)) out << s.title;
        return out;
    }
    // Takes its list by value, so the caller's list keeps its order.
    static QStringList Sorted(QStringList l) {
        l.sort();
        return l;
    }
    void ExpectListed(const QStringList& titles, const QString& titleLine) {
        // Both sides are sorted, so only which titles are listed matters, not their order;
        // duplicates still count. It waits up to 4 s because the list fills after the click. The
        // title line is checked once, afterwards, with contains.
        EXPECT_TRUE(WaitFor([&] { return Sorted(ListedTitles()) == Sorted(titles); }, 4000))
            << "listed: " << ListedTitles().join(", ").toStdString()
            << "\nwanted: " << titles.join(", ").toStdString();
        EXPECT_TRUE(TrackListTitle().contains(titleLine))
            << "title line: " << TrackListTitle().toStdString() << " wanted " << titleLine.toStdString();
    }
    void ChooseTreeMode(const QString& modeName) {
        // The options button is found by object name. The popup is armed before the click because
        // the menu runs its own loop. "Mode/" selects the Mode submenu, and the pause lets the
        // tree rebuild.
        QWidget* button = Window().GetSectionsPane()->findChild<QWidget*>("SectionsPaneOptions");
        ASSERT_NE(button, nullptr);
        ChooseNextPopup("Mode/" + modeName);
        ClickCenter(button);
        Pause(300);
    }
};

TEST_F(LibraryJourney, FirstStartOffersToAddMusicAndTheTreeFills) {
    const std::string music = MakeMusicFolder();
    bool askedToAdd = false, pickedFolder = false;
    // The chooser opens only after OK is clicked inside this handler, so its own handler must be
    // armed before that click.
    OnNextModal([&](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Empty Collection");
        askedToAdd = true;
        OnNextModal([&](QWidget* dlg) {
            pickedFolder = true;
            ChooseFolder(dlg, music);
        });
        QPushButton* ok = Button(box, "OK");
        ASSERT_NE(ok, nullptr);
        ClickCenter(ok);
    });
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return pickedFolder; }, 8000));
    EXPECT_TRUE(askedToAdd);
    // The scan runs in the background; the tree fills with the three artists.
    EXPECT_TRUE(WaitFor([&] {
        int artists = 0;
        for (const char* a : {"Anna Vale", "Bram Oak", "Cleo Mar"})
            if (FindNode({}, a).isValid()) ++artists;
        return artists == 3;
    }, 40000)) << "the tree did not fill after the scan";
    SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
    // An empty TracksFilter counts every track, which must equal the number of generated songs.
    EXPECT_EQ(sql->CountTracks(TracksFilter()), static_cast<int>(Songs().size()));
}

TEST_F(LibraryJourney, ClickingNodesListsExactlyTheirTracks) {
    ScanWithCli(MakeMusicFolder());
    StartProgram();
    // Artist - Album (the default): quick clicks and clicks after a pause.
    for (bool pause : {false, true}) {
        ClickNode({"Bram Oak"}, pause ? 1200 : 0);
        ExpectListed(TitlesOf([](const Song& s) { return std::string(s.artist) == "Bram Oak"; }), "Bram Oak");
        ClickNode({"Anna Vale", "Northern Lights"}, pause ? 1200 : 0);
        ExpectListed(TitlesOf([](const Song& s) { return std::string(s.album) == "Northern Lights"; }),
                     "Northern Lights");
        ClickNode({"Cleo Mar"}, pause ? 1200 : 0);
        ExpectListed(TitlesOf([](const Song& s) { return std::string(s.artist) == "Cleo Mar"; }), "Cleo Mar");
    }
    // Collapse a node with its expander: the children go, the selection stays.
    CMainTreeCtrl* tree = Window().GetTree();
    const QModelIndex anna = FindNode({}, "Anna Vale");
    ASSERT_TRUE(tree->isExpanded(anna));
    const QRect r = tree->visualRect(anna);
    // Half an indentation left of the item's rect is the expander, so this click collapses Anna
    // Vale rather than selecting it.
    Click(tree->viewport(), QPoint(r.left() - tree->indentation() / 2, r.center().y()));
    EXPECT_TRUE(WaitFor([&] { return !tree->isExpanded(anna); }, 2000));
}

TEST_F(LibraryJourney, TrackListSortsRatesSearchesAndPlays) {
    ScanWithCli(MakeMusicFolder());
    StartProgram();
    ClickNode({"Anna Vale"});
    ExpectListed({"Noon", "Dusk", "Harbour"}, "Anna Vale");
    CMainListCtrl* list = Window().GetTrackList();
    QHeaderView* header = list->horizontalHeader();
    auto column = [&](const QString& name) {
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (list->model()->headerData(c, Qt::Horizontal).toString() == name) return c;
        return -1;
    };
    auto clickHeader = [&](const QString& name, Qt::KeyboardModifiers mods = {}) {
        const int c = column(name);
        ASSERT_GE(c, 0) << name.toStdString();
        // The column is scrolled into view first, so its header section has a visible position to
        // click.
        list->scrollTo(list->model()->index(0, c));
        Click(header->viewport(), QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2),
              Qt::LeftButton, mods);
        Pause(100);
    };
    // Worked sequence for Noon, Dusk, Harbour. Title gives Dusk, Harbour, Noon; a second click
    // reverses it. TrackNo alone gives Noon, Dusk, Harbour. Shift+Title adds a second key, and
    // since there are no ties the order stays. Shift+TrackNo flips only that key, giving Harbour,
    // Dusk, Noon.
    clickHeader("Title");
    EXPECT_EQ(ListedTitles(), (QStringList {"Dusk", "Harbour", "Noon"}));
    clickHeader("Title");
    EXPECT_EQ(ListedTitles(), (QStringList {"Noon", "Harbour", "Dusk"}));
    // A plain click on another column sorts by it alone; a shift-click adds a key after
    // it; clicking a key already sorted flips only its direction.
    clickHeader("TrackNo");
    EXPECT_EQ(ListedTitles(), (QStringList {"Noon", "Dusk", "Harbour"}));
    clickHeader("Title", Qt::ShiftModifier);
    EXPECT_EQ(ListedTitles(), (QStringList {"Noon", "Dusk", "Harbour"}));
    clickHeader("TrackNo", Qt::ShiftModifier);
    EXPECT_EQ(ListedTitles(), (QStringList {"Harbour", "Dusk", "Noon"}));

    // A click on the fourth star of a row's rating stores about four stars.
    const int ratingColumn = column("Rating");
    ASSERT_GE(ratingColumn, 0);
    // Noon's row is looked up in the current sorted order, not assumed to be a fixed row.
    const QModelIndex noon = list->model()->index(ListedTitles().indexOf("Noon"), ratingColumn);
    list->scrollTo(noon);
    const QRect cell = list->visualRect(noon);
    // The point 65 px into the cell is taken as the fourth star. The accepted range of 175 to 225
    // leaves slack for where the click falls within that star.
    Click(list->viewport(), QPoint(cell.left() + 65, cell.center().y()));
    SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
    FullTrackRecordCollection rows;
    TracksFilter all;
    // The rating is read back from the database, not from the widget. It stays -1 if no Noon is
    // found, so the check fails.
    sql->GetFullTrackRecordCollection(rows, all);
    int rating = -1;
    for (const auto& r : rows)
        if (r->track.name == "Noon") rating = r->track.rating;
    EXPECT_GE(rating, 175) << "the click stored " << rating;
    EXPECT_LE(rating, 225);

    // The quick search narrows the list to what matches.
    QLineEdit* search = Window().GetTrackListPane()->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    ClickCenter(search);
    Type(search, "Undert");
    EXPECT_TRUE(WaitFor([&] { return ListedTitles() == QStringList {"Undertow"}; }, 3000))
        << ListedTitles().join(",").toStdString();

    // A double click plays the row.
    DoubleClickIndex(list, list->model()->index(0, column("Title")));
    MediaPlayer* player = PrgAPI::Instance()->GetMediaPlayer();
    EXPECT_TRUE(WaitFor([&] {
        MediaPlayList* pl = player->GetPlayList();
        // Playing means the play list has a current position whose text at column 0 is Undertow
        // and the engine reports PS_Playing.
        return pl->GetPos() >= 0 && pl->GetItemText(0, pl->GetPos()) == "Undertow" &&
               player->GetEngine()->GetPlayState() == PS_Playing;
    }, 3000)) << "the double click did not play the track";
}

// One tree mode to check: the mode's name as shown in the Mode submenu, the node path from the
// root, the songs the node should list, and text the title line must contain.
struct ModeCase {
    const char* mode;
    QStringList path;
    std::function<bool(const Song&)> pick;
    const char* titleLine;
};

TEST_F(LibraryJourney, EveryTreeModeListsTheClickedNode) {
    ScanWithCli(MakeMusicFolder());
    StartProgram();
    // The predicates describe each node's tracks within the generated library. For example, Bram
    // Oak's Rock node is expected to hold exactly the 1998 songs.
    const std::vector<ModeCase> cases = {
        {"Artist - Year", {"Anna Vale", "2001"}, [](const Song& s) { return s.year == 2001; }, "2001"},
        {"Artist - Genre", {"Bram Oak", "Rock"}, [](const Song& s) { return s.year == 1998; }, "Rock"},
        {"Genre - Artist - Album", {"Jazz"}, [](const Song& s) { return std::string(s.genre) == "Jazz"; }, "Jazz"},
        {"Genre - Year", {"Folk", "2001"}, [](const Song& s) { return s.year == 2001; }, "2001"},
        {"Year - Album", {"1998", "Stone Songs"}, [](const Song& s) { return s.year == 1998; }, "Stone Songs"},
        {"Year - Artist - Album", {"2010", "Cleo Mar", "Tides"}, [](const Song& s) { return s.year == 2010; }, "Tides"},
        {"Album", {"Tides"}, [](const Song& s) { return s.year == 2010; }, "Tides"},
        {"Artist - Album", {"Anna Vale"}, [](const Song& s) { return s.year == 2001; }, "Anna Vale"},
    };
    // All modes run one after another in the same program. The last case returns to Artist -
    // Album. SCOPED_TRACE labels each failure with its mode.
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ChooseTreeMode(c.mode);
        ClickNode(c.path);
        ExpectListed(TitlesOf(c.pick), c.titleLine);
    }
}

}  // namespace
}  // namespace journey
