/*
 * Converts between "#RRGGBB" text and the packed colour, whose low byte is red.
 */
#include "appearance/SkinColor.h"

#include <cstdio>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool SkinColor::Parse(const std::string& text, CtrlColor& out) {
    if (text.size() != 7 || text[0] != '#') return false;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = HexDigit(text[size_t(1 + 2 * i)]);
        const int lo = HexDigit(text[size_t(2 + 2 * i)]);
        if (hi < 0 || lo < 0) return false;
        // For example, "#1A2B3C" gives 26, 43 and 60, which Make packs as 0x3C2B1A.
        v[i] = hi * 16 + lo;
    }
    out = Make(v[0], v[1], v[2]);
    return true;
}

std::string SkinColor::Format(CtrlColor color) {
    // Eight bytes hold "#", six digits and the terminator. Each part is at most 255, so two digits
    // each suffice.
    char buf[8];
    snprintf(buf, sizeof(buf), "#%02X%02X%02X", Red(color), Green(color), Blue(color));
    return buf;
}
