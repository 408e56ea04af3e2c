/*
 * Tests the collections dialog and the model behind it against a full program instance from
 * ProgramTest, with CollectionsUi answering every folder, file and text prompt. Each test adds
 * collection and track records directly through SQLManager, loads a CollectionsDialogModel, and
 * then checks row texts, menus or the results of commands. The Outcome a command returns tells the
 * caller whether to redraw, reload or do nothing. Updates run in the background, so tests call
 * RunJobs to poll the collection manager until it is idle before reading the library. A
 * MessageCounter registered on the program's bus counts the messages that commands send.
 */
#include "collections/CollectionManager.h"
#include "core/AppMessages.h"
#include "core/Receiver.h"
#include "app/ActionManager.h"
#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "support/TestSupport.h"
#include "platform/taglib/TagInfo.h"
#include "ui/CCollectionsDlg.h"
#include "ui/CCollectionsList.h"
#include "ui/CollectionsDialogModel.h"
#include "ui/ProgramTest.h"
#include "ui/QuietUserInterface.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

namespace {

using Model = CollectionsDialogModel;

// Answers the dialogs the commands open, and remembers what they were asked.
class CollectionsUi : public uitest::QuietUserInterface {
public:
    // Canned answers: an empty folder, file or newName makes the matching prompt report a cancel.
    std::string folder, file, newName;
    // Records what the prompts were asked, for the checks that follow each command.
    std::vector<std::string> prompts;
    int filesAsked = 0;
    bool lastSave = false;
    std::string lastExtension, lastFilter;

    bool ChooseFolder(const std::string&, const std::string&, std::string& f) override {
        f = folder;
        return !folder.empty();
    }
    bool ChooseFile(bool save, const std::string& extension, const std::string& filter, std::string& path) override {
        ++filesAsked;
        lastSave = save;
        lastExtension = extension;
        lastFilter = filter;
        path = file;
        return !file.empty();
    }
    // Records title|prompt|initial text, where the initial text is the current value passed in, so
    // renaming Old records Rename|Please enter a new name|Old.
    bool InputText(const std::string& title, const std::string& prompt, std::string& text) override {
        prompts.push_back(title + "|" + prompt + "|" + text);
        if (newName.empty()) return false;
        text = newName;
        return true;
    }
};

class MessageCounter : public Receiver {
public:
    std::map<int, int> count;
    // Counts every message by its id, whatever its arguments.
    void OnMessage(int msg, std::intptr_t, std::intptr_t) override { ++count[msg]; }
};

class CollectionsDialogTest : public uitest::ProgramTest<CollectionsUi> {
protected:
    void SetUp() override {
        // The base runs first, so api exists before the SQL manager is read and the counter is
        // registered.
        ProgramTest::SetUp();
        sql = api->GetSQLManager();
        ASSERT_NE(sql, nullptr);
        api->RegisterReceiver(&messages);
    }
    void TearDown() override {
        // The counter is unregistered before the base tears the program down, so the bus holds no
        // pointer to it afterwards.
        api->UnregisterReceiver(&messages);
        ProgramTest::TearDown();
    }

