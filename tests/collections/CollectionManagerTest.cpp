/*
 * Exercises CollectionManager against a real library database: adding folders, updates and
 * removals, imports, drive types, volume serials and the startup refresh. A Library fixture gives
 * a music folder, a database and a message bus whose receiver counts the messages sent; jobs run
 * in the background, Library::WaitIdle waits for them, and Harvest keeps each finished job's
 * counters for later checks. FakeVolumes replaces the drive lookup, so tests choose the drive
 * type, serial and audio CD answer. Several tests rely on the order add, wait idle, change files,
 * update, wait idle, and on a job staying unfinished until the manager collects it.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>

#include "collections/CollectionTestSupport.h"
#include "core/AppMessages.h"
#include "library/TracksFilter.h"
#include "platform/volumes/VolumeInfo.h"
#include "support/FileSizeLimit.h"

#include <cstring>

namespace fs = std::filesystem;
using colltest::Library;
using colltest::LogCapture;

namespace {

// Media files whose tags are read for real: two tagged files, a module and a text.
void MakeFourFiles(const std::string& folder) {
    // Two of the four files get real tags; the text file is not media, and the module is bytes of
    // 'x'.
    ASSERT_TRUE(colltest::MakeTaggedFile(folder + "/a.mp3", "Alpha", "Artist A", "Album A"));
    ASSERT_TRUE(colltest::MakeTaggedFile(folder + "/c.flac", "Gamma", "Artist C", "Album C"));
    testsupport::WriteFile(folder + "/b.txt", "not media");
    testsupport::WriteFile(folder + "/d.xm", std::string(4096, 'x'));
}


// Keeps the harvested jobs so a test can read their counters.
struct Harvest {
    // The listener copies each finished job's status and counters, because the job object is not
    // kept afterwards.
    explicit Harvest(CollectionManager& m) {
        m.SetJobFinishedListener([this](const CollectionUpdateJob& job) {
            jobs.push_back({job.GetStatus(), job.GetFiles(), job.GetMediaFiles(), job.GetAdded(), job.GetUpdated(),
                            job.GetRemoved(), job.GetFailed(), job.RemovalSkipped()});
        });
    }
    struct Counts {
        int state, files, mediaFiles, added, updated, removed, failed;
        bool removalSkipped;
    };
    std::vector<Counts> jobs;
};

// Searches every collection for an exact location match and copies the record out.
bool FindCollection(SQLManager& sql, const std::string& path, CollectionRecord& rec) {
    CollectionRecordCollection all;
    TracksFilter none;
    sql.GetCollectionGroups(all, none, false);
    for (auto& c : all)
        if (c->location == path) {
            rec = *c;
            return true;
        }
    return false;
}

// Puts one.mp3 and two.ogg in the library's music folder and adds the folder as a collection.
void AddTwoFileCollection(Library& lib, CollectionManager& manager, CollectionRecord& rec) {
    // The 2048-byte files are not real audio; only their paths and presence matter here.
    testsupport::WriteFile(lib.music + "/one.mp3", std::string(2048, 'x'));
    testsupport::WriteFile(lib.music + "/two.ogg", std::string(2048, 'x'));
    ASSERT_TRUE(manager.AddCollection(lib.music, lib.music));
    ASSERT_TRUE(Library::WaitIdle(manager));
    ASSERT_TRUE(FindCollection(lib.sql, lib.music, rec));
}

}  // namespace

TEST(CollectionManager, AddingAFolderScansItOnceAndAnnouncesIt) {
    Library lib;
    MakeFourFiles(lib.music);
    CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig());
    Harvest harvest(manager);

    ASSERT_TRUE(manager.AddCollection(lib.music, lib.music));
    // Announced at once, before the job has finished.
    EXPECT_EQ(lib.receiver.Count(AMSG_CollectionsChanged), 1);
    EXPECT_TRUE(manager.IsUpdating());
    CollectionRecord rec;
    ASSERT_TRUE(FindCollection(lib.sql, lib.music, rec));
    EXPECT_EQ(rec.type, CollectionManager::CT_LocalFolder);
    EXPECT_EQ(rec.name, lib.music);
    EXPECT_TRUE(manager.IsCollectionUpdating(rec.ID));

    ASSERT_TRUE(Library::WaitIdle(manager));
    ASSERT_EQ(harvest.jobs.size(), 1u);
    const auto& j = harvest.jobs[0];
    EXPECT_EQ(j.state, CollectionUpdateJob::JS_Done);
    EXPECT_EQ(j.files, 4);
    // Four files walked, three of them media, since the text file is skipped.
    EXPECT_EQ(j.mediaFiles, 3);
    EXPECT_EQ(j.added, 3);
    EXPECT_EQ(j.failed, 0);
    EXPECT_EQ(lib.receiver.Count(AMSG_CollectionsChanged), 2);
    EXPECT_EQ(lib.receiver.Count(AMSG_TracksChanged), 1);
    EXPECT_FALSE(manager.IsUpdating());
    EXPECT_EQ(lib.TrackCount(rec.ID), 3);

    // The module counts as media because the whole path decides ("d.xm" alone is too short).
    bool sawModule = false;
    for (const TrackRecord& t : lib.Tracks(rec.ID)) {
        if (t.location == lib.music + "/d.xm") {
            sawModule = true;
            EXPECT_EQ(t.type, 8);
        }
        if (t.location == lib.music + "/a.mp3") {
            EXPECT_EQ(t.name, "Alpha");
        }
    }
    EXPECT_TRUE(sawModule);
    auto log = lib.UserLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Adding: " + lib.music + "/a.mp3"), log.end());

    // The same folder again is refused by the library (shown as "Collection already exists").
    EXPECT_FALSE(manager.AddCollection(lib.music, lib.music));
    EXPECT_FALSE(manager.AddCollection(lib.music + "/", lib.music + "/"));
    EXPECT_FALSE(manager.AddCollection(lib.home.path() + "/missing", "x"));
}

// A refused folder says why: a missing folder, one known already, and a library that
// cannot be written (a full disk) are three different answers, not one "already exists".
TEST(CollectionManager, RefusedFolderSaysWhy) {
    Library lib;
    CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig());
    std::string error;
    EXPECT_FALSE(manager.AddCollection(lib.music + "/gone", "Gone", &error));
    EXPECT_EQ(error, "The folder '" + lib.music + "/gone' does not exist.");

    const std::string db = lib.sql.GetDatabasePath();
    const std::string report = lib.home.path() + "/report.txt";
    // The child process opens its own SQLManager on the same database; codes 10, 11 and 12 tell
    // which step failed, and the report file carries the error text back.
    int code = testsupport::FileSizeLimit::InChild(RLIM_INFINITY, [&] {
        SQLManager sql;
        if (!sql.Init(db)) return 10;
        VectorTransmitter bus;
        CollectionManager child(&sql, &bus, lib.MakeConfig());
        std::string why;
        {
            // A one-byte file size limit makes the database write fail with EFBIG; the scope ends
            // before the report is written.
            testsupport::FileSizeLimit full(1);
            if (child.AddCollection(lib.music, "Music", &why)) return 11;
        }
        return testsupport::WriteFile(report, why) ? 0 : 12;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(testsupport::ReadFile(report),
              "The folder '" + lib.music + "' could not be added: " + strerror(EFBIG) + ".");

    ASSERT_TRUE(manager.AddCollection(lib.music, "Music"));
    ASSERT_TRUE(Library::WaitIdle(manager));
    EXPECT_FALSE(manager.AddCollection(lib.music, "Music", &error));
    EXPECT_EQ(error, "Collection already exists");
}

TEST(CollectionManager, SecondUpdateBeforeTheFirstIsCollectedIsRefused) {
    Library lib;
    testsupport::WriteFile(lib.music + "/tiny.txt", "x");
    CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig());
    Harvest harvest(manager);
    ASSERT_TRUE(manager.AddCollection(lib.music, "Music"));
    CollectionRecord rec;
    ASSERT_TRUE(FindCollection(lib.sql, lib.music, rec));
    EXPECT_EQ(rec.name, "Music");
    // The first job is still held by the manager, so a second update of the same collection is
    // refused.
    EXPECT_FALSE(manager.UpdateCollection(rec, true, true, true));
    // Still refused after the job ended, until the poll has collected it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(manager.UpdateCollection(rec, true, true, true));
    ASSERT_TRUE(Library::WaitIdle(manager));
    ASSERT_EQ(harvest.jobs.size(), 1u);
    // Nothing changed: the collections changed, the tracks did not.
    EXPECT_EQ(lib.receiver.Count(AMSG_CollectionsChanged), 2);
    // The folder holds no media, so no tracks message is sent.
    EXPECT_EQ(lib.receiver.Count(AMSG_TracksChanged), 0);
    EXPECT_TRUE(manager.UpdateCollection(rec, true, true, true));
    ASSERT_TRUE(Library::WaitIdle(manager));
    EXPECT_EQ(harvest.jobs.size(), 2u);
}

TEST(CollectionManager, DeletedFileIsRemovedAndLogged) {
    Library lib;
    MakeFourFiles(lib.music);
    CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig());
    Harvest harvest(manager);
    ASSERT_TRUE(manager.AddCollection(lib.music, lib.music));
    ASSERT_TRUE(Library::WaitIdle(manager));
    CollectionRecord rec;
    ASSERT_TRUE(FindCollection(lib.sql, lib.music, rec));
    fs::remove(lib.music + "/c.flac");
    int tracksChanged = lib.receiver.Count(AMSG_TracksChanged);
    ASSERT_TRUE(manager.UpdateCollection(rec, true, false, true));
    ASSERT_TRUE(Library::WaitIdle(manager));
    ASSERT_EQ(harvest.jobs.size(), 2u);
    // Only the deleted file is removed and nothing is added; one tracks message follows.
    EXPECT_EQ(harvest.jobs[1].removed, 1);
    EXPECT_EQ(harvest.jobs[1].added, 0);
    EXPECT_EQ(lib.TrackCount(rec.ID), 2);
    EXPECT_EQ(lib.receiver.Count(AMSG_TracksChanged), tracksChanged + 1);
    auto log = lib.UserLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Remove: " + lib.music + "/c.flac"), log.end());
}

TEST(CollectionManager, RefreshUpdatesLocalFoldersOnly) {
    Library lib;
    testsupport::WriteFile(lib.music + "/x.txt", "x");
    CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig());
    Harvest harvest(manager);
    ASSERT_TRUE(manager.AddCollection(lib.music, lib.music));
    ASSERT_TRUE(Library::WaitIdle(manager));
    CollectionRecord virt;
    virt.name = "imported";
    virt.location = lib.home.path() + "/list.xtc";
    virt.type = CollectionManager::CT_VirtualTracks;
    // The imported list is added straight to the database, bypassing the manager.
    ASSERT_TRUE(lib.sql.AddCollectionRecord(virt));
    ASSERT_TRUE(manager.RefreshLocalCollections(true, false, true));
    EXPECT_TRUE(manager.IsUpdating());
    ASSERT_TRUE(Library::WaitIdle(manager));
    // One job from the add and one from the refresh.
    EXPECT_EQ(harvest.jobs.size(), 2u);  // the folder twice, never the imported list
}

TEST(CollectionManager, ImportsTrackRecordsAsVirtualTracks) {
    Library lib;
    CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig());
    CollectionRecord virt;
    virt.name = "from elsewhere";
    virt.location = lib.home.path() + "/list.xtc";
    virt.type = CollectionManager::CT_VirtualTracks;
    ASSERT_TRUE(lib.sql.AddCollectionRecord(virt));

    FullTrackRecordCollection records;
    for (int i = 1; i <= 3; ++i) {
        auto r = std::make_shared<FullTrackRecord>();
        r->track.name = "Song " + std::to_string(i);
        r->track.location = "/other/computer/song" + std::to_string(i) + ".mp3";
        r->track.duration = 100 + i;
        r->track.bitrate = 192;
        r->track.trackNo = i;
        r->track.year = 1999;
        r->track.rating = 150;
        r->artist.name = "Remote Artist";
        r->album.name = "Remote Album";
        r->genre.name = "Jazz";
        records.push_back(r);
    }
    // A record without a location cannot be added; it is skipped and logged, and the call still
    // returns true for the other three.
    records.push_back(std::make_shared<FullTrackRecord>());  // no location: refused, skipped
    LogCapture capture;
    EXPECT_TRUE(manager.ImportFullTrackRecordCollection(virt.ID, records));
    EXPECT_EQ(lib.receiver.Count(AMSG_CollectionsChanged), 1);
    EXPECT_TRUE(capture.Contains("CollectionManager::ImportFulltrackRecordCollection. Cannot add track"));
    auto tracks = lib.Tracks(virt.ID);
    ASSERT_EQ(tracks.size(), 3u);
    for (const TrackRecord& t : tracks) {
        // Type 1 follows from the .mp3 locations.
        EXPECT_EQ(t.type, 1);
        EXPECT_EQ(t.rating, 150);
        EXPECT_EQ(t.bitrate, 192);
        EXPECT_EQ(t.year, 1999);
        EXPECT_GT(t.duration, 100);
    }
    // Nothing added: no message, false.
    FullTrackRecordCollection none;
    // An empty import adds nothing, returns false and sends no message.
    EXPECT_FALSE(manager.ImportFullTrackRecordCollection(virt.ID, none));
    EXPECT_EQ(lib.receiver.Count(AMSG_CollectionsChanged), 1);
}

namespace {
class FakeVolumes : public VolumeInfo {
public:
    DriveType type = DriveFixed;
    uint32_t serial = 1234;
    bool audioCd = false;
    // Only absolute paths are found, all on the root mount with the type the test set.
    bool FindVolume(const std::string& path, Volume& out) const override {
        if (path.empty() || path[0] != '/') return false;
        out.mountPoint = "/";
        out.type = type;
        return true;
    }
    uint32_t GetSerial(const std::string&) const override { return serial; }
    bool HasAudioCd(const Volume&) const override { return audioCd; }
};
}  // namespace

TEST(CollectionManager, CollectionTypeFollowsTheDrive) {
    auto volumes = std::make_shared<FakeVolumes>();
    // No database or bus is given: only type, serial and label lookups are made.
    CollectionManager manager(nullptr, nullptr, CollectionManager::Config(), volumes);
    struct Case {
        VolumeInfo::DriveType drive;
        bool audioCd;
        int type;
    } cases[] = {
        {VolumeInfo::DriveFixed, false, 1},     {VolumeInfo::DriveRemote, false, 3},
        {VolumeInfo::DriveRemovable, false, 5}, {VolumeInfo::DriveOptical, false, 2},
        {VolumeInfo::DriveOptical, true, 6},    {VolumeInfo::DriveUnsupported, false, 0},
    };
    LogCapture capture;
    for (const Case& c : cases) {
        volumes->type = c.drive;
        volumes->audioCd = c.audioCd;
        EXPECT_EQ(manager.GetPathNameCollectionType("/media/x"), c.type) << c.drive;
    }
    EXPECT_TRUE(capture.Contains("CollectionManager::GetPathNameCollectionType. Unsupported Drive Type: '/media/x'"));
    volumes->type = VolumeInfo::DriveUnsupported;
    // A path starting with two slashes is typed as a share without asking the drive, which is set
    // to unsupported here.
    EXPECT_EQ(manager.GetPathNameCollectionType("//server/share"), 3);  // a share, without asking the drive
    // A relative path finds no volume, so its type is 0.
    EXPECT_EQ(manager.GetPathNameCollectionType("relative"), 0);
    EXPECT_EQ(manager.GetVolumeSerial("/x"), 1234);
    EXPECT_STREQ(CollectionManager::GetCollectionTypeLabel(4), "Virtual tracks");
    EXPECT_STREQ(CollectionManager::GetCollectionTypeLabel(7), "[Unknown]");
}

TEST(CollectionManager, UnreachableRootKeepsItsTracks) {
    // A drive that is not mounted leaves an empty mount folder, or no folder at all; a
    // different disk mounted in its place has another serial. None of them may wipe
    // the collection's tracks (ratings, history links, stored texts).
    enum Way { Emptied, Missing, OtherVolume };
    for (Way way : {Emptied, Missing, OtherVolume}) {
        SCOPED_TRACE(way);
        Library lib;
        auto volumes = std::make_shared<FakeVolumes>();
        CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig(), volumes);
        Harvest harvest(manager);
        CollectionRecord rec;
        ASSERT_NO_FATAL_FAILURE(AddTwoFileCollection(lib, manager, rec));
        ASSERT_EQ(lib.TrackCount(rec.ID), 2);
        // The serial reported at add time is stored in the collection record.
        EXPECT_EQ(rec.serial, 1234);

        std::string moved = lib.home.path() + "/moved";
        if (way == Emptied) {
            fs::create_directories(moved);
            for (const char* f : {"one.mp3", "two.ogg"}) fs::rename(lib.music + "/" + f, moved + "/" + f);
        } else if (way == Missing) {
            fs::rename(lib.music, moved);
        } else {
            // Another disk in its place: none of the collection's files are there.
            volumes->serial = 99;
            fs::remove(lib.music + "/one.mp3");
            fs::remove(lib.music + "/two.ogg");
            testsupport::WriteFile(lib.music + "/other.mp3", std::string(2048, 'x'));
        }
        LogCapture capture;
        ASSERT_TRUE(manager.UpdateCollection(rec, false, false, true));
        ASSERT_TRUE(Library::WaitIdle(manager));
        ASSERT_EQ(harvest.jobs.size(), 2u);
        // In every case the job flags the removal as skipped, removes nothing and keeps both
        // tracks.
        EXPECT_TRUE(harvest.jobs[1].removalSkipped);
        EXPECT_EQ(harvest.jobs[1].removed, 0);
        EXPECT_EQ(lib.TrackCount(rec.ID), 2);
        EXPECT_TRUE(capture.Contains("CollectionUpdateJob::RemoveMissing. Skipped for '" + lib.music + "'"));
        // The user is told, not only the debug log.
        auto log = lib.UserLog();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
            return l.rfind("Missing tracks of '" + lib.music + "' were not removed: ", 0) == 0;
        }));
    }
}

// A file system whose id changed (a new boot, a restore) still holds the collection's
// files: the new id is kept and deleted files are removed again.
TEST(CollectionManager, ChangedVolumeSerialIsRefreshedWhenTheRootHoldsTheFiles) {
    Library lib;
    auto volumes = std::make_shared<FakeVolumes>();
    CollectionManager manager(&lib.sql, &lib.bus, lib.MakeConfig(), volumes);
    Harvest harvest(manager);
    CollectionRecord rec;
    ASSERT_NO_FATAL_FAILURE(AddTwoFileCollection(lib, manager, rec));
    ASSERT_EQ(rec.serial, 1234);

    volumes->serial = 99;
    fs::remove(lib.music + "/one.mp3");
    // The serial no longer matches, but two.ogg is still in the root, so the files are treated as
    // there.
    ASSERT_TRUE(manager.UpdateCollection(rec, false, false, true));
    ASSERT_TRUE(Library::WaitIdle(manager));
    ASSERT_EQ(harvest.jobs.size(), 2u);
    EXPECT_FALSE(harvest.jobs[1].removalSkipped);
    EXPECT_EQ(harvest.jobs[1].removed, 1);
    EXPECT_EQ(lib.TrackCount(rec.ID), 1);
    CollectionRecord stored;
    ASSERT_TRUE(lib.sql.GetCollectionRecord(rec.ID, stored));
    // The new serial replaces the stored one.
    EXPECT_EQ(stored.serial, 99);
}

TEST(CollectionManager, StartupRefreshRunsOnceWhenTheSettingIsOn) {
    Library lib;
    testsupport::WriteFile(lib.music + "/one.mp3", std::string(2048, 'x'));
    int autoUpdate = 0;
    auto config = lib.MakeConfig();
    config.autoUpdate = [&autoUpdate] { return autoUpdate; };
    // A zero delay lets the next Poll start the refresh.
    config.activationDelay = [] { return 0; };
    CollectionManager manager(&lib.sql, &lib.bus, config);
    Harvest harvest(manager);
    ASSERT_TRUE(manager.AddCollection(lib.music, lib.music));
    ASSERT_TRUE(Library::WaitIdle(manager));
    // With the setting at 0 nothing is armed.
    EXPECT_FALSE(manager.ArmStartupRefresh());  // setting off

    autoUpdate = 30;
    ASSERT_TRUE(manager.ArmStartupRefresh());
    autoUpdate = 0;  // switched off before the delay ran out: nothing happens
    // The setting is read again when Poll runs, so switching it off cancels the armed refresh.
    manager.Poll();
    EXPECT_FALSE(manager.IsUpdating());

    autoUpdate = 30;
    ASSERT_TRUE(manager.ArmStartupRefresh());
    manager.Poll();
    EXPECT_TRUE(manager.IsUpdating());
    ASSERT_TRUE(Library::WaitIdle(manager));
    // Polling after the refresh finished does not start it again.
    manager.Poll();
    EXPECT_FALSE(manager.IsUpdating());  // once only
    // One job from the add and one from the startup refresh.
    EXPECT_EQ(harvest.jobs.size(), 2u);
}
