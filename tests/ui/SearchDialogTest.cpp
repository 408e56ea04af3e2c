/*
 * Tests the search window and the model behind it against a small real library. SearchDialogModel
 * is tested on its own first: each page's request becomes a ListQuery, the rating slider becomes a
 * condition and a label, and dates, excerpts and status texts are formatted. Run then sends
 * requests to the SQL store of the SearchLibrary fixture. The later tests drive CSearchDlg through
 * its buttons, keys and page changes, and pass its results into the player's play list. The last
 * test checks the single window that CSearchDlg::Show makes.
 */
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "support/TestSupport.h"
#include "platform/taglib/TagInfo.h"
#include "ui/CFullTextListCtrl.h"
#include "ui/CMainListCtrl.h"
#include "ui/CSearchDlg.h"
#include "ui/SearchDialogModel.h"
#include "ui/TrackListCommands.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ctime>
#include <set>

namespace {

using M = SearchDialogModel;

// The names go into a set, so the checks below ignore result order and a repeated title counts
// once.
std::set<std::string> Titles(const FullTrackRecordCollection& col) {
    std::set<std::string> s;
    for (const auto& r : col) s.insert(r->track.name);
    return s;
}

// Counts back from the wall clock in whole 86400-second days, so 40 gives a moment 3,456,000
// seconds ago; the date checks therefore depend on the real current time.
DbDateTime DaysAgo(int days) { return DbDateTime::FromTimeT(std::time(nullptr) - static_cast<time_t>(days) * 86400); }

// A library of seven tracks in a temporary home: five real audio files, one video and
// one old, low-rated audio file; stored lyrics and comments on two of them.
class SearchLibrary : public ::testing::Test {
protected:
    // The order matters here: the application object comes first, then the environment and home
    // folder are set before PrgAPI::Instance creates the services. The collection is stored before
    // any track, because the tracks need the ID it receives.
    void SetUp() override {
        uitest::App();
        setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
        PrgAPI::SetHomeFolder(home.path());
        api = PrgAPI::Instance();
        sql = api->GetSQLManager();
        ASSERT_NE(sql, nullptr);
        CollectionRecord col;
        col.name = "Music";
        col.location = media.path();
        col.serial = 1;
        col.type = 1;
        ASSERT_TRUE(sql->AddCollectionRecord(col));
        // Ratings use the 0..250 scale that the rating tests below expect; ageDays is passed to
        // DaysAgo to set the date each track was added.
        struct Row {
            const char* file;
            const char* artist;
            const char* album;
            const char* title;
            int rating;
            int ageDays;
        } rows[] = {
            {"sun.ogg", "Alpha", "First Light", "Morning Sun", 250, 0},
            {"rain.ogg", "Alpha", "First Light", "Rain", 200, 2},
            {"night.ogg", "Beta", "Dark Side", "Night", 100, 3},
            {"alphabet.ogg", "Gamma", "Letters", "Abc", 0, 1},
            {"quote.ogg", "Rock'n Band", "It's Live", "Don't Stop", 50, 5},
            {"clip.avi", "Alpha", "Videos", "Alpha Clip", 0, 0},
            {"old.ogg", "Delta", "Ancient", "Dust", 30, 40},
        };
        // Each row makes its file, adds the track from its tags, then reads the record back to
        // overwrite rating and date added, since AddNewTrackFromTagInfo receives neither.
        for (const Row& r : rows) {
            const std::string path = media.file(r.file);
            // Only the .ogg rows get real audio, a 0.3 s tone at 440 Hz; clip.avi is a plain text
            // file, so it exists on disk but holds no real media.
            if (std::string(r.file).ends_with(".ogg"))
                ASSERT_TRUE(testsupport::MakeTone(path, 440, 0.3));
            else
                ASSERT_TRUE(testsupport::WriteFile(path, "not a real video"));
            TagInfo tag;
            tag.Artist = r.artist;
            tag.Album = r.album;
            tag.Title = r.title;
            tag.ValidFields = TIF_Artist | TIF_Album | TIF_Title;
            const int id = sql->AddNewTrackFromTagInfo(col.ID, path, tag);
            ASSERT_GT(id, 0) << r.file;
            TrackRecord t;
            ASSERT_TRUE(sql->GetTrackRecord(id, t));
            t.rating = r.rating;
            t.dateAdded = DaysAgo(r.ageDays);
            ASSERT_TRUE(sql->UpdateTrackRecord(t));
            // Tests look tracks up by title through this map, so every title in the table must be
            // unique.
            ids[r.title] = id;
        }
        // The info kinds match InfoKind as asserted below: 4 lyrics on Morning Sun, 3 comments on
        // Night, 5 a personal note on Rain. Both "sunshine" texts differ in case, so a full-text
        // search must ignore case to find them.
        ASSERT_TRUE(sql->SetTrackInfo(ids["Morning Sun"], 4, "Wake up\nthe SUNSHINE is here, and the birds sing along"));
        ASSERT_TRUE(sql->SetTrackInfo(ids["Night"], 3, "recorded live; sunshine never came"));
        ASSERT_TRUE(sql->SetTrackInfo(ids["Rain"], 5, "my own note about rain"));
    }
    // Deleting the instance lets the next test's SetUp build fresh services in its own temporary
    // home.
    void TearDown() override {
        PrgAPI::DeleteInstance();
        unsetenv("HARMORIA_AUDIO_OUTPUT");
    }

