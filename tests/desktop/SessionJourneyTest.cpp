// Journeys through the program's life: closing and starting again, minimising, the
// options (language and skin), a second start, files from outside the library and tags
// edited by hand or by another program.
#include "DesktopJourney.h"

#include "app/PrgAPI.h"
#include "appearance/BuiltInStrings.h"
#include "appearance/SkinManager.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayList.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CHarmoriaPane.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/CPlayListListCtrl.h"
#include "ui/CPlayListPane.h"
#include "ui/CStatusBarChDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QToolTip>

#include <filesystem>

namespace journey {
namespace {

class SessionJourney : public DesktopJourney {
protected:
    // Same start as the player tests, without the play-list cleanup.
    void StartWithLibrary() {
        m_music = MakeMusicFolder();
        ScanWithCli(m_music);
        StartProgram();
        ASSERT_TRUE(WaitFor([] { return PrgAPI::Instance()->HasMediaPlayer(); }, 3000));
    }
    static QDialogButtonBox* Buttons(QWidget* dlg) { return dlg->findChild<QDialogButtonBox*>(); }
    // A fatal assert here returns from this helper only, so the test continues after it.
    static void ClickOk(QWidget* dlg) {
        QDialogButtonBox* box = Buttons(dlg);
        ASSERT_NE(box, nullptr);
        QPushButton* ok = box->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        ClickCenter(ok);
    }
    static void ChoosePage(QWidget* dlg, const QString& page) {
        auto* pages = dlg->findChild<QListWidget*>("pages");
        ASSERT_NE(pages, nullptr);
        const auto items = pages->findItems(page, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << page.toStdString();
        // Scrolling to the item first keeps its visual rectangle inside the viewport, so the click
        // lands on it.
        pages->scrollToItem(items.first());
        Click(pages->viewport(), pages->visualItemRect(items.first()).center());
    }
    // Texts a person reads in the main window: menu, pane captions, list header, tree.
    QStringList VisibleTexts() {
        QStringList out;
        CHarmoriaDlg& w = Window();
        for (QAction* a : w.menuBar()->actions())
            for (QAction* i : a->menu()->actions())
                if (!i->isSeparator()) out << "menu:" + i->text();
        for (CHarmoriaPane* p : {w.GetSectionsPane(), w.GetPlayListPane(), w.GetTrackListPane(), w.GetViewerPane()})
            out << "pane:" + p->CaptionText();
        for (QPushButton* b : w.GetTrackListPane()->findChildren<QPushButton*>()) out << "button:" + b->text();
        for (QLineEdit* e : w.GetTrackListPane()->findChildren<QLineEdit*>()) out << "cue:" + e->placeholderText();
        QHeaderView* header = w.GetTrackList()->horizontalHeader();
        // Hidden columns are left out because a person cannot read them.
        for (int c = 0; c < header->count(); ++c)
            if (!header->isSectionHidden(c)) out << "column:" + w.GetTrackList()->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    std::string m_music;
};

TEST_F(SessionJourney, CtrlQAndStartAgainRestoresTheWindow) {
    StartWithLibrary();
    CHarmoriaDlg& w = Window();
    // A first start fits the screen.
    const QRect screen = w.screen()->availableGeometry();
    // A first start should cover more than 60% of the screen in each direction without its frame
    // being wider than the screen.
    EXPECT_GT(w.width(), screen.width() * 6 / 10) << w.width();
    EXPECT_GT(w.height(), screen.height() * 6 / 10) << w.height();
    EXPECT_LE(w.frameGeometry().width(), screen.width());

    // The user sizes the window and a splitter, picks a section and a sort.
    w.resize(1100, 720);
    Pause(200);
    auto* splitter = w.findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    const QList<int> sizes = {300, splitter->width() - 300 - splitter->handleWidth()};
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grab = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grab);
    // Moves the handle by 300 minus the first pane's size, aiming the first pane at 300 px. For
    // example, a size of 250 moves it 50 px right.
    QTest::mouseMove(handle, grab + QPoint(300 - splitter->sizes()[0], 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grab + QPoint(300 - splitter->sizes()[0], 0));
    Pause(200);
    // The sizes actually reached are recorded, so the comparison after the restart does not depend
    // on landing exactly on 300.
    const QList<int> before = splitter->sizes();
    ClickIndex(w.GetTree(), FindIndex(w.GetTree(), "Cleo Mar").isValid() ? FindIndex(w.GetTree(), "Cleo Mar")
                                                                        : FindIndex(w.GetTree(), "Cleo Mar (3)"));
    Pause(1200);
    QHeaderView* header = w.GetTrackList()->horizontalHeader();
    int titleColumn = -1;
    for (int c = 0; c < header->count(); ++c)
        if (w.GetTrackList()->model()->headerData(c, Qt::Horizontal).toString() == "Title") titleColumn = c;
    ASSERT_GE(titleColumn, 0);
    // Clicking 10 px into the Title header sorts by title. The first row is recorded to check that
    // the sort survives the restart.
    Click(header, QPoint(header->sectionViewportPosition(titleColumn) + 10, header->height() / 2));
    Pause(200);
    const QString firstRow = w.GetTrackList()->model()->index(0, titleColumn).data().toString();
    const QSize size = w.size();

    Restart();
    CHarmoriaDlg& again = Window();
    EXPECT_FALSE(again.isMinimized()) << "the window starts minimised after a normal exit";
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(again.findChild<QSplitter*>()->sizes(), before);
    EXPECT_TRUE(WaitFor([&] { return again.GetTrackList()->model()->rowCount() == 3; }, 4000))
        << "the section is not restored";
    EXPECT_EQ(again.GetTrackList()->model()->index(0, titleColumn).data().toString(), firstRow);

    // Minimising shows the mini player; restoring hides it.
    again.showMinimized();
    // The mini player is found by its object name among the top-level widgets.
    auto miniVisible = [] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == "MiniPlayer" && t->isVisible()) return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(miniVisible, 3000)) << "no mini player after minimising";
    again.showNormal();
    again.activateWindow();
    EXPECT_TRUE(WaitFor([&] { return !miniVisible(); }, 3000)) << "the mini player stays after restoring";
}

TEST_F(SessionJourney, LanguageChangeRelabelsEveryWindow) {
    // A pseudo-language: every built-in text in brackets.
    std::filesystem::create_directories(Home() + "/Langs");
    // Builds a language file: a name line, then "id=[[text]]" lines ending in CRLF for each id
    // from 1 to 999 that has a built-in text. For example, an id whose text is Play becomes
    // "id=[[Play]]".
    std::string lng = "@NAME=Brackets\r\n";
    for (int id = 1; id < 1000; ++id)
        if (const char* t = BuiltInStrings::Get(id)) lng += std::to_string(id) + "=[[" + t + "]]\r\n";
    // The file is written before the program starts, so the Options dialog can list it.
    ASSERT_TRUE(testsupport::WriteFile(Home() + "/Langs/Brackets.lng", lng));
    StartWithLibrary();
    const QStringList english = VisibleTexts();

    OnNextModal([&](QWidget* dlg) {
        ChoosePage(dlg, "Language");
        auto* list = dlg->findChild<QListWidget*>("languages");
        ASSERT_NE(list, nullptr);
        // MatchContains is used because the list entry may show more than the bare name.
        const auto items = list->findItems("Brackets", Qt::MatchContains);
        ASSERT_FALSE(items.isEmpty());
        Click(list->viewport(), list->visualItemRect(items.first()).center());
        ClickOk(dlg);
    });
    ChooseMainMenu("Harmoria", "Options...");
    ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }, 5000));
    Pause(300);
    const QStringList now = VisibleTexts();
    // The same count is required, so the entries can be paired by position.
    ASSERT_EQ(now.size(), english.size());
    // The language files have no number for the titles "Sections" and "Information".
    for (int i = 0; i < now.size(); ++i)
        if (english[i] != english[i].section(':', 0, 0) + ":" && english[i] != "pane:Sections" &&
            english[i] != "pane:Information") {
            EXPECT_TRUE(now[i].contains("[[")) << "still in English: " << now[i].toStdString();
        }
    // The mini player speaks it too: its tool tip over the playing track.
    ClickIndex(Window().GetTree(), FindIndex(Window().GetTree(), "Anna Vale").isValid()
                                       ? FindIndex(Window().GetTree(), "Anna Vale")
                                       : FindIndex(Window().GetTree(), "Anna Vale (3)"));
    CMainListCtrl* tracks = Window().GetTrackList();
    ASSERT_TRUE(WaitFor([&] { return tracks->model()->rowCount() == 3; }, 4000));
    ClickIndex(tracks, tracks->model()->index(0, 1));
    // Return on a track starts it playing. The list position then turns non-negative.
    Key(tracks, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([] { return PrgAPI::Instance()->GetMediaPlayer()->GetPlayList()->GetPos() >= 0; }, 3000));
    Window().showMinimized();
    QWidget* mini = nullptr;
    WaitFor([&] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == "MiniPlayer" && t->isVisible()) mini = t;
        return mini != nullptr;
    }, 3000);
    ASSERT_NE(mini, nullptr);
    Pause(1200);
    QString tip;
    // Probes every 20 px from x = 10 along the middle line with tool-tip help events. It stops at
    // the first non-empty tip.
    for (int x = 10; x < mini->width() && tip.isEmpty(); x += 20) {
        const QPoint at(x, mini->height() / 2);
        QHelpEvent hover(QEvent::ToolTip, at, mini->mapToGlobal(at));
        QApplication::sendEvent(mini, &hover);
        Pause(50);
        tip = QToolTip::text();
    }
    EXPECT_TRUE(tip.contains("[[")) << "the mini player's tool tip: " << tip.toStdString();
    Window().showNormal();
}

