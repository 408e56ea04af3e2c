#include "ui/SplitterLayout.h"

#include <algorithm>

void SplitterLayout::Sizes(int total, int caption, int& first, int& second) const {
    total = std::max(total, 0);
    switch (mode) {
        case FirstOnly: first = std::max(total - caption, 0); break;
        case SecondOnly: first = std::min(caption, total); break;
        default: {
            // The first pane's minimum wins when the room is too small for both.
            const int hi = std::max(total - secondMin, firstMin);
            first = std::clamp(position, std::min(firstMin, total), std::min(hi, total));
            break;
        }
    }
    second = total - first;
}

void SplitterLayout::ToggleCollapse(bool firstPane) {
    // Collapsing a pane gives the room to the other one.
    const int collapsed = firstPane ? SecondOnly : FirstOnly;
    mode = mode == collapsed ? Both : collapsed;
}
