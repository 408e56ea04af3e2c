/*
 * Tests the information pane in two layers: InfoPaneModel, which picks the text, title and
 * pictures for an item and notes what is missing, and CInfoCtrl, the widget that shows them,
 * paints skin colours, handles picture commands and marks the sung lyric line. Store fakes every
 * callback in InfoPaneModel::Sources, and each test fills it, builds a model or pane from
 * Store::Sources(), then calls SetItem and Refresh before reading results. The callbacks capture
 * the Store by pointer, so the Store must outlive the model or pane. Changes to its fields after
 * construction are seen at the next Refresh, and the tests rely on that. Downloads are never made:
 * each request is recorded in Store::requests.
 */
#include "UiTestSupport.h"
#include "support/TestSupport.h"
#include "ui/CInfoCtrl.h"
#include "ui/InfoPaneModel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <map>

using uitest::App;

namespace {

// Fake data behind the pane. The tests change its fields between refreshes instead of building new
// sources, because every callback reads the fields at call time.
struct Store {
    // Texts by text kind. A kind with no entry makes the text callback return false, which the
    // model treats as that text missing.
    std::map<int, std::string> texts;  // by kind
    std::vector<std::string> artistPics, albumPics;
    // Display switches: kinds 3 and 5 start switched off. A kind not in the map reads as off,
    // because the kindShown callback uses operator[], which also inserts it as false.
    std::map<int, bool> shown = {{1, true}, {2, true}, {3, false}, {4, true}, {5, false}};

