/*
 * Tests the history dialog model's interval arithmetic, ranks and menus with fixed dates, then its
 * filters, queries and sorting over a temporary database filled through HistoryLogTrack, and
 * finally the CHistoryDlg window built on it. The model is driven in a fixed order: LoadFirstPlay,
 * SetInterval and SetPosition, then UpdateWindow, which builds the filter, then Query for a view,
 * and only then RowCount, CellText and CellStyle. The HistoryHome fixture sets the user interface
 * and home before creating PrgAPI and undoes them in reverse. The window tests cover the
 * half-second refresh timer, incremental log loading, header sorting, row commands and the modal
 * ShowTrack.
 */
#include "app/ActionManager.h"
#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "support/TestSupport.h"
#include "platform/taglib/TagInfo.h"
#include "ui/CHistListCtrl.h"
#include "ui/CHistoryDlg.h"
#include "ui/HistoryDialogModel.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QTimer>

#include <cstdlib>
#include <ctime>

namespace {

using H = HistoryDialogModel;

// Fills only year to minute; the remaining fields keep DbDateTime's defaults.
DbDateTime At(int y, int mo, int d, int h = 0, int mi = 0) {
    DbDateTime t;
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint16_t>(mo);
    t.day = static_cast<uint16_t>(d);
    t.hour = static_cast<uint16_t>(h);
    t.minute = static_cast<uint16_t>(mi);
    return t;
}

// A fixed "YYYY-MM-DD HH:MM" text so dates compare as strings in the expectations.
std::string Ymd(const DbDateTime& d) {
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
    return buf;
}

// Days are taken as 86400 seconds back from the wall clock, so the result keeps the current time
// of day.
DbDateTime DaysAgo(int days) { return DbDateTime::FromTimeT(std::time(nullptr) - static_cast<time_t>(days) * 86400); }

// Lets the event loop run for a while (the refresh timer fires inside).
void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Answers every file chooser with one path.
class ChooserUi : public AppUserInterface {
public:
    std::string chosen;
    int MessageBox(const std::string&, const std::string&, int) override { return PrgAPI::IDOK; }
    void ShowProgress(const std::string&, const std::string&, float, std::function<void()>) override {}
    void DestroyProgress() override {}
    bool ChooseFile(bool save, const std::string& extension, const std::string& filter, std::string& path) override {
        lastFilter = filter;
        lastExtension = extension;
        path = chosen;
        return save && !chosen.empty();
    }
    std::string lastFilter, lastExtension;
};

// The program's services over a temporary home with an empty history.
class HistoryHome : public ::testing::Test {
protected:
    // The user interface and home must be set before Instance creates the services; TearDown
    // deletes the instance first and only then clears the interface.
    void SetUp() override {
        uitest::App();
        setenv("HARMORIA_AUDIO_OUTPUT", "null", 1);
        PrgAPI::SetUserInterface(&ui);
        PrgAPI::SetHomeFolder(home.path());
        api = PrgAPI::Instance();
        sql = api->GetSQLManager();
        ASSERT_NE(sql, nullptr);
    }
    void TearDown() override {
        PrgAPI::DeleteInstance();
        PrgAPI::SetUserInterface(nullptr);
        unsetenv("HARMORIA_AUDIO_OUTPUT");
    }
    // Records one play per repeat; act is the logged action, and the top lists count only action
    // 1.
    void Log(const std::string& artist, const std::string& title, const DbDateTime& when, int times = 1, int act = 1) {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(sql->HistoryLogTrack(artist, title, act, when));
    }
    // A library track with a real file.
    int AddTrack(const std::string& file, const std::string& artist, const std::string& title) {
        if (collection.ID == 0) {
            collection.name = "Music";
            collection.location = media.path();
            collection.serial = 1;
            collection.type = 1;
            if (!sql->AddCollectionRecord(collection)) return 0;
        }
        if (!testsupport::MakeTone(media.file(file), 440, 0.3)) return 0;
        TagInfo tag;
        tag.Artist = artist;
        tag.Title = title;
        tag.ValidFields = TIF_Artist | TIF_Title;
        return sql->AddNewTrackFromTagInfo(collection.ID, media.file(file), tag);
    }
    // Collects one column's texts for every row of a view, in the model's current row order.
    std::vector<std::string> Column(H& m, int view, int column) {
        std::vector<std::string> out;
        for (int r = 0; r < m.RowCount(view); ++r) out.push_back(m.CellText(view, r, column));
        return out;
    }