    // Returns the ID that AddCollectionRecord filled into the record; a failed add is reported
    // together with its location.
    int AddCollection(const std::string& name, const std::string& location, int type, int serial = 0) {
        CollectionRecord c;
        c.name = name;
        c.location = location;
        c.type = type;
        c.serial = serial;
        EXPECT_TRUE(sql->AddCollectionRecord(c)) << location;
        return c.ID;
    }
    // Size is given in KiB: 1048576 shows as 1024.0 Mb in the row details.
    int AddTrack(int collectionID, const std::string& path, const std::string& title, int seconds, int kib) {
        TagInfo tag;
        tag.Title = title;
        tag.Artist = "Band";
        tag.Duration = static_cast<unsigned int>(seconds);
        tag.Size = static_cast<unsigned int>(kib);
        tag.ValidFields = TIF_Title | TIF_Artist | TIF_Duration | TIF_Size;
        const int id = sql->AddNewTrackFromTagInfo(collectionID, path, tag);
        EXPECT_GT(id, 0) << path;
        return id;
    }
    int CountTracks(int collectionID) {
        TracksFilter f;
        f.collectionID.Set(collectionID, 1);
        return sql->CountTracks(f);
    }
    std::string TitleOf(int collectionID, const std::string& path) {
        FullTrackRecordSP t;
        // Returns (none) when no track with that path exists in the collection.
        return sql->GetFullTrackRecordByLocation(path, collectionID, t) ? t->track.name : std::string("(none)");
    }
    // Runs the collection manager's queued updates to their end, as the main window's timer does.
    void RunJobs() {
        CollectionManager* m = api->GetCollectionManager();
        // Gives up after 60 seconds, so a stuck update fails the test instead of hanging it; it
        // sleeps 5 ms between polls.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m->IsUpdating() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m->Poll();
        }
        EXPECT_FALSE(m->IsUpdating());
    }
    std::string LastUserMessage() {
        const std::vector<std::string> log = api->GetActionManager()->GetUserLog();
        // Returns the latest entry of the user log, or an empty string when the log is empty.
        return log.empty() ? std::string() : log.back();
    }
    // A running update writes into the same log from its own thread.
    int UserMessages(const std::string& text) {
        // Counts matches instead of reading the last entry, because the update may log something
        // after the message being looked for.
        const std::vector<std::string> log = api->GetActionManager()->GetUserLog();
        return static_cast<int>(std::count(log.begin(), log.end(), text));
    }

    MessageCounter messages;
    testsupport::TempDir media;
    SQLManager* sql = nullptr;
};

// Only Command entries are matched; the first entry with that command wins, and nullptr means
// none.
const MenuEntry* Find(const MenuEntries& menu, int command) {
    for (const MenuEntry& e : menu)
        if (e.kind == MenuEntry::Command && e.command == command) return &e;
    return nullptr;
}

bool Enabled(const MenuEntries& menu, int command) {
    // A missing command fails the test and counts as disabled.
    const MenuEntry* e = Find(menu, command);
    EXPECT_NE(e, nullptr) << command;
    return e && e->enabled;
}

}  // namespace