    // Keeps only the records of the Outcome, for tests that do not look at its flags.
    FullTrackRecordCollection Run(const M::Request& r) { return M::Run(sql, r).records; }

    // Each test gets new temporary folders: home for the program's data and media for the track
    // files.
    testsupport::TempDir home, media;
    PrgAPI* api = nullptr;
    SQLManager* sql = nullptr;
    std::map<std::string, int> ids;
};

}  // namespace

TEST(SearchDialogModel, BuildsTheQueryOfEachPage) {
    M::Request r;
    r.quickText = "word";
    // The expected type condition for each media choice: MediaAll adds none (kind 0), MediaAudio
    // gives kind 3 with value 100, MediaVideo kind 2 with value 99.
    struct MediaCase {
        int media;
        int kind, value;
    } media[] = {{M::MediaAll, 0, 0}, {M::MediaAudio, 3, 100}, {M::MediaVideo, 2, 99}};
    for (const auto& c : media) {
        r.media = c.media;
        const M::ListQuery q = M::BuildQuery(r);
        EXPECT_EQ(q.mode, 3);
        EXPECT_EQ(q.searchText, "word");
        EXPECT_EQ(q.filter.type.kind, c.kind) << c.media;
        EXPECT_EQ(q.filter.type.val, c.value) << c.media;
    }
    r.quickText.clear();
    EXPECT_EQ(M::BuildQuery(r).mode, 1) << "an empty quick search lists nothing";
    // A 120-character text is cut to 99 characters.
    r.quickText = std::string(120, 'x');
    EXPECT_EQ(M::BuildQuery(r).searchText.size(), 99u);

    // On the advanced page only the filled fields get a condition (kind 2), the empty ones stay at
    // kind 0, and the query runs in mode 2.
    M::Request f;
    f.tab = M::TabAdvanced;
    EXPECT_EQ(M::BuildQuery(f).mode, 1) << "four empty fields list nothing";
    f.album = "light";
    f.location = "/m";
    M::ListQuery q = M::BuildQuery(f);
    EXPECT_EQ(q.mode, 2);
    EXPECT_EQ(q.filter.albumName.kind, 2);
    EXPECT_EQ(q.filter.albumName.val, "light");
    EXPECT_EQ(q.filter.location.kind, 2);
    EXPECT_EQ(q.filter.artistName.kind, 0);
    EXPECT_EQ(q.filter.name.kind, 0);

    // The latest page puts the chosen date into dateAdded with kind 1 and runs in mode 2.
    M::Request l;
    l.tab = M::TabLatest;
    l.since.year = 2008, l.since.month = 3, l.since.day = 5;
    q = M::BuildQuery(l);
    EXPECT_EQ(q.mode, 2);
    EXPECT_EQ(q.filter.dateAdded.kind, 1) << "added later than the date";
    EXPECT_EQ(q.filter.dateAdded.val, l.since);

    // The rating slider: the best from 1..5 stars up, every rated track in the middle,
    // the worst below 5..1 stars.
    struct RatingCase {
        // Worked mapping: position p from 1 to 5 gives kind 2 with p*50 (4 gives 200). Position 0
        // gives kind 2 with 1. A negative p gives kind 3 with (6+p)*50, so -1 gives 250 and -5
        // gives 50. Position 9 is clamped to 5 and gives 250.
        int position, kind, value;
        const char* text;
    } ratings[] = {{5, 2, 250, ">= 5 (Outstanding)"}, {4, 2, 200, ">= 4 (Very Good)"}, {1, 2, 50, ">= 1 (Poor)"},
                   {0, 2, 1, ">= 0.5"},                 {-1, 3, 250, "< 5 (Outstanding)"}, {-5, 3, 50, "< 1 (Poor)"},
                   {9, 2, 250, ">= 5 (Outstanding)"}};
    for (const auto& c : ratings) {
        int kind = 0, value = 0;
        M::RatingCondition(c.position, kind, value);
        EXPECT_EQ(kind, c.kind) << c.position;
        EXPECT_EQ(value, c.value) << c.position;
        EXPECT_EQ(M::RatingDescription(c.position, {}), c.text);
    }
    EXPECT_EQ(M::InfoKind(M::InfoLyrics), 4);
    EXPECT_EQ(M::InfoKind(M::InfoComments), 3);
    EXPECT_EQ(M::InfoKind(M::InfoPersonal), 5);
}

