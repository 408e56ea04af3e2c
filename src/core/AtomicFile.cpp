/*
 * Replaces a file's whole contents by writing a hidden temporary file in the same folder and
 * renaming it over the target.
 */
#include "core/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

bool AtomicFile::Write(const std::string& path, const std::string& data, mode_t mode, int* error) {
    const size_t slash = path.rfind('/');
    // "dir/a.txt" gives folder "dir", "/a.txt" gives "/", and "a.txt" gives ".". The temporary
    // file stays in that folder, so the rename never crosses file systems.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmp = folder + "/." + name + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    // mkstemp creates the file readable only by its owner, so the requested mode is set
    // explicitly.
    int err = fchmod(fd, mode) == 0 ? 0 : errno;
    for (size_t done = 0; err == 0 && done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that stores nothing counts as EIO, which ends the loop instead of spinning.
        if (n <= 0) err = n < 0 ? errno : EIO;
        else done += static_cast<size_t>(n);
    }
    // The data reaches the disk before the rename makes it visible under the real name.
    if (err == 0 && fdatasync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && std::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(tmp.c_str());
        if (error) *error = err;
        return false;
    }
    return true;
}
