// Journeys through the track list's file-name dialogs: tags cut out of a file's name, and
// files renamed from their tags, each opened from the list's context menu and used with
// the mouse.
#include "DesktopJourney.h"

#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

namespace journey {
namespace {

// The tests call StartWithLibrary themselves, and it opens the Anna Vale tracks ready for the
// context menu.
class RenamerJourney : public DesktopJourney {
protected:
    void StartWithLibrary() {
        m_music = MakeMusicFolder();
        ScanWithCli(m_music);
        StartProgram();
        CMainTreeCtrl* tree = Window().GetTree();
        QModelIndex anna;
        // The tree may fill after start, so the search is retried. The label may carry a count, as
        // in "Anna Vale (3)", so both forms are tried.
        ASSERT_TRUE(WaitFor([&] {
            anna = FindIndex(tree, "Anna Vale");
            if (!anna.isValid()) anna = FindIndex(tree, "Anna Vale (3)");
            return anna.isValid();
        }, 4000));
        ClickIndex(tree, anna);
        ASSERT_TRUE(WaitFor([&] { return Window().GetTrackList()->model()->rowCount() == 3; }, 4000));
        // Finds the Title column by its header text, so the tests do not depend on column order.
        // m_titleColumn stays -1 when no header matches, and the assert catches that.
        for (int c = 0; c < List()->model()->columnCount(); ++c)
            if (List()->model()->headerData(c, Qt::Horizontal).toString() == "Title") m_titleColumn = c;
        ASSERT_GE(m_titleColumn, 0);
    }
    CMainListCtrl* List() { return Window().GetTrackList(); }
    // Returns an invalid index when no row of the Title column has that text.
    QModelIndex Row(const QString& title) { return FindIndex(List(), title, m_titleColumn); }
    // Right click on the row, then the context menu's item.
    void ChooseFromRowMenu(const QModelIndex& row, const QString& item) {
        ChooseNextPopup(item);
        const QPoint at = List()->visualRect(row).center();
        Click(List()->viewport(), at, Qt::RightButton);
        // The fallback runs only when neither a popup nor a modal is active. The modal check
        // covers a chosen entry that has already opened its dialog, where a second menu must not
        // appear.
        if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget()) {
            // Some window managers eat the first right click after a focus change.
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, List()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(List()->viewport(), &e);
        }
    }
    // Opens the combo box's list with a click on its arrow, walks to the entry with the
    // arrow keys and takes it with Enter.
    static void PickFromCombo(QComboBox* combo, const QString& text) {
        // Fails when the text is not among the entries, which also prevents the key walk below
        // from running past the list.
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        // Clicking 8 px in from the right edge aims at the drop-down arrow.
        Click(combo, QPoint(combo->width() - 8, combo->height() / 2));
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }, 2000)) << "the list did not open";
        Pause(200);
        // Sends one arrow key per row between the current and the target entry. For example, from
        // row 0 to row 2 it sends Down, Down; when already on the target, only Enter is sent.
        for (int row = combo->currentIndex(); row != target; row += row < target ? 1 : -1)
            Key(view, row < target ? Qt::Key_Down : Qt::Key_Up);
        Key(view, Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return combo->currentText() == text; }, 2000)) << text.toStdString();
    }
    template <typename T>
    static T* Child(QWidget* dlg, const char* name) {
        T* w = dlg->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString PreviewValue(QWidget* dlg, int row) {
        auto* preview = dlg->findChild<QTreeWidget*>("Preview");
        // Reads column 2 of the given top-level row of the Preview tree. It yields an empty string
        // when the tree or the row is missing.
        return preview && preview->topLevelItem(row) ? preview->topLevelItem(row)->text(2) : QString();
    }
    // Reads the file's tags through the command-line tool's tags command, apart from the library,
    // and returns its standard output.
    static std::string FileTitle(const std::string& path) {
        std::string out;
        testsupport::RunProgram({HARMORIA_BINARY_DIR "/src/harmoria-cli", "tags", path}, &out);
        return out;
    }
    // Loads every track with a default TracksFilter and returns the first whose name equals the
    // title, or null when none does.
    FullTrackRecordSP Stored(const std::string& title) {
        SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
        FullTrackRecordCollection all;
        sql->GetFullTrackRecordCollection(all, TracksFilter(), 0);
        for (auto& t : all)
            if (t->track.name == title) return t;
        return nullptr;
    }

    std::string m_music;
    int m_titleColumn = -1;
};

