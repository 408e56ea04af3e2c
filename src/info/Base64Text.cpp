/*
 * Turns bytes into Base64 text, optionally zlib-compressing them first and optionally using the
 * URL-safe alphabet. A null pointer encodes as empty text, whatever length says.
 */
#include "info/Base64Text.h"

#include "platform/zlib/ZlibCompress.h"

std::optional<std::string> EncodeBase64Text(const void* bytes, std::size_t& length, bool urlSafe, bool compress) {
    std::string packed;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    size_t size = bytes ? length : 0;
    if (compress) {
        if (!ZlibCompress::Compress(in, size, packed)) return std::nullopt;
        in = reinterpret_cast<const unsigned char*>(packed.data());
        size = packed.size();
    }
    const char* alphabet = urlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                   : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // The reserved size is exact: every started group of three bytes gives four characters.
    text.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        text += alphabet[v >> 18];
        text += alphabet[(v >> 12) & 63];
        text += alphabet[(v >> 6) & 63];
        text += alphabet[v & 63];
    }
    if (size - i == 1) {
        const unsigned v = in[i] << 16;
        text += alphabet[v >> 18];
        text += alphabet[(v >> 12) & 63];
        text += "==";
    } else if (size - i == 2) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8);
        text += alphabet[v >> 18];
        text += alphabet[(v >> 12) & 63];
        text += alphabet[(v >> 6) & 63];
        text += '=';
    }
    length = text.size();
    return text;
}
