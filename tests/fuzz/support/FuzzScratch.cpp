/*
 * Makes one temporary folder per process on first use of Get and writes fuzz inputs into it as
 * whole files. The constructor aborts when the folder cannot be made, so Write can rely on
 * m_folder; the destructor removes the folder and its contents, ignoring errors.
 */
#include "support/FuzzScratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

FuzzScratch& FuzzScratch::Get() {
    static FuzzScratch scratch;
    return scratch;
}

FuzzScratch::FuzzScratch() {
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) base = tmp;
    // A writable /dev/shm wins over TMPDIR and /tmp.
    if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string pattern = base + "/harmoria-fuzz-XXXXXX";
    if (mkdtemp(pattern.data())) {
        m_folder = pattern;
    } else {
        std::perror("FuzzScratch: mkdtemp");
        std::abort();
    }
}

FuzzScratch::~FuzzScratch() {
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

std::string FuzzScratch::Write(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = m_folder + "/" + name;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "";
    size_t done = 0;
    // write may store fewer bytes than asked, so the loop resumes where it stopped; a zero or
    // negative count gives an empty path.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return "";
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return path;
}
