#include <gtest/gtest.h>

#include <taglib/tfilestream.h>

#include <fstream>
#include <string>

#include "platform/taglib/CachedReadStream.h"
#include "support/TestSupport.h"

namespace {

// A file of `size` bytes, each different from its neighbours.
std::string MakeFile(const testsupport::TempDir& dir, long size) {
    const std::string path = dir.file("data.bin");
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < size; ++i) out.put(static_cast<char>((i * 7 + i / 251) & 0xFF));
    return path;
}

struct Step {
    long offset;
    TagLib::IOStream::Position from;
    unsigned long length;  // 0: seek only
};

}  // namespace

// Whatever TagLib asks, the cached stream answers as TagLib's own file stream does:
// reads inside a block, across blocks, larger than a block, at and past the end, and
// seeks from every origin, a failing one before the start included.
TEST(CachedReadStream, ReadsAndSeeksAsTheFileStream) {
    testsupport::TempDir dir;
    const long block = CachedReadStream::kBlock;
    const long size = 5 * block + 123;
    const std::string path = MakeFile(dir, size);
    using P = TagLib::IOStream;
    const Step steps[] = {
        {0, P::Beginning, 10},          {0, P::Current, 100},          {block - 5, P::Beginning, 10},
        {-128, P::End, 128},            {-1024, P::End, 4096},         {3, P::Beginning, 3 * block + 7},
        {-50, P::Current, 60},          {size, P::Beginning, 10},      {size + 100, P::Beginning, 10},
        {-10, P::Beginning, 0},         {0, P::Current, 20},           {2 * block, P::Beginning, block},
        {-(size + 1), P::End, 0},       {0, P::Current, 1},            {0, P::Beginning, 2 * size},
    };
    TagLib::FileStream reference(path.c_str(), true);
    CachedReadStream cached(path);
    ASSERT_TRUE(cached.isOpen());
    EXPECT_TRUE(cached.readOnly());
    EXPECT_EQ(cached.length(), reference.length());
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        reference.seek(s.offset, s.from);
        cached.seek(s.offset, s.from);
        reference.clear();
        EXPECT_EQ(cached.tell(), reference.tell());
        if (s.length == 0) continue;
        EXPECT_EQ(cached.readBlock(s.length), reference.readBlock(s.length));
        EXPECT_EQ(cached.tell(), reference.tell());
    }
}

TEST(CachedReadStream, MissingFileReadsNothing) {
    testsupport::TempDir dir;
    CachedReadStream s(dir.file("none.mp3"));
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.length(), 0);
    EXPECT_TRUE(s.readBlock(100).isEmpty());
}
