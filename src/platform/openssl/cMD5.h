#pragma once
// MD5 digests (RFC 1321) rendered as hexadecimal text.
#include <string>

class cMD5 {
public:
    // Digest of the bytes of a zero-terminated text, as 32 upper-case hexadecimal digits
    // (empty if the digest could not be made).
    static std::string CalcMD5FromString(const char* text);
    // Digest of any bytes, as 32 lower-case hexadecimal digits.
    static std::string LowerHex(const std::string& bytes);
};