TEST_F(CollectionsDialogTest, RowsCarryTheirTotalsAndTheSummarySumsTheSelection) {
    // Serial 0xC0FFEE is shown zero-padded to eight hex digits, and the Disc's serial of -1 shows
    // as 0xFFFFFFFF.
    const int music = AddCollection("Music", "/media/music", 1, 0xC0FFEE);
    AddTrack(music, "/media/music/long.mp3", "Long", 7200, 1048576);
    const int road = AddCollection("Road", "/lists/road.xtc", 4);
    AddTrack(road, "/virtual/one.mp3", "One", 1800, 512);
    AddTrack(road, "/virtual/two.mp3", "Two", 0, 0);
    const int cd = AddCollection("Disc", "/dev/cdrom", 6, -1);

    Model model(*api);
    ASSERT_TRUE(model.Load());
    ASSERT_EQ(model.RowCount(), 3);
    const int rMusic = model.FindRow(music), rRoad = model.FindRow(road), rCd = model.FindRow(cd);
    ASSERT_GE(rMusic, 0);
    ASSERT_GE(rRoad, 0);
    ASSERT_GE(rCd, 0);
    // An unknown ID gives -1, and a row past the end gives nullptr.
    EXPECT_EQ(model.FindRow(9999), -1);
    EXPECT_EQ(model.Row(3), nullptr);

    EXPECT_EQ(model.RowTitle(rMusic), "Music (Local Folder) | Location: '/media/music' [0x00C0FFEE])");
    EXPECT_EQ(model.RowTitle(rCd), "Disc (Audio CD) | Location: '/dev/cdrom' [0xFFFFFFFF])");
    const std::time_t now = std::time(nullptr);
    const std::string added = PrgAPI::FormatDateRelative(model.Row(rMusic)->dateAdded.ToTimeT(), now);
    // 7200 s is 2.0 h and 1048576 KiB is 1024.0 Mb; a newly added collection shows the same
    // relative date for added and updated.
    EXPECT_EQ(model.RowDetails(rMusic, now), "Date Added: " + added + " | Date Updated: " + added +
                                                 " | Tracks: 1 | Size: 1024.0 Mb | Duration: 2.0 h");
    const std::string cdDetails = model.RowDetails(rCd, now);
    // Only the tail is compared, because the dates depend on when the test runs; a collection with
    // no tracks sums to zero.
    EXPECT_EQ(cdDetails.substr(cdDetails.find(" | Tracks")), " | Tracks: 0 | Size: 0.0 Mb | Duration: 0.0 h");

    // No selection: every collection; a selection: only those rows.
    EXPECT_EQ(model.SummaryText({}),
              "<b>Collection List</b> (Collections:<b> 3</b> | Tracks:<b> 3</b> | Size:<b> 1024.5 Mb</b> | "
              "Duration:<b> 2.5 h</b>)");
    // The summary above sums all three rows: 1048576 + 512 + 0 KiB is 1024.5 Mb and 7200 + 1800 s
    // is 2.5 h; here only Music counts.
    EXPECT_EQ(model.SummaryText({rMusic}),
              "<b>Collection List</b> (Collections:<b> 1</b> | Tracks:<b> 1</b> | Size:<b> 1024.0 Mb</b> | "
              "Duration:<b> 2.0 h</b>)");
    // Road's two tracks plus the Disc's none: 512 KiB is 0.5 Mb and 1800 s is 0.5 h.
    EXPECT_EQ(model.SummaryText({rRoad, rCd}),
              "<b>Collection List</b> (Collections:<b> 2</b> | Tracks:<b> 2</b> | Size:<b> 0.5 Mb</b> | "
              "Duration:<b> 0.5 h</b>)");
}

TEST_F(CollectionsDialogTest, AnEmptyLibraryListsNothing) {
    Model model(*api);
    EXPECT_TRUE(model.Load());
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.EmptyText(), "Empty");
    // A row index with no row gives an empty title.
    EXPECT_EQ(model.RowTitle(0), "");
    EXPECT_EQ(model.SummaryText({}), "<b>Collection List</b> (Collections:<b> 0</b> | Tracks:<b> 0</b> | "
                                     "Size:<b> 0.0 Mb</b> | Duration:<b> 0.0 h</b>)");
    EXPECT_FALSE(api->HasCollectionManager()) << "drawing rows makes no collection manager";
}

