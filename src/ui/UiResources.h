#pragma once
// The shared fonts and icons of the windows, made on first request and kept.
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <array>
#include <optional>

class UiResources {
public:
    static constexpr int kFontCount = 10;
    static constexpr int kIconCount = 69;

    // Kinds 0..9 (0 normal, 1 bold, 2 italic, 3 larger, 4 larger bold, 5 big narrow,
    // 6 small narrow, 7 small, 8 title, 9 fixed pitch); others give kind 0.
    static QFont GetFont(int kind);
    // Icons 0..68 at their natural size (0: 48, 4-8: 24, 61-68: 32, others 16), from
    // "icons/<index>.png" in the home or installed data folder, else a drawn placeholder.
    static QIcon GetIcon(int index);
    static int IconSize(int index);
    // All 69 icons at 16x16, in index order.
    static const QList<QPixmap>& GetImageList();
    // The program's own icon (window, tray).
    static QIcon GetAppIcon();
    // `icon` drawn in one colour, its shape kept: symbols that must stand out on a skin's
    // own background. Disabled, it is the same colour faded.
    static QIcon Tinted(const QIcon& icon, const QColor& color, int size = 16);
    // Media kind -> icon index: audio 28, video 29, web link 30.
    static int IconForMediaKind(int mediaKind);

    static void ReleaseFonts();
    static void ReleaseIcons();

private:
    static std::array<std::optional<QFont>, kFontCount>& Fonts();
    static std::array<std::optional<QIcon>, kIconCount>& Icons();
    static QList<QPixmap>& ImageList();
};
