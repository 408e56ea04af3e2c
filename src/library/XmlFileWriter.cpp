/*
 * Passes pugixml output to an open FILE, keeping the first failure's errno.
 */
#include "library/XmlFileWriter.h"

#include <cerrno>

void XmlFileWriter::write(const void* data, size_t size) {
    if (m_err == 0 && fwrite(data, 1, size, m_file) != size) m_err = errno ? errno : EIO;
}
