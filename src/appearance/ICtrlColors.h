#pragma once
// The colour interface of every skinnable window. A window lists its colours by index,
// each under a name; the skin's section for that window fills them by name.
#include <cstdint>

// 0x00BBGGRR: red in the lowest byte, then green, then blue.
using CtrlColor = std::uint32_t;
// "No colour": what a skin gives for a key it does not have.
inline constexpr CtrlColor kNoColor = 0xFFFFFFFFu;

class ICtrlColors {
public:
    virtual ~ICtrlColors() = default;
    // Stores the colour when the index lies within the window's list and redraws the window;
    // an index outside the list is ignored.
    virtual void SetCtrlColor(int index, CtrlColor color) = 0;
    // The colour at that index; 0 outside the list.
    virtual CtrlColor GetCtrlColor(int index) const = 0;
    // The name of colour `index` (a constant UTF-8 text); nullptr past the last index,
    // which ends the list.
    virtual const char* GetCtrlColorName(int index) const = 0;
};