    ChooserUi ui;
    testsupport::TempDir home, media;
    PrgAPI* api = nullptr;
    SQLManager* sql = nullptr;
    CollectionRecord collection;
};

}  // namespace

// IntervalKind maps box index to kind and never yields 1, so later entries are offset from their
// index.
TEST(HistoryDialogModel, IntervalsAndTheirCounts) {
    const int kinds[] = {0, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < H::kIntervalEntries; ++i) EXPECT_EQ(H::IntervalKind(i), kinds[i]);
    EXPECT_EQ(H::IntervalTextId(0), 212);
    EXPECT_EQ(H::IntervalTextId(7), 262);

    // From 20 November 2006 10:00 to 15 March 2008 12:00: 481 days.
    const DbDateTime first = At(2006, 11, 20, 10), now = At(2008, 3, 15, 12);
    const std::pair<int, int> counts[] = {{0, 0}, {2, 2}, {3, 16}, {4, 481}, {5, 2}, {6, 17}, {7, 49}, {8, 482}};
    for (auto [kind, n] : counts) EXPECT_EQ(H::IntervalCount(kind, first, now), n) << kind;
    // From 13:00 on the 14th to 12:00 on the 15th is 23 hours, so no whole day.
    EXPECT_EQ(H::IntervalCount(4, At(2008, 3, 14, 13), now), 0) << "23 hours are no whole day";
}

