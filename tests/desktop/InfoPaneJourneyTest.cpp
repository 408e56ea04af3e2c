// Journey: the information pane in a skin of the user's own, and a picture of its strip
// saved through the picture's own menu.
#include "DesktopJourney.h"

#include "core/IniAppSettings.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CInfoCtrl.h"
#include "ui/CMainTreeCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTextBrowser>

#include <filesystem>

#include "support/PictureFixtures.h"

namespace journey {
namespace {

class InfoPaneJourney : public DesktopJourney {};

TEST_F(InfoPaneJourney, ASkinColoursThePaneAndAPictureIsSavedFromItsMenu) {
    const std::string music = MakeMusicFolder();
    // A cover beside the album's files, named after the album.
    const std::string cover = music + "/Stone Songs.jpg";
    ASSERT_TRUE(picturetest::MakeCover(cover, "orange"));
    ScanWithCli(music);
    // The user's own skin with a section for the information pane, chosen last time.
    const std::string skin = Home() + "/Skins/Painted";
    std::filesystem::create_directories(skin);
    ASSERT_TRUE(testsupport::WriteFile(skin + "/colors.ini",
                                       "[SkinDetails]\nName=Painted\n[InfoControl]\nBk=#204060\nText=#FEDCBA\n"
                                       "TextTitle=#F0F000\nBkText=#123456\nBkTitle=#102030\n"));
    {
        IniAppSettings settings;
        ASSERT_TRUE(settings.Open(Home() + "/harmoria.ini"));
        ASSERT_TRUE(settings.WriteString("General", "Skin", "Painted"));
    }
    StartProgram();

    ClickNode({"Bram Oak", "Stone Songs"});
    ASSERT_TRUE(WaitFor([&] { return !ShownPictures().empty(); }, 5000)) << "no picture in the information pane";
    CInfoCtrl* pane = Window().GetInfoCtrl();
    auto* body = pane->findChild<QTextBrowser*>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        const QImage shot = body->viewport()->grab().toImage();
        return shot.pixelColor(shot.width() - 3, shot.height() - 3) == QColor(0x12, 0x34, 0x56);
    }, 3000)) << "the text box is not in the skin's colour";
    const QImage strip = pane->grab().toImage();
    EXPECT_EQ(strip.pixelColor(strip.width() - 3, 3), QColor(0x20, 0x40, 0x60)) << "picture strip";

    // Right-click the picture: Save Picture, then a file name in the file chooser.
    QLabel* picture = ShownPictures().front();
    const std::string target = m_work.file("saved.jpg");
    bool chose = false;
    OnNextModal([&](QWidget* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        ASSERT_NE(fd, nullptr) << dlg->metaObject()->className();
        auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().endsWith(".jpg")) << "the picture's own name is proposed: " << name->text().toStdString();
        name->setFocus();
        name->selectAll();
        Type(name, QString::fromStdString(target));
        Pause(100);
        chose = true;
        Key(name, Qt::Key_Return);
    });
    ChooseNextPopup("Save Picture");
    const QPoint at = picture->rect().center();
    Click(picture, at, Qt::RightButton);
    if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget()) {
        // Some window managers eat the first right click after a focus change.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, picture->mapToGlobal(at));
        QApplication::sendEvent(picture, &e);
    }
    ASSERT_TRUE(WaitFor([&] { return chose && std::filesystem::exists(target); }, 8000)) << "no picture saved";
    EXPECT_EQ(testsupport::ReadFile(target).size(), std::filesystem::file_size(cover));
    Screenshot("InfoPaneJourney.SkinnedPaneWithPicture");
    QuitWithCtrlQ();
}

}  // namespace
}  // namespace journey
