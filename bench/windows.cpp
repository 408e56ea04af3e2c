// The windows on a large library, driven like the desktop journeys: the real program in a
// home of its own, offscreen, fed only with input events on its widgets. The library is
// generated as a track-list XML file and imported with harmoria-cli (100,000 tracks over
// 40 genres, and 1,000 tracks as the reference for the start); 1,000,000 plays go
// straight into the history tables.
//
// Each answer is timed from the input event to the widgets having processed it (the
// model updated and the event queue drained, the repaint included):
//   - a click on each genre of the tree in "Genre - Artist - Album" mode, after a pause
//     of a person reading (so the tree's 20/200 ms coalescing of fast clicks is not in it);
//   - a click on a header of the track list, over one genre (2,500 rows) and over the
//     whole library (100,000 rows, the collection's node);
//   - a keystroke in the quick search, timed from the end of its 500 ms typing pause;
//   - opening the history dialog from the main menu over 1,000,000 plays (until it shows
//     its rows);
//   - opening the program, at 100,000 and at 1,000 tracks (until the window shows the
//     tree and the last section's tracks).
// Targets: every median within 100 ms; the start at 100,000 tracks within 1.2x the start
// at 1,000. Set QT_QPA_PLATFORM to watch it (default offscreen); WINDOWS_TRACKS=N uses a
// smaller library for a quick try; WINDOWS_LIBRARY=DIR keeps the large one for the next run.
#include "DesktopJourney.h"

