// The visualization window where the presets cannot draw: it shows the built-in pictures,
// and its list and buttons choose among their modes.
#include "UiTestSupport.h"
#include "playback/NativeVisualization.h"
#include "playback/NullEngine.h"
#include "playback/PluginVisualization.h"
#include "support/TestSupport.h"
#include "ui/CVisualizationWnd.h"
#include "ui/VisualizationView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

// Plays sound that is loud in the lowest bins.
class LoudEngine : public NullEngine {
public:
    MediaPlayState GetPlayState() override { return PS_Playing; }
    // Reports two channels and 0 for every other info kind.
    int GetMediaInfo(MediaEngineInfo kind) override { return kind == MEI_Channels ? 2 : 0; }
    // A 4096 spectrum request gets 2048 bins, the lowest 16 at 1.0 and the rest at 0, and the byte
    // count written; float samples are all 0.5; any other request gets 0.
    int GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) override {
        float* f = static_cast<float*>(buffer);
        if (kind == MESD_Spectrum4096 && size == 4096) {
            for (int i = 0; i < 2048; ++i) f[i] = i < 16 ? 1.0f : 0.0f;
            return 2048 * sizeof(float);
        }
        if (kind == MESD_FloatSamples) {
            std::fill_n(f, size / sizeof(float), 0.5f);
            return static_cast<int>(size);
        }
        return 0;
    }
};

// True once any pixel has a palette index other than 0, which these tests treat as blank.
bool AnyLit(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelIndex(x, y) != 0) return true;
    return false;
}

TEST(VisualizationWindow, WithoutPresetsItShowsTheBuiltInPicturesAndChoosesTheirModes) {
    uitest::App();
    testsupport::TempDir noPresets;
    LoudEngine engine;
    // An empty preset folder leaves the plugin nothing to draw, so within 8 seconds the window
    // switches to its built-in pictures and shows a note saying so.
    PluginVisualization vis(noPresets.path());
    vis.SetEngine(&engine);
    CVisualizationWnd wnd(&vis);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.UsesFallback(); }, 8000));
    EXPECT_FALSE(wnd.UsesPresets());
    EXPECT_FALSE(wnd.FallbackReason().isEmpty());
    auto* note = wnd.findChild<QLabel*>("note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith("Built-in pictures")) << note->text().toStdString();
    EXPECT_TRUE(vis.IsRunning());

    // The built-in picture draws the engine's sound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AnyLit(wnd.BuiltInView()->Picture()); }, 3000));

    auto* modes = wnd.findChild<QComboBox*>("presets");
    auto* next = wnd.findChild<QPushButton*>("next");
    auto* previous = wnd.findChild<QPushButton*>("previous");
    ASSERT_TRUE(modes && next && previous);
    QStringList names;
    for (int i = 0; i < modes->count(); ++i) names << modes->itemText(i);
    EXPECT_EQ(names, CVisualizationWnd::BuiltInModeNames());
    EXPECT_EQ(modes->currentIndex(), 0);

    const struct {
        QPushButton* button;
        int mode;
    } steps[] = {{next, 1}, {next, 2}, {previous, 1}, {previous, 0}, {previous, 4}, {next, 0}};
    for (const auto& step : steps) {
        QTest::mouseClick(step.button, Qt::LeftButton);
        EXPECT_EQ(vis.Fallback().GetMode(), step.mode) << step.button->objectName().toStdString();
        EXPECT_EQ(modes->currentIndex(), step.mode);
    }

    // Choosing from the list with the keyboard.
    modes->setFocus();
    // Three Down presses from mode 0 select mode 3.
    QTest::keyClick(modes, Qt::Key_Down);
    QTest::keyClick(modes, Qt::Key_Down);
    QTest::keyClick(modes, Qt::Key_Down);
    EXPECT_EQ(vis.Fallback().GetMode(), 3);

    // A click on the picture moves on too, and the list follows.
    QTest::mouseClick(wnd.BuiltInView(), Qt::LeftButton);
    // A click on the picture moves from mode 3 to 4 at once, while the list catches up later,
    // hence the wait.
    EXPECT_EQ(vis.Fallback().GetMode(), 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return modes->currentIndex() == 4; }, 1000));

    wnd.hide();
    // Hiding stops the visualization and showing starts it again.
    EXPECT_FALSE(vis.IsRunning());
    wnd.show();
    EXPECT_TRUE(vis.IsRunning());
}

TEST(VisualizationWindow, WithoutAVisualizationItStaysBlankAndSaysSo) {
    uitest::App();
    // With no visualization the fallback is immediate, the next button has nothing to step through
    // and the picture stays blank.
    CVisualizationWnd wnd(nullptr);
    wnd.show();
    EXPECT_TRUE(wnd.UsesFallback());
    EXPECT_EQ(wnd.FallbackReason(), "no visualization");
    QTest::mouseClick(wnd.findChild<QPushButton*>("next"), Qt::LeftButton);  // nothing to step
    QTest::qWait(60);
    EXPECT_FALSE(AnyLit(wnd.BuiltInView()->Picture()));
}

}  // namespace
