/*
 * Finds which mount holds a path and classifies its drive on Linux. FindVolume normalizes the path
 * and reads the mount table, either the injected text or /proc/self/mountinfo read anew each call.
 * ParseMountInfo turns each line into a Volume, and ClassifyMount sets its type from the
 * file-system type, then the device name, then the sysfs removable flag. The deepest covering
 * mount point wins. With an injected table, paths are only normalized lexically and device links
 * are not resolved, but sysfs is still read under the injected root.
 */
#include "platform/volumes/VolumeInfo.h"

#include "platform/cdio/CdioDisc.h"

#include <sys/statfs.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Mount points in mountinfo escape blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by exactly three octal digits is decoded; "\040" becomes a
        // space (4*8+0 = 32), and any other backslash is kept as it is.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool IsOneOf(const std::string& v, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (v == s) return true;
    return false;
}

bool IsNetworkFs(const std::string& t) {
    return IsOneOf(t, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                       "lustre", "gfs2", "ocfs2", "sshfs", "fuse.sshfs", "fuse.rclone", "davfs", "fuse.davfs2",
                       "fuse.s3fs", "fuse.glusterfs", "fuse.ceph"});
}

bool IsPseudoFs(const std::string& t) {
    return IsOneOf(t, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "debugfs", "tracefs",
                       "securityfs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl",
                       "binfmt_misc", "autofs", "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs"});
}

std::string ReadSmallFile(const std::string& path) {
    // Only the first line is returned, without its newline, so a sysfs flag reads as "1"; an
    // unreadable file gives an empty string.
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    return s;
}

