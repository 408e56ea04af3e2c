#include "platform/iconv/CodePageText.h"

#include <cerrno>
#include <iconv.h>

namespace {
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// UTF-8 checked by hand: the system's converter passes the old five- and six-byte forms.
// Each byte that starts no well-formed sequence (overlong, surrogate, past U+10FFFF, cut)
// becomes U+FFFD.
void DecodeUtf8(const std::string& bytes, std::string& utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    utf8.reserve(n);
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        int len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char b = p[i + k];
            ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        }
        if (ok) {
            utf8.append(bytes, i, len);
            i += len;
        } else {
            utf8 += "\xEF\xBF\xBD";
            ++i;
        }
    }
}
}  // namespace

std::string CodePageText::CharsetName(int codePage) {
    if (codePage == 65001) return "UTF-8";
    if (codePage == 65000) return "UTF-7";
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage > 0 && codePage < 10000) return "CP" + std::to_string(codePage);
    return {};
}

bool CodePageText::Decode(const std::string& bytes, int codePage, std::string& utf8) {
    utf8.clear();
    if (codePage == 65001) {
        DecodeUtf8(bytes, utf8);
        return true;
    }
    const std::string name = CharsetName(codePage);
    iconv_t cd = name.empty() ? kNoConverter : iconv_open("UTF-8", name.c_str());
    const bool known = cd != kNoConverter;
    if (!known) cd = iconv_open("UTF-8", "CP1252");
    if (cd == kNoConverter) {
        // No converter at all: keep the ASCII, mark the rest.
        for (unsigned char c : bytes) utf8 += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
        return false;
    }
    utf8.reserve(bytes.size() + bytes.size() / 4);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[8192];
    while (true) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
        utf8.append(buffer, sizeof buffer - outLeft);
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) continue;
        // A byte that is not text in this code page, or a sequence cut at the end.
        utf8 += "\xEF\xBF\xBD";
        if (inLeft == 0) break;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return known;
}
