/*
 * Keeps the newest lines in memory, at least one line and at most MaxLineBytes bytes per line. On
 * every Write it truncates the file and writes all of them again under a lock. The first failure
 * closes the file, and every later Write returns false.
 */
#include "core/PrunnedFileViewer.h"

#include <cerrno>
#include <unistd.h>

PrunnedFileViewer::PrunnedFileViewer(const std::string& path, int maxLines)
    : m_file(fopen(path.c_str(), "wb")), m_maxLines(maxLines > 0 ? size_t(maxLines) : 1) {}

PrunnedFileViewer::~PrunnedFileViewer() {
    if (m_file) fclose(m_file);
}

bool PrunnedFileViewer::Write(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    // errno is saved and put back, so writing to the file never changes the error the caller sees
    // afterwards.
    int savedErrno = errno;
    bool ok = m_file != nullptr;
    if (ok) {
        rewind(m_file);
        ok = ftruncate(fileno(m_file), 0) == 0;
    }
    if (ok) {
        while (m_lines.size() >= m_maxLines) m_lines.pop_front();
        m_lines.push_back(line.size() > MaxLineBytes ? line.substr(0, MaxLineBytes) : line);
        for (const std::string& held : m_lines)
            if (fwrite(held.data(), 1, held.size(), m_file) != held.size()) ok = false;
        ok = fflush(m_file) == 0 && ok;
    }
    if (!ok && m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    errno = savedErrno;
    return ok;
}
