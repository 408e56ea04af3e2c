/*
 * Fixture for journeys that run the real program inside the test process and drive it as a user
 * would. SetUp makes the single QApplication, fixes the environment, generates the songs once per
 * run and writes settings that turn off downloads. A journey builds a music folder, scans it with
 * the command-line program, then calls StartProgram and works the window through mouse and key
 * helpers that each wait briefly. Dialogs and popup menus are handled by polling timers that must
 * be armed before the action that opens them.
 */
#include "DesktopJourney.h"

#include "core/IniAppSettings.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CInfoCtrl.h"
#include "ui/CMainTreeCtrl.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <filesystem>

namespace journey {

namespace {

// One QApplication per process: an existing qApp is reused, otherwise one is made once; argc and
// argv are static because QApplication keeps referring to them for its whole life.
QApplication* App() {
    static int argc = 1;
    static char name[] = "harmoria";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return app;
}

// The songs are made once per run and copied for each journey.
const std::string& SongFolder() {
    static testsupport::TempDir dir;
    // made is set before the loop, so a song that fails to generate records one failure and later
    // journeys do not try again.
    static bool made = false;
    if (!made) {
        made = true;
        // freq is raised before each call, so the first song gets 350, the second 370 and the
        // eighth 490, a different tone for each.
        double freq = 330;
        for (const Song& s : Songs()) {
            const bool ok = testsupport::MakeTone(
                dir.file(s.file), freq += 20, 3.0, -12.0,
                {"-metadata", std::string("title=") + s.title, "-metadata", std::string("artist=") + s.artist,
                 "-metadata", std::string("album=") + s.album, "-metadata", std::string("genre=") + s.genre,
                 "-metadata", "date=" + std::to_string(s.year), "-metadata", "track=" + std::to_string(s.track)});
            EXPECT_TRUE(ok) << s.file;
        }
    }
    return dir.path();
}

QPoint Center(QWidget* w) { return w->rect().center(); }

}  // namespace

const std::vector<Song>& Songs() {
    // Journeys name these directly, for example Songs()[0].file or the node path Bram Oak / Stone
    // Songs, so editing this list changes what they find.
    static const std::vector<Song> songs = {
        {"01 Noon.mp3", "Noon", "Anna Vale", "Northern Lights", "Folk", 2001, 1},
        {"02 Dusk.mp3", "Dusk", "Anna Vale", "Northern Lights", "Folk", 2001, 2},
        {"03 Harbour.mp3", "Harbour", "Anna Vale", "Northern Lights", "Folk", 2001, 3},
        {"04 Granite.mp3", "Granite", "Bram Oak", "Stone Songs", "Rock", 1998, 1},
        {"05 Pebble.mp3", "Pebble", "Bram Oak", "Stone Songs", "Rock", 1998, 2},
        {"06 Ebb.mp3", "Ebb", "Cleo Mar", "Tides", "Jazz", 2010, 1},
        {"07 Flow.mp3", "Flow", "Cleo Mar", "Tides", "Jazz", 2010, 2},
        {"08 Undertow.mp3", "Undertow", "Cleo Mar", "Tides", "Jazz", 2010, 3},
    };
    return songs;
}

void DesktopJourney::SetUp() {
    // Called first so the QApplication exists before anything below or in the journey uses Qt.
    App();
    // English texts and a player that never needs a sound card.
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HARMORIA_DATA_DIR", HARMORIA_SOURCE_DIR "/data", 1);
    unsetenv("HARMORIA_HOME");
    ASSERT_FALSE(SongFolder().empty());
    // No automatic downloads: a journey never reaches outside this machine.
    IniAppSettings settings;
    // The settings file is written into the home before any program runs there, with each of the
    // five info sources set to 0.
    ASSERT_TRUE(settings.Open(Home() + "/harmoria.ini"));
    for (const char* key : {"Artist Biography", "Album review", "Lyrics", "Artist picture", "Album picture"})
        ASSERT_TRUE(settings.WriteInt("InfoManager", key, 0));
}

void DesktopJourney::TearDown() {
    // The end state as a person sees it: a window just restored is drawn first.
    if (m_app && m_app->MainWindow() && m_app->MainWindow()->isVisible()) {
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_app->MainWindow(), 2000);
        Pause(300);
    }
    Screenshot();
    if (m_app) {
        // An open modal dialog is closed before Finish shuts the program down.
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
        m_app->Finish();
        m_app.reset();
    }
    QTest::qWait(50);
}

