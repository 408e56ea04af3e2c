/*
 * Wraps zlib to compress a buffer in one call and to inflate a zlib stream under a size limit; on
 * failure out is left empty.
 */
#include "platform/zlib/ZlibCompress.h"

#include <cstring>

#include <zlib.h>

bool ZlibCompress::Compress(const void* data, std::size_t size, std::string& out) {
    out.clear();
    // compressBound: short inputs grow (header and checksum), so "twice the input" is not
    // always enough.
    uLongf length = compressBound(static_cast<uLong>(size));
    out.resize(length);
    if (compress(reinterpret_cast<Bytef*>(out.data()), &length, static_cast<const Bytef*>(data),
                 static_cast<uLong>(size)) != Z_OK) {
        out.clear();
        return false;
    }
    // compress sets length to the bytes it wrote, so the buffer shrinks to the stream.
    out.resize(length);
    return true;
}

bool ZlibCompress::Uncompress(const std::string& data, std::size_t maxSize, std::string& out) {
    out.clear();
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    char buffer[16384];
    int rc = Z_OK;
    // Inflates 16 KiB at a time until Z_STREAM_END; passing maxSize forces Z_BUF_ERROR, so the
    // partial result is thrown away.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - zs.avail_out);
        if (out.size() > maxSize) rc = Z_BUF_ERROR;
    }
    inflateEnd(&zs);
    // Any inflate error, or input that ends before the stream does, also clears out.
    if (rc != Z_STREAM_END) out.clear();
    return rc == Z_STREAM_END;
}