TEST_F(SessionJourney, ChosenSkinColoursThePanesAfterARestart) {
    // A skin of our own: green pane captions.
    const std::string skin = Home() + "/Skins/Meadow";
    std::filesystem::create_directories(skin);
    // The caption colours are written under both "[Panes]" and "[Pane]".
    ASSERT_TRUE(testsupport::WriteFile(skin + "/colors.ini",
                                       "[SkinDetails]\nName=Meadow\n[Panes]\nCaptionBk=#10A040\nCaptionText=#FFFFFF\n"
                                       "[Pane]\nCaptionBk=#10A040\nCaptionText=#FFFFFF\n"));
    StartWithLibrary();
    OnNextModal([&](QWidget* dlg) {
        ChoosePage(dlg, "Skin");
        auto* skins = dlg->findChild<QComboBox*>("skins");
        ASSERT_NE(skins, nullptr);
        const int row = skins->findText("Meadow", Qt::MatchContains);
        ASSERT_GE(row, 0);
        ClickCenter(skins);
        QAbstractItemView* items = skins->view();
        ASSERT_TRUE(WaitFor([&] { return items->isVisible(); }, 2000)) << "the skin list did not open";
        // The list ignores a release within a double-click time of its opening.
        Pause(QApplication::doubleClickInterval() + 100);
        ClickIndex(items, items->model()->index(row, 0));
        WaitFor([&] { return !items->isVisible(); }, 2000);
        EXPECT_TRUE(skins->currentText().contains("Meadow")) << skins->currentText().toStdString();
        ClickOk(dlg);
    });
    ChooseMainMenu("Harmoria", "Options...");
    ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(PrgAPI::Instance()->GetSkinManager()->GetCurrentSkinName(), "Meadow");
    // The pixel at (3, 3) of the sections pane is checked before and after the restart for the
    // skin's caption colour.
    EXPECT_EQ(Window().GetSectionsPane()->grab().toImage().pixelColor(3, 3), QColor(0x10, 0xA0, 0x40));
    Restart();
    Pause(300);
    CHarmoriaPane* pane = Window().GetSectionsPane();
    const QImage shot = pane->grab().toImage();
    const QColor caption = shot.pixelColor(3, 3);
    EXPECT_EQ(caption, QColor(0x10, 0xA0, 0x40)) << caption.name().toStdString();
}