TEST(SearchDialogModel, DefaultDateExcerptsAndStatusTexts) {
    DbDateTime now;
    now.year = 2008, now.month = 3, now.day = 5, now.hour = 17, now.minute = 30;
    // 5 March 2008 at 17:30 goes back ten days: four days to 1 March, then six through the 29 days
    // of February to the 24th, at midnight.
    const DbDateTime since = M::DefaultSince(now);
    EXPECT_EQ(since.year, 2008);
    EXPECT_EQ(since.month, 2);
    EXPECT_EQ(since.day, 24) << "ten days back over the end of a leap February";
    EXPECT_EQ(since.hour, 0);

    // Excerpt finds the word whatever its case, keeps up to context bytes on each side and marks a
    // cut with "...". Newlines become spaces. With no match it shows the start of the text, cut
    // after context bytes.
    struct Case {
        std::string text, word;
        int context;
        std::string excerpt;
    } cases[] = {
        {"the quick brown fox jumps", "BROWN", 4, "...ick brown fox..."},
        {"brown fox", "brown", 4, "brown fox"},
        {"line one\nline two", "two", 20, "line one line two"},
        {"no match here at all", "zzz", 3, "no mat..."},
        {"caf\xc3\xa9 au lait", "au", 2, "...\xc3\xa9 au l..."},  // never half a character
    };
    // In the last case the two bytes before "au" would begin in the middle of the two-byte é, so
    // the excerpt widens to take in the whole character.
    for (const Case& c : cases) EXPECT_EQ(M::Excerpt(c.text, c.word, c.context), c.excerpt) << c.text;

    // An empty second argument still produces the English texts.
    EXPECT_EQ(M::CountText(7, {}), "7 Tracks");
    EXPECT_EQ(M::TimeText(12, {}), "Process Time: 12 ms");
}