std::string DesktopJourney::MakeMusicFolder() {
    const std::string folder = m_work.file("Music");
    std::filesystem::create_directories(folder);
    for (const Song& s : Songs())
        std::filesystem::copy_file(SongFolder() + "/" + s.file, folder + "/" + s.file,
                                   std::filesystem::copy_options::overwrite_existing);
    return folder;
}

void DesktopJourney::ScanWithCli(const std::string& folder) {
    std::string out;
    // Runs the command-line program on the same home as the window; its output is shown when it
    // exits non-zero.
    const int rc = testsupport::RunProgram(
        {HARMORIA_BINARY_DIR "/src/harmoria-cli", "--home", Home(), "scan", folder}, &out);
    ASSERT_EQ(rc, 0) << out;
}

void DesktopJourney::StartProgram(const QStringList& args) {
    // An ASSERT inside a helper returns only from the helper; the calling test goes on unless it
    // checks HasFatalFailure.
    ASSERT_FALSE(m_app) << "already running";
    m_app = std::make_unique<CHarmoriaApp>();
    QStringList all = {"--home", QString::fromStdString(Home())};
    all += args;
    ASSERT_TRUE(m_app->Start(all)) << "exit code " << m_app->ExitCode();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_app->MainWindow(), 10000));
    // The media player is made 50 ms after the window shows; the tree fills after that.
    Pause(300);
}

void DesktopJourney::QuitWithCtrlQ() {
    CHarmoriaDlg& w = Window();
    // The window is activated so the key click reaches it; the wait's result is not checked and
    // the key is sent anyway.
    w.activateWindow();
    WaitFor([&] { return w.isActiveWindow(); }, 2000);
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return !w.isVisible(); }, 5000)) << "Ctrl+Q did not close the window";
    m_app->Finish();
    // Clearing m_app lets StartProgram's already-running check pass on a restart.
    m_app.reset();
    Pause(100);
}

void DesktopJourney::Restart() {
    QuitWithCtrlQ();
    StartProgram();
}

CHarmoriaDlg& DesktopJourney::Window() const {
    if (!m_app || !m_app->MainWindow()) throw std::runtime_error("the program does not run");
    return *m_app->MainWindow();
}

void DesktopJourney::Click(QWidget* widget, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    // The pointer moves before the click so hover-driven widgets see it arrive; the 30 ms wait
    // gives the click's effects time to run.
    QTest::mouseMove(widget, pos);
    QTest::mouseClick(widget, button, mods, pos);
    QTest::qWait(30);
}

void DesktopJourney::DoubleClick(QWidget* widget, QPoint pos) {
    // A double click as the window system delivers it: press, release, press, double
    // click, release.
    QTest::mouseMove(widget, pos);
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::qWait(30);
}

void DesktopJourney::ClickCenter(QWidget* widget) { Click(widget, Center(widget)); }

void DesktopJourney::ClickIndex(QAbstractItemView* view, const QModelIndex& index, Qt::KeyboardModifiers mods) {
    ASSERT_TRUE(index.isValid());
    // Scrolled into view first, because visualRect of a row outside the viewport is not a point a
    // click can reach.
    view->scrollTo(index);
    QTest::qWait(20);
    Click(view->viewport(), view->visualRect(index).center(), Qt::LeftButton, mods);
}

void DesktopJourney::DoubleClickIndex(QAbstractItemView* view, const QModelIndex& index) {
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    QTest::qWait(20);
    DoubleClick(view->viewport(), view->visualRect(index).center());
}

void DesktopJourney::Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(widget, key, mods);
    QTest::qWait(20);
}

void DesktopJourney::Type(QWidget* widget, const QString& text) {
    QTest::keyClicks(widget, text);
    QTest::qWait(20);
}

