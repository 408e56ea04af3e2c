#include "platform/taglib/CachedReadStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// Enough for the start and the end of a file and a few frames between.
constexpr size_t kBlocks = 6;

// Reads up to `length` bytes at `offset`, going on after short reads and interruptions.
// Returns the bytes read, or -1 when nothing could be read.
long ReadAt(int fd, char* into, long length, long offset) {
    long done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, into + done, static_cast<size_t>(length - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? done : (n < 0 ? -1 : 0);
        done += n;
    }
    return done;
}
}  // namespace

CachedReadStream::CachedReadStream(const std::string& path) : m_path(path), m_blocks(kBlocks) {
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return;
    struct stat st {};
    if (fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    m_length = static_cast<long>(st.st_size);
}

CachedReadStream::~CachedReadStream() {
    if (m_fd >= 0) close(m_fd);
}

TagLib::FileName CachedReadStream::name() const { return m_path.c_str(); }

const CachedReadStream::Block* CachedReadStream::Fetch(long index) {
    Block* oldest = &m_blocks.front();
    for (Block& b : m_blocks) {
        if (b.index == index) {
            b.used = ++m_clock;
            return &b;
        }
        if (b.used < oldest->used) oldest = &b;
    }
    const long start = index * kBlock;
    const long size = std::min(kBlock, m_length - start);
    if (size <= 0) return nullptr;
    oldest->data.resize(static_cast<size_t>(size));
    const long got = ReadAt(m_fd, oldest->data.data(), size, start);
    if (got <= 0) {
        oldest->index = -1;
        oldest->used = 0;
        return nullptr;
    }
    oldest->data.resize(static_cast<size_t>(got));
    oldest->index = index;
    oldest->used = ++m_clock;
    return oldest;
}

TagLib::ByteVector CachedReadStream::readBlock(unsigned long length) {
    if (m_fd < 0 || length == 0 || m_pos >= m_length) return TagLib::ByteVector();
    const long want = static_cast<long>(std::min<unsigned long>(length, static_cast<unsigned long>(m_length - m_pos)));
    if (want > kBlock) {
        // A picture or a whole tag: read it in one go, past the cache.
        TagLib::ByteVector out(static_cast<unsigned int>(want), 0);
        const long got = ReadAt(m_fd, out.data(), want, m_pos);
        if (got <= 0) return TagLib::ByteVector();
        out.resize(static_cast<unsigned int>(got));
        m_pos += got;
        return out;
    }
    TagLib::ByteVector out(static_cast<unsigned int>(want), 0);
    long done = 0;
    while (done < want) {
        const long at = m_pos + done;
        const Block* b = Fetch(at / kBlock);
        if (!b) break;
        const long inBlock = at - (at / kBlock) * kBlock;
        const long avail = static_cast<long>(b->data.size()) - inBlock;
        if (avail <= 0) break;
        const long n = std::min(want - done, avail);
        memcpy(out.data() + done, b->data.data() + inBlock, static_cast<size_t>(n));
        done += n;
    }
    out.resize(static_cast<unsigned int>(done));
    m_pos += done;
    return out;
}

// Read only: TagLib never writes through a stream it opened for reading, and the
// tagger writes through its own file streams.
void CachedReadStream::writeBlock(const TagLib::ByteVector&) {}
void CachedReadStream::insert(const TagLib::ByteVector&, unsigned long, unsigned long) {}
void CachedReadStream::removeBlock(unsigned long, unsigned long) {}
void CachedReadStream::truncate(long) {}

void CachedReadStream::seek(long offset, Position p) {
    // As TagLib's own file stream: any position at or after 0, past the end included;
    // a seek before the start fails and leaves the position where it was.
    const long base = p == Beginning ? 0 : p == Current ? m_pos : m_length;
    if (base + offset >= 0) m_pos = base + offset;
}