TEST_F(SearchLibrary, EachKindOfSearchFindsItsTracks) {
    M::Request quick;
    quick.quickText = "ALPHA";  // title, artist, album or path, ignoring case
    // Three of these match on artist or title. Abc matches only through its path "alphabet.ogg",
    // which shows that paths are searched too.
    EXPECT_EQ(Titles(Run(quick)), (std::set<std::string>{"Morning Sun", "Rain", "Abc", "Alpha Clip"}));
    quick.media = M::MediaAudio;
    EXPECT_EQ(Titles(Run(quick)), (std::set<std::string>{"Morning Sun", "Rain", "Abc"})) << "the media choice narrows";
    quick.media = M::MediaVideo;
    EXPECT_EQ(Titles(Run(quick)), (std::set<std::string>{"Alpha Clip"}));
    quick.media = M::MediaAll;
    quick.quickText.clear();
    EXPECT_TRUE(Run(quick).empty()) << "an empty text empties the list";
    // Quotes and wildcards of the user are data, never SQL.
    quick.quickText = "Rock'n";
    EXPECT_EQ(Titles(Run(quick)), (std::set<std::string>{"Don't Stop"}));
    quick.quickText = "x'); DELETE FROM Tracks; --";
    EXPECT_TRUE(Run(quick).empty());
    EXPECT_EQ(sql->CountTracks(TracksFilter()), 7);

    M::Request fields;
    fields.tab = M::TabAdvanced;
    fields.album = "light";
    EXPECT_EQ(Titles(Run(fields)), (std::set<std::string>{"Morning Sun", "Rain"}));
    fields.title = "sun";
    EXPECT_EQ(Titles(Run(fields)), (std::set<std::string>{"Morning Sun"})) << "the fields narrow together";
    fields = M::Request();
    fields.tab = M::TabAdvanced;
    // Artist and album conditions are applied to their own columns only: "it's" appears in an
    // album name and in no artist name.
    fields.artist = "it's";  // no artist holds it; the album does
    EXPECT_TRUE(Run(fields).empty());
    fields.artist.clear();
    fields.album = "it's";
    EXPECT_EQ(Titles(Run(fields)), (std::set<std::string>{"Don't Stop"}));

    M::Request latest;
    latest.tab = M::TabLatest;
    // The default date is ten days back at midnight. Only Dust, added 40 days ago, is earlier;
    // going back 60 days includes it.
    latest.since = M::DefaultSince(DbDateTime::Now());
    EXPECT_EQ(Run(latest).size(), 6u) << "everything but the track added 40 days ago";
    latest.since = DaysAgo(60);
    EXPECT_EQ(Run(latest).size(), 7u);

    M::Request rating;
    rating.tab = M::TabRating;
    // Position 4 means a rating of at least 200: Morning Sun (250) and Rain (200).
    rating.ratingPosition = 4;
    EXPECT_EQ(Titles(Run(rating)), (std::set<std::string>{"Morning Sun", "Rain"}));
    // Position -4 is kind 3 with 100, so ratings below 100: Don't Stop (50) and Dust (30). Night
    // at 100 is not below it, and the unrated 0 tracks are left out.
    rating.ratingPosition = -4;  // below 2 stars, rated
    EXPECT_EQ(Titles(Run(rating)), (std::set<std::string>{"Don't Stop", "Dust"}));
    rating.ratingPosition = 0;
    // Position 0 means a rating of at least 1, which covers 250, 200, 100, 50 and 30.
    EXPECT_EQ(Run(rating).size(), 5u) << "every rated track; unrated ones never";

    M::Request full;
    full.tab = M::TabFullText;
    full.fullText = "sunshine";
    // The default info choice is lyrics (kind 4). Night's comment also contains "sunshine", but
    // only Morning Sun's lyrics are searched.
    M::Outcome out = M::Run(sql, full);
    EXPECT_TRUE(out.fullText);
    EXPECT_TRUE(out.ran);
    EXPECT_EQ(out.infoKind, 4);
    EXPECT_EQ(Titles(out.records), (std::set<std::string>{"Morning Sun"}));
    // Changing the info choice moves the search to another kind of stored text. "RAIN" finds the
    // lowercase personal note.
    full.infoChoice = M::InfoComments;
    EXPECT_EQ(Titles(Run(full)), (std::set<std::string>{"Night"}));
    full.infoChoice = M::InfoPersonal;
    full.fullText = "RAIN";
    EXPECT_EQ(Titles(Run(full)), (std::set<std::string>{"Rain"}));
    full.fullText.clear();
    out = M::Run(sql, full);
    EXPECT_FALSE(out.ran) << "an empty full-text search runs nothing";
}

