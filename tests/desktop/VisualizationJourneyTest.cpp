// The main player's visualization: the presets drawn under a real X server (Mesa's software
// OpenGL) answer the sound they are fed, and the window opens from the main menu while a
// generated track plays.
#include "DesktopJourney.h"

#include "app/PrgAPI.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "playback/NullEngine.h"
#include "playback/PluginVisualization.h"
#include "ui/CHarmoriaDlg.h"
#include "ui/CVisualizationWnd.h"
#include "ui/PluginVisualizationView.h"
#include "ui/VisualizationView.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <random>

namespace journey {
namespace {

// Stereo sound, silent or loud noise, as the engine's latest samples.
class SoundEngine : public NullEngine {
public:
    MediaPlayState GetPlayState() override { return PS_Playing; }
    int GetMediaInfo(MediaEngineInfo kind) override { return kind == MEI_Channels ? 2 : kind == MEI_SampleRate ? 44100 : 0; }
    int GetSoundData(MediaEngineSoundData kind, void* buffer, unsigned size) override {
        if (kind != MESD_FloatSamples) return 0;
        float* f = static_cast<float*>(buffer);
        std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
        for (unsigned i = 0; i < size / sizeof(float); ++i) f[i] = loud ? noise(m_random) : 0.0f;
        return static_cast<int>(size);
    }
    bool loud = false;

private:
    std::mt19937 m_random{7};
};

QApplication* EnsureApp() {
    static int argc = 1;
    static char name[] = "harmoria";
    static char* argv[] = {name, nullptr};
    return qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
}

struct Pictures {
    QImage last, before;  // the last two pictures drawn
    double Brightness() const {
        if (last.isNull()) return -1;
        double sum = 0;
        for (int y = 0; y < last.height(); ++y)
            for (int x = 0; x < last.width(); ++x) sum += qGray(last.pixel(x, y));
        return sum / (last.width() * last.height());
    }
};

// `frames` pictures of one preset fed with silence or noise, drawn into a framebuffer of
// an OpenGL context of the format the window asks for.
Pictures Render(int preset, bool loud, int frames) {
    Pictures out;
    QOpenGLContext context;
    context.setFormat(PluginVisualizationView::Format());
    if (!context.create()) return out;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) return out;
    {
        QOpenGLFramebufferObject fbo(256, 256);
        SoundEngine engine;
        engine.loud = loud;
        PluginVisualization vis;
        vis.SetEngine(&engine);
        EXPECT_TRUE(vis.OpenRenderer(256, 256)) << vis.GetError();
        if (vis.HasRenderer()) {
            vis.SelectPreset(preset);
            vis.Resize(256, 256);  // as a window's first resize does
            EXPECT_EQ(vis.CurrentPreset(), preset);
            for (int i = 0; i < frames; ++i) {
                fbo.bind();
                EXPECT_TRUE(vis.RenderFrame());
                if (i == frames - 2) out.before = fbo.toImage();
            }
            out.last = fbo.toImage();
            vis.CloseRenderer();
        }
        fbo.release();
    }
    context.doneCurrent();
    return out;
}

double Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return -1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (a.width() * a.height());
}

TEST(VisualizationRender, PresetsAnswerTheSoundTheyAreFed) {
    EnsureApp();
    QString why;
    ASSERT_TRUE(PluginVisualizationView::CanMakeContext(&why)) << why.toStdString();
    for (int preset = 0; preset < 3; ++preset) {
        const Pictures quiet = Render(preset, false, 40);
        const Pictures loud = Render(preset, true, 40);
        ASSERT_FALSE(loud.last.isNull());
        // Noise lights the picture up well beyond what the silent one shows.
        EXPECT_GT(loud.Brightness(), quiet.Brightness() + 10) << "preset " << preset;
        EXPECT_GT(Difference(quiet.last, loud.last), 10) << "preset " << preset;
        // While sound flows the picture keeps moving.
        EXPECT_GT(Difference(loud.before, loud.last), 0.5) << "preset " << preset;
    }
}