#include "app/PrgAPI.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "platform/sqlite/SqliteStatement.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CHarmoriaPane.h"
#include "ui/CHistoryDlg.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace journey {
namespace {

constexpr double kTargetMs = 100.0;
constexpr double kStartRatio = 1.2;
constexpr int kStarts = 5;
constexpr int kHistoryOpens = 5;
constexpr int kPlays = 1000000;

int LargeLibrary() {
    const char* n = getenv("WINDOWS_TRACKS");
    return n && atoi(n) > 0 ? atoi(n) : 100000;
}

// One timed answer: the wall time a person waits and the processor time the program
// spent on it (on a machine shared with other work the second is the steadier).
struct Sample {
    double wall = -1;
    double cpu = -1;
    bool ok() const { return wall >= 0; }
};

// Every timed answer of the run, by action.
std::map<std::string, std::vector<Sample>>& Samples() {
    static std::map<std::string, std::vector<Sample>> s;
    return s;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double MedianWall(const std::vector<Sample>& v) {
    std::vector<double> w;
    for (const Sample& s : v) w.push_back(s.wall);
    return Median(w);
}
double MedianCpu(const std::vector<Sample>& v) {
    std::vector<double> c;
    for (const Sample& s : v) c.push_back(s.cpu);
    return Median(c);
}

double ProcessCpuMs() {
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall and processor time from start().
class Stopwatch {
public:
    void start() {
        m_cpu = ProcessCpuMs();
        m_wall.start();
    }
    qint64 elapsed() const { return m_wall.elapsed(); }
    Sample Now() const { return {m_wall.nsecsElapsed() / 1e6, ProcessCpuMs() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// The queue emptied: posted events (the repaint among them) and due timers handled.
void Drain() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class WindowsBench : public DesktopJourney {
protected:
    // A library of n tracks in this journey's home, imported from a generated XML file.
    void ImportLibrary(int n) {
        const std::string xml = m_work.file("tracks.xml");
        std::string out;
        ASSERT_EQ(testsupport::RunProgram({"python3", HARMORIA_SOURCE_DIR "/bench/make_track_xml.py",
                                           std::to_string(n), xml}, &out), 0) << out;
        ASSERT_EQ(testsupport::RunProgram({HARMORIA_BINARY_DIR "/src/harmoria-cli", "--home", Home(), "import", xml},
                                          &out), 0) << out;
    }

    // Plays of library songs (skewed towards favourites, as listening is) over the last
    // six years, written in one transaction.
    void AddPlays(int plays) {
        SqliteDatabase db;
        ASSERT_TRUE(db.Open(Home() + "/music.mdb", false)) << "no library in " << Home();
        ASSERT_TRUE(db.RegisterLibraryFunctions());
        // The history's indexes take random keys: a page cache that holds them keeps the
        // million inserts off the disk.
        ASSERT_TRUE(db.Exec("PRAGMA cache_size = -262144"));
        ASSERT_TRUE(db.Exec("BEGIN"));
        ASSERT_TRUE(db.Exec("INSERT INTO HistArtists (Name) SELECT Name FROM Artists WHERE ID > 2 ORDER BY ID"));
        ASSERT_TRUE(db.Exec("INSERT INTO HistTracks (Name, artID) SELECT Tracks.Name, HistArtists.ID FROM Tracks "
                            "INNER JOIN Artists ON Artists.ID = Tracks.artID "
                            "INNER JOIN HistArtists ON HistArtists.Name = Artists.Name "
                            "WHERE Tracks.ID % 3 = 0 ORDER BY Tracks.ID"));
        auto count = db.Prepare("SELECT COUNT(*) FROM HistTracks");
        ASSERT_TRUE(count && count->Step() == SqliteStatement::Row);
        const int songs = static_cast<int>(count->ColumnInt(0));
        count.reset();
        ASSERT_GT(songs, 0);
        auto insert = db.Prepare("INSERT INTO HistLog (actID, DateAdded, trackID) VALUES (?,?,?)");
        ASSERT_TRUE(insert);
        std::mt19937 rng(7);
        std::geometric_distribution<int> favourite(0.0005);
        const time_t now = time(nullptr);
        const time_t span = 6 * 365 * 24 * 3600;
        for (int i = 0; i < plays; ++i) {
            // Oldest first, as the log grows.
            const time_t when = now - span + static_cast<time_t>(static_cast<double>(span) * i / plays);
            struct tm t {};
            localtime_r(&when, &t);
            char date[32];
            strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &t);
            insert->BindInt(1, i % 10 == 0 ? 2 : 1);
            insert->BindText(2, date);
            insert->BindInt(3, favourite(rng) % songs + 1);
            ASSERT_EQ(insert->Step(), SqliteStatement::Done) << db.LastErrorMessage();
            insert->Reset();
        }
        insert.reset();
        ASSERT_TRUE(db.Exec("COMMIT"));
        ASSERT_TRUE(db.Exec("ANALYZE"));
    }

    // Starts the program and waits for the first screen a person sees: the window with
    // the tree and the tracks of the section it restored. Returns the time it took.
    Sample TimedStart() {
        Stopwatch clock;
        clock.start();
        StartProgramQuietly();
        if (!m_app) return {};
        CMainTreeCtrl* tree = Window().GetTree();
        CMainListCtrl* list = Window().GetTrackList();
        const bool shown = WaitFor([&] {
            return Window().windowHandle() && Window().windowHandle()->isExposed() && tree->model()->rowCount() > 0 &&
                   list->model()->rowCount() > 0;
        }, 30000);
        Drain();
        const Sample t = clock.Now();
        EXPECT_TRUE(shown) << "the window did not show the library";
        return t;
    }
    void StartProgramQuietly() {
        m_app = std::make_unique<CHarmoriaApp>();
        if (!m_app->Start({"--home", QString::fromStdString(Home())})) {
            ADD_FAILURE() << "the program did not start: " << m_app->ExitCode();
            m_app.reset();
        }
    }
    void Quit() {
        if (!m_app) return;
        Window().close();
        m_app->Finish();
        m_app.reset();
        Pause(200);
    }
    // Median start time over a few starts (the program left running after the last).
    double MedianStart(const std::string& name) {
        for (int i = 0; i < kStarts; ++i) {
            if (i > 0) Quit();
            const Sample t = TimedStart();
            if (t.ok()) Samples()[name].push_back(t);
            Pause(800);  // the player is made, the window settles
        }
        return MedianWall(Samples()[name]);
    }

    // Times one input (sent by `send`) until the track list's model has been reset by it
    // and the queue drained. Returns the milliseconds, or -1 when nothing happened.
    static Sample TimeListAnswer(CMainListCtrl* list, const std::function<void()>& send) {
        int resets = 0;
        const auto c = QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        Stopwatch clock;
        clock.start();
        send();
        while (resets == 0 && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents);
        Drain();
        const Sample t = clock.Now();
        QObject::disconnect(c);
        return resets > 0 ? t : Sample {};
    }

    void ChooseTreeMode(const QString& modeName) {
        QWidget* button = Window().GetSectionsPane()->findChild<QWidget*>("SectionsPaneOptions");
        ASSERT_NE(button, nullptr);
        ChooseNextPopup("Mode/" + modeName);
        ClickCenter(button);
        Pause(500);
    }

    // A click on a root node of the tree; the tracks it lists answer it.
    Sample ClickRootNode(int row) {
        CMainTreeCtrl* tree = Window().GetTree();
        const QModelIndex at = tree->model()->index(row, 0);
        tree->scrollTo(at);
        const QPoint p = tree->visualRect(at).center();
        QTest::mouseMove(tree->viewport(), p);
        // A person reads the tree before the click: the notice goes out at once.
        Pause(1100);
        return TimeListAnswer(Window().GetTrackList(),
                              [&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, p); });
    }

    // Header clicks over the list as it stands: each column once, then the title again
    // (its direction flips), several rounds.
    void ClickHeaders(const std::string& name, int rounds) {
        CMainListCtrl* list = Window().GetTrackList();
        QHeaderView* header = list->horizontalHeader();
        QAbstractItemModel* m = list->model();
        std::vector<int> columns;
        for (const char* title : {"Title", "Artist", "Year", "Date Added", "Title"})
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal).toString() == title) columns.push_back(c);
        for (int round = 0; round < rounds; ++round)
            for (int c : columns) {
                list->scrollTo(m->index(0, c));
                const QPoint p(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
                QTest::mouseMove(header->viewport(), p);
                Pause(300);
                const Sample t =
                    TimeListAnswer(list, [&] { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, p); });
                EXPECT_TRUE(t.ok()) << "the header click sorted nothing";
                if (t.ok()) Samples()[name].push_back(t);
            }
    }

    // One key into the quick search, timed until the search it starts has answered: from
    // the end of the typing pause (the list starts its query) and, for the record, from
    // the key itself.
    void TimedSearchKey(QLineEdit* box, const std::function<void()>& send) {
        CMainListCtrl* list = Window().GetTrackList();
        Stopwatch clock;
        clock.start();
        Sample fired;
        int resets = 0;
        const auto c1 = QObject::connect(list->model(), &QAbstractItemModel::modelAboutToBeReset, [&] {
            if (!fired.ok()) fired = clock.Now();
        });
        const auto c2 = QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        send();
        while (resets == 0 && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents);
        Drain();
        const Sample total = clock.Now();
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        if (resets == 0 || !fired.ok()) {
            ADD_FAILURE() << "no search ran for '" << box->text().toStdString() << "'";
            return;
        }
        const Sample answer {total.wall - fired.wall, total.cpu - fired.cpu};
        if (!box->text().isEmpty()) {
            printf("  search '%s': %6d rows, %7.1f ms after the pause (cpu %.1f ms; %.1f ms from the key)\n",
                   box->text().toUtf8().constData(), list->model()->rowCount(), answer.wall, answer.cpu, total.wall);
            Samples()["quick search keystroke"].push_back(answer);
        }
        Pause(200);
    }
    // Types a word one key at a time (each key waits for its search), then erases it.
    void TypeSearch(const std::string& word) {
        QLineEdit* box = Window().GetTrackListPane()->findChild<QLineEdit*>();
        ASSERT_NE(box, nullptr);
        ClickCenter(box);
        for (char ch : word) TimedSearchKey(box, [&] { QTest::keyClick(box, ch); });
        for (size_t i = 0; i < word.size(); ++i) TimedSearchKey(box, [&] { QTest::keyClick(box, Qt::Key_Backspace); });
    }

    // The history dialog from the main menu, timed until it shows its rows; then closed.
    Sample TimedHistoryOpen() {
        QMenuBar* bar = Window().menuBar();
        QMenu* menu = nullptr;
        for (QAction* a : bar->actions())
            if (QString(a->text()).remove('&') == "Harmoria") {
                Click(bar, bar->actionGeometry(a).center());
                menu = a->menu();
            }
        if (!menu || !WaitFor([menu] { return menu->isVisible(); }, 2000)) {
            ADD_FAILURE() << "the main menu did not open";
            return {};
        }
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (QString(a->text()).remove('&').startsWith("History")) item = a;
        if (!item) {
            ADD_FAILURE() << "no History item";
            menu->close();
            return {};
        }
        const QPoint p = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, p);
        Pause(200);
        Stopwatch clock;
        Sample shown;
        // The dialog is modal: it is watched from inside its own loop, until it shows its
        // first rows and then, for the record, until the whole log is in.
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CHistoryDlg*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible() || !dlg->windowHandle() || !dlg->windowHandle()->isExposed()) return;
            const int view = dlg->CurrentView();
            if (dlg->Model().RowCount(view) == 0) return;
            if (!shown.ok()) {
                Drain();
                shown = clock.Now();
                printf("  history: shown with %d rows in %.1f ms (cpu %.1f)", dlg->Model().RowCount(view), shown.wall,
                       shown.cpu);
            }
            if (view == 0 && !dlg->Model().LogComplete() && clock.elapsed() < 120000) return;
            poll.stop();
            const Sample all = clock.Now();
            printf(", all %d rows in %.1f ms (cpu %.1f; %s)\n", dlg->Model().RowCount(view), all.wall, all.cpu,
                   dlg->StatusText(2).toUtf8().constData());
            Samples()["history dialog, every play read (not a target)"].push_back(all);
            dlg->reject();
        });
        poll.start();
        clock.start();
        QTest::mouseClick(menu, Qt::LeftButton, {}, p);
        poll.stop();
        Pause(300);
        if (!shown.ok()) ADD_FAILURE() << "the history dialog did not show its rows";
        return shown;
    }
};

