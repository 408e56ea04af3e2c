#pragma once
// What the player control bar shows and where, without any widget: its texts, icons,
// the ticker's rule for waiting messages, and the layout arithmetic of its two strips.
// The widget (CStatusBarChDlg) only draws this and forwards the user's actions.
#include <string>
#include <vector>

class PlayerBarModel {
public:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    };
    struct Layout {
        Rect start;
        Rect buttons[5];  // previous, play, pause, stop, next
        Rect volume, position, title, time;
        Rect meters[2];
        Rect crossfade, equalizer;
        Rect bands[3];
    };
    struct LowerLayout {
        Rect ticker;
        Rect downloadLabel, downloadAnimation;  // empty when hidden
        Rect scanLabel, scanAnimation;
    };

    // "mm:ss|mm:ss": elapsed and total, whole minutes and remaining whole seconds.
    static std::string TimeText(double position, double length);
    // "<s>title</s> - artist": the widget shows the marked part emphasised.
    static std::string TitleText(const std::string& title, const std::string& artist);
    // Icon of the play state: playing 49, paused 6, anything else 7.
    static int StateIcon(int playState);
    // Icon of a notification level: 0 -> 3, 1 -> 2, others 1.
    static int TickerIcon(int level);
    // Levels 3 and 4 are shown only on an idle ticker; the others wait their turn.
    static bool TickerTakes(int level, bool tickerIdle);
    // The scan indicator's text for a stage (1 removing, 2 counting, 3 scanning), "" for 0.
    // The labels are the translated strings 387, 503 and 183.
    static std::string ScanText(int stage, int done, int total, int queued, const std::string& removing,
                                const std::string& counting, const std::string& scanning);
    // "Downloading [n]".
    static std::string DownloadText(const std::string& downloading, int count);

    // The upper strip's controls for a bar of that size; timeTextWidth is the width of the
    // time label's text in pixels.
    static Layout Arrange(int width, int height, bool equalizerOn, int timeTextWidth);
    // The lower strip, filled from the right by the visible indicators (label widths in
    // pixels, 0 = hidden); the ticker takes what is left.
    static LowerLayout ArrangeLower(int width, int height, int downloadLabelWidth, int scanLabelWidth);
};