TEST(VisualizationRender, WithoutPresetsTheWindowFallsBackToTheBuiltInPictures) {
    EnsureApp();
    testsupport::TempDir noPresets;
    // The library itself refuses an empty folder, in a context that works.
    {
        QOpenGLContext context;
        context.setFormat(PluginVisualizationView::Format());
        ASSERT_TRUE(context.create());
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        ASSERT_TRUE(context.makeCurrent(&surface));
        PluginVisualization vis(noPresets.path());
        EXPECT_FALSE(vis.OpenRenderer(128, 128));
        EXPECT_NE(vis.GetError().find("No preset"), std::string::npos) << vis.GetError();
        EXPECT_FALSE(vis.RenderFrame());
        context.doneCurrent();
    }
    // The window tries the presets in its OpenGL window, then shows the built-in pictures.
    SoundEngine engine;
    engine.loud = true;
    PluginVisualization vis(noPresets.path());
    vis.SetEngine(&engine);
    CVisualizationWnd wnd(&vis);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd.UsesFallback(); }, 8000));
    EXPECT_NE(wnd.FallbackReason().indexOf("No preset"), -1) << wnd.FallbackReason().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd.PresetView() == nullptr; }, 2000)) << "the OpenGL window is gone";
    EXPECT_TRUE(wnd.BuiltInView()->isVisible());
    EXPECT_EQ(wnd.findChild<QComboBox*>("presets")->count(), CVisualizationWnd::BuiltInModeNames().size());
}

class VisualizationJourney : public DesktopJourney {};

TEST_F(VisualizationJourney, OpensFromTheMainMenuWhileATrackPlaysAndStepsThroughPresets) {
    const std::string music = MakeMusicFolder();
    ScanWithCli(music);
    // Every song on the command line: the first plays, the rest follow it.
    QStringList songs;
    for (const Song& s : Songs()) songs << QString::fromStdString(music + "/" + s.file);
    StartProgram(songs);
    MediaPlayer* player = PrgAPI::Instance()->GetMediaPlayer();
    ASSERT_TRUE(WaitFor([&] { return player->GetEngine()->GetPlayState() == PS_Playing; }, 5000));

    ChooseMainMenu("Harmoria", "Visualization...");
    ASSERT_TRUE(WaitFor([&] { return Window().GetVisualizationWnd() && Window().GetVisualizationWnd()->isVisible(); }, 3000));
    CVisualizationWnd* wnd = Window().GetVisualizationWnd();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd, 5000));
    ASSERT_TRUE(WaitFor([&] { return wnd->UsesPresets() || wnd->UsesFallback(); }, 8000));
    auto* presets = wnd->findChild<QComboBox*>("presets");
    auto* next = wnd->findChild<QPushButton*>("next");
    auto* previous = wnd->findChild<QPushButton*>("previous");
    ASSERT_TRUE(presets && next && previous);
    ASSERT_TRUE(wnd->UsesPresets()) << "the built-in pictures were shown: " << wnd->FallbackReason().toStdString();

    // The presets draw while the music plays, and the picture moves.
    PluginVisualizationView* view = wnd->PresetView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->FramesDrawn() > 10; }, 5000));
    EXPECT_GT(presets->count(), 10);
    EXPECT_EQ(presets->currentIndex(), 0);
    const QImage first = view->grabFramebuffer();
    Pause(300);
    const QImage later = view->grabFramebuffer();
    EXPECT_GT(Difference(first, later), 0.5);
    EXPECT_EQ(player->GetEngine()->GetPlayState(), PS_Playing);

    // Next and Previous step through the presets, and the list follows.
    const QString firstName = presets->currentText();
    ClickCenter(next);
    EXPECT_EQ(presets->currentIndex(), 1);
    EXPECT_NE(presets->currentText(), firstName);
    ClickCenter(next);
    EXPECT_EQ(presets->currentIndex(), 2);
    ClickCenter(previous);
    EXPECT_EQ(presets->currentIndex(), 1);
    ClickCenter(previous);
    ClickCenter(previous);
    EXPECT_EQ(presets->currentIndex(), presets->count() - 1) << "Previous wraps to the last preset";
    const int drawn = view->FramesDrawn();
    EXPECT_TRUE(WaitFor([&] { return view->FramesDrawn() > drawn + 5; }, 3000)) << "drawing goes on after a switch";
    Pause(500);
    Screenshot("VisualizationJourney.PresetsWhilePlaying");

    // Closing the window stops the drawing; the music plays on.
    const int last = presets->count() - 1;
    wnd->close();
    EXPECT_TRUE(WaitFor([&] { return !Window().GetVisualizationWnd(); }, 3000));
    EXPECT_FALSE(player->GetVisualization()->IsRunning());
    EXPECT_EQ(player->GetEngine()->GetPlayState(), PS_Playing);

    // Opened again, it goes on with the preset it was closed on.
    ChooseMainMenu("Harmoria", "Visualization...");
    ASSERT_TRUE(WaitFor([&] { return Window().GetVisualizationWnd() && Window().GetVisualizationWnd()->UsesPresets(); }, 8000));
    auto* again = Window().GetVisualizationWnd()->findChild<QComboBox*>("presets");
    EXPECT_EQ(again->currentIndex(), last);
    EXPECT_TRUE(player->GetVisualization()->IsRunning());
}

}  // namespace
}  // namespace journey
