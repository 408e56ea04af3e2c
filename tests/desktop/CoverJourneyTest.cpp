// Journey: an album whose only picture is the cover inside its files shows that picture in
// the information pane when the user clicks the album in the tree.
#include "DesktopJourney.h"

#include "info/EmbeddedImageInfoProvider.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CInfoCtrl.h"
#include "ui/CMainTreeCtrl.h"

#include <QLabel>
#include <QPixmap>

#include <filesystem>

#include "support/PictureFixtures.h"

namespace journey {
namespace {

class CoverJourney : public DesktopJourney {};

TEST_F(CoverJourney, AlbumWithOnlyAnEmbeddedCoverShowsItInTheInformationPane) {
    const std::string music = MakeMusicFolder();
    // "Stone Songs" gets a cover inside its files and no picture beside them.
    const std::string cover = m_work.file("cover.png");
    ASSERT_TRUE(picturetest::MakeCover(cover, "orange"));
    for (const char* name : {"04 Granite.mp3", "05 Pebble.mp3"}) {
        const std::string plain = m_work.file(name);
        std::filesystem::rename(music + "/" + name, plain);
        ASSERT_TRUE(picturetest::AttachWithFfmpeg(plain, cover, music + "/" + name));
    }
    ScanWithCli(music);
    StartProgram();

    ClickNode({"Anna Vale", "Northern Lights"});
    Pause(500);
    EXPECT_TRUE(ShownPictures().empty());

    ClickNode({"Bram Oak", "Stone Songs"});
    ASSERT_TRUE(WaitFor([&] { return !ShownPictures().empty(); }, 5000)) << "no picture in the information pane";
    QLabel* shown = ShownPictures().front();
    EXPECT_TRUE(shown->toolTip().contains("Stone Songs")) << shown->toolTip().toStdString();
    // The picture was copied into the picture cache of the program's home.
    const std::string copy =
        Home() + "/Storage/" + EmbeddedImageInfoProvider::CacheFileName("Bram Oak", "Stone Songs", "png");
    EXPECT_EQ(testsupport::ReadFile(copy), testsupport::ReadFile(cover));
    Screenshot("CoverJourney.PaneShowsTheEmbeddedCover");
    QuitWithCtrlQ();
}

}  // namespace
}  // namespace journey
