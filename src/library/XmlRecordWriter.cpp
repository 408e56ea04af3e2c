/*
 * Writes an XML document to a temporary file beside the target and renames it over the target only
 * when every step succeeded. Begin must come first: it creates the file and opens the root.
 * OpenElement, CloseElement and Field write the body, and Finish closes the root, flushes, syncs
 * and renames. Put records the first write error and skips every later write, and the destructor
 * removes the temporary file when Finish was never reached.
 */
#include "library/XmlRecordWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Qlog.h"

XmlRecordWriter::~XmlRecordWriter() {
    if (m_file) {
        fclose(m_file);
        // A writer dropped before Finish leaves the target untouched.
        unlink(m_temp.c_str());
    }
}

// Logs the low 16 bits of err under 0x80070000, e.g. errno 13 as 8007000d, and fills error when
// one is given.
void XmlRecordWriter::Fail(const char* what, int err, std::string* error) {
    // System errors travel as the result codes the log lines have always shown.
    TRACE("@1 DataRecordsXmlSerializer::Export. Error %s %s, error is %.8lx", what, m_path.c_str(),
          0x80070000UL | (static_cast<unsigned long>(err) & 0xFFFFUL));
    if (error) *error = std::string(what) + " " + m_path + ": " + strerror(err);
}

bool XmlRecordWriter::Begin(const char* root, std::string* error) {
    // mkstemp replaces the six X's in place, so m_temp ends up naming the created file.
    m_temp = m_path + ".XXXXXX";
    int fd = mkstemp(m_temp.data());
    if (fd < 0) {
        Fail("cannot create", errno, error);
        return false;
    }
    // mkstemp creates the file readable by the owner only; this widens it before it replaces the
    // target.
    fchmod(fd, 0644);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        const int err = errno;
        close(fd);
        unlink(m_temp.c_str());
        Fail("cannot write", err, error);
        return false;
    }
    m_root = root;
    Put("<");
    Put(root);
    Put(">");
    return true;
}

void XmlRecordWriter::Put(const char* data, size_t size) {
    // errno may be 0 after a short write, so EIO is used then to keep m_err non-zero.
    if (m_err == 0 && size > 0 && fwrite(data, 1, size, m_file) != size) m_err = errno ? errno : EIO;
}

void XmlRecordWriter::Put(const char* text) { Put(text, strlen(text)); }

void XmlRecordWriter::OpenElement(const char* name) {
    Put("<");
    Put(name);
    Put(">");
}

void XmlRecordWriter::CloseElement(const char* name) {
    Put("</");
    Put(name);
    Put(">");
}

void XmlRecordWriter::Field(const char* name, const std::string& text, const char* encoding) {
    Put("<");
    Put(name);
    if (encoding) {
        Put(" encoding=\"");
        Put(encoding);
        Put("\"");
    }
    Put(">");
    // Runs without markup characters go out in one piece.
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only &, < and > are escaped, e.g. "a<b" goes out as "a", "&lt;", "b".
        const char* entity = text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;" : text[i] == '>' ? "&gt;" : nullptr;
        if (!entity) continue;
        Put(text.data() + from, i - from);
        Put(entity);
        from = i + 1;
    }
    Put(text.data() + from, text.size() - from);
    CloseElement(name);
}

bool XmlRecordWriter::Finish(std::string* error) {
    // Without a successful Begin there is nothing to finish, and error is left as it was.
    if (!m_file) return false;
    Put("</");
    Put(m_root.c_str());
    Put(">");
    int err = m_err;
    // The first failure wins: an earlier write error is kept over flush, sync or close errors, and
    // the rename runs only when all of them succeeded.
    if (fflush(m_file) != 0 && err == 0) err = errno;
    if (err == 0 && fsync(fileno(m_file)) != 0) err = errno;
    if (fclose(m_file) != 0 && err == 0) err = errno;
    m_file = nullptr;
    if (err == 0 && rename(m_temp.c_str(), m_path.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(m_temp.c_str());
        Fail("cannot write", err, error);
        return false;
    }
    return true;
}
