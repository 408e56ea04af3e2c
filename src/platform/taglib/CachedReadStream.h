#pragma once
// A read-only TagLib stream over one file that keeps the last few blocks it read.
//
// TagLib reads a tag in many small steps (a header, a frame, the last page of an Ogg
// file, an ID3v1 tag at the end), each a seek and a read of the system; over a
// library of files those calls cost more than the parsing. This stream answers them
// from a handful of cached blocks read with one pread each: a short file is read
// once, a long one at its start and its end. Reads larger than a block go straight
// to the file.
#include <taglib/tiostream.h>

#include <cstdint>
#include <string>
#include <vector>

class CachedReadStream : public TagLib::IOStream {
public:
    explicit CachedReadStream(const std::string& path);
    ~CachedReadStream() override;
    CachedReadStream(const CachedReadStream&) = delete;
    CachedReadStream& operator=(const CachedReadStream&) = delete;

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_fd >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return m_pos; }
    long length() override { return m_length; }
    void truncate(long length) override;

    // Block size of the cache, in bytes.
    static constexpr long kBlock = 16 * 1024;

private:
    struct Block {
        long index = -1;  // block number; -1 when the slot is empty
        uint64_t used = 0;  // last use, for eviction
        std::vector<char> data;  // what the file held there (short at its end)
    };
    // The cached block holding byte `index * kBlock`, read when missing; null when the
    // read fails.
    const Block* Fetch(long index);

    std::string m_path;
    int m_fd = -1;
    long m_length = 0;
    long m_pos = 0;
    uint64_t m_clock = 0;
    std::vector<Block> m_blocks;
};