TEST_F(RenamerJourney, TagsFromTheFileNameGoToTheLibraryAndTheFileOnlyWhenAsked) {
    StartWithLibrary();
    const QModelIndex noon = Row("Noon");
    ASSERT_TRUE(noon.isValid());
    ClickIndex(List(), noon);
    bool used = false;
    OnNextModal([&](QWidget* dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "FileName")->text().toStdString(), m_music + "/01 Noon.mp3");
        // The default pattern does not fit "01 Noon", so its title row stays empty.
        EXPECT_EQ(Child<QComboBox>(dlg, "Pattern")->currentText(), "$a-$l-$n-$t");
        EXPECT_EQ(PreviewValue(dlg, 3), "") << "the first pattern does not fit \"01 Noon\"";
        // "Auto" finds the pattern that fits.
        ClickCenter(Child<QPushButton>(dlg, "Auto"));
        // "Auto" is expected to pick "$n $t", splitting "01 Noon" into 01 (preview row 2) and Noon
        // (row 3).
        EXPECT_TRUE(WaitFor([&] { return Child<QComboBox>(dlg, "Pattern")->currentText() == "$n $t"; }, 2000))
            << Child<QComboBox>(dlg, "Pattern")->currentText().toStdString();
        EXPECT_EQ(PreviewValue(dlg, 2), "01");
        EXPECT_EQ(PreviewValue(dlg, 3), "Noon");
        // "All Caps" casing turns Noon into NOON in the preview.
        PickFromCombo(Child<QComboBox>(dlg, "Casing"), "All Caps");
        EXPECT_EQ(PreviewValue(dlg, 3), "NOON");
        // The file keeps its tags: "Save Tags" off.
        QCheckBox* save = Child<QCheckBox>(dlg, "SaveTags");
        // A click on the box itself, left of its text.
        if (save->isChecked()) Click(save, QPoint(8, save->height() / 2));
        EXPECT_FALSE(save->isChecked());
        // `used` is set before Accept, so the wait outside the handler knows the handler ran.
        used = true;
        ClickCenter(Child<QPushButton>(dlg, "Accept"));
    });
    ChooseFromRowMenu(noon, "Get tags from filename/Manually");
    ASSERT_TRUE(WaitFor([&] { return used && !QApplication::activeModalWidget(); }, 8000));
    EXPECT_TRUE(WaitFor([&] { return Row("NOON").isValid(); }, 4000)) << "the list does not show the new title";
    // The library is expected to hold the title NOON and track number 1, taken from "01".
    FullTrackRecordSP stored = Stored("NOON");
    ASSERT_NE(stored, nullptr) << "the library did not take the title";
    EXPECT_EQ(stored->track.trackNo, 1);
    // The file's own tags must still say Noon and not NOON, because Save Tags was off.
    const std::string tags = FileTitle(m_music + "/01 Noon.mp3");
    EXPECT_NE(tags.find("Noon"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("NOON"), std::string::npos) << "Save Tags was off: " << tags;
    Screenshot();
}

TEST_F(RenamerJourney, RenamerRenamesFilesAndReportsTheOneThatCannotBe) {
    StartWithLibrary();
    const QModelIndex dusk = Row("Dusk");
    ASSERT_TRUE(dusk.isValid());
    ClickIndex(List(), dusk);
    // The pattern "$a - $t" with artist Anna Vale and title Dusk gives this new path.
    const std::string renamed = m_music + "/Anna Vale - Dusk.mp3";
    bool used = false;
    OnNextModal([&](QWidget* dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "FileName")->text().toStdString(), m_music + "/02 Dusk.mp3");
        // The default preview joins artist, album, track number and title.
        EXPECT_EQ(Child<QLineEdit>(dlg, "Preview")->text(), "Anna Vale - Northern Lights - 02 - Dusk");
        PickFromCombo(Child<QComboBox>(dlg, "Pattern"), "$a - $t");
        EXPECT_EQ(Child<QLineEdit>(dlg, "Preview")->text(), "Anna Vale - Dusk");
        used = true;
        ClickCenter(Child<QPushButton>(dlg, "Rename"));
    });
    ChooseFromRowMenu(dusk, "Renamer/Manually");
    ASSERT_TRUE(WaitFor([&] { return used && !QApplication::activeModalWidget(); }, 8000));
    // The file moved: the new name exists and the old one is gone. The library location follows
    // it.
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(std::filesystem::exists(m_music + "/02 Dusk.mp3"));
    FullTrackRecordSP stored = Stored("Dusk");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->track.location, renamed);

    // Harbour's new name is taken: "Rename (All)" reports it and leaves the file alone.
    const std::string taken = m_music + "/Anna Vale - Harbour.mp3";
    // Creates a file under the name Harbour would get, so its rename has to fail.
    testsupport::WriteFile(taken, "someone else's file");
    const QModelIndex harbour = Row("Harbour");
    ASSERT_TRUE(harbour.isValid());
    ClickIndex(List(), harbour);
    used = false;
    OnNextModal([&](QWidget* dlg) {
        PickFromCombo(Child<QComboBox>(dlg, "Pattern"), "$a - $t");
        ClickCenter(Child<QPushButton>(dlg, "Rename (All)"));
        QLabel* report = Child<QLabel>(dlg, "Report");
        // The report is expected to name the source file that could not be renamed.
        const QString expected = QString::fromStdString("Operation Failed: Rename: '" + m_music + "/03 Harbour.mp3'");
        EXPECT_TRUE(WaitFor([&] { return report->text() == expected; }, 2000)) << report->text().toStdString();
        Screenshot("RenamerJourney.Report");
        used = true;
        ClickCenter(Child<QPushButton>(dlg, "Exit"));
    });
    ChooseFromRowMenu(harbour, "Renamer/Manually");
    ASSERT_TRUE(WaitFor([&] { return used && !QApplication::activeModalWidget(); }, 8000));
    // The source file stays in place, the other file keeps its content, and the library location
    // is unchanged.
    EXPECT_TRUE(std::filesystem::exists(m_music + "/03 Harbour.mp3"));
    EXPECT_EQ(testsupport::ReadFile(taken), "someone else's file");
    EXPECT_EQ(Stored("Harbour")->track.location, m_music + "/03 Harbour.mp3");
}

}  // namespace
}  // namespace journey