void DesktopJourney::Drag(QWidget* from, QPoint start, QWidget* to, QPoint end) {
    // A drag started with the mouse runs QDrag's own loop: the moves and the release are
    // sent from a timer once it runs, to the window under the cursor.
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    const QPoint globalEnd = to->mapToGlobal(end);
    // Fires 150 ms after the press, inside the drag loop that the moves below start; two moves one
    // pixel apart and a release end the drag over whatever widget lies at the end point.
    QTimer::singleShot(150, [globalEnd] {
        QWidget* target = QApplication::widgetAt(globalEnd);
        if (!target) return;
        const QPoint local = target->mapFromGlobal(globalEnd);
        QTest::mouseMove(target, local);
        QTest::qWait(50);
        QTest::mouseMove(target, local + QPoint(1, 1));
        QTest::qWait(50);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(1, 1));
    });
    // Six steps of a twelfth each cover half the way: from (0,0) toward (120,0) the pointer
    // reaches (10,0), (20,0) and on to (60,0).
    for (int i = 1; i <= 6; ++i) {
        QTest::mouseMove(from, start + (from->mapFromGlobal(globalEnd) - start) * i / 12);
        QTest::qWait(15);
    }
    QTest::qWait(400);
}

QModelIndex DesktopJourney::FindIndex(QAbstractItemView* view, const QString& text, int column) {
    QAbstractItemModel* model = view->model();
    const int col = column < 0 ? 0 : column;
    // Depth-first, parents before children: each row is compared in col, but its children are
    // looked up under the row's column-0 index. The first match wins, and an invalid index means
    // no match.
    std::function<QModelIndex(const QModelIndex&)> walk = [&](const QModelIndex& parent) -> QModelIndex {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, col, parent);
            if (i.data().toString() == text) return i;
            const QModelIndex first = model->index(r, 0, parent);
            if (model->rowCount(first) > 0) {
                const QModelIndex found = walk(first);
                if (found.isValid()) return found;
            }
        }
        return {};
    };
    return walk(QModelIndex());
}

void DesktopJourney::ClickPopupItem(QMenu* menu, const QString& path) {
    // A path like "Add/Folder" splits into head "Add" and rest "Folder"; a path without a slash
    // leaves rest empty and clicks the item itself.
    const QString head = path.section('/', 0, 0);
    const QString rest = path.section('/', 1);
    for (QAction* a : menu->actions()) {
        // Items may carry their key after the text: "Properties [home]".
        const QString text = QString(a->text()).remove('&');
        if (a->isSeparator() || (text != head && !text.startsWith(head + " ["))) continue;
        const QRect r = menu->actionGeometry(a);
        if (rest.isEmpty()) {
            Click(menu, r.center());
            return;
        }
        // For a submenu the pointer hovers and clicks, and the recursion goes on only once the
        // submenu is visible.
        QTest::mouseMove(menu, r.center());
        Click(menu, r.center());
        QMenu* sub = a->menu();
        if (!WaitFor([sub] { return sub && sub->isVisible(); }, 2000)) {
            ADD_FAILURE() << "submenu " << head.toStdString() << " did not open";
            return;
        }
        ClickPopupItem(sub, rest);
        return;
    }
    QStringList have;
    for (QAction* a : menu->actions()) have << a->text();
    ADD_FAILURE() << "no menu item " << head.toStdString() << " in: " << have.join(" | ").toStdString();
    // Every entry is listed in the failure, and the menu is closed so it does not stay open over
    // the rest of the journey.
    menu->close();
}

void DesktopJourney::ChooseMainMenu(const QString& menuText, const QString& item) {
    QMenuBar* bar = Window().menuBar();
    for (QAction* a : bar->actions()) {
        if (QString(a->text()).remove('&') != menuText) continue;
        Click(bar, bar->actionGeometry(a).center());
        QMenu* menu = a->menu();
        ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }, 2000)) << "menu did not open";
        ClickPopupItem(menu, item);
        return;
    }
    FAIL() << "no main menu " << menuText.toStdString();
}

// Searches only the direct children of parent in column 0; "Anna Vale" also matches a node reading
// "Anna Vale (" followed by more text.
QModelIndex DesktopJourney::FindNode(const QModelIndex& parent, const QString& text) const {
    QAbstractItemModel* m = Window().GetTree()->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        if (i.data().toString() == text || i.data().toString().startsWith(text + " (")) return i;
    }
    return {};
}

