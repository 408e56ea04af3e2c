// Journeys of a first start on a desktop that is not the English, light one: a German
// session sees the program in German (menus, dialogs, the languages page with its complete
// translation), and a dark desktop gets the dark skin, which it keeps on the next start.
#include "DesktopJourney.h"

#include "appearance/SkinManager.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CHarmoriaPane.h"
#include "ui/CMainTreeCtrl.h"
#include "ui/CStatusBarChDlg.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace journey {
namespace {

class AppearanceJourney : public DesktopJourney {
protected:
    void TearDown() override {
        DesktopJourney::TearDown();
        QApplication::setPalette(m_palette);
    }
    // A desktop with dark windows, as a dark platform theme gives the program.
    static void UseDarkDesktop() {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2E));
        dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
        dark.setColor(QPalette::Base, QColor(0x1F, 0x1F, 0x22));
        dark.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x38));
        dark.setColor(QPalette::ButtonText, QColor(0xE8, 0xE8, 0xE8));
        QApplication::setPalette(dark);
    }
    // The texts of a main menu's entries, as the user reads them.
    QStringList MenuEntries(QMenu* menu) const {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
    QMenu* MainMenu(const QString& title) const {
        for (QAction* a : Window().menuBar()->actions())
            if (QString(a->text()).remove('&') == title) return a->menu();
        return nullptr;
    }

    QPalette m_palette = QApplication::palette();
};

TEST_F(AppearanceJourney, GermanDesktopShowsTheProgramInGerman) {
    ScanWithCli(MakeMusicFolder());
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    StartProgram();

    // The menus speak German from the first frame.
    QMenu* help = MainMenu("Hilfe");
    ASSERT_NE(help, nullptr) << "no German help menu";
    EXPECT_EQ(MenuEntries(help), QStringList({"Benutzerhandbuch...", "Protokollfenster..."}));
    QMenu* main = MainMenu("Harmoria");
    ASSERT_NE(main, nullptr);
    QMenuBar* bar = Window().menuBar();
    Click(bar, bar->actionGeometry(main->menuAction()).center());
    ASSERT_TRUE(WaitFor([main] { return main->isVisible(); }, 2000));
    const QStringList entries = MenuEntries(main);
    for (const char* entry : {"Sammlung hinzufügen...", "Sammlungen...", "Lokale Sammlungen aktualisieren",
                              "Erweiterte Suche...", "Verlauf...", "Optionen...", "Beenden"})
        EXPECT_TRUE(entries.contains(QString::fromUtf8(entry))) << entry << " in " << entries.join("|").toStdString();
    Screenshot("AppearanceJourney.GermanMenu");
    Key(main, Qt::Key_Escape);
    // The track list pane's caption takes turns between its title and its focus key.
    const QString caption = Window().GetTrackListPane()->CaptionText();
    EXPECT_TRUE(caption == "Titelliste" || caption == "Fokus: [F2]") << caption.toStdString();

    // The options' languages page: German is the current language, translated throughout.
    bool seen = false;
    OnNextModal([&](QWidget* sheet) {
        EXPECT_EQ(sheet->windowTitle(), "Optionen");
        auto* pages = sheet->findChild<QListWidget*>("pages");
        ASSERT_NE(pages, nullptr);
        const QList<QListWidgetItem*> language = pages->findItems("Sprache", Qt::MatchExactly);
        ASSERT_EQ(language.size(), 1);
        ClickIndex(pages, pages->indexFromItem(language[0]));
        auto* languages = sheet->findChild<QListWidget*>("languages");
        auto* details = sheet->findChild<QTextBrowser*>("languageDetails");
        ASSERT_NE(languages, nullptr);
        ASSERT_NE(details, nullptr);
        ASSERT_TRUE(WaitFor([&] { return details->isVisible(); }, 2000));
        ASSERT_NE(languages->currentItem(), nullptr);
        EXPECT_EQ(languages->currentItem()->text(), "German (Deutsch)");
        for (const char* other : {"French (Français)", "Spanish (Español)"})
            EXPECT_EQ(languages->findItems(QString::fromUtf8(other), Qt::MatchExactly).size(), 1) << other;
        EXPECT_TRUE(details->toPlainText().contains("(100%)")) << details->toPlainText().toStdString();
        Screenshot("AppearanceJourney.GermanLanguagesPage");
        QPushButton* cancel = Button(sheet, "Abbrechen");
        ASSERT_NE(cancel, nullptr);
        ClickCenter(cancel);
        seen = true;
    });
    ChooseMainMenu("Harmoria", "Optionen...");
    ASSERT_TRUE(WaitFor([&] { return seen; }, 8000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AppearanceJourney, DarkDesktopGetsTheDarkSkinAndKeepsIt) {
    ScanWithCli(MakeMusicFolder());
    UseDarkDesktop();
    StartProgram();
    // The dark skin's pane background, not the default skin's.
    const QColor midnightPane(0x26, 0x28, 0x2C);
    EXPECT_EQ(Window().GetSectionsPane()->palette().color(QPalette::Window), midnightPane);
    EXPECT_EQ(Window().GetTrackListPane()->palette().color(QPalette::Window), midnightPane);
    // What a person sees: the tree's empty area below its nodes is dark, not a white block,
    // and the transport symbols stand out on the dark bar even while nothing is loaded.
    QWidget* treeArea = Window().GetTree()->viewport();
    const QImage tree = treeArea->grab().toImage();
    EXPECT_LT(tree.pixelColor(tree.width() / 2, tree.height() - 4).lightness(), 80);
    QToolButton* play = nullptr;
    for (QToolButton* b : Window().GetPlayerBar()->findChildren<QToolButton*>())
        if (b->accessibleName() == "Play") play = b;
    ASSERT_NE(play, nullptr);
    const QImage button = play->grab().toImage();
    int brightest = 0;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x) brightest = std::max(brightest, button.pixelColor(x, y).lightness());
    EXPECT_GT(brightest, 110) << "the Play symbol is lost in the dark bar";
    Screenshot("AppearanceJourney.DarkFirstStart");

    // The desktop turns light; the program keeps the skin it took.
    QuitWithCtrlQ();
    QApplication::setPalette(m_palette);
    StartProgram();
    EXPECT_EQ(Window().GetSectionsPane()->palette().color(QPalette::Window), midnightPane);
}

}  // namespace
}  // namespace journey
