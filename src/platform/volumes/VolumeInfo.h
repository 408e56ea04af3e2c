#pragma once
// What the program needs to know about the volume that holds a path: which kind of
// drive it is (fixed, network, removable, optical), its serial number, and whether
// it is mounted at all. The Linux implementation reads /proc/self/mountinfo, statfs()
// and /sys/class/block; tests inject their own mount table and sysfs folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VolumeInfo {
public:
    enum DriveType {
        DriveUnsupported = 0,  // pseudo file systems (proc, sysfs...) and unknown paths
        DriveFixed = 1,
        DriveRemote = 2,
        DriveRemovable = 3,
        DriveOptical = 4,
    };

    struct Volume {
        std::string mountPoint;  // e.g. "/media/user/USB STICK"
        std::string root;        // part of the file system mounted there (bind mounts)
        std::string fsType;      // e.g. "ext4", "nfs4", "vfat"
        std::string source;      // e.g. "/dev/sdb1", "server:/music"
        unsigned major = 0;
        unsigned minor = 0;
        DriveType type = DriveUnsupported;
    };

    virtual ~VolumeInfo() = default;

    // The mount that holds the path (the deepest mount point above it). False when no
    // mount covers it, which on Linux only happens for relative or empty paths.
    virtual bool FindVolume(const std::string& path, Volume& out) const = 0;
    // A 32-bit serial of the file system holding the path (from its file-system id);
    // 0 when unknown (the path doesn't exist, or the file system gives no id).
    virtual uint32_t GetSerial(const std::string& path) const = 0;
    // Whether the optical drive of that volume holds a disc with audio tracks.
    virtual bool HasAudioCd(const Volume& volume) const;

    // The system's volume information (shared, created on first use).
    static std::shared_ptr<VolumeInfo> System();
};

// Linux implementation. Both sources can be injected: a mountinfo text (instead of
// /proc/self/mountinfo, read afresh at every call) and a sysfs root (instead of "/sys").
class LinuxVolumeInfo : public VolumeInfo {
public:
    LinuxVolumeInfo();
    LinuxVolumeInfo(std::string mountInfoText, std::string sysRoot);

    bool FindVolume(const std::string& path, Volume& out) const override;
    uint32_t GetSerial(const std::string& path) const override;

    // Parses a mountinfo text into volumes, in table order, with their drive types.
    std::vector<Volume> ParseMountInfo(const std::string& text) const;
    // The drive type of one mount: file-system type, block device, removable flag.
    DriveType ClassifyMount(const Volume& v) const;

private:
    std::string MountInfoText() const;
    bool IsRemovableDevice(const Volume& v) const;

    bool m_injected = false;
    std::string m_mountInfo;
    std::string m_sysRoot = "/sys";
};
