#include "core/FileViewer.h"

FileViewer::FileViewer(const std::string& path) : m_file(fopen(path.c_str(), "wb")) {}

FileViewer::~FileViewer() {
    if (m_file) fclose(m_file);
}

bool FileViewer::Write(const std::string& line) {
    if (!m_file) return false;
    // Flushed per line so the file is complete up to the last line if the process dies.
    return fwrite(line.data(), 1, line.size(), m_file) == line.size() && fflush(m_file) == 0;
}
