#pragma once
// The desktop journeys: the real program (the same start and exit steps as `harmoria`)
// in a home folder of the test's own over a small generated library, driven only by
// input events on its real widgets, the way a person uses it. Nothing here calls a model
// or a slot to make something happen; the checks read the widgets and the library.
#include "support/TestSupport.h"
#include "ui/CHarmoriaApp.h"

#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class CHarmoriaDlg;
class QAbstractItemView;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace journey {

// One generated track of the library.
struct Song {
    const char* file;
    const char* title;
    const char* artist;
    const char* album;
    const char* genre;
    int year;
    int track;
};
const std::vector<Song>& Songs();

class DesktopJourney : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of the generated songs in a folder of this journey (edits stay its own).
    std::string MakeMusicFolder();
    // harmoria-cli scan of a folder into this journey's home, before the program starts.
    void ScanWithCli(const std::string& folder);
    // Starts the program with extra command-line arguments; its window is exposed.
    void StartProgram(const QStringList& args = {});
    // The normal exit: Ctrl+Q on the window, then the exit step.
    void QuitWithCtrlQ();
    // Exit and start again.
    void Restart();

    CHarmoriaDlg& Window() const;
    std::string Home() const { return m_home.path(); }

    // Input: every event goes to the widget under the point, as the window system would.
    static void Click(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers mods = {});
    static void DoubleClick(QWidget* widget, QPoint pos);
    static void ClickCenter(QWidget* widget);
    static void ClickIndex(QAbstractItemView* view, const QModelIndex& index, Qt::KeyboardModifiers mods = {});
    static void DoubleClickIndex(QAbstractItemView* view, const QModelIndex& index);
    static void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = {});
    static void Type(QWidget* widget, const QString& text);
    // Press, move in steps, release: a drag as the hand makes it.
    static void Drag(QWidget* from, QPoint start, QWidget* to, QPoint end);

    // The first index of a view whose text (column 0 unless given) equals text; walks the
    // children the view has loaded.
    static QModelIndex FindIndex(QAbstractItemView* view, const QString& text, int column = -1);
    // Opens a main-menu entry (by its text) and chooses an item of it, clicking both.
    void ChooseMainMenu(const QString& menu, const QString& item);
    // Chooses an item of the popup menu that opens next (context menus run their own loop):
    // arm it before the click that opens the menu. Items of submenus are "Sub/Item".
    static void ChooseNextPopup(const QString& path);
    // Runs handler on the next modal dialog or message box that opens (arm it before).
    static void OnNextModal(std::function<void(QWidget*)> handler);
    static void ClickPopupItem(QMenu* menu, const QString& path);
    // The push button of a dialog whose text (without the '&' marks) is text; nullptr if none.
    static QPushButton* Button(QWidget* dialog, const QString& text);
    // In a folder chooser that is open: types the folder into its name field and clicks Choose.
    static void ChooseFolder(QWidget* dialog, const std::string& folder);

    // The section tree: the child of parent whose text is text (or "text (n)"), and a click
    // on the node at path, opening its parents by their expanders first (after a pause of
    // pauseMs before the last click, as a person reading the tree makes).
    QModelIndex FindNode(const QModelIndex& parent, const QString& text) const;
    void ClickNode(const QStringList& path, int pauseMs = 0);
    // The pictures the information pane's strip shows.
    std::vector<QLabel*> ShownPictures() const;

    // Waits (processing events) until pred holds; false after timeoutMs.
    static bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
    static void Pause(int ms);
    // The whole screen, saved under the build folder as <journey>.png.
    void Screenshot(const QString& name = {}) const;

    testsupport::TempDir m_home;
    testsupport::TempDir m_work;
    std::unique_ptr<CHarmoriaApp> m_app;
};

}  // namespace journey
