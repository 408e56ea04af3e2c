#pragma once
// How a two-pane splitter shares its room: both panes at the stored position (kept within
// the minimum sizes), or one pane taking everything while the other shrinks to its caption.
class SplitterLayout {
public:
    enum Mode { Both = 0, FirstOnly = 1, SecondOnly = 2 };

    int position = 0;  // size of the first pane in mode Both
    int mode = Both;
    int firstMin = 0;
    int secondMin = 0;

    // Sizes of the first and second pane for a splitter of `total` pixels (the bar
    // excluded); a collapsed pane keeps `caption` pixels.
    void Sizes(int total, int caption, int& first, int& second) const;
    // A collapse button: the pane's side takes everything, or both come back.
    void ToggleCollapse(bool firstPane);
    // Where a new splitter starts: twice its first minimum.
    static int DefaultPosition(int firstMin) { return 2 * firstMin; }
};
