#include "platform/iconv/CodePageText.h"

#include <cerrno>
#include <iconv.h>

namespace {
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
}

std::string CodePageText::CharsetName(int codePage) {
    if (codePage == 65001) return "UTF-8";
    if (codePage == 65000) return "UTF-7";
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage > 0 && codePage < 10000) return "CP" + std::to_string(codePage);
    return {};
}

bool CodePageText::Decode(const std::string& bytes, int codePage, std::string& utf8) {
    utf8.clear();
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