TEST_F(WindowsBench, StartWithTheSmallLibrary) {
    ImportLibrary(1000);
    const double ms = MedianStart("open, 1,000 tracks");
    printf("  open with 1,000 tracks: median %.1f ms\n", ms);
    Quit();
}

TEST_F(WindowsBench, LargeLibrary) {
    const int tracks = LargeLibrary();
    // WINDOWS_LIBRARY=DIR keeps the generated library there for the next run.
    const char* kept = getenv("WINDOWS_LIBRARY");
    const std::string keptFile = kept ? std::string(kept) + "/music.mdb" : std::string();
    if (kept && std::filesystem::exists(keptFile)) {
        std::filesystem::copy_file(keptFile, Home() + "/music.mdb", std::filesystem::copy_options::overwrite_existing);
        printf("  library from %s\n", keptFile.c_str());
    } else {
        QElapsedTimer made;
        made.start();
        ImportLibrary(tracks);
        AddPlays(kPlays);
        printf("  library of %d tracks and %d plays made in %.1f s\n", tracks, kPlays, made.elapsed() / 1000.0);
        if (kept) {
            std::filesystem::create_directories(kept);
            std::filesystem::copy_file(Home() + "/music.mdb", keptFile, std::filesystem::copy_options::overwrite_existing);
        }
    }
    const double start = MedianStart("open, large library");
    printf("  open with %d tracks: median %.1f ms\n", tracks, start);
    if (!m_app) return;

    // Each genre of the tree.
    ChooseTreeMode("Genre - Artist - Album");
    CMainTreeCtrl* tree = Window().GetTree();
    const int roots = tree->model()->rowCount();
    ASSERT_GT(roots, 1) << "no genres in the tree";
    for (int row = 0; row < roots; ++row) {
        const QString text = tree->model()->index(row, 0).data().toString();
        if (text.startsWith("[Various]")) continue;
        const Sample t = ClickRootNode(row);
        EXPECT_TRUE(t.ok()) << "the click on " << text.toStdString() << " listed nothing";
        if (t.ok()) Samples()["select a genre"].push_back(t);
    }
    printf("  genres: %zu clicks, the last listing %d rows\n", Samples()["select a genre"].size(),
           Window().GetTrackList()->model()->rowCount());
    ClickHeaders("header click, one genre", 3);

    // The whole library: the collection's node.
    ChooseTreeMode("Collection - Artist - Album");
    const Sample all = ClickRootNode(0);
    if (all.ok()) Samples()["select the whole library"].push_back(all);
    printf("  whole library: %d rows\n", Window().GetTrackList()->model()->rowCount());
    ClickHeaders("header click, whole library", 3);

    // The quick search, as a person types two words.
    for (const char* word : {"heart", "echo"}) TypeSearch(word);

    // The history dialog.
    for (int i = 0; i < kHistoryOpens; ++i) {
        const Sample t = TimedHistoryOpen();
        if (t.ok()) Samples()["open the history dialog"].push_back(t);
    }
    Quit();
}

}  // namespace
}  // namespace journey

