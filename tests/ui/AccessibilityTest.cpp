// What the main window says to assistive technology, read through Qt's accessibility
// interfaces (the same ones the desktop's accessibility bus asks).
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "platform/taglib/TagInfo.h"
#include "support/TestSupport.h"
#include "ui/AccessibleTexts.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CMainListCtrl.h"
#include "ui/CMainTreeCtrl.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QStringList>

#include <functional>

using uitest::App;

namespace {

// The cases show the scale: 50 is one star and 250 is five, 1 reads 0.5, 120 reads 2.5, 255 stays
// at 5, and 0 reads none.
TEST(AccessibleTexts, RatingsItemsAndControls) {
    struct Case { int rating; const char* text; };
    for (const Case& c : {Case{0, "Rating: none"}, Case{1, "Rating: 0.5 of 5 stars"}, Case{50, "Rating: 1 of 5 stars"},
                          Case{120, "Rating: 2.5 of 5 stars"}, Case{200, "Rating: 4 of 5 stars"},
                          Case{250, "Rating: 5 of 5 stars"}, Case{255, "Rating: 5 of 5 stars"}})
        EXPECT_EQ(AccessibleTexts::Rating(c.rating), c.text) << c.rating;
    // A second argument replaces the Rating label.
    EXPECT_EQ(AccessibleTexts::Rating(200, "Wertung"), "Wertung: 4 of 5 stars");
    EXPECT_EQ(AccessibleTexts::Item("Band", "Genre: Rock | Tracks: 2", "Rating: 4 of 5 stars"),
              "Band, Genre: Rock | Tracks: 2, Rating: 4 of 5 stars");
    // Empty parts are left out together with their separators.
    EXPECT_EQ(AccessibleTexts::Item("[Various]: Artist", "", ""), "[Various]: Artist");
    EXPECT_EQ(AccessibleTexts::Controls("Play", "Play next", "Enqueue"), "Play, Play next, Enqueue");
}

// Every interface below root, depth first.
void Walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0) {
    // The null check ends a branch whose child could not be fetched, and the depth cap of 40 keeps
    // a cyclic or runaway tree from recursing without end.
    if (!root || depth > 40) return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i) Walk(root->child(i), visit, depth + 1);
}

// Builds a failure message from the class name, object name and numeric role; an interface without
// a QObject shows ?.
QString Describe(QAccessibleInterface* a) {
    QObject* o = a->object();
    return QStringLiteral("%1 '%2' role %3").arg(o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("?"),
                                                 o ? o->objectName() : QString())
        .arg(int(a->role()));
}

class AccessibilityTest : public ::testing::Test {
protected:
    // Builds a library of one collection with two tracks by Band, rated 200 and 0, then rates the
    // artist 150; these are the values the rating checks below expect.
    void SetUp() override {
        App();
        // LANG is set to C before the program instance is made, because the texts compared below
        // are English.
        setenv("LANG", "C", 1);
        PrgAPI::SetHomeFolder(m_home.path());
        SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
        ASSERT_NE(sql, nullptr);
        CollectionRecord collection;
        collection.name = "Music";
        collection.location = m_media.path();
        collection.serial = 1;
        collection.type = 1;
        ASSERT_TRUE(sql->AddCollectionRecord(collection));
        struct Song { const char* file; const char* title; int rating; };
        for (const Song& s : {Song{"a.ogg", "First", 200}, Song{"b.ogg", "Second", 0}}) {
            // The file holds a single byte; the track's fields come from the TagInfo record, not
            // from reading the file.
            ASSERT_TRUE(testsupport::WriteFile(m_media.file(s.file), "x"));
            TagInfo tag;
            tag.Artist = "Band";
            tag.Album = "Record";
            tag.Genre = "Rock";
            tag.Title = s.title;
            tag.Rating = s.rating;
            tag.ValidFields = TIF_Artist | TIF_Album | TIF_Genre | TIF_Title | TIF_Rating;
            ASSERT_GT(sql->AddNewTrackFromTagInfo(collection.ID, m_media.file(s.file), tag), 0);
        }
        FullArtistRecordCollection artists;
        ASSERT_TRUE(sql->GetArtistGroups(artists, TracksFilter()));
        ASSERT_EQ(artists.size(), 1u);
        // 150 is what the tree item must read as Rating: 3 of 5 stars.
        artists[0]->artist.rating = 150;
        ASSERT_TRUE(sql->UpdateArtistRecord(artists[0]->artist, true));
    }
    // Deleting the instance gives each test a fresh program and library.
    void TearDown() override { PrgAPI::DeleteInstance(); }
    testsupport::TempDir m_home, m_media;
};

