// Journeys through playing: the play list, the control bar, and the play list with its
// position surviving a restart.
#include "DesktopJourney.h"

#include "app/PrgAPI.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "playback/MediaPlayList.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/CPlayListListCtrl.h"
#include "ui/CPlayListPane.h"
#include "ui/CStatusBarChDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QDropEvent>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace journey {
namespace {

class PlayerJourney : public DesktopJourney {
protected:
    // SetUp runs its steps in a fixed order. The folder is scanned by the command-line tool before
    // the program starts, so the library already holds the tracks. The play mode is then set and
    // the list emptied, so each test starts from mode 0 and a count of zero.
    void SetUp() override {
        DesktopJourney::SetUp();
        m_music = MakeMusicFolder();
        ScanWithCli(m_music);
        StartProgram();
        // All later steps reach the player through PrgAPI, so the test stops here if no media
        // player appears.
        ASSERT_TRUE(WaitFor([] { return PrgAPI::Instance()->HasMediaPlayer(); }, 3000));
        // Mode "Normal" from the pane's menu (the first start continues with random
        // tracks), and an empty list: Ctrl+A, Delete.
        QWidget* button = Window().GetPlayList()->findChild<QWidget*>("1015");
        ASSERT_NE(button, nullptr);
        // The popup choice is armed before the click that opens the pane's menu, so it is ready
        // when the menu shows.
        ChooseNextPopup("Normal");
        ClickCenter(button);
        // Waiting for the popup to close makes the mode read on the next line reflect the chosen
        // entry.
        WaitFor([] { return !QApplication::activePopupWidget(); }, 2000);
        // Mode 0 is the number the PlayModes test pairs with "Normal".
        EXPECT_EQ(List().GetMode(), 0);
        CPlayListListCtrl* view = PlayListView();
        // Ctrl+A needs focus and a current row in the view, so the first row is clicked first. The
        // step is skipped on an already empty list, where there is no row to click.
        if (List().GetCount() > 0) {
            ClickIndex(view, view->model()->index(0, 0));
            Key(view, Qt::Key_A, Qt::ControlModifier);
            Key(view, Qt::Key_Delete);
        }
        ASSERT_EQ(List().GetCount(), 0);
    }
    // These three accessors dereference without checks. They rely on SetUp having seen
    // HasMediaPlayer.
    MediaPlayer& Player() { return *PrgAPI::Instance()->GetMediaPlayer(); }
    MediaPlayList& List() { return *Player().GetPlayList(); }
    MediaPlayerEngine& Engine() { return *Player().GetEngine(); }
    CPlayListListCtrl* PlayListView() { return Window().GetPlayList()->GetListCtrl(); }
    // Collects, in list order, the text GetItemText returns for each entry with 0 as its first
    // argument. The tests compare the result with track titles.
    QStringList PlayListTitles() {
        QStringList out;
        for (int i = 0; i < List().GetCount(); ++i) out << QString::fromStdString(List().GetItemText(0, i));
        return out;
    }
    // A control of the bar by the first word of its tool tip.
    template <class W>
    W* BarControl(const QString& tip) {
        // Searches every descendant of the player bar of type W and returns the first whose tool
        // tip starts with the given text. The order of findChildren decides which control wins
        // when two tips share that start.
        for (W* w : Window().GetPlayerBar()->findChildren<W*>())
            if (w->toolTip().startsWith(tip)) return w;
        // A non-fatal failure is recorded and null is returned, so the test continues and callers
        // check the result where it matters.
        ADD_FAILURE() << "no control " << tip.toStdString();
        return nullptr;
    }
    // Files dropped from a file manager: the window system's drag enter, move and drop.
    void DropFiles(QWidget* target, const QStringList& files, QPoint at) {
        // The MIME data lives on the stack for all three events. This works because
        // QApplication::sendEvent delivers each event synchronously before returning.
        QMimeData mime;
        QList<QUrl> urls;
        // QUrl::fromLocalFile turns each path into a file URL, the form a file manager puts on a
        // drop.
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        mime.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        // QDropEvent takes a QPointF position, while the enter and move events take a QPoint.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        // Gives the list time to take in the dropped files before the caller counts them.
        Pause(100);
    }
    // Builds the path of the i-th entry of Songs() inside the scanned folder. For example, File(0)
    // is m_music + "/" + Songs()[0].file.
    QString File(int i) { return QString::fromStdString(m_music + "/" + Songs()[i].file); }
    std::string m_music;
};

TEST_F(PlayerJourney, PlayListEditsByDropDragDeleteAndLocate) {
    CPlayListListCtrl* view = PlayListView();
    // Drops songs 0, 1 and 3 at a point near the top-left of the viewport. The list keeps the drop
    // order, which gives the titles checked next.
    DropFiles(view->viewport(), {File(0), File(1), File(3)}, QPoint(10, 10));
    ASSERT_EQ(List().GetCount(), 3);
    EXPECT_EQ(PlayListTitles(), (QStringList {"Noon", "Dusk", "Granite"}));
    // Short titles are drawn whole.
    Pause(100);
    // The grabbed picture is only checked for being non-null.
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // Library tracks dragged from the track list onto the play list.
    ClickIndex(Window().GetTree(), FindIndex(Window().GetTree(), "Cleo Mar (3)").isValid()
                                       ? FindIndex(Window().GetTree(), "Cleo Mar (3)")
                                       : FindIndex(Window().GetTree(), "Cleo Mar"));
    // Clicking the artist in the tree filters the track list to that artist's three tracks. The
    // wait guards against the list filling late.
    CMainListCtrl* tracks = Window().GetTrackList();
    ASSERT_TRUE(WaitFor([&] { return tracks->model()->rowCount() == 3; }, 4000));
    // Selects row 0 before the drag starts from the same cell.
    ClickIndex(tracks, tracks->model()->index(0, 1));
    const QRect from = tracks->visualRect(tracks->model()->index(0, 1));
    // The drop point is 5 px above the bottom of the viewport, below the three existing rows, so
    // the library track becomes a fourth entry.
    Drag(tracks->viewport(), from.center(), view->viewport(), QPoint(20, view->viewport()->height() - 5));
    // On failure, the message lists the titles the play list holds.
    EXPECT_TRUE(WaitFor([&] { return List().GetCount() == 4; }, 3000)) << PlayListTitles().join(",").toStdString();

    // Drag the first row below the second: a reorder.
    ClickIndex(view, view->model()->index(0, 0));
    // Press on row 0, move first by 3 px and then to row 1's centre, and release there. The test
    // expects rows 0 and 1 to swap: Noon, Dusk, Granite becomes Dusk, Noon, Granite.
    const QPoint p0 = view->visualRect(view->model()->index(0, 0)).center();
    const QPoint p1 = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, p0);
    QTest::mouseMove(view->viewport(), p0 + QPoint(0, 3));
    QTest::mouseMove(view->viewport(), p1);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, p1);
    Pause(100);
    // Only the first three entries are compared, because the fourth is the dragged library track.
    EXPECT_EQ(PlayListTitles().mid(0, 3), (QStringList {"Dusk", "Noon", "Granite"}));

    // Delete removes the selected row.
    ClickIndex(view, view->model()->index(2, 0));
    Key(view, Qt::Key_Delete);
    // After the delete, the library track moves up to index 2, so only the first two titles are
    // fixed.
    EXPECT_EQ(PlayListTitles().mid(0, 2), (QStringList {"Dusk", "Noon"}));
    EXPECT_FALSE(PlayListTitles().contains("Granite"));

    // Locate Album: the key Home and the context menu show the item's album in the tree.
    ClickIndex(view, view->model()->index(0, 0));
    // Home with row 0 (Dusk) selected should make the tree's current item the album, whose label
    // starts with "Northern Lights".
    Key(view, Qt::Key_Home);
    EXPECT_TRUE(WaitFor([&] {
        return Window().GetTree()->currentIndex().data().toString().startsWith("Northern Lights");
    }, 3000)) << "Home located " << Window().GetTree()->currentIndex().data().toString().toStdString();
    // The tree is first moved to another artist. Otherwise the menu check could pass on the
    // position Home already left.
    ClickIndex(Window().GetTree(), FindIndex(Window().GetTree(), "Bram Oak").isValid()
                                       ? FindIndex(Window().GetTree(), "Bram Oak")
                                       : FindIndex(Window().GetTree(), "Bram Oak (2)"));
    // Row 1 is Noon, which the test expects to sit on the same album.
    ChooseNextPopup("Locate Album");
    Click(view->viewport(), view->visualRect(view->model()->index(1, 0)).center(), Qt::RightButton);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, view->visualRect(view->model()->index(1, 0)).center(),
                                view->viewport()->mapToGlobal(view->visualRect(view->model()->index(1, 0)).center()));
    // The synthetic context-menu event is sent only when the right click opened no popup, so the
    // menu is not opened twice.
    if (!QApplication::activePopupWidget()) QApplication::sendEvent(view->viewport(), &menuEvent);
    EXPECT_TRUE(WaitFor([&] {
        return Window().GetTree()->currentIndex().data().toString().startsWith("Northern Lights");
    }, 3000)) << "the menu located " << Window().GetTree()->currentIndex().data().toString().toStdString();
}