TEST_F(SessionJourney, SecondStartRaisesTheWindowAndHandsOverFiles) {
    StartWithLibrary();
    Window().showMinimized();
    Pause(300);
    QProcess second;
    // The second start uses the same --home as the running program. The test expects it to exit
    // with code 0 and the first window to come up unminimised.
    second.start(HARMORIA_BINARY_DIR "/src/ui/harmoria", {"--home", QString::fromStdString(Home())});
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 8000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return !Window().isMinimized() && Window().isVisible(); }, 3000))
        << "a second start leaves the window minimised";

    MediaPlayList* list = PrgAPI::Instance()->GetMediaPlayer()->GetPlayList();
    const std::string file = m_music + "/" + Songs()[4].file;
    // The same kind of start, now with a file path as argument.
    second.start(HARMORIA_BINARY_DIR "/src/ui/harmoria", {"--home", QString::fromStdString(Home()), QString::fromStdString(file)});
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 8000));
    // Played (the default): in the list and playing.
    EXPECT_TRUE(WaitFor([&] { return list->GetPos() >= 0 && list->GetLocation(list->GetPos()) == file; }, 3000))
        << "the file was not handed over";
}

TEST_F(SessionJourney, FileFromOutsideTheLibraryShowsItsTags) {
    StartWithLibrary();
    // Not in the library: a file of its own folder.
    const std::string outside = m_work.file("outside.ogg");
    ASSERT_TRUE(testsupport::MakeTone(outside, 500, 3, -12,
                                      {"-metadata", "title=Lantern", "-metadata", "artist=Wren Hale", "-metadata",
                                       "album=Far Field"}));
    QProcess second;
    second.start(HARMORIA_BINARY_DIR "/src/ui/harmoria", {"--home", QString::fromStdString(Home()), QString::fromStdString(outside)});
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 8000));
    MediaPlayList* list = PrgAPI::Instance()->GetMediaPlayer()->GetPlayList();
    int at = -1;
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetLocation(i) == outside) at = i;
        return at >= 0;
    }, 3000));
    // The play-list text comes from the file's title tag.
    EXPECT_EQ(list->GetItemText(0, at), "Lantern");
    // The play list row, the control bar's title line and MPRIS all name it.
    CPlayListListCtrl* view = Window().GetPlayList()->GetListCtrl();
    DoubleClickIndex(view, view->model()->index(at, 0));
    EXPECT_TRUE(WaitFor([&] { return Window().GetPlayerBar()->TitleText().contains("Lantern"); }, 3000))
        << Window().GetPlayerBar()->TitleText().toStdString();
    QProcess query;
    // Asks the session bus for the Metadata property of the program's MPRIS player. The printed
    // reply is searched for the title key and the tag values.
    query.start("dbus-send", {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.harmoria",
                              "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                              "string:org.mpris.MediaPlayer2.Player", "string:Metadata"});
    ASSERT_TRUE(WaitFor([&] { return query.state() == QProcess::NotRunning; }, 5000));
    const QString reply = QString::fromUtf8(query.readAllStandardOutput());
    EXPECT_TRUE(reply.contains("xesam:title") && reply.contains("Lantern")) << reply.toStdString();
    EXPECT_TRUE(reply.contains("Wren Hale")) << reply.toStdString();
}

TEST_F(SessionJourney, TagsEditedInTheSheetAndReadBackFromTheFile) {
    StartWithLibrary();
    CMainListCtrl* tracks = Window().GetTrackList();
    ClickIndex(Window().GetTree(), FindIndex(Window().GetTree(), "Bram Oak").isValid()
                                       ? FindIndex(Window().GetTree(), "Bram Oak")
                                       : FindIndex(Window().GetTree(), "Bram Oak (2)"));
    // The Bram Oak node is expected to hold two tracks.
    ASSERT_TRUE(WaitFor([&] { return tracks->model()->rowCount() == 2; }, 4000));
    int titleColumn = -1;
    for (int c = 0; c < tracks->model()->columnCount(); ++c)
        if (tracks->model()->headerData(c, Qt::Horizontal).toString() == "Title") titleColumn = c;
    ASSERT_GE(titleColumn, 0);
    const QModelIndex granite = FindIndex(tracks, "Granite", titleColumn);
    ASSERT_TRUE(granite.isValid());
    ClickIndex(tracks, granite);

    // The property sheet: a new title, OK.
    OnNextModal([&](QWidget* dlg) {
        QLineEdit* title = nullptr;
        // The title field is found by its current text "Granite".
        for (auto* e : dlg->findChildren<QLineEdit*>())
            if (e->text() == "Granite") title = e;
        ASSERT_NE(title, nullptr) << "no title field";
        title->setFocus();
        // Ctrl+A selects the whole text, so the typing replaces it.
        Key(title, Qt::Key_A, Qt::ControlModifier);
        Type(title, "Granite Hill");
        ClickOk(dlg);
    });
    ChooseNextPopup("Properties");
    Click(tracks->viewport(), tracks->visualRect(granite).center(), Qt::RightButton);
    // Same fallback as in the renamer tests: a synthetic menu event only when nothing opened.
    if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, tracks->visualRect(granite).center(),
                            tracks->viewport()->mapToGlobal(tracks->visualRect(granite).center()));
        QApplication::sendEvent(tracks->viewport(), &e);
    }
    EXPECT_TRUE(WaitFor([&] { return FindIndex(tracks, "Granite Hill", titleColumn).isValid(); }, 4000))
        << "the list does not show the new title";
    std::string out;
    // The new title must also be in the file itself, read through the command-line tool.
    testsupport::RunProgram({HARMORIA_BINARY_DIR "/src/harmoria-cli", "tags", m_music + "/04 Granite.mp3"}, &out);
    EXPECT_NE(out.find("Granite Hill"), std::string::npos) << "the file keeps its old title: " << out;

    // Another program changes the file; "Read tags" brings it into the library and list.
    testsupport::RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", m_music + "/05 Pebble.mp3",
                             "-metadata", "title=Cobble", "-codec", "copy", m_work.file("p.mp3")});
    std::filesystem::rename(m_work.file("p.mp3"), m_music + "/05 Pebble.mp3");
    // The row is still found as Pebble because the library has not read the changed file yet.
    const QModelIndex pebble = FindIndex(tracks, "Pebble", titleColumn);
    ASSERT_TRUE(pebble.isValid());
    ClickIndex(tracks, pebble);
    ChooseNextPopup("Read tags");
    Click(tracks->viewport(), tracks->visualRect(pebble).center(), Qt::RightButton);
    if (!QApplication::activePopupWidget()) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, tracks->visualRect(pebble).center(),
                            tracks->viewport()->mapToGlobal(tracks->visualRect(pebble).center()));
        QApplication::sendEvent(tracks->viewport(), &e);
    }
    EXPECT_TRUE(WaitFor([&] { return FindIndex(tracks, "Cobble", titleColumn).isValid(); }, 4000))
        << "Read tags did not update the list";
}

}  // namespace
}  // namespace journey
