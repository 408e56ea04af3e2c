#pragma once
// zlib's one-shot compression (the zlib stream format of compress()).
#include <cstddef>
#include <string>

class ZlibCompress {
public:
    static bool Compress(const void* data, std::size_t size, std::string& out);
    // Inflates a whole zlib stream; fails when the result would pass maxSize bytes.
    static bool Uncompress(const std::string& data, std::size_t maxSize, std::string& out);
};