TEST_F(CollectionsDialogTest, MenuEnablementFollowsTheRowUnderTheMouseAndTheSelection) {
    std::map<int, int> rowOfKind;
    // One collection of each kind from 1 to 6, mapped below from kind to row because Load may
    // order the rows differently.
    for (int kind = 1; kind <= 6; ++kind) AddCollection("K" + std::to_string(kind), "/k/" + std::to_string(kind), kind);
    Model model(*api);
    ASSERT_TRUE(model.Load());
    for (int r = 0; r < model.RowCount(); ++r) rowOfKind[model.Row(r)->type] = r;

    // The items in order, separators as 0.
    MenuEntries menu = model.ContextMenu(-1, {});
    std::vector<int> order;
    for (const MenuEntry& e : menu) order.push_back(e.kind == MenuEntry::Separator ? 0 : e.command);
    // The command order when no row is under the mouse and nothing is selected.
    EXPECT_EQ(order, (std::vector<int>{403, 404, 400, 401, 0, 402, 0, 300, 301}));
    ASSERT_NE(Find(menu, Model::CMD_QuickUpdate), nullptr);
    EXPECT_EQ(Find(menu, Model::CMD_QuickUpdate)->text, "Update (Quick)");

    struct Case {
        int kind;  // of the row under the mouse; 0 empty space
        int selectedCount;
        bool update, rename, remove;
    } cases[] = {
        {0, 0, false, false, false}, {1, 1, true, true, true},   {2, 1, false, true, true},
        {3, 1, true, true, true},    {4, 1, false, true, true},  {5, 1, true, true, true},
        {6, 1, false, true, true},   {1, 2, true, false, true},  {0, 1, false, true, false},
    };
    // In these cases update follows the kind of the row under the mouse (on for 1, 3 and 5),
    // rename needs exactly one selected row, and remove needs a row under the mouse; add, import
    // and export stay on.
    for (const Case& c : cases) {
        const int row = c.kind ? rowOfKind[c.kind] : -1;
        std::vector<int> selected;
        // Over empty space, the one selected row is the kind-2 row; with two selected, the kind-2
        // row joins the row under the mouse.
        if (c.selectedCount >= 1) selected.push_back(c.kind ? row : rowOfKind[2]);
        if (c.selectedCount == 2) selected.push_back(rowOfKind[2]);
        const MenuEntries m = model.ContextMenu(row, selected);
        const std::string what = "kind " + std::to_string(c.kind) + ", " + std::to_string(c.selectedCount) + " selected";
        EXPECT_EQ(Enabled(m, Model::CMD_QuickUpdate), c.update) << what;
        EXPECT_EQ(Enabled(m, Model::CMD_Update), c.update) << what;
        EXPECT_EQ(Enabled(m, Model::CMD_Rename), c.rename) << what;
        EXPECT_EQ(Enabled(m, Model::CMD_Remove), c.remove) << what;
        for (int always : {Model::CMD_AddCollection, Model::CMD_ImportVirtualTracks, Model::CMD_ExportVirtualTracks})
            EXPECT_TRUE(Enabled(m, always)) << what << ", command " << always;
    }
    // A command the model does not know is reported as NotHandled.
    EXPECT_EQ(model.RunCommand(12345, {}), Model::Outcome::NotHandled);
}

TEST_F(CollectionsDialogTest, UpdatesTheSelectedFoldersQuicklyOrFully) {
    const std::string folder = media.path();
    const std::string a = media.file("a.ogg"), b = media.file("b.ogg");
    // MakeTone writes a short audio file that carries the title given in its extra arguments.
    ASSERT_TRUE(testsupport::MakeTone(a, 440, 0.3, -6.0, {"-metadata", "title=One"}));
    const int music = AddCollection("Music", folder, 1);
    const int list = AddCollection("List", "/lists/x.xtc", 4);
    Model model(*api);
    ASSERT_TRUE(model.Load());
    const int rMusic = model.FindRow(music), rList = model.FindRow(list);

    // A virtual-tracks collection in the selection is not walked.
    EXPECT_EQ(model.UpdateSelected({rMusic, rList}, true), 1);
    // A queued collection's title gains the [Working] - prefix until its job ends.
    EXPECT_EQ(model.RowTitle(rMusic).rfind("[Working] - Music (", 0), 0u) << model.RowTitle(rMusic);
    EXPECT_EQ(model.RowTitle(rList).rfind("List (", 0), 0u);
    EXPECT_EQ(model.UpdateSelected({rMusic}, false), 0) << "already queued";
    RunJobs();
    EXPECT_EQ(model.RowTitle(rMusic).rfind("Music (", 0), 0u);
    // The scan found a.ogg with its tag title, and the virtual collection gained nothing.
    EXPECT_EQ(CountTracks(music), 1);
    EXPECT_EQ(TitleOf(music, a), "One");
    EXPECT_EQ(CountTracks(list), 0);

    // Quick: new files come in, known ones are not read again; full: they are.
    ASSERT_TRUE(testsupport::MakeTone(a, 440, 0.3, -6.0, {"-metadata", "title=Uno"}));
    ASSERT_TRUE(testsupport::MakeTone(b, 660, 0.3, -6.0, {"-metadata", "title=Two"}));
    // a.ogg was rewritten with the title Uno, and b.ogg is new.
    EXPECT_EQ(model.RunCommand(Model::CMD_QuickUpdate, {rMusic}), Model::Outcome::Redraw);
    RunJobs();
    EXPECT_EQ(CountTracks(music), 2);
    // The quick update added Two but kept One, because a known file is not read again.
    EXPECT_EQ(TitleOf(music, a), "One");
    EXPECT_EQ(TitleOf(music, b), "Two");
    EXPECT_EQ(model.RunCommand(Model::CMD_Update, {rMusic}), Model::Outcome::Redraw);
    RunJobs();
    // The full update read a.ogg again.
    EXPECT_EQ(TitleOf(music, a), "Uno");

    // Both remove missing files.
    std::filesystem::remove(b);
    EXPECT_EQ(model.RunCommand(Model::CMD_QuickUpdate, {rMusic}), Model::Outcome::Redraw);
    RunJobs();
    EXPECT_EQ(CountTracks(music), 1);

    // The button refreshes every local folder quickly.
    ASSERT_TRUE(testsupport::MakeTone(b, 660, 0.3, -6.0, {"-metadata", "title=Again"}));
    // With no selection the button still updates the Music folder and picks up b.ogg again as a
    // new file.
    EXPECT_EQ(model.RunCommand(Model::IDC_UpdateLocal, {}), Model::Outcome::Redraw);
    RunJobs();
    EXPECT_EQ(TitleOf(music, b), "Again");
}