// Whether the path lies at or below the mount point.
bool Covers(const std::string& mountPoint, const std::string& path) {
    // The root covers every absolute path. For any other mount point the next character must be a
    // slash, so "/media/a" covers "/media/a/x" but not "/media/ab".
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

std::string NormalizePath(const std::string& path) {
    char buf[PATH_MAX];
    // realpath resolves symlinks and ".." for existing paths, so a path reached through a link is
    // matched against the mount of its target.
    if (realpath(path.c_str(), buf)) return buf;
    // A path that doesn't exist (yet): take it as written, tidied.
    std::string s = fs::path(path).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

bool VolumeInfo::HasAudioCd(const Volume& volume) const {
    // A mounted disc with an audio session too (an enhanced CD) is still an audio CD.
    auto disc = CdioDisc::Open(volume.source);
    if (!disc) return false;
    // Tracks run from FirstTrack to FirstTrack + TrackCount - 1, and one audio track is enough.
    for (int t = disc->FirstTrack(); t < disc->FirstTrack() + disc->TrackCount(); ++t)
        if (disc->IsAudio(t)) return true;
    return false;
}

std::shared_ptr<VolumeInfo> VolumeInfo::System() {
    // A function-local static is built once, on the first call, and every caller shares that one
    // LinuxVolumeInfo.
    static std::shared_ptr<VolumeInfo> instance = std::make_shared<LinuxVolumeInfo>();
    return instance;
}

LinuxVolumeInfo::LinuxVolumeInfo() = default;

LinuxVolumeInfo::LinuxVolumeInfo(std::string mountInfoText, std::string sysRoot)
    : m_injected(true), m_mountInfo(std::move(mountInfoText)), m_sysRoot(std::move(sysRoot)) {}

std::string LinuxVolumeInfo::MountInfoText() const {
    // Injected text is returned unchanged; otherwise the whole table is reread, so mounts made
    // since the last call are seen.
    if (m_injected) return m_mountInfo;
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<VolumeInfo::Volume> LinuxVolumeInfo::ParseMountInfo(const std::string& text) const {
    std::vector<Volume> volumes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::istringstream f(line);
        std::vector<std::string> fields;
        std::string w;
        while (f >> w) fields.push_back(w);
        size_t dash = 0;
        // The search starts at index 6 because six fixed fields come first, and the number of
        // optional fields before the dash varies.
        for (size_t i = 6; i < fields.size(); ++i)
            if (fields[i] == "-") {
                dash = i;
                break;
            }
        // Malformed lines (too few fields, no dash, or fewer than two fields after it) are skipped
        // rather than failing the whole parse.
        if (fields.size() < 6 || dash == 0 || dash + 2 >= fields.size()) continue;
        Volume v;
        unsigned maj = 0, min = 0;
        // A malformed major:minor leaves both at 0.
        if (sscanf(fields[2].c_str(), "%u:%u", &maj, &min) == 2) {
            v.major = maj;
            v.minor = min;
        }
        v.root = Unescape(fields[3]);
        v.mountPoint = Unescape(fields[4]);
        // The file-system type is taken as written, while the root, mount point and source are
        // unescaped.
        v.fsType = fields[dash + 1];
        v.source = Unescape(fields[dash + 2]);
        v.type = ClassifyMount(v);
        volumes.push_back(std::move(v));
    }
    return volumes;
}

bool LinuxVolumeInfo::IsRemovableDevice(const Volume& v) const {
    // Only sources under /dev/ can be removable, so network shares and the like give false at
    // once.
    if (v.source.rfind("/dev/", 0) != 0) return false;
    std::string dev = v.source;
    if (!m_injected) {
        char buf[PATH_MAX];
        if (realpath(dev.c_str(), buf)) dev = buf;  // /dev/disk/by-uuid/... -> /dev/sdb1
    }
    // The sysfs entry is named after the device's last path component, e.g. /dev/sdb1 ->
    // <sysRoot>/class/block/sdb1.
    std::string name = fs::path(dev).filename().string();
    std::string block = m_sysRoot + "/class/block/" + name;
    std::error_code ec;
    std::string flag = ReadSmallFile(block + "/removable");
    // An entry with no removable flag that is a partition is resolved through canonical, and the
    // flag is then read from the folder above it, its disk.
    if (flag.empty() && fs::exists(block + "/partition", ec)) {
        // A partition: the flag sits on its disk, the folder above it in sysfs.
        fs::path disk = fs::canonical(block, ec).parent_path();
        if (!ec) flag = ReadSmallFile(disk.string() + "/removable");
    }
    return flag == "1";
}

VolumeInfo::DriveType LinuxVolumeInfo::ClassifyMount(const Volume& v) const {
    // Order matters: network types come first, and optical types or /dev/sr devices are judged
    // before the removable flag.
    if (IsNetworkFs(v.fsType)) return DriveRemote;
    if (IsPseudoFs(v.fsType)) return DriveUnsupported;
    if (v.fsType == "iso9660" || v.fsType == "udf" || (v.source.rfind("/dev/sr", 0) == 0)) return DriveOptical;
    if (IsRemovableDevice(v)) return DriveRemovable;
    return DriveFixed;
}

bool LinuxVolumeInfo::FindVolume(const std::string& path, Volume& out) const {
    // Relative or empty paths never match.
    if (path.empty() || path[0] != '/') return false;
    std::string p = m_injected ? fs::path(path).lexically_normal().string() : NormalizePath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    bool found = false;
    size_t best = 0;
    // A covering Volume replaces the best so far when its mount point is at least as long; for
    // /home/u/x, "/home" beats "/".
    for (Volume& v : ParseMountInfo(MountInfoText())) {
        // Later mounts on the same point hide earlier ones, hence ">=".
        if (Covers(v.mountPoint, p) && (!found || v.mountPoint.size() >= best)) {
            best = v.mountPoint.size();
            out = std::move(v);
            found = true;
        }
    }
    return found;
}

uint32_t LinuxVolumeInfo::GetSerial(const std::string& path) const {
    struct statfs st {};
    // A path that statfs can't examine, such as a missing one, gives 0.
    if (statfs(path.c_str(), &st) != 0) return 0;
    int v[2];
    static_assert(sizeof(v) == sizeof(st.f_fsid));
    memcpy(v, &st.f_fsid, sizeof v);
    // The 64-bit f_fsid is folded to 32 bits by XOR of its two halves.
    return static_cast<uint32_t>(v[0]) ^ static_cast<uint32_t>(v[1]);
}
