#pragma once
// What the mini player shows and how it moves, without any widget: the once-a-second
// update of its time and information line (rebuilt only when the length of the playing
// item changes), the icons of that line with their tool tips, the wheel's volume, and
// the snapping of a dragged window to the edges of the work area.
#include <string>
#include <vector>

class MediaPlayer;
class PrgAPI;

class MiniPlayerModel {
public:
    static constexpr int kFixedWidth = 192;  // buttons and time
    static constexpr int kHeight = 25;
    static constexpr int kSnap = 12;

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct InfoIcon {
        int icon = 0;         // UiResources icon
        std::string tooltip;  // HTML, "" for none
    };

    // ---- Options ----
    bool tooltipsOn = true;
    int maximumSize = 250;
    bool ExtraInfo() const { return m_extraInfo; }
    // A change makes the next tick rebuild the line.
    void SetExtraInfo(bool on);
    // After a menu command: rebuild on the next tick.
    void InvalidateLine() { m_cachedLength = 0.0; }
    double CachedLength() const { return m_cachedLength; }

    // ---- The tick (timer 600) ----
    struct TickResult {
        bool hasItem = false;     // false: hide the information line, clear the time
        bool rebuilt = false;     // the line (title and icons) was composed anew
        std::string time;         // remaining time "mm:ss"
    };
    TickResult Tick(PrgAPI& api, MediaPlayer& player);
    // The information line: "<s>title</s> - artist" with " (#rank)", and its icons.
    const std::string& TitleText() const { return m_title; }
    const std::vector<InfoIcon>& Icons() const { return m_icons; }

    // ---- The volume shown for 5 s after a wheel turn ----
    bool volumeShown = false;

    // ---- Helpers ----
    // Rating icons for a stored rating (0..255): one "low" icon 39 up to one star, then a
    // full star 36 or a half star 37 for each unit above one.
    static std::vector<int> RatingIcons(int rating);
    // Length minus position in whole seconds, "%02d:%02d".
    static std::string RemainingText(double length, double position);
    // The volume after a wheel step (away from the user: +5), clamped to 0..100.
    static int WheelVolume(int volume, bool awayFromUser);
    // The new window position of a drag, snapped to the work area (of the monitor nearest
    // to the button part).
    static void Snap(int& x, int& y, const Rect& workArea, int virtualScreenWidth, int height = kHeight);
    // Whether the mini player is wanted for the option MiniPlayer/"Behaviour": 1 while the
    // main window is hidden or minimised, 2 always, 4 as the caller's flag says, else never.
    static bool ShouldShow(int behaviour, bool mainHiddenOrMinimised, bool showFlag);
    // Window geometry for a maximum size.
    static int WindowWidth(int maximumSize) { return kFixedWidth + maximumSize; }
    static Rect ButtonRect(int i) { return {5 + 27 * i, 2, 26, 21}; }
    static Rect TimeRect() { return {145, 2, 42, 21}; }
    static Rect InfoRect(int maximumSize) { return {194, 0, maximumSize - 2, kHeight}; }

private:
    void BuildLine(PrgAPI& api, MediaPlayer& player, int index);

    bool m_extraInfo = true;
    double m_cachedLength = -1.0;
    std::string m_title;
    std::vector<InfoIcon> m_icons;
};