TEST_F(CollectionsDialogTest, RenameAsksForTheNameAndTellsTheTrackViews) {
    const int a = AddCollection("Old", "/media/a", 1);
    AddCollection("Other", "/media/b", 1);
    Model model(*api);
    ASSERT_TRUE(model.Load());
    const int row = model.FindRow(a);

    ui.newName = "New";
    // Reload tells the view to read the rows again.
    EXPECT_EQ(model.RunCommand(Model::CMD_Rename, {row}), Model::Outcome::Reload);
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_EQ(ui.prompts[0], "Rename|Please enter a new name|Old");
    CollectionRecord stored;
    ASSERT_TRUE(sql->GetCollectionRecord(a, stored));
    EXPECT_EQ(stored.name, "New");
    EXPECT_EQ(stored.location, "/media/a");
    // The model's row record is changed in place, and the track views learn of it through one
    // AMSG_TracksChanged.
    EXPECT_EQ(model.Row(row)->name, "New") << "the row's record took the name";
    EXPECT_EQ(messages.count[AMSG_TracksChanged], 1);

    // Two rows: nothing asked; cancelled: nothing changes, nothing announced.
    EXPECT_EQ(model.RunCommand(Model::CMD_Rename, {0, 1}), Model::Outcome::Nothing);
    ui.newName.clear();
    EXPECT_EQ(model.RunCommand(Model::CMD_Rename, {row}), Model::Outcome::Nothing);
    // The two-row call asked nothing, so only the cancelled prompt was added.
    EXPECT_EQ(ui.prompts.size(), 2u);
    EXPECT_EQ(messages.count[AMSG_TracksChanged], 1);

    // Renamed while an update runs: the update's end keeps the new name.
    ASSERT_TRUE(testsupport::MakeTone(media.file("x.ogg"), 440, 0.3));
    const int scanned = AddCollection("Scanned", media.path(), 1);
    ASSERT_TRUE(model.Load());
    // The collection is queued, so the rename below happens while the scan is pending or running.
    ASSERT_EQ(model.UpdateSelected({model.FindRow(scanned)}, true), 1);
    ui.newName = "Renamed";
    EXPECT_EQ(model.RunCommand(Model::CMD_Rename, {model.FindRow(scanned)}), Model::Outcome::Reload);
    RunJobs();
    ASSERT_TRUE(sql->GetCollectionRecord(scanned, stored));
    EXPECT_EQ(stored.name, "Renamed");
    // After the job ends, the record keeps the new name and carries a nonzero update date.
    EXPECT_FALSE(stored.dateUpdated.IsZero());
}