// Shift moves by v intervals and cuts to the interval's start: kind 3 at -3 from March 2008 gives
// 1 December 2007, and kind 4 at -15 from 15 March gives 29 February, as 2008 is a leap year.
TEST(HistoryDialogModel, ShiftMovesAndTruncatesToTheIntervalStart) {
    const DbDateTime d = At(2008, 3, 15, 14, 30);
    struct Case {
        int kind, v;
        const char* date;
    } cases[] = {
        {2, 0, "2008-01-01 00:00"},  {2, -1, "2007-01-01 00:00"}, {2, -200, "1910-01-01 00:00"},
        {3, 0, "2008-03-01 00:00"},  {3, -1, "2008-02-01 00:00"}, {3, -3, "2007-12-01 00:00"},
        {3, -15, "2006-12-01 00:00"}, {3, 10, "2009-01-01 00:00"}, {4, 0, "2008-03-15 00:00"},
        {4, -15, "2008-02-29 00:00"}, {4, 1, "2008-03-16 00:00"},  {5, 0, "2007-03-16 00:00"},
        {5, 1, "2008-03-15 00:00"},  {6, 0, "2008-02-14 00:00"},  {7, 0, "2008-03-05 00:00"},
        {8, 0, "2008-03-14 00:00"},  {8, 1, "2008-03-15 00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Ymd(H::Shift(d, c.kind, c.v)), c.date) << c.kind << " " << c.v;
}

// The entries are traced as (hits, how many share them): 9 hits by two gives rank 1; 7 comes after
// those two, rank 3; 3 comes after three, rank 4; 1 comes after 2 + 1 + 4 = 7, rank 8. An empty
// table gives rank 1.
TEST(HistoryDialogModel, RanksShareEqualHitsAndSkip) {
    const std::vector<HitsDistributionEntry> dist = {{9, 2}, {7, 1}, {3, 4}};
    EXPECT_EQ(H::RankFor(9, dist), 1);
    EXPECT_EQ(H::RankFor(7, dist), 3);
    EXPECT_EQ(H::RankFor(3, dist), 4);
    EXPECT_EQ(H::RankFor(1, dist), 8);
    EXPECT_EQ(H::RankFor(5, {}), 1);
}

// The second argument of CommandEnabled is the selection count: Show History needs exactly one
// row, Play at least one, Export All none.
TEST(HistoryDialogModel, MenusAndTheirEnablement) {
    using V = std::vector<int>;
    EXPECT_EQ(H::ContextMenu(H::ViewLog), (V{147, 148, 0, 202, 0, 102, 104, 0, 111}));
    EXPECT_EQ(H::ContextMenu(H::ViewTracks), (V{147, 148, 0, 202, 0, 102, 104, 0, 390}));
    EXPECT_EQ(H::ContextMenu(H::ViewArtists), (V{102, 104, 0, 390}));
    EXPECT_TRUE(H::CommandEnabled(H::CMD_ShowHistory, 1));
    EXPECT_FALSE(H::CommandEnabled(H::CMD_ShowHistory, 2));
    EXPECT_FALSE(H::CommandEnabled(H::CMD_Play, 0));
    EXPECT_TRUE(H::CommandEnabled(H::CMD_ExportAll, 0));
}

// With no plays, every interval but the first reports too little data and sets no lower bound.
TEST_F(HistoryHome, WithoutHistoryEveryIntervalLacksData) {
    H model(sql, [this](int id) { return api->GetString(id); });
    model.LoadFirstPlay(DbDateTime::Now());
    EXPECT_FALSE(model.HasPlays());
    for (int i = 0; i < H::kIntervalEntries; ++i) {
        model.SetInterval(i);
        const H::WindowState w = model.UpdateWindow(DbDateTime::Now());
        EXPECT_FALSE(w.sliderEnabled) << i;
        EXPECT_EQ(w.description, i == 0 ? "All Time" : "Not Enough Data.") << i;
        EXPECT_FALSE(model.GetFilter().hasFrom);
    }
    // The window shows the same.
    CHistoryDlg dlg(api);
    dlg.IntervalBox()->setCurrentIndex(3);
    dlg.RefreshNow();
    EXPECT_FALSE(dlg.Slider()->isEnabled());
    EXPECT_EQ(dlg.Description()->text(), "Not Enough Data.");
    EXPECT_EQ(dlg.StatusText(1), "Records: 0");
}

// The five plays sit on both sides of February's edges, so the query shows which ends the month
// window includes.
TEST_F(HistoryHome, TimeWindowsDescribeAndNarrowThePlays) {
    // Plays around February 2008, with the first play in January 2007.
    Log("Band", "First", At(2007, 1, 10, 12));
    Log("Band", "Before", At(2008, 1, 31, 23));
    Log("Band", "Early", At(2008, 2, 1, 10));
    Log("Band", "Late", At(2008, 2, 29, 22));
    Log("Band", "After", At(2008, 3, 1, 9));
    const DbDateTime now = At(2008, 3, 15, 12);
    H model(sql, [this](int id) { return api->GetString(id); });
    model.LoadFirstPlay(now);
    ASSERT_TRUE(model.HasPlays());
    EXPECT_EQ(Ymd(model.FirstPlay()), "2007-01-10 12:00");

    // "Months" at -1 on 15 March 2008: from 1 February up to 1 March.
    model.SetInterval(2);
    model.SetPosition(-1);
    H::WindowState w = model.UpdateWindow(now);
    EXPECT_TRUE(w.sliderEnabled);
    // January 2007 to March 2008 is 14 months back, so the slider reaches -14.
    EXPECT_EQ(w.sliderMin, -14);
    EXPECT_EQ(w.description, "Month: February, 2008");
    EXPECT_EQ(Ymd(model.GetFilter().from), "2008-02-01 00:00");
    EXPECT_EQ(Ymd(model.GetFilter().to), "2008-03-01 00:00");
    EXPECT_TRUE(model.GetFilter().hasTo);
    ASSERT_TRUE(model.Query(H::ViewLog));
    // Late at 29 February 22:00 is in; Before on 31 January and After on 1 March 09:00 are out, so
    // the window runs from its start up to, but not including, the next month.
    EXPECT_EQ(Column(model, H::ViewLog, 1), (std::vector<std::string>{"Early", "Late"}));

    // Position 0 has no upper bound; positions beyond the first play are pulled back.
    model.SetPosition(0);
    model.UpdateWindow(now);
    EXPECT_FALSE(model.GetFilter().hasTo);
    model.SetPosition(-99);
    // A position older than the first play is clamped to the slider's minimum.
    EXPECT_EQ(model.UpdateWindow(now).position, -14);

    struct Desc {
        int interval, position;
        const char* text;
    } descs[] = {
        {0, 0, "All Time"},
        {1, 0, "Year: 2008"},
        {1, -1, "Year: 2007"},
        {3, 0, "Day: 15 March, 2008"},
        {4, 0, "16 March, 2007 until 15 March, 2008"},
        {5, -1, "15 January, 2008 until 14 February, 2008"},
        {7, 0, "14 March, 2008 until 15 March, 2008"},
    };
    for (const Desc& d : descs) {
        model.SetInterval(d.interval);
        model.SetPosition(d.position);
        EXPECT_EQ(model.UpdateWindow(now).description, d.text) << d.interval << " " << d.position;
    }
    // "Years" 2007 holds only the first play.
    model.SetInterval(1);
    model.SetPosition(-1);
    model.UpdateWindow(now);
    model.Query(H::ViewLog);
    EXPECT_EQ(Column(model, H::ViewLog, 1), (std::vector<std::string>{"First"}));
}

// The old play is 400 days back, so positions 0 of Years, Months and Days each hold only today's
// two plays.
TEST_F(HistoryHome, TodaysPlaysAppearAtPositionZeroAndTextsNarrow) {
    Log("Old Band", "Long Ago", DaysAgo(400));
    Log("Band", "Today Song", DbDateTime::Now());
    Log("Other", "Today Tune", DbDateTime::Now(), 1, 2);
    H model(sql, [this](int id) { return api->GetString(id); });
    const DbDateTime now = DbDateTime::Now();
    model.LoadFirstPlay(now);
    for (int interval : {1, 2, 3}) {  // Years, Months, Days
        model.SetInterval(interval);
        model.SetPosition(0);
        model.UpdateWindow(now);
        ASSERT_TRUE(model.Query(H::ViewLog));
        EXPECT_EQ(model.RowCount(H::ViewLog), 2) << interval;
    }
    // Top songs count played plays only (action 1); the log shows both actions.
    model.Query(H::ViewTracks);
    EXPECT_EQ(Column(model, H::ViewTracks, 2), (std::vector<std::string>{"Today Song"}));
    model.Query(H::ViewLog);
    // Both plays have the same time, so their order is not fixed; the user-action row is found by
    // its title.
    int userRow = model.CellText(H::ViewLog, 0, 1) == "Today Tune" ? 0 : 1;
    EXPECT_EQ(model.CellStyle(H::ViewLog, userRow, 0), H::StyleUserAction);
    EXPECT_EQ(model.CellStyle(H::ViewLog, 1 - userRow, 0), H::StyleNormal);

    // Text filters: parts of the title and the artist, together.
    model.SetInterval(0);
    model.UpdateWindow(now);
    struct TextCase {
        const char *title, *artist;
        int rows;
    } texts[] = {{"today", "", 2}, {"", "band", 2}, {"today", "band", 1}, {"song", "other", 0}, {"it's", "", 0}};
    for (const TextCase& t : texts) {
        model.SetTexts(t.title, t.artist);
        ASSERT_TRUE(model.Query(H::ViewLog));
        EXPECT_EQ(model.RowCount(H::ViewLog), t.rows) << t.title << "/" << t.artist;
    }
    // A 150-character title is cut to 100 and still counts as a filter.
    model.SetTexts(std::string(150, 'x'), "");
    EXPECT_EQ(model.GetFilter().title.size(), 100u);
    EXPECT_TRUE(model.GetFilter().hasTitle);
}

// Alpha and Beta get 9 old plays each; Gamma gets 7 old and 2 today, also 9 in all.
TEST_F(HistoryHome, TopListsRankAndSort) {
    const DbDateTime old = DaysAgo(100);
    Log("Xeno", "Alpha", old, 9);
    Log("Xeno", "Beta", old, 9);
    Log("Yarn", "Gamma", old, 7);
    Log("Yarn", "Gamma", DbDateTime::Now(), 2);
    H model(sql, [this](int id) { return api->GetString(id); });
    model.LoadFirstPlay(DbDateTime::Now());
    model.UpdateWindow(DbDateTime::Now());
    ASSERT_TRUE(model.Query(H::ViewTracks));
    ASSERT_EQ(model.RowCount(H::ViewTracks), 3);
    // Gamma has 9 plays in all: the three share the first rank.
    EXPECT_EQ(Column(model, H::ViewTracks, 0), (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_EQ(model.CellStyle(H::ViewTracks, 0, 0), H::StyleHighlight);
    // Now Alpha and Gamma have 10 and Beta 9; the fresh model has no string lookup and uses the
    // default All Time window.
    Log("Xeno", "Alpha", old, 1);
    Log("Yarn", "Gamma", old, 1);
    H fresh(sql, {});
    fresh.UpdateWindow(DbDateTime::Now());
    fresh.Query(H::ViewTracks);
    fresh.SortBy(H::ViewTracks, 2);  // by title
    EXPECT_EQ(Column(fresh, H::ViewTracks, 2), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Column(fresh, H::ViewTracks, 1), (std::vector<std::string>{"10", "9", "10"}));
    EXPECT_EQ(Column(fresh, H::ViewTracks, 0), (std::vector<std::string>{"1", "3", "1"})) << "10, 10, 9: ranks 1, 1, 3";
    // HeaderArrow gives 1 for ascending, 2 for descending and 0 on unsorted columns, as the
    // repeated SortBy on the same column shows.
    EXPECT_EQ(fresh.HeaderArrow(H::ViewTracks, 2), 1);
    EXPECT_EQ(fresh.HeaderArrow(H::ViewTracks, 3), 0);
    fresh.SortBy(H::ViewTracks, 2);
    EXPECT_EQ(Column(fresh, H::ViewTracks, 2), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(fresh.HeaderArrow(H::ViewTracks, 2), 2);
    fresh.Query(H::ViewTracks);
    EXPECT_EQ(Column(fresh, H::ViewTracks, 2), (std::vector<std::string>{"Gamma", "Beta", "Alpha"})) << "a refresh keeps the sort";
    fresh.SortBy(H::ViewTracks, 0);  // rank: most played first
    EXPECT_EQ(Column(fresh, H::ViewTracks, 1).back(), "9");

    // Artists: Xeno 19, Yarn 10.
    fresh.Query(H::ViewArtists);
    fresh.SortBy(H::ViewArtists, 1);  // hits, fewest first
    EXPECT_EQ(Column(fresh, H::ViewArtists, 2), (std::vector<std::string>{"Yarn", "Xeno"}));
    // Xeno has 9 + 9 + 1 = 19 plays and Yarn 7 + 2 + 1 = 10, so sorting fewest first puts rank 2
    // above rank 1.
    EXPECT_EQ(Column(fresh, H::ViewArtists, 0), (std::vector<std::string>{"2", "1"}));

    // Inside a time window the ranks are those of the window's plays: today only Gamma.
    fresh.SetInterval(3);  // Days
    fresh.LoadFirstPlay(DbDateTime::Now());
    fresh.UpdateWindow(DbDateTime::Now());
    fresh.Query(H::ViewTracks);
    // Days at position 0 holds only Gamma's two plays from today, so Gamma alone ranks 1 with 2
    // hits.
    ASSERT_EQ(fresh.RowCount(H::ViewTracks), 1);
    EXPECT_EQ(fresh.CellText(H::ViewTracks, 0, 0), "1");
    EXPECT_EQ(fresh.CellText(H::ViewTracks, 0, 1), "2");
}

TEST_F(HistoryHome, RowCommandsPlayExportDeleteAndShowHistory) {
    const int one = AddTrack("one.ogg", "Alpha", "One");
    ASSERT_GT(one, 0);
    ASSERT_GT(AddTrack("two.ogg", "Alpha", "Two"), 0);
    // Four records: One twice, three days back; Two two days back; Missing one day back, with no
    // library track.
    Log("Alpha", "One", DaysAgo(3), 2);
    Log("Alpha", "Two", DaysAgo(2));
    Log("Ghost", "Missing", DaysAgo(1));
    MediaPlayList* list = api->GetMediaPlayer()->GetPlayList();
    list->Clear();

    CHistoryDlg dlg(api);
    EXPECT_EQ(dlg.windowTitle(), "History");
    EXPECT_EQ(dlg.minimumSize(), QSize(630, 430));
    EXPECT_EQ(dlg.StatusText(0), "Recorded History");
    EXPECT_EQ(dlg.StatusText(1), "Records: 4");
    CHistListCtrl* log = dlg.List(H::ViewLog);
    // A header click sorts on the column and marks it; a second one reverses.
    log->ClickHeader(1);
    EXPECT_EQ(dlg.Model().CellText(H::ViewLog, 0, 1), "Missing");
    EXPECT_FALSE(log->model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
    EXPECT_TRUE(log->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
    log->ClickHeader(1);
    EXPECT_EQ(dlg.Model().CellText(H::ViewLog, 0, 1), "Two");
    EXPECT_EQ(log->model()->headerData(2, Qt::Horizontal).toString(), "Artist");
    // Odd and even rows alternate 0xFFE6E6 and 0xFFDCDC (blue, green, red bytes).
    EXPECT_EQ(log->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xE6, 0xE6, 0xFF));
    EXPECT_EQ(log->model()->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(0xDC, 0xDC, 0xFF));
    // Oldest first gives the rows One, One, Two, Missing, which the index-based selections below
    // rely on.
    log->ClickHeader(0);  // oldest first
    EXPECT_EQ(dlg.Model().CellText(H::ViewLog, 0, 1), "One");

    // Enqueue: one library track per row, in row order.
    log->SetSelectedRows({0, 1, 2});
    EXPECT_TRUE(dlg.RunCommand(H::CMD_Enqueue));
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetLocation(0), media.file("one.ogg"));
    EXPECT_EQ(list->GetLocation(2), media.file("two.ogg"));
    // A row without a library track: "Track not found."
    log->SetSelectedRows({3});
    // Row 3 has no library track, so Play fails, logs the message and leaves the three enqueued
    // items.
    EXPECT_FALSE(dlg.RunCommand(H::CMD_Play));
    EXPECT_EQ(api->GetActionManager()->GetUserLog().back(), "Track not found.");
    EXPECT_EQ(list->GetCount(), 3);
    // Enter on the list plays the selected plays (replacing the play list).
    log->SetSelectedRows({2});
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(log, &enter);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetLocation(0), media.file("two.ogg"));
    // Playing one track chose it: a play started by the user is recorded.
    dlg.RefreshNow();
    // The Enter play adds a play dated now, which sorts last, so row 3 is still Missing for the
    // export and delete below.
    EXPECT_EQ(dlg.StatusText(1), "Records: 5");

    // Export of the selected lines and of all of them.
    ui.chosen = media.file("sel.xml");
    log->SetSelectedRows({3});
    EXPECT_TRUE(dlg.RunCommand(H::CMD_ExportSelected));
    EXPECT_EQ(ui.lastExtension, "xml");
    EXPECT_EQ(ui.lastFilter, "Xml Files (*.xml)|*.xml|All Files (*.*)|*.*||");
    const std::string selected = testsupport::ReadFile(media.file("sel.xml"));
    EXPECT_NE(selected.find("Missing"), std::string::npos);
    EXPECT_EQ(selected.find("Two"), std::string::npos);
    ui.chosen = media.file("all.xml");
    EXPECT_TRUE(dlg.RunCommand(H::CMD_ExportAll));
    const std::string all = testsupport::ReadFile(media.file("all.xml"));
    for (const char* name : {"One", "Two", "Missing"}) EXPECT_NE(all.find(name), std::string::npos) << name;
    ui.chosen.clear();
    // With no chosen path the chooser reports a cancel, and the export returns false.
    EXPECT_FALSE(dlg.RunCommand(H::CMD_ExportAll)) << "cancelled";

    // Delete From History removes the selected plays and refreshes.
    log->SetSelectedRows({3});
    const std::string gone = dlg.Model().CellText(H::ViewLog, 3, 1);
    EXPECT_TRUE(dlg.RunCommand(H::CMD_Delete));
    EXPECT_EQ(dlg.StatusText(1), "Records: 4");
    for (int r = 0; r < dlg.Model().RowCount(H::ViewLog); ++r) EXPECT_NE(dlg.Model().CellText(H::ViewLog, r, 1), gone);

    if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
        dlg.show();
        dlg.grab().save(QString(dir) + "/history-window.png");
    }

    // "Show History" on a top song: the recorded plays of that song.
    dlg.Tabs()->setCurrentIndex(H::ViewTracks);
    EXPECT_EQ(dlg.StatusText(0), "Top Songs");
    CHistListCtrl* tracks = dlg.List(H::ViewTracks);
    EXPECT_TRUE(tracks->isVisibleTo(&dlg));
    EXPECT_FALSE(log->isVisibleTo(&dlg));
    dlg.Model().SortBy(H::ViewTracks, 2);
    // Reset is called after sorting the model directly, so the list shows the new order before
    // rows are selected.
    tracks->Reset();
    ASSERT_EQ(dlg.Model().CellText(H::ViewTracks, 0, 2), "One");
    tracks->SetSelectedRows({0, 1});
    EXPECT_FALSE(dlg.RunCommand(H::CMD_ShowHistory)) << "needs exactly one row";
    auto entries = tracks->MenuEntries();
    // The last menu entry, Show History, is disabled while two rows are selected.
    EXPECT_FALSE(entries.back().second);
    tracks->SetSelectedRows({0});
    EXPECT_TRUE(tracks->MenuEntries().back().second);
    EXPECT_TRUE(dlg.RunCommand(H::CMD_ShowHistory));
    EXPECT_EQ(dlg.CurrentView(), H::ViewLog);
    EXPECT_EQ(dlg.TitleEdit()->text(), "One");
    EXPECT_EQ(dlg.ArtistEdit()->text(), "Alpha");
    // Two records: One's two plays, now filtered by title and artist.
    EXPECT_EQ(dlg.StatusText(1), "Records: 2");
    EXPECT_FALSE(dlg.RefreshTimer().isActive()) << "shown at once, no second refresh pending";

    // On a top artist: every play of the artist.
    dlg.ResetFilters();
    dlg.Tabs()->setCurrentIndex(H::ViewArtists);
    dlg.Model().SortBy(H::ViewArtists, 2);
    dlg.List(H::ViewArtists)->Reset();
    dlg.List(H::ViewArtists)->SetSelectedRows({0});
    EXPECT_FALSE(dlg.RunCommand(H::CMD_Play)) << "not a command of the artists";
    EXPECT_TRUE(dlg.RunCommand(H::CMD_ShowHistory));
    EXPECT_EQ(dlg.TitleEdit()->text(), "");
    EXPECT_EQ(dlg.ArtistEdit()->text(), "Alpha");
    // Alpha's plays are One twice, Two once, and the Two played with Enter: 4.
    EXPECT_EQ(dlg.StatusText(1), "Records: 4");
}

TEST_F(HistoryHome, ChangesRefreshOnceHalfASecondAfterTheLast) {
    Log("Band", "Song", DaysAgo(40));
    Log("Band", "Other", DbDateTime::Now());
    CHistoryDlg dlg(api);
    const int before = dlg.RefreshCount();
    EXPECT_EQ(dlg.StatusText(1), "Records: 2");
    // Each text change restarts the 500 ms timer, so three quick edits give one refresh after the
    // last.
    for (const char* text : {"S", "So", "Son"}) dlg.TitleEdit()->setText(text);
    EXPECT_TRUE(dlg.RefreshTimer().isActive());
    EXPECT_EQ(dlg.RefreshTimer().interval(), 500);
    EXPECT_EQ(dlg.RefreshCount(), before);
    Wait(800);
    EXPECT_EQ(dlg.RefreshCount(), before + 1);
    // "Son" matches Song but not Other, leaving one record.
    EXPECT_EQ(dlg.StatusText(1), "Records: 1");

    // The interval box and the slider go through the same timer.
    dlg.TitleEdit()->clear();
    dlg.IntervalBox()->setCurrentIndex(2);  // Months
    Wait(800);
    EXPECT_TRUE(dlg.Slider()->isEnabled());
    EXPECT_EQ(dlg.Slider()->maximum(), 0);
    // The 40-day-old play always lies in an earlier month, so the slider reaches at least -1,
    // while month 0 holds only today's play.
    EXPECT_LE(dlg.Slider()->minimum(), -1);
    EXPECT_TRUE(dlg.Description()->text().startsWith("Month: "));
    EXPECT_EQ(dlg.StatusText(1), "Records: 1");
    dlg.Slider()->setValue(dlg.Slider()->minimum());
    Wait(800);
    EXPECT_EQ(dlg.Slider()->value(), dlg.Slider()->minimum());
    // The third status field reports how long the query took, in milliseconds.
    EXPECT_TRUE(dlg.StatusText(2).endsWith(" ms"));

    // The dialog opened on an artist shows the recorded plays first.
    dlg.Tabs()->setCurrentIndex(H::ViewArtists);
    // Opening on an artist switches to the log view even when another tab is current.
    dlg.ShowArtistHistory("Band", true);
    EXPECT_EQ(dlg.CurrentView(), H::ViewLog);
    EXPECT_EQ(dlg.ArtistEdit()->text(), "Band");

    // Enter does not close it.
    dlg.show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &enter);
    EXPECT_TRUE(dlg.isVisible());
}

// The plays are a minute apart from ten days back, so time order and title order match and every
// row's title can be checked.
TEST_F(HistoryHome, ALongLogShowsAtOnceAndTheRestFollows) {
    // More plays than the first piece: the window shows the first ones at once and reads
    // the others while its loop runs, in the order they were logged.
    const int plays = H::kLogFirstRows * 2 + 500;
    const std::time_t base = std::time(nullptr) - 10 * 86400;
    char title[32];
    for (int i = 0; i < plays; ++i) {
        snprintf(title, sizeof title, "Song %04d", i);
        Log("Artist", title, DbDateTime::FromTimeT(base + i * 60));
    }
    CHistoryDlg dlg(api);
    // Construction reads only the first piece of the log.
    EXPECT_EQ(dlg.Model().RowCount(H::ViewLog), H::kLogFirstRows);
    EXPECT_FALSE(dlg.Model().LogComplete());
    // The rest is read once the window shows.
    Wait(100);
    // Without being shown, the window reads nothing more, even with its event loop running.
    EXPECT_EQ(dlg.Model().RowCount(H::ViewLog), H::kLogFirstRows);
    dlg.show();
    // Up to 500 waits of 10 ms for the rest to load in the background.
    for (int i = 0; i < 500 && !dlg.Model().LogComplete(); ++i) Wait(10);
    ASSERT_TRUE(dlg.Model().LogComplete());
    ASSERT_EQ(dlg.Model().RowCount(H::ViewLog), plays);
    EXPECT_EQ(dlg.List(H::ViewLog)->model()->rowCount(), plays);
    EXPECT_EQ(dlg.StatusText(1).toStdString(), "Records: " + std::to_string(plays));
    const std::vector<std::string> titles = Column(dlg.Model(), H::ViewLog, 1);
    for (int i = 0; i < plays; ++i) {
        snprintf(title, sizeof title, "Song %04d", i);
        if (titles[i] != title) {
            ADD_FAILURE() << "row " << i << " is " << titles[i];
            break;
        }
    }
    // A refresh starts again with the first piece; sorting reads every play first.
    dlg.RefreshNow();
    EXPECT_EQ(dlg.Model().RowCount(H::ViewLog), H::kLogFirstRows);
    // Two title clicks give descending order; sorting first reads every remaining play.
    dlg.List(H::ViewLog)->ClickHeader(1);
    dlg.List(H::ViewLog)->ClickHeader(1);
    ASSERT_EQ(dlg.Model().RowCount(H::ViewLog), plays);
    EXPECT_EQ(dlg.List(H::ViewLog)->model()->rowCount(), plays);
    // The last title is Song 2499, since plays is 2500 here: two pieces of 1000 plus 500.
    EXPECT_EQ(dlg.Model().CellText(H::ViewLog, 0, 1), "Song 2499");
    EXPECT_EQ(dlg.Model().CellText(H::ViewLog, plays - 1, 1), "Song 0000");
}

TEST_F(HistoryHome, ShowIsModalAndReturnsWhenClosed) {
    Log("Band", "Song", DbDateTime::Now());
    bool sawDialog = false;
    // ShowTrack blocks in its own loop, so a repeating 20 ms timer finds the modal dialog, checks
    // it is modal and prefilled, then closes it.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<CHistoryDlg*>(QApplication::activeModalWidget())) {
            sawDialog = d->isModal() && d->ArtistEdit()->text() == "Band" && d->TitleEdit()->text() == "Song";
            d->close();
        }
    });
    closer.start();
    // Returns true once the dialog has been closed.
    EXPECT_TRUE(CHistoryDlg::ShowTrack(nullptr, "Song", "Band"));
    EXPECT_TRUE(sawDialog);
}
