// Whether the desktop is dark, as the first start's choice of skin reads it.
#include "UiTestSupport.h"

#include "ui/DesktopColorScheme.h"

#include <QPalette>

#include <gtest/gtest.h>

TEST(DesktopColorScheme, DarkWindowColourMakesADarkDesktop) {
    struct Case {
        QColor window;
        bool dark;
    };
    const Case cases[] = {
        {QColor(0xEF, 0xEF, 0xEF), false},  // the usual light grey
        {QColor(0xFF, 0xFF, 0xFF), false},
        {QColor(0x80, 0x80, 0x80), false},  // the middle counts as light
        {QColor(0x7F, 0x7F, 0x7F), true},
        {QColor(0x2B, 0x2B, 0x2E), true},   // a dark theme's window
        {QColor(0x00, 0x00, 0x00), true},
        {QColor(0x00, 0x20, 0x60), true},   // a dark blue one
        {QColor(0xFF, 0xE0, 0x80), false},  // a bright yellow one
    };
    for (const Case& c : cases) {
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        EXPECT_EQ(DesktopColorScheme::IsDark(palette), c.dark) << c.window.name().toStdString();
    }

    // Without a colour-scheme hint, the application's palette is what the desktop says.
    uitest::App();
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    const bool darkNow = DesktopColorScheme::IsDark();
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(light);
    const bool lightNow = DesktopColorScheme::IsDark();
    QApplication::setPalette(before);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    EXPECT_TRUE(darkNow);
    EXPECT_FALSE(lightNow);
#else
    (void)darkNow, (void)lightNow;
#endif
}