int main(int argc, char** argv) {
    // Offscreen unless asked otherwise: the widgets work and paint as they do on a screen.
    setenv("QT_QPA_PLATFORM", getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    auto& s = journey::Samples();
    // Wall times wait for the processor on a shared machine; the processor time the
    // program spent is the steadier figure.
    printf("\n%-46s %7s %10s %10s %10s %10s\n", "action", "samples", "median ms", "cpu ms", "target ms", "");
    // The actions the targets name, then, for the record, what surrounds them.
    const std::pair<const char*, bool> rows[] = {
        {"select a genre", true},
        {"header click, one genre", true},
        {"header click, whole library", true},
        {"quick search keystroke", true},
        {"open the history dialog", true},
        {"select the whole library", false},
        {"history dialog, every play read (not a target)", false},
    };
    for (const auto& [name, target] : rows) {
        const auto it = s.find(name);
        if (it == s.end() || it->second.empty()) continue;
        const double wall = journey::MedianWall(it->second), cpu = journey::MedianCpu(it->second);
        if (target)
            printf("%-46s %7zu %10.1f %10.1f %10.0f %10s\n", name, it->second.size(), wall, cpu, journey::kTargetMs,
                   wall <= journey::kTargetMs ? "met" : cpu <= journey::kTargetMs ? "cpu met" : "MISSED");
        else
            printf("%-46s %7zu %10.1f %10.1f %10s\n", name, it->second.size(), wall, cpu, "-");
    }
    const auto small = s.find("open, 1,000 tracks"), large = s.find("open, large library");
    if (small != s.end() && large != s.end() && !small->second.empty() && !large->second.empty()) {
        const double a = journey::MedianWall(large->second), b = journey::MedianWall(small->second);
        const double ac = journey::MedianCpu(large->second), bc = journey::MedianCpu(small->second);
        const std::string big = "open, " + std::to_string(journey::LargeLibrary()) + " tracks";
        printf("%-46s %7zu %10.1f %10.1f\n", "open, 1,000 tracks", small->second.size(), b, bc);
        printf("%-46s %7zu %10.1f %10.1f\n", big.c_str(), large->second.size(), a, ac);
        printf("%-46s %7s %10.2f %10.2f %10.1f %10s\n", "open ratio (large / 1,000)", "", a / b, ac / bc,
               journey::kStartRatio, a / b <= journey::kStartRatio ? "met" : ac / bc <= journey::kStartRatio ? "cpu met" : "MISSED");
    }
    return rc;
}
