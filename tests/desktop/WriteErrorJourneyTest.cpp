// A journey onto a full disk: adding music to a library that cannot be written says why
// (not that the folder is known already), and once space is free the same folder is added
// and scanned from the Collections window.
#include "DesktopJourney.h"

#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "support/FileSizeLimit.h"
#include "ui/CHarmoriaDlg.h"

#include <QMessageBox>
#include <QPushButton>


namespace journey {
namespace {

class WriteErrorJourney : public DesktopJourney {};

TEST_F(WriteErrorJourney, FullDiskIsToldAndTheFolderIsAddedOnceThereIsSpace) {
    const std::string music = MakeMusicFolder();
    std::unique_ptr<testsupport::FileSizeLimit> full;
    QString told;
    OnNextModal([&](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Empty Collection");
        OnNextModal([&](QWidget* chooser) {
            // The disk is full by the time the folder is chosen.
            full = std::make_unique<testsupport::FileSizeLimit>(8192);
            ChooseFolder(chooser, music);
            // The answer opens once the chooser has closed.
            OnNextModal([&](QWidget* error) {
                auto* mb = qobject_cast<QMessageBox*>(error);
                ASSERT_NE(mb, nullptr) << error->metaObject()->className();
                told = mb->text();
                full->Lift();
                Screenshot("WriteErrorJourney.message");
                ASSERT_NE(mb->button(QMessageBox::Ok), nullptr);
                ClickCenter(mb->button(QMessageBox::Ok));
            });
        });
        QPushButton* ok = Button(box, "OK");
        ASSERT_NE(ok, nullptr);
        ClickCenter(ok);
    });
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return !told.isEmpty(); }, 40000)) << "nothing told about the failed add";
    if (full) full->Lift();
    EXPECT_TRUE(told.contains(QString::fromStdString("'" + music + "' could not be added: "))) << told.toStdString();
    EXPECT_FALSE(told.contains("already exists")) << told.toStdString();
    SQLManager* sql = PrgAPI::Instance()->GetSQLManager();
    EXPECT_EQ(sql->CountTracks(TracksFilter()), 0);

    // Space is free again: Collections → Add Files → the same folder → Exit.
    bool added = false;
    OnNextModal([&](QWidget* collections) {
        OnNextModal([&](QWidget* chooser) {
            added = true;
            ChooseFolder(chooser, music);
        });
        QPushButton* add = Button(collections, "Add Files");
        ASSERT_NE(add, nullptr);
        ClickCenter(add);
        ASSERT_TRUE(WaitFor([&] { return added; }, 8000));
        Pause(300);
        QPushButton* exit = Button(collections, "Exit");
        ASSERT_NE(exit, nullptr);
        ClickCenter(exit);
    });
    ChooseMainMenu("Harmoria", "Collections...");
    EXPECT_TRUE(WaitFor([&] { return sql->CountTracks(TracksFilter()) == static_cast<int>(Songs().size()); }, 40000))
        << "the scan after the disk was freed stored " << sql->CountTracks(TracksFilter()) << " tracks";
}

}  // namespace
}  // namespace journey