TEST_F(AccessibilityTest, EveryControlOfTheMainWindowHasANameAndDrawnItemsSayWhatTheyShow) {
    CHarmoriaDlg window;
    window.show();
    // Showing the window and running pending events lets it lay out its children before the
    // accessibility tree is read.
    QApplication::processEvents();
    CMainListCtrl* list = window.GetTrackList();
    ASSERT_NE(list, nullptr);
    list->SetFilter(TracksFilter());
    list->SetMode(2);
    list->Refresh();
    ASSERT_EQ(list->GetItemCount(), 2);

    // No button, slider, edit or view without a name; every icon-only button also says
    // what it does.
    QStringList unnamed, undescribed, buttons;
    Walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* a) {
        switch (a->role()) {
            case QAccessible::PushButton:
            case QAccessible::ButtonMenu:
            case QAccessible::ButtonDropDown:
            case QAccessible::CheckBox:
            case QAccessible::Slider:
            case QAccessible::EditableText:
            case QAccessible::ProgressBar:
            case QAccessible::Table:
            case QAccessible::Tree:
            case QAccessible::List:
                // The name is trimmed, so a name made only of spaces counts as none.
                if (a->text(QAccessible::Name).trimmed().isEmpty()) unnamed << Describe(a);
                break;
            default: break;
        }
        if (a->role() == QAccessible::PushButton || a->role() == QAccessible::ButtonMenu) {
            buttons << a->text(QAccessible::Name);
            auto* button = qobject_cast<QAbstractButton*>(a->object());
            // A button with no visible text shows only an icon and must then carry a description.
            if (button && button->text().isEmpty() && a->text(QAccessible::Description).isEmpty())
                undescribed << Describe(a);
        }
    });
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(undescribed.isEmpty()) << undescribed.join(QStringLiteral("\n")).toStdString();
    for (const char* name : {"Previous", "Play", "Pause", "Stop", "Next", "Start", "Collapse", "Clear", "Enqueue"})
        EXPECT_TRUE(buttons.contains(QString::fromLatin1(name))) << name << " in " << buttons.join(", ").toStdString();

    // The track list's drawn cells: the stars and the inline controls.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    QStringList ratings, controls;
    for (int row = 0; row < 2; ++row) {
        // Column 4 holds the drawn stars and column 0 holds the inline controls.
        ratings << table->tableInterface()->cellAt(row, 4)->text(QAccessible::Name);
        controls << table->tableInterface()->cellAt(row, 0)->text(QAccessible::Name);
    }
    // Sorted because row order is not under test; the two tracks were rated 200 and 0.
    ratings.sort();
    EXPECT_EQ(ratings, (QStringList{"Rating: 4 of 5 stars", "Rating: none"}));
    EXPECT_EQ(controls[0], "Play, Play next, Enqueue");

    // The tree's two-line items say both lines and the stars.
    QStringList items;
    Walk(QAccessible::queryAccessibleInterface(window.GetTree()), [&](QAccessibleInterface* a) {
        if (a->role() == QAccessible::TreeItem) items << a->text(QAccessible::Name);
    });
    // The artist rating of 150 set in SetUp reads as 3 stars, placed after the item's two lines.
    EXPECT_TRUE(items.contains("Band, Genre: Rock | Tracks: 2, Rating: 3 of 5 stars")) << items.join(" / ").toStdString();
}

}  // namespace
