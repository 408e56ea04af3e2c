/*
 * Checks how LinuxVolumeInfo maps a path to the mount that holds it and to a drive type. It works
 * from a mount table given as text and a fake sysfs tree built under a temporary folder. The
 * fixture rebuilds that tree for each test so removable flags can be reached through class/block,
 * and each test builds its own LinuxVolumeInfo from the table. The last test runs against the real
 * system through VolumeInfo::System.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/volumes/VolumeInfo.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
// A mount table as the kernel writes it, covering each kind of drive.
const char* kMountInfo =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 27 8:17 / /media/user/USB\\040STICK rw,nosuid shared:40 - vfat /dev/sdb1 rw,uid=1000\n"
    "41 27 8:32 / /media/user/DISK rw shared:41 - exfat /dev/sdc rw\n"
    "42 27 0:50 / /mnt/share rw,relatime shared:50 - nfs4 server:/music rw,vers=4.2\n"
    "43 27 0:51 / /mnt/smb rw - cifs //nas/music rw\n"
    "44 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "45 27 0:52 / /home/user/Music rw - tmpfs tmpfs rw\n"
    "46 45 8:1 /srv/music /home/user/Music/bind rw - ext4 /dev/sda1 rw\n"
    "47 27 8:48 / /media/user/SDCARD rw - ext4 /dev/mmcblk0p1 rw\n";

class VolumeInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // sysfs: sdb is a removable disk whose partition sdb1 lives inside it; sdc is a
        // fixed USB disk; mmcblk0 is removable and its partition is a link as in sysfs.
        std::string sys = dir.path() + "/sys";
        // sdb1 is a folder nested inside sdb, and only sdb carries a removable flag, yet the
        // table's /dev/sdb1 mount is expected to be removable; sdc is a whole disk with no
        // partition level.
        fs::create_directories(sys + "/devices/sdb/sdb1");
        testsupport::WriteFile(sys + "/devices/sdb/removable", "1\n");
        testsupport::WriteFile(sys + "/devices/sdb/sdb1/partition", "1\n");
        fs::create_directories(sys + "/devices/sdc");
        testsupport::WriteFile(sys + "/devices/sdc/removable", "0\n");
        fs::create_directories(sys + "/devices/mmcblk0/mmcblk0p1");
        testsupport::WriteFile(sys + "/devices/mmcblk0/removable", "1\n");
        testsupport::WriteFile(sys + "/devices/mmcblk0/mmcblk0p1/partition", "1\n");
        fs::create_directories(sys + "/class/block");
        // The relative targets resolve from sys/class/block, two levels up to sys, so the links
        // point into the devices tree just built.
        fs::create_directory_symlink("../../devices/sdb/sdb1", sys + "/class/block/sdb1");
        fs::create_directory_symlink("../../devices/sdc", sys + "/class/block/sdc");
        fs::create_directory_symlink("../../devices/mmcblk0/mmcblk0p1", sys + "/class/block/mmcblk0p1");
    }
    testsupport::TempDir dir;
};
}  // namespace

TEST_F(VolumeInfoTest, ClassifiesEachKindOfMount) {
    // Passing the sysfs root makes classification read the fake tree rather than the machine's
    // own.
    LinuxVolumeInfo info(kMountInfo, dir.path() + "/sys");
    // Each case pairs a path with the mount expected to hold it. The \040 in the table must come
    // back as a space. The bind mount at /home/user/Music/bind must beat the tmpfs at
    // /home/user/Music. "Musicals" must not match "Music". A trailing slash still finds its mount.
    struct Case {
        const char* path;
        const char* mountPoint;
        VolumeInfo::DriveType type;
    } cases[] = {
        {"/home/user/music", "/", VolumeInfo::DriveFixed},
        {"/media/user/USB STICK/albums", "/media/user/USB STICK", VolumeInfo::DriveRemovable},
        {"/media/user/DISK", "/media/user/DISK", VolumeInfo::DriveFixed},
        {"/mnt/share/a/b", "/mnt/share", VolumeInfo::DriveRemote},
        {"/mnt/smb", "/mnt/smb", VolumeInfo::DriveRemote},
        {"/media/cdrom/x", "/media/cdrom", VolumeInfo::DriveOptical},
        {"/home/user/Music/bind/x", "/home/user/Music/bind", VolumeInfo::DriveFixed},
        {"/home/user/Musicals", "/", VolumeInfo::DriveFixed},  // a prefix is not a parent
        {"/proc/self", "/proc", VolumeInfo::DriveUnsupported},
        {"/media/user/SDCARD/", "/media/user/SDCARD", VolumeInfo::DriveRemovable},
    };
    for (const Case& c : cases) {
        VolumeInfo::Volume v;
        // ASSERT ends the test at the first path with no volume, so the checks below never read an
        // unfilled Volume.
        ASSERT_TRUE(info.FindVolume(c.path, v)) << c.path;
        EXPECT_EQ(v.mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(v.type, c.type) << c.path;
    }
    VolumeInfo::Volume v;
    // Relative and empty paths find no volume.
    EXPECT_FALSE(info.FindVolume("relative/path", v));
    EXPECT_FALSE(info.FindVolume("", v));
}

TEST_F(VolumeInfoTest, LaterMountOnTheSamePointWins) {
    // The added line mounts ext4 on /mnt/share after the nfs4 entry, so the later line must
    // replace the earlier one for that point.
    std::string table = std::string(kMountInfo) + "60 27 0:70 / /mnt/share rw - ext4 /dev/sdd1 rw\n";
    LinuxVolumeInfo info(table, dir.path() + "/sys");
    VolumeInfo::Volume v;
    ASSERT_TRUE(info.FindVolume("/mnt/share/x", v));
    EXPECT_EQ(v.fsType, "ext4");
    EXPECT_EQ(v.type, VolumeInfo::DriveFixed);
}

TEST(VolumeInfoSystem, SerialOfARealFolderIsStableAndMissingIsZero) {
    testsupport::TempDir dir;
    auto sys = VolumeInfo::System();
    VolumeInfo::Volume v;
    // A fresh temporary folder must lie on some real mount; the serial must come out the same on
    // both calls, and a path that does not exist gives 0.
    ASSERT_TRUE(sys->FindVolume(dir.path(), v));
    EXPECT_EQ(sys->GetSerial(dir.path()), sys->GetSerial(dir.path()));
    EXPECT_EQ(sys->GetSerial(dir.path() + "/missing/folder"), 0u);
}
