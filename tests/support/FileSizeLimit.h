#pragma once
// A full disk without root: past the limit every write of the process fails with EFBIG
// (the signal that would end the process is ignored, as a program that writes files must).
#include <sys/resource.h>

#include <functional>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Space is free again (before the end of the scope).
    void Lift();

    // Runs fn in a child process under the limit and returns its exit code (fn's result;
    // -1/-2 when the child could not run or did not end normally), so the test process
    // itself never meets the full disk.
    static int InChild(rlim_t bytes, const std::function<int()>& fn);

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_lifted = false;
};

}  // namespace testsupport