TEST_F(CollectionsDialogTest, RemoveTakesTheCollectionsWithTheirTracks) {
    const int a = AddCollection("A", "/media/a", 2);
    AddTrack(a, "/media/a/1.mp3", "1", 10, 10);
    AddTrack(a, "/media/a/2.mp3", "2", 10, 10);
    const int b = AddCollection("B", "/media/b", 1);
    AddTrack(b, "/media/b/3.mp3", "3", 10, 10);
    Model model(*api);
    ASSERT_TRUE(model.Load());

    // Reload follows removal; A's tracks go with it while B's stay.
    EXPECT_EQ(model.RunCommand(Model::CMD_Remove, {model.FindRow(a)}), Model::Outcome::Reload);
    CollectionRecord gone;
    EXPECT_FALSE(sql->GetCollectionRecord(a, gone));
    EXPECT_EQ(CountTracks(a), 0);
    EXPECT_EQ(CountTracks(b), 1);
    // One AMSG_CollectionsChanged is sent for the removal.
    EXPECT_EQ(messages.count[AMSG_CollectionsChanged], 1);
    ASSERT_TRUE(model.Load());
    EXPECT_EQ(model.RowCount(), 1);

    // A collection being updated stays until its job is done: the job would go on adding
    // tracks to a collection that no longer exists.
    ASSERT_TRUE(testsupport::MakeTone(media.file("x.ogg"), 440, 0.3));
    const int scanned = AddCollection("Scanned", media.path(), 1);
    ASSERT_TRUE(model.Load());
    ASSERT_EQ(model.UpdateSelected({model.FindRow(scanned)}, true), 1);
    // While its update is queued or running, removal returns 0 and logs Operation Failed once.
    EXPECT_EQ(model.RemoveSelected({model.FindRow(scanned)}), 0);
    EXPECT_EQ(UserMessages("Operation Failed"), 1);
    RunJobs();
    // The job finished and added the scanned track; only now does removal succeed and take the
    // track with it.
    EXPECT_EQ(CountTracks(scanned), 1);
    EXPECT_EQ(model.RemoveSelected({model.FindRow(scanned)}), 1);
    EXPECT_EQ(CountTracks(scanned), 0);
}