TEST_F(PlayerJourney, PlayModesFromThePaneMenu) {
    QWidget* button = Window().GetPlayList()->findChild<QWidget*>("1015");
    // Each pair holds a menu entry and the number GetMode is expected to return. The loop ends on
    // "Normal", leaving the mode as SetUp set it.
    for (const auto& [name, mode] : std::vector<std::pair<QString, int>> {{"Shuffle", 1}, {"Loop", 2}, {"Auto Continue", 3}, {"Normal", 0}}) {
        ChooseNextPopup(name);
        ClickCenter(button);
        // `mode = mode` is an init-capture, because a structured binding cannot be captured by a
        // lambda directly in C++17.
        EXPECT_TRUE(WaitFor([&, mode = mode] { return List().GetMode() == mode; }, 2000)) << name.toStdString();
    }
}

TEST_F(PlayerJourney, ControlBarDrivesThePlayer) {
    // Songs 0, 1 and 2 fill the list.
    DropFiles(PlayListView()->viewport(), {File(0), File(1), File(2)}, QPoint(10, 10));
    ASSERT_EQ(List().GetCount(), 3);
    // Double-click plays that row.
    DoubleClickIndex(PlayListView(), PlayListView()->model()->index(1, 0));
    EXPECT_TRUE(WaitFor([&] { return Engine().GetPlayState() == PS_Playing; }, 3000));
    EXPECT_EQ(List().GetPos(), 1);

    ClickCenter(BarControl<QToolButton>("Pause"));
    EXPECT_TRUE(WaitFor([&] { return Engine().GetPlayState() == PS_Paused; }, 2000));
    ClickCenter(BarControl<QToolButton>("Play"));
    EXPECT_TRUE(WaitFor([&] { return Engine().GetPlayState() == PS_Playing; }, 2000));
    // Next moves from position 1 to 2, and Previous moves back to 1.
    ClickCenter(BarControl<QToolButton>("Next"));
    EXPECT_TRUE(WaitFor([&] { return List().GetPos() == 2; }, 2000));
    ClickCenter(BarControl<QToolButton>("Previous"));
    EXPECT_TRUE(WaitFor([&] { return List().GetPos() == 1; }, 2000));

    // A click in the groove jumps there (three quarters into a three-second track).
    ClickCenter(BarControl<QToolButton>("Pause"));
    QSlider* position = BarControl<QSlider>("TimeSlider");
    ASSERT_NE(position, nullptr);
    // Three quarters of a three-second track is 2.25 s. The 1.6 s threshold leaves room for the
    // slider's margins.
    Click(position, QPoint(position->width() * 3 / 4, position->height() / 2));
    EXPECT_TRUE(WaitFor([&] { return Engine().GetMediaPos() > 1.6; }, 2000))
        << "position after the groove click: " << Engine().GetMediaPos();

    // The volume slider, and the switches reach the engine.
    QSlider* volume = BarControl<QSlider>("Volume");
    ASSERT_NE(volume, nullptr);
    // A click at a quarter of the slider's width is expected to leave the volume below 60.
    Click(volume, QPoint(volume->width() / 4, volume->height() / 2));
    EXPECT_TRUE(WaitFor([&] { return Engine().GetVolume() < 60; }, 2000)) << Engine().GetVolume();
    // The value is read before the click, so the check passes whichever way the switch started.
    const int fade = Engine().GetConfig(MECO_Crossfade);
    ClickCenter(BarControl<QToolButton>("Crossfade"));
    EXPECT_TRUE(WaitFor([&] { return Engine().GetConfig(MECO_Crossfade) != fade; }, 2000));
    const int eq = Engine().GetConfig(MECO_EqualizerMode);
    ClickCenter(BarControl<QToolButton>("Equalizer"));
    // The check compares on and off only: any nonzero value counts as on. For example, with eq = 0
    // the mode must become nonzero, and with eq = 2 it must become 0.
    EXPECT_TRUE(WaitFor([&] { return (Engine().GetConfig(MECO_EqualizerMode) != 0) != (eq != 0); }, 2000));
}