    InfoPaneModel::Sources Sources() {
        InfoPaneModel::Sources s;
        s.text = [this](const FullTrackRecord&, int kind, std::string& text) {
            auto it = texts.find(kind);
            if (it == texts.end()) return false;
            text = it->second;
            return true;
        };
        s.artistPictures = [this](const FullTrackRecord&) { return artistPics; };
        s.albumPictures = [this](const FullTrackRecord&) { return albumPics; };
        s.kindShown = [this](int kind) { return shown[kind]; };
        // Kinds 1 and 2 have their own names and every other kind is named "Lyrics". That is why
        // kind 4 text gives the title "Band - Song (Lyrics)".
        s.kindName = [](int kind) { return kind == 1 ? "Artist Biography" : kind == 2 ? "Album review" : "Lyrics"; };
        // Records the kind asked for with the track's title, so the delay test can tell which of
        // several items made the request.
        s.request = [this](int kind, const FullTrackRecord& t) { requests.push_back({kind, t.track.name}); };
        s.activationDelay = [this] { return delay; };
        // Read at each call, so the sung-line test can move the player by assigning to position
        // while the pane polls.
        s.playPosition = [this](const FullTrackRecord&) { return position; };
        return s;
    }
    std::vector<std::pair<int, std::string>> requests;  // request kind, track title
    int delay = 3;
    long long position = -1;  // the player's, in the shown track
};

// Drops the titles so that a test can compare just the order of the requested kinds.
std::vector<int> Kinds(const std::vector<std::pair<int, std::string>>& requests) {
    std::vector<int> kinds;
    for (const auto& r : requests) kinds.push_back(r.first);
    return kinds;
}

// A small picture file of one colour.
std::string PictureFile(const testsupport::TempDir& dir, const std::string& name, QColor color) {
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // that return void.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(color);
    const std::string path = dir.file(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

// The defaults give the titles and captions the tests compare against, e.g. "Band - Song" and
// "Band - Record".
FullTrackRecordSP Track(const std::string& artist = "Band", const std::string& album = "Record") {
    auto t = std::make_shared<FullTrackRecord>();
    t->artist.name = artist;
    t->album.name = album;
    t->track.name = "Song";
    t->genre.name = "Rock";
    t->track.year = 1999;
    return t;
}

}  // namespace

TEST(InfoPaneModel, ShowsTheBestTextAndNotesWhatIsMissing) {
    Store store;
    store.texts = {{1, "bio"}, {4, "lyrics"}};
    InfoPaneModel model(store.Sources());
    model.SetItem(Track(), InfoPaneModel::Track);
    model.Refresh();
    // Kinds 1 and 4 are both stored and kind 4 wins in Track mode. The title joins artist and
    // track with the kind's name.
    EXPECT_EQ(model.GetBody(), "lyrics");
    EXPECT_EQ(model.GetTitle(), "Band - Song (Lyrics)");
    EXPECT_TRUE(model.GetMissing().albumPictures);
    // Both picture lists are empty, so both are flagged: with no album pictures the artist's are
    // tried and found missing too.
    EXPECT_TRUE(model.GetMissing().artistPictures) << "album pictures missing: the artist's are tried";

    // The erase is seen through the text callback at the next Refresh, so the body falls back to
    // the biography and the title drops the track name.
    store.texts.erase(4);
    model.Refresh();
    EXPECT_EQ(model.GetBody(), "bio");
    EXPECT_EQ(model.GetTitle(), "Band (Artist Biography)");

    // An album without review falls back to the biography and asks for the review.
    store.albumPics = {"/p/cover.jpg"};
    // Album mode with no kind 2 text: the biography is shown and albumReview is flagged. The one
    // album picture clears albumPictures.
    model.SetItem(Track(), InfoPaneModel::Album);
    model.Refresh();
    EXPECT_EQ(model.GetBody(), "bio");
    EXPECT_TRUE(model.GetMissing().albumReview);
    EXPECT_FALSE(model.GetMissing().albumPictures);
    ASSERT_EQ(model.GetPictures().size(), 1u);
    EXPECT_EQ(model.GetPictures()[0].caption, "Band - Record");

    // "[Unknown]" never has pictures, so none are missing either.
    model.SetItem(Track("[Unknown]", "[Unknown]"), InfoPaneModel::Artist);
    model.Refresh();
    EXPECT_TRUE(model.GetPictures().empty());
    EXPECT_FALSE(model.GetMissing().artistPictures);

    // Genre and Year titles come from the genre name and the year. Mode 7 matches no mode and
    // gives an empty title.
    model.SetItem(Track(), InfoPaneModel::Genre);
    model.Refresh();
    EXPECT_EQ(model.GetTitle(), "Rock");
    EXPECT_FALSE(model.GetMissing().Any());
    model.SetItem(Track(), InfoPaneModel::Year);
    model.Refresh();
    EXPECT_EQ(model.GetTitle(), "1999");
    model.SetItem(Track(), 7);
    model.Refresh();
    EXPECT_EQ(model.GetTitle(), "");

    // At the shown points the delay is kept between 1 and 60: 0 becomes 1, 3 stays 3, and 90
    // becomes 60.
    EXPECT_EQ(InfoPaneModel::ActivationDelay(0), 1);
    EXPECT_EQ(InfoPaneModel::ActivationDelay(3), 3);
    EXPECT_EQ(InfoPaneModel::ActivationDelay(90), 60);
}

// The body is plain text, so markup and "&" stay literal both on screen and in the saved file.
TEST(CInfoCtrl, ShowsStoredTextAsPlainTextAndSavesIt) {
    App();
    Store store;
    store.texts = {{1, "<b>not bold</b> & more"}};
    CInfoCtrl pane(store.Sources(), nullptr);
    pane.SetItem(Track(), InfoPaneModel::Artist);
    pane.Refresh(0);
    EXPECT_EQ(pane.TitleText(), "Band (Artist Biography)");
    EXPECT_EQ(pane.BodyText(), "<b>not bold</b> & more");
    testsupport::TempDir dir;
    ASSERT_TRUE(pane.SaveText(QString::fromStdString(dir.file("Export.txt"))));
    EXPECT_EQ(testsupport::ReadFile(dir.file("Export.txt")), "<b>not bold</b> & more");
}

// Request kinds are numbered apart from text kinds: in the "nothing missing" case, text kind 2
// (the review) satisfies Album mode while no request kind 3 is made.
TEST(InfoPaneModel, EachMissingPieceMapsToItsRequest) {
    // Request kinds: 1 artist information, 2 artist picture, 3 album information, 4 album picture.
    struct Case {
        const char* what;
        int mode;
        std::map<int, std::string> texts;
        bool artistPics, albumPics;
        std::vector<int> requests;
    };
    // Worked orders: with both artist pieces missing, the picture (2) is asked for before the
    // information (1). In Album mode with only the biography stored, kind 1 and then kind 3 are
    // asked for.
    const Case cases[] = {
        {"artist pictures", InfoPaneModel::Artist, {{1, "bio"}}, false, true, {2}},
        {"artist biography", InfoPaneModel::Artist, {}, true, true, {1}},
        {"both of the artist", InfoPaneModel::Artist, {}, false, false, {2, 1}},
        {"album pictures (the artist's shown instead)", InfoPaneModel::Track, {{4, "words"}}, true, false, {4}},
        {"album review (the biography is asked for too)", InfoPaneModel::Album, {{1, "bio"}}, true, true, {1, 3}},
        {"nothing missing", InfoPaneModel::Album, {{2, "review"}}, true, true, {}},
        {"genre never asks", InfoPaneModel::Genre, {}, false, false, {}},
    };
    // A fresh Store and model for each case, so requests from one case never add to the next.
    for (const Case& c : cases) {
        Store store;
        store.texts = c.texts;
        if (c.artistPics) store.artistPics = {"/p/artist.jpg"};
        if (c.albumPics) store.albumPics = {"/p/cover.jpg"};
        InfoPaneModel model(store.Sources());
        model.SetItem(Track(), c.mode);
        model.Refresh();
        // RequestMissing acts on what the preceding Refresh found missing.
        model.RequestMissing();
        EXPECT_EQ(Kinds(store.requests), c.requests) << c.what;
    }
}

TEST(InfoPaneModel, ADisplaySwitchTurnedOffHidesTheTextAndStopsItsRequest) {
    Store store;
    store.texts = {{1, "bio"}, {4, "words"}};
    store.artistPics = {"/p/artist.jpg"};
    store.albumPics = {"/p/cover.jpg"};
    InfoPaneModel model(store.Sources());
    model.SetItem(Track(), InfoPaneModel::Track);
    model.Refresh();
    EXPECT_EQ(model.GetBody(), "words");
    // The stored lyrics stay in texts; only the switch hides them, and the next Refresh falls back
    // to the biography.
    store.shown[4] = false;
    model.Refresh();
    EXPECT_EQ(model.GetBody(), "bio");
    EXPECT_EQ(model.GetTitle(), "Band (Artist Biography)");

    // An artist whose biography is switched off shows none and asks for none.
    store.texts.clear();
    model.SetItem(Track(), InfoPaneModel::Artist);
    model.Refresh();
    model.RequestMissing();
    EXPECT_EQ(Kinds(store.requests), std::vector<int>{1});
    store.requests.clear();
    // With kind 1 switched off, even the stored biography is not shown, and nothing is asked for.
    store.shown[1] = false;
    store.texts = {{1, "bio"}};
    model.Refresh();
    model.RequestMissing();
    EXPECT_EQ(model.GetBody(), "");
    EXPECT_EQ(model.GetTitle(), "");
    EXPECT_TRUE(store.requests.empty());
}

TEST(CInfoCtrl, OnlyTheItemShownForTheWholeDelayAsksForDownloads) {
    App();
    Store store;
    // ActivationDelay raises 0 to 1, so the pane waits one second before asking.
    store.delay = 0;  // used as one second
    CInfoCtrl pane(store.Sources(), nullptr);
    for (const char* title : {"First", "Second", "Third"}) {
        FullTrackRecordSP t = Track();
        t->track.name = title;
        pane.SetItem(t, InfoPaneModel::Artist);
        pane.Refresh(0);
        // 400 ms per item is shorter than the one-second delay, so only the last item stays shown
        // long enough to ask.
        QTest::qWait(400);  // browsing on before the delay ends
    }
    // Waits up to 3 s for the first request, then another 1.2 s to show that no earlier item asks
    // late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.requests.empty(); }, 3000));
    QTest::qWait(1200);  // nothing else comes later
    // The store is empty, so Third asks for the artist picture (2) and then the artist information
    // (1), and nothing else.
    ASSERT_EQ(store.requests.size(), 2u);
    for (const auto& r : store.requests) EXPECT_EQ(r.second, "Third");
    EXPECT_EQ(Kinds(store.requests), (std::vector<int>{2, 1}));
}

TEST(CInfoCtrl, SkinColoursPaintThePaneAfterTheRefresh) {
    App();
    Store store;
    store.texts = {{1, "bio"}};
    CInfoCtrl pane(store.Sources(), nullptr);
    ICtrlColors& colors = pane;
    std::vector<std::string> names;
    // The names are read until GetCtrlColorName returns null, and exactly five are expected.
    for (int i = 0; colors.GetCtrlColorName(i); ++i) names.push_back(colors.GetCtrlColorName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Bk", "Text", "TextTitle", "BkText", "BkTitle"}));
    // An index past the known colours reads as 0.
    EXPECT_EQ(colors.GetCtrlColor(9), 0u);
    pane.SetItem(Track(), InfoPaneModel::Artist);
    pane.Refresh(0);
    pane.resize(400, 300);
    pane.show();
    auto* body = pane.findChild<QTextBrowser*>();
    ASSERT_NE(body, nullptr);
    const QColor before = body->palette().color(QPalette::Base);

    // Colours are stored as 0x00BBGGRR: 0x00332211 paints red 0x11, green 0x22 and blue 0x33.
    // 0x0032FAFA gives (0xFA, 0xFA, 0x32).
    colors.SetCtrlColor(CInfoCtrl::COL_BkText, 0x00332211);  // #112233
    colors.SetCtrlColor(CInfoCtrl::COL_Text, 0x0032FAFA);
    EXPECT_EQ(colors.GetCtrlColor(CInfoCtrl::COL_BkText), 0x00332211u);
    // Setting a colour only schedules a refresh 100 ms ahead, so the palette must still be the old
    // one right after.
    EXPECT_EQ(pane.PendingRefreshMs(), 100);
    EXPECT_EQ(body->palette().color(QPalette::Base), before) << "not before the refresh";
    // A negative PendingRefreshMs means the scheduled refresh has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.PendingRefreshMs() < 0; }, 1000));
    EXPECT_EQ(body->palette().color(QPalette::Base), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(body->palette().color(QPalette::Text), QColor(0xFA, 0xFA, 0x32));
    // Drawn: a corner of the text box shows the background colour.
    const QImage shot = body->viewport()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 3, shot.height() - 3)), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(pane.BodyText(), "bio") << "the refresh kept the text";
}

TEST(CInfoCtrl, PictureCommandsWorkOnTheClickedPicture) {
    App();
    testsupport::TempDir dir;
    Store store;
    store.artistPics = {PictureFile(dir, "one.png", Qt::red), PictureFile(dir, "two.png", Qt::blue)};
    CInfoCtrl pane(store.Sources(), nullptr);
    std::vector<std::string> opened;
    // Records the path instead of opening a program. Returning true reports success to the pane.
    pane.SetOpener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    // No pictures: the commands do nothing.
    pane.OnPictureCommand(CInfoCtrl::CMD_OpenPicture);
    EXPECT_FALSE(pane.SavePicture(QString::fromStdString(dir.file("none.png"))));
    EXPECT_TRUE(opened.empty());

    pane.SetItem(Track(), InfoPaneModel::Artist);
    pane.Refresh(0);
    pane.resize(500, 400);
    pane.show();
    ASSERT_EQ(pane.PictureCount(), 2);
    // Picture labels are named "picture" plus their index, so "picture1" is the second file.
    auto* second = pane.findChild<QLabel*>(QStringLiteral("picture1"));
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(pane.CurrentPicture(), 1);
    pane.OnPictureCommand(CInfoCtrl::CMD_OpenPicture);
    pane.OnPictureCommand(CInfoCtrl::CMD_EditPicture);
    // Open and Edit both hand the clicked picture's path to the opener.
    EXPECT_EQ(opened, (std::vector<std::string>{store.artistPics[1], store.artistPics[1]}));

    const std::string copy = dir.file("copy.png");
    ASSERT_TRUE(pane.SavePicture(QString::fromStdString(copy)));
    EXPECT_EQ(testsupport::ReadFile(copy), testsupport::ReadFile(store.artistPics[1]));
    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(pane.SavePicture(QString::fromStdString(dir.file("no/such/folder/copy.png"))));
}

TEST(InfoPaneModel, TimedLinesFindTheirLinesInTheShownLyrics) {
    struct Case {
        const char* what;
        const char* times;
        const char* body;
        std::vector<int> lines;
    } cases[] = {
        {"same lines", "[00:01.00] One\n[00:02.00] Two\n[00:03.00] ", "One\nTwo", {0, 1, -1}},
        {"blank lines and ends of the box's own", "[00:01.00]  One \n[00:02.00] Two", "One\r\n\r\nTwo\rThree",
         {0, 2}},
        // A chorus written once under two times, and written out twice under one time each.
        {"chorus once", "[00:01.00][00:05.00] Chorus\n[00:03.00] Verse", "Chorus\nVerse", {0, 1, 0}},
        {"chorus twice", "[00:01.00] Chorus\n[00:03.00] Verse\n[00:05.00] Chorus", "Chorus\nVerse\nChorus", {0, 1, 2}},
        {"a line the user took out", "[00:01.00] One\n[00:02.00] Gone\n[00:03.00] Three", "One\nThree", {0, -1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfoPaneModel::BodyLines(SyncedLyrics::Parse(c.times), c.body), c.lines) << c.what;
}

TEST(CInfoCtrl, TheLineSungNowIsMarkedWhileTheTrackPlays) {
    App();
    Store store;
    // Kind 4 is the lyrics shown; kind 9 holds the same lines with their times.
    store.texts = {{1, "bio"}, {4, "First\nSecond\nThird"},
                   {9, "[00:01.00] First\n[00:02.00] Second\n[00:03.00] Third\n[00:04.00] "}};
    CInfoCtrl pane(store.Sources(), nullptr);
    pane.resize(400, 300);
    pane.show();
    pane.SetItem(Track(), InfoPaneModel::Track);
    pane.Refresh(0);
    EXPECT_EQ(pane.BodyText(), "First\nSecond\nThird");
    EXPECT_EQ(pane.SungLine(), -1) << "the player does not have the track";
    auto* body = pane.findChild<QTextBrowser*>();
    ASSERT_NE(body, nullptr);

    struct Step {
        long long position;
        int line;
    } steps[] = {{500, -1}, {1500, 0}, {2999, 1}, {3000, 2}, {4500, -1}, {2100, 1}, {-1, -1}};
    for (const Step& s : steps) {
        store.position = s.position;
        // The pane samples the position on a timer, so the test polls rather than checking at
        // once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane.SungLine() == s.line; }, 2000)) << s.position;
        // The mark is one extra selection covering the whole block of the sung line, with the
        // palette's Highlight as background.
        const QList<QTextEdit::ExtraSelection> marks = body->extraSelections();
        if (s.line < 0) {
            EXPECT_TRUE(marks.isEmpty()) << s.position;
        } else {
            ASSERT_EQ(marks.size(), 1) << s.position;
            EXPECT_EQ(marks[0].cursor.block().blockNumber(), s.line);
            EXPECT_EQ(marks[0].cursor.selectedText(), pane.BodyText().split('\n')[s.line]);
            EXPECT_EQ(marks[0].format.background().color(), body->palette().color(QPalette::Highlight));
        }
    }

    // Lyrics without times, or another text shown, mark nothing.
    store.position = 1500;
    // Without kind 9 the lyrics have no times. Three timer intervals give the pane time to have
    // ticked before SungLine is checked.
    store.texts.erase(9);
    pane.Refresh(0);
    QTest::qWait(3 * CInfoCtrl::SungLineIntervalMs);
    EXPECT_EQ(pane.SungLine(), -1);
    // Kind 4 is gone, so the biography "First" is shown; it matches the timed line word for word
    // yet is still not marked.
    store.texts = {{1, "First"}, {9, "[00:01.00] First"}};
    pane.Refresh(0);
    QTest::qWait(3 * CInfoCtrl::SungLineIntervalMs);
    EXPECT_EQ(pane.BodyText(), "First");
    EXPECT_EQ(pane.SungLine(), -1) << "a biography is not sung";
}
