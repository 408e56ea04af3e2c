/*
 * Both functions hash with OpenSSL's one-shot EVP_Digest and differ only in the digit table that
 * sets the letter case.
 */
#include "platform/openssl/cMD5.h"

#include <cctype>
#include <cstring>
#include <memory>

#include <openssl/evp.h>

namespace {
std::string Digest(const void* data, size_t size, const char* digits) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    // A failed digest gives an empty string.
    if (EVP_Digest(data, size, md, &mdLength, EVP_md5(), nullptr) != 1) return {};
    std::string hex;
    hex.reserve(mdLength * 2);
    for (unsigned int i = 0; i < mdLength; ++i) {
        // High nibble first: byte 0xA7 gives "A7" or "a7".
        hex += digits[md[i] >> 4];
        hex += digits[md[i] & 15];
    }
    return hex;
}
}  // namespace

std::string cMD5::CalcMD5FromString(const char* text) {
    if (!text) text = "";
    return Digest(text, std::strlen(text), "0123456789ABCDEF");
}

std::string cMD5::LowerHex(const std::string& bytes) {
    return Digest(bytes.data(), bytes.size(), "0123456789abcdef");
}