TEST_F(CollectionsDialogTest, ExportedVirtualTracksComeBackAsANewCollection) {
    const int road = AddCollection("Road", "/lists/road.xtc", 4);
    AddTrack(road, "/virtual/one.mp3", "One", 200, 3000);
    AddTrack(road, "/virtual/two.mp3", "Two", 100, 1000);
    Model model(*api);
    ASSERT_TRUE(model.Load());

    // Nothing selected: no file is asked for.
    EXPECT_FALSE(model.ExportVirtualTracks({}));
    EXPECT_EQ(ui.filesAsked, 0);

    const std::string file = media.file("Road Trip.xtc");
    ui.file = file;
    // Export answers Nothing because the rows do not change; it asks for a save file with the xtc
    // extension and this filter, and logs Success.
    EXPECT_EQ(model.RunCommand(Model::CMD_ExportVirtualTracks, {model.FindRow(road)}), Model::Outcome::Nothing);
    EXPECT_TRUE(ui.lastSave);
    EXPECT_EQ(ui.lastExtension, "xtc");
    EXPECT_EQ(ui.lastFilter, "Track Collection Files (*.xtc)|*.xtc|Xml Files (*.xml)|*.xml|All Files (*.*)|*.*||");
    EXPECT_EQ(LastUserMessage(), "Success");
    ASSERT_TRUE(std::filesystem::exists(file));

    // The collection is removed so that the import below can only come back as a new one.
    ASSERT_EQ(model.RemoveSelected({model.FindRow(road)}), 1);
    ASSERT_TRUE(model.Load());
    ASSERT_EQ(model.RowCount(), 0);

    // The import: a new virtual-tracks collection named by the file's title, at its full path.
    EXPECT_EQ(model.RunCommand(Model::CMD_ImportVirtualTracks, {}), Model::Outcome::Reload);
    EXPECT_FALSE(ui.lastSave);
    ASSERT_TRUE(model.Load());
    ASSERT_EQ(model.RowCount(), 1);
    const CollectionRecord& imported = *model.Row(0);
    EXPECT_EQ(imported.name, "Road Trip");
    // The collection is named after the file's title without its extension and located at its
    // canonical full path; its two tracks give 200 + 100 = 300 s.
    EXPECT_EQ(imported.location, std::filesystem::weakly_canonical(file).string());
    EXPECT_EQ(imported.type, CollectionManager::CT_VirtualTracks);
    EXPECT_EQ(imported.trackCount, 2);
    EXPECT_EQ(imported.sumDuration, 300);
    EXPECT_EQ(TitleOf(imported.ID, "/virtual/one.mp3"), "One");
    EXPECT_EQ(TitleOf(imported.ID, "/virtual/two.mp3"), "Two");

    // The same file again: the collection exists, nothing is added.
    EXPECT_EQ(model.RunCommand(Model::CMD_ImportVirtualTracks, {}), Model::Outcome::Nothing);
    // A damaged file: nothing at all.
    const std::string broken = media.file("broken.xtc");
    // The XML stops before its closing tags, so the whole import fails instead of keeping the
    // partly read record.
    ASSERT_TRUE(testsupport::WriteFile(broken, "<fulltrackcollection><fulltrackrecord><name>X</name>"));
    EXPECT_FALSE(model.ImportVirtualTracksFrom(broken));
    ASSERT_TRUE(model.Load());
    EXPECT_EQ(model.RowCount(), 1);
    EXPECT_EQ(CountTracks(imported.ID), 2);

    // A file that cannot be written: "Failure".
    EXPECT_FALSE(model.ExportVirtualTracksTo(imported.ID, media.file("no/such/folder/x.xtc")));
    EXPECT_EQ(LastUserMessage(), "Failure");
}