TEST_F(SearchLibrary, WindowSearchesFromEveryPageAndKeepsItsState) {
    CSearchDlg dlg(api);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Search");
    EXPECT_EQ(dlg.minimumSize(), QSize(700, 250));
    EXPECT_EQ(dlg.Sheet()->count(), 5);
    EXPECT_EQ(dlg.Sheet()->currentIndex(), 0);
    EXPECT_TRUE(dlg.MediaRadio(M::MediaAll)->isChecked());
    EXPECT_TRUE(dlg.InfoRadio(M::InfoLyrics)->isChecked());
    EXPECT_EQ(dlg.SinceEdit()->date(), QDate::currentDate().addDays(-10));
    EXPECT_EQ(dlg.StatusText(0), "Idle");
    // The results list keeps 5 px margins at the sides and starts at y 160. Its height leaves 185
    // px: 160 above it and 25 below.
    EXPECT_EQ(dlg.ResultsList()->geometry(), QRect(5, 160, dlg.width() - 10, dlg.height() - 185));

    // Quick search by the button.
    dlg.QuickText()->setText("alpha");
    // The three status fields show, in order, the page that searched, the track count and the
    // elapsed time.
    dlg.SearchButton(0)->click();
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 4);
    EXPECT_EQ(dlg.StatusText(0), "Search");
    EXPECT_EQ(dlg.StatusText(1), "4 Tracks");
    EXPECT_TRUE(dlg.StatusText(2).startsWith("Process Time: "));
    EXPECT_TRUE(dlg.StatusText(2).endsWith(" ms"));

    // Enter in a page searches; Enter elsewhere in the window does nothing.
    dlg.MediaRadio(M::MediaVideo)->setChecked(true);
    dlg.QuickText()->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter inside the quick page searches with the video choice now in force, so only Alpha Clip
    // is found.
    QApplication::sendEvent(dlg.QuickText(), &enter);
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 1);
    dlg.MediaRadio(M::MediaAll)->setChecked(true);
    dlg.ResultsList()->setFocus();
    QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // With focus on the list, Enter leaves the results alone, even though the media choice changed
    // back to all.
    QApplication::sendEvent(&dlg, &enter2);
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 1);

    // A page's first activation does not search; coming back to a page does.
    dlg.FieldEdit(1)->setText("light");
    dlg.Sheet()->setCurrentIndex(M::TabAdvanced);
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 1);
    dlg.SearchButton(1)->click();
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 2);
    EXPECT_EQ(dlg.StatusText(0), "Advanced Search");
    // The quick page has been shown before, so returning to it runs "alpha" again over all media
    // and finds four tracks.
    dlg.Sheet()->setCurrentIndex(M::TabQuick);
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 4) << "back on the quick search: it runs again";

    dlg.Sheet()->setCurrentIndex(M::TabLatest);
    dlg.SearchButton(2)->click();
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 6) << "the last ten days on first use";

    // The label already reads "4 (Very Good)", so the slider starts at 4. Position 5 finds only
    // Morning Sun, rated 250.
    dlg.Sheet()->setCurrentIndex(M::TabRating);
    EXPECT_EQ(dlg.RatingLabel()->text(), ">= 4 (Very Good)");
    dlg.RatingSlider()->setValue(5);
    EXPECT_EQ(dlg.RatingLabel()->text(), ">= 5 (Outstanding)");
    dlg.SearchButton(3)->click();
    EXPECT_EQ(dlg.ResultsList()->GetItemCount(), 1);

    // The full-text page shows its own list; an empty text keeps it as it was.
    dlg.Sheet()->setCurrentIndex(M::TabFullText);
    dlg.FullText()->setText("sunshine");
    dlg.SearchButton(4)->click();
    EXPECT_TRUE(dlg.FullTextList()->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.ResultsList()->isVisibleTo(&dlg));
    ASSERT_EQ(dlg.FullTextList()->GetItemCount(), 1);
    EXPECT_EQ(dlg.FullTextList()->topLevelItem(0)->text(0), "Morning Sun");
    EXPECT_EQ(dlg.FullTextList()->topLevelItem(0)->text(2), "Wake up the SUNSHINE is here, and the birds sing along");
    EXPECT_EQ(dlg.StatusText(1), "1 Tracks");
    // An empty text searches nothing, so the list and the count from the last search both remain.
    dlg.FullText()->clear();
    dlg.SearchButton(4)->click();
    EXPECT_EQ(dlg.FullTextList()->GetItemCount(), 1);
    EXPECT_EQ(dlg.StatusText(1), "1 Tracks") << "the count of what the list still shows";
    dlg.InfoRadio(M::InfoComments)->setChecked(true);
    dlg.FullText()->setText("sunshine");
    dlg.SearchButton(4)->click();
    ASSERT_EQ(dlg.FullTextList()->GetItemCount(), 1);
    EXPECT_EQ(dlg.FullTextList()->topLevelItem(0)->text(0), "Night");
    // The column 2 header follows the info choice.
    EXPECT_EQ(dlg.FullTextList()->headerItem()->text(2), "Comments");

    // Pictures of both pages are saved only when the snapshot directory variable is set.
    if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
        dlg.Sheet()->setCurrentIndex(M::TabQuick);
        dlg.grab().save(QString(dir) + "/search-window.png");
        dlg.Sheet()->setCurrentIndex(M::TabFullText);
        dlg.grab().save(QString(dir) + "/search-window-full-text.png");
    }

    // Escape hides the window; its pages and lists keep their state.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes to the line edit, yet it hides the whole window, and showing it again brings
    // back the same texts and results.
    QApplication::sendEvent(dlg.FullText(), &escape);
    EXPECT_FALSE(dlg.isVisible());
    dlg.show();
    EXPECT_EQ(dlg.FullText()->text(), "sunshine");
    EXPECT_EQ(dlg.FullTextList()->GetItemCount(), 1);
}