TEST_F(PlayerJourney, PlayListAndPositionSurviveARestart) {
    // Songs 5, 6 and 7 are expected to show as Ebb, Flow and Undertow after the restart.
    DropFiles(PlayListView()->viewport(), {File(5), File(6), File(7)}, QPoint(10, 10));
    // Row 2 is played, so position 2 is the one that must survive.
    DoubleClickIndex(PlayListView(), PlayListView()->model()->index(2, 0));
    ASSERT_TRUE(WaitFor([&] { return Engine().GetPlayState() == PS_Playing; }, 3000));
    ClickCenter(BarControl<QToolButton>("Pause"));
    QSlider* position = BarControl<QSlider>("TimeSlider");
    // Paused, then seeked to about the middle. The wait's result is not asserted, and `at` records
    // wherever the position ended up.
    Click(position, QPoint(position->width() / 2, position->height() / 2));
    WaitFor([&] { return Engine().GetMediaPos() > 1.0; }, 2000);
    const double at = Engine().GetMediaPos();
    // The time is kept only with Options, Media Player, "Also the time".
    OnNextModal([&](QWidget* dlg) {
        auto* pages = dlg->findChild<QListWidget*>("pages");
        ASSERT_NE(pages, nullptr);
        const auto items = pages->findItems("Media Player", Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty());
        Click(pages->viewport(), pages->visualItemRect(items.first()).center());
        QCheckBox* keepTime = nullptr;
        // Only a visible box counts, so a same-named box on another page is skipped. If several
        // match, the last one wins.
        for (QCheckBox* c : dlg->findChildren<QCheckBox*>())
            if (c->text() == "Also the time" && c->isVisible()) keepTime = c;
        ASSERT_NE(keepTime, nullptr);
        // Clicking at x = 8 hits the box itself. It is only clicked when unchecked, so it never
        // gets turned off.
        if (!keepTime->isChecked()) Click(keepTime, QPoint(8, keepTime->height() / 2));
        EXPECT_TRUE(keepTime->isChecked());
        ClickCenter(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
    ChooseMainMenu("Harmoria", "Options...");
    // Waits for the dialog to close, so the option is applied before the restart.
    ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }, 5000));

    Restart();
    ASSERT_TRUE(WaitFor([] { return PrgAPI::Instance()->HasMediaPlayer(); }, 3000));
    EXPECT_TRUE(WaitFor([&] { return List().GetCount() == 3; }, 3000));
    EXPECT_EQ(PlayListTitles(), (QStringList {"Ebb", "Flow", "Undertow"}));
    EXPECT_EQ(List().GetPos(), 2);
    // Allows 0.6 s of difference between the position restored after the restart and the one
    // recorded before it.
    EXPECT_TRUE(WaitFor([&] { return std::abs(Engine().GetMediaPos() - at) < 0.6; }, 3000))
        << "position " << Engine().GetMediaPos() << " wanted " << at;
}

}  // namespace
}  // namespace journey