TEST_F(CollectionsDialogTest, DialogListsSummarisesAndFollowsTheBus) {
    // The receiver count before the dialog exists shows that the dialog joins the bus while open
    // and leaves it once destroyed.
    const size_t receivers = api->GetReceiverCount();
    const int a = AddCollection("A", "/media/a", 1);
    AddTrack(a, "/media/a/1.mp3", "1", 3600, 2048);
    const int b = AddCollection("B", "/media/b", 1);
    {
        CCollectionsDlg dlg(*api);
        EXPECT_EQ(api->GetReceiverCount(), receivers + 1);
        EXPECT_EQ(dlg.windowTitle(), "Collections");
        CCollectionsList& list = *dlg.GetList();
        EXPECT_EQ(list.RowCount(), 2);
        // The dialog's summary is the model's summary for an empty selection.
        EXPECT_EQ(dlg.SummaryText().toStdString(), dlg.Model().SummaryText({}));
        EXPECT_NE(dlg.SummaryText().indexOf("Collections:<b> 2</b>"), -1);

        dlg.show();
        dlg.resize(600, 300);
        // At 600 x 300 the list sits 8 px in from each side, 584 wide; the label below it is at y
        // 245 and the buttons are at y 267.
        EXPECT_EQ(list.geometry(), QRect(8, 8, 584, 229));
        EXPECT_EQ(dlg.findChild<QLabel*>("1057")->geometry(), QRect(8, 245, 584, 14));
        // Buttons are 150 wide with 8 px between them, at x 8, 166 and 324.
        const std::pair<int, int> buttons[] = {{Model::IDC_AddFiles, 8}, {Model::IDC_UpdateLocal, 166}, {Model::IDC_Exit, 324}};
        for (const auto& [control, x] : buttons) EXPECT_EQ(dlg.GetButton(control)->geometry(), QRect(x, 267, 150, 25));
        EXPECT_EQ(dlg.GetButton(Model::IDC_AddFiles)->text(), "Add Files");
        dlg.resize(100, 100);
        EXPECT_EQ(dlg.width(), 500) << "never narrower than 500";

        // Seven colours by name; the list ends after them.
        const char* names[] = {"Bk", "Text", "TextBk", "TextAlt", "TextAltBk", "TextSel", "TextSelBk"};
        for (int i = 0; i < 7; ++i) EXPECT_STREQ(list.GetCtrlColorName(i), names[i]);
        // Index 7 is past the seven colours: it has no name, setting it is ignored and reading it
        // returns 0.
        EXPECT_EQ(list.GetCtrlColorName(7), nullptr);
        list.SetCtrlColor(CCollectionsList::COL_TextAltBk, 0x123456);
        EXPECT_EQ(list.GetCtrlColor(CCollectionsList::COL_TextAltBk), 0x123456u);
        list.SetCtrlColor(7, 0x123456);
        EXPECT_EQ(list.GetCtrlColor(7), 0u);

        // A click selects: the summary follows.
        list.SetSelectedRows({dlg.Model().FindRow(b)});
        // With B alone selected the summary shows one collection and no tracks.
        EXPECT_NE(dlg.SummaryText().indexOf("Collections:<b> 1</b> | Tracks:<b> 0</b>"), -1);

        // The collections changed elsewhere: the list is read again, the selection kept.
        const int c = AddCollection("C", "/media/c", 1);
        api->SendMessage(AMSG_CollectionsChanged, 0, 0);
        EXPECT_EQ(list.RowCount(), 3);
        ASSERT_EQ(list.SelectedRows().size(), 1u);
        // The selection is kept by collection: after the reload, the selected row still holds B.
        EXPECT_EQ(dlg.Model().Row(list.SelectedRows()[0])->ID, b);
        api->SendMessage(AMSG_TracksChanged, 0, 0);  // not the dialog's concern
        EXPECT_EQ(list.RowCount(), 3);

        // A right click on a row outside the selection selects it first.
        QObject::disconnect(&list, &CCollectionsList::contextMenuRequested, &dlg, nullptr);
        int menuRow = -2;
        QObject::connect(&list, &CCollectionsList::contextMenuRequested, [&menuRow](int row, const QPoint&) { menuRow = row; });
        const int rowC = dlg.Model().FindRow(c);
        const QPoint at = list.visualRect(list.model()->index(rowC, 0)).center();
        // A mouse context-menu event at the centre of C's first cell, sent to the viewport, where
        // the list receives mouse input.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &click);
        EXPECT_EQ(menuRow, rowC);
        EXPECT_EQ(list.SelectedRows(), std::vector<int>{rowC});

        // "Add Files": the chosen folder becomes a collection and shows at once.
        ASSERT_TRUE(testsupport::MakeTone(media.file("n.ogg"), 440, 0.3));
        ui.folder = media.path();
        // The new folder's row shows before its scan runs; after the scan, the selection is still
        // C's row.
        dlg.GetButton(Model::IDC_AddFiles)->click();
        EXPECT_EQ(list.RowCount(), 4);
        RunJobs();
        EXPECT_EQ(list.SelectedRows(), std::vector<int>{rowC});

        // Saves a picture of the dialog only when the environment names a folder for it.
        if (const char* dir = getenv("HARMORIA_UI_SNAPSHOT_DIR")) {
            dlg.resize(640, 360);
            dlg.grab().save(QString(dir) + "/collections-dialog.png");
        }

        dlg.GetButton(Model::IDC_Exit)->click();
        // Exit accepts the dialog and hides it.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(api->GetReceiverCount(), receivers) << "closed: off the bus";

    // The entry point shows it modally until it is closed.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    // Show returns true after that close.
    EXPECT_TRUE(CCollectionsDlg::Show(nullptr));
}