TEST_F(SearchLibrary, ResultsArePlayedAndEnqueued) {
    CSearchDlg dlg(api);
    // The list is emptied first, so the counts below are exactly what these commands add.
    MediaPlayList* list = api->GetMediaPlayer()->GetPlayList();
    list->Clear();

    // The results list is a full track list with its commands.
    dlg.QuickText()->setText("first light");
    dlg.SearchButton(0)->click();
    ASSERT_EQ(dlg.ResultsList()->GetItemCount(), 2);
    // Both results are selected, so Enqueue adds two entries.
    dlg.ResultsList()->selectAll();
    EXPECT_EQ(dlg.ResultsList()->RunCommand(TrackListCommands::CMD_Enqueue), TrackListCommands::R_Done);
    EXPECT_EQ(list->GetCount(), 2);

    // A full-text result: Enqueue, Play (replacing the list), and nothing without a selection.
    dlg.Sheet()->setCurrentIndex(M::TabFullText);
    dlg.FullText()->setText("sunshine");
    dlg.SearchButton(4)->click();
    CFullTextListCtrl* full = dlg.FullTextList();
    // With no row selected, the full-text list's commands return false and change nothing.
    EXPECT_FALSE(full->RunCommand(M::CMD_Enqueue));
    ASSERT_TRUE(full->SelectRow(0));
    EXPECT_EQ(full->GetSelectedTrack()->track.ID, ids["Morning Sun"]);
    EXPECT_TRUE(full->RunCommand(M::CMD_Enqueue));
    // The enqueued track is added after the two already there, at index 2.
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetLocation(2), media.file("sun.ogg"));
    // Play replaces the play list, leaving only the chosen track.
    full->RunCommand(M::CMD_Play);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetLocation(0), media.file("sun.ogg"));
    // Activating a row plays it as well.
    list->Clear();
    // Emitting itemActivated by hand stands for a double click and plays the row into the emptied
    // list.
    emit full->itemActivated(full->topLevelItem(0), 0);
    EXPECT_EQ(list->GetCount(), 1);
    // Without a desktop the file manager cannot be opened: reported as a failure.
    EXPECT_FALSE(full->RunCommand(M::CMD_OpenFolder));
}

TEST_F(SearchLibrary, ShowMakesOneWindowCentredOnItsParent) {
    QWidget main;
    main.setGeometry(100, 100, 1000, 800);
    main.show();
    // No search window exists before the first Show.
    ASSERT_EQ(CSearchDlg::Existing(), nullptr);
    ASSERT_TRUE(CSearchDlg::Show(&main));
    CSearchDlg* dlg = CSearchDlg::Existing();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    // The window is centred horizontally within 20 px of its parent's centre, which leaves room
    // for frame differences.
    EXPECT_LE(std::abs(dlg->frameGeometry().center().x() - main.frameGeometry().center().x()), 20);
    dlg->QuickText()->setText("rain");
    dlg->hide();
    // A second Show reuses the hidden window, so text typed before hiding is still there.
    ASSERT_TRUE(CSearchDlg::Show(&main));
    EXPECT_EQ(CSearchDlg::Existing(), dlg) << "made once, then only shown";
    EXPECT_EQ(dlg->QuickText()->text(), "rain");
    EXPECT_TRUE(dlg->isVisible());
}
