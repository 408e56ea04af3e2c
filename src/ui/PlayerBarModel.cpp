/*
 * Computes the player bar's texts, icon numbers and pixel layout purely from the values passed in:
 * Arrange places the controls of the upper strip, and ArrangeLower fills the bottom 19-pixel line
 * from the right.
 */
#include "ui/PlayerBarModel.h"

#include <algorithm>
#include <cstdio>

std::string PlayerBarModel::TimeText(double position, double length) {
    // Times truncate toward zero and clamp at 0; position 125.7 with length 3600 gives
    // "02:05|60:00".
    const int p = std::max(0, static_cast<int>(position)), l = std::max(0, static_cast<int>(length));
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d|%02d:%02d", p / 60, p % 60, l / 60, l % 60);
    return text;
}

std::string PlayerBarModel::TitleText(const std::string& title, const std::string& artist) {
    return "<s>" + title + "</s> - " + artist;
}

int PlayerBarModel::StateIcon(int playState) { return playState == 2 ? 49 : playState == 4 ? 6 : 7; }

int PlayerBarModel::TickerIcon(int level) { return level == 0 ? 3 : level == 1 ? 2 : 1; }

// Levels 3 and 4 take the ticker only when it is idle; any other level always does.
bool PlayerBarModel::TickerTakes(int level, bool tickerIdle) { return (level != 3 && level != 4) || tickerIdle; }

std::string PlayerBarModel::ScanText(int stage, int done, int total, int queued, const std::string& removing,
                                     const std::string& counting, const std::string& scanning) {
    char text[64];
    // Example: stage 3 with 10, 200, 5 gives the scanning text followed by " 10/200 [5]"; unknown
    // stages give an empty string.
    switch (stage) {
        case 1: std::snprintf(text, sizeof text, " [%d]", done); return removing + text;
        case 2: std::snprintf(text, sizeof text, " [%d]", done); return counting + text;
        case 3: std::snprintf(text, sizeof text, " %d/%d [%d]", done, total, queued); return scanning + text;
        default: return "";
    }
}

std::string PlayerBarModel::DownloadText(const std::string& downloading, int count) {
    return downloading + " [" + std::to_string(count) + "]";
}

PlayerBarModel::Layout PlayerBarModel::Arrange(int width, int height, bool equalizerOn, int timeTextWidth) {
    Layout l;
    l.start = {(height - 48) / 2, 1, 48, 48};
    // The upper strip: from (50, 1) to (width - 1, height - 20).
    const int L = 50, T = 1, R = width - 1, H = height - 20 - T;
    for (int i = 0; i < 5; ++i) l.buttons[i] = {L + 35 * i, T, 34, H};
    l.volume = {L + 182, T, 70, H - 14};
    // Without the equalizer, the position bar gains 28 pixels.
    l.position = {L + 182, H - 14, R - L - 260 + (equalizerOn ? 0 : 28), 14};
    const int w = timeTextWidth + 5;
    // Example for width 800, height 60, equalizer on, time text 60: H is 39, w 65 and t 345, so
    // the title is {310,1,345,25}, the time is {656,1,65,24} and the meters start at x 729.
    const int t = R - L - w - (equalizerOn ? 78 : 50) - 261;
    l.title = {L + 260, T, t, H - 14};
    l.time = {L + t + 261, T, w, H - 15};
    const int x = L + t + w + 269;
    l.meters[0] = {x, T + 1, 8, H - 2};
    l.meters[1] = {x + 9, T + 1, 8, H - 2};
    const int x2 = x + 25;
    l.crossfade = {x2, T, 17, H / 2};
    l.equalizer = {x2, T + H / 2, 17, H / 2};
    for (int i = 0; i < 3; ++i) l.bands[i] = {x2 + 18 + 8 * i, T, 8, H};
    return l;
}

PlayerBarModel::LowerLayout PlayerBarModel::ArrangeLower(int width, int height, int downloadLabelWidth,
                                                        int scanLabelWidth) {
    LowerLayout l;
    const int left = 50, top = height - 19, h = 19;
    int right = width - 1;
    const auto place = [&](int labelWidth, Rect& label, Rect& animation) {
        // A label of zero width reserves nothing, and its animation square stays empty.
        if (labelWidth <= 0) return;
        label = {right - labelWidth, top, labelWidth, h};
        animation = {label.x - 1 - h, top, h, h};
        right = animation.x - 1;
    };
    place(downloadLabelWidth, l.downloadLabel, l.downloadAnimation);
    place(scanLabelWidth, l.scanLabel, l.scanAnimation);
    // Example: width 800 with only a 100-pixel download label puts the label at 699 and the
    // animation at 679, 19 wide, leaving the ticker 628 wide from x 50.
    l.ticker = {left, top, std::max(0, right - left), h};
    return l;
}