void DesktopJourney::ClickNode(const QStringList& path, int pauseMs) {
    CMainTreeCtrl* tree = Window().GetTree();
    QModelIndex parent;
    for (int i = 0; i < path.size(); ++i) {
        QModelIndex at;
        // Each level is waited for up to 4 s, as the tree fills some time after the window shows.
        ASSERT_TRUE(WaitFor([&] {
            at = FindNode(parent, path[i]);
            return at.isValid();
        }, 4000)) << "no node " << path[i].toStdString();
        if (i + 1 < path.size()) {
            if (!tree->isExpanded(at)) {
                // The expander sits left of the item's text.
                tree->scrollTo(at);
                const QRect r = tree->visualRect(at);
                // The click lands half an indentation left of the item's rectangle: for a
                // rectangle starting at x = 40 and an indentation of 20, at x = 30.
                Click(tree->viewport(), QPoint(r.left() - tree->indentation() / 2, r.center().y()));
                ASSERT_TRUE(WaitFor([&] { return tree->isExpanded(at); }, 2000)) << path[i].toStdString();
            }
            // For {"Bram Oak", "Stone Songs"} the artist is expanded and becomes the parent, and
            // only the album is clicked.
            parent = at;
            continue;
        }
        if (pauseMs > 0) Pause(pauseMs);
        ClickIndex(tree, at);
    }
}

std::vector<QLabel*> DesktopJourney::ShownPictures() const {
    std::vector<QLabel*> out;
    for (QLabel* l : Window().GetInfoCtrl()->findChildren<QLabel*>())
        if (l->objectName().startsWith("picture") && l->isVisible() && !l->pixmap().isNull()) out.push_back(l);
    return out;
}

QPushButton* DesktopJourney::Button(QWidget* dialog, const QString& text) {
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (QString(b->text()).remove('&') == text) return b;
    return nullptr;
}

void DesktopJourney::ChooseFolder(QWidget* dialog, const std::string& folder) {
    auto* fd = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(fd, nullptr) << dialog->metaObject()->className();
    auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // The folder is typed into the dialog's file name field and confirmed with its Choose button.
    Type(name, QString::fromStdString(folder));
    Pause(100);
    QPushButton* choose = Button(fd, "Choose");
    ASSERT_NE(choose, nullptr);
    ClickCenter(choose);
}

void DesktopJourney::ChooseNextPopup(const QString& path) {
    // Returns at once and polls every 25 ms from the event loop. The counter lives in a shared_ptr
    // because the lambda is copied into the connection; after 200 misses, about 5 s, a failure is
    // reported.
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, path, tries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (++*tries > 200) {
                ADD_FAILURE() << "no popup menu opened for " << path.toStdString();
                // The timer has no parent and deletes itself once it stops polling.
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        QTest::qWait(50);
        ClickPopupItem(menu, path);
    });
    poll->start(25);
}

void DesktopJourney::OnNextModal(std::function<void(QWidget*)> handler) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    // A modal dialog's own event loop holds control until it closes, so this is armed beforehand
    // and the handler runs from that loop; 400 misses, about 10 s, report a failure.
    QObject::connect(poll, &QTimer::timeout, [poll, handler, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (++*tries > 400) {
                ADD_FAILURE() << "no dialog opened";
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        QTest::qWait(100);
        // Failures from before the handler are noted, so only a failure inside it closes the
        // dialog.
        const bool failedBefore = ::testing::Test::HasFailure();
        handler(modal);
        // A handler that failed leaves no dialog behind to block the journey.
        if (!failedBefore && ::testing::Test::HasFailure() && modal->isVisible()) {
            // A QDialog is rejected, as if cancelled; any other widget is just closed.
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->close();
        }
    });
    poll->start(25);
}

bool DesktopJourney::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    // Events are processed while polling, so the program keeps running; false means the timeout
    // passed.
    return QTest::qWaitFor(pred, timeoutMs);
}

void DesktopJourney::Pause(int ms) { QTest::qWait(ms); }

void DesktopJourney::Screenshot(const QString& name) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString file = name;
    if (file.isEmpty() && info) file = QString("%1.%2").arg(info->test_suite_name(), info->name());
    const QString dir = HARMORIA_BINARY_DIR "/desktop-screens";
    QDir().mkpath(dir);
    QTest::qWait(50);
    // grabWindow(0) captures the whole primary screen, dialogs and menus included; with no screen
    // nothing is saved.
    if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(dir + "/" + file + ".png");
}

}  // namespace journey
