#pragma once
// Colours as a skin file writes them: "#RRGGBB".
#include "appearance/ICtrlColors.h"

#include <string>

class SkinColor {
public:
    static constexpr CtrlColor Make(int red, int green, int blue) {
        return CtrlColor(red & 0xFF) | (CtrlColor(green & 0xFF) << 8) | (CtrlColor(blue & 0xFF) << 16);
    }
    static constexpr int Red(CtrlColor c) { return int(c & 0xFF); }
    static constexpr int Green(CtrlColor c) { return int((c >> 8) & 0xFF); }
    static constexpr int Blue(CtrlColor c) { return int((c >> 16) & 0xFF); }

    // True for exactly "#" and six hexadecimal digits (either case); out is then the colour.
    // Anything else (other lengths, signs, blanks, non-hex characters) is false, out untouched.
    static bool Parse(const std::string& text, CtrlColor& out);
    // "#RRGGBB" in upper-case hexadecimal from the low 24 bits.
    static std::string Format(CtrlColor color);
};
