// Playback through the mixer: what is heard (position, levels, samples, spectrum),
// volume slides, the equalizer on a stream, end callbacks, the layer's reference count
// and its sinks. The stepped null sink makes timing exact; the paced null sink, the WAV
// sink and SDL's dummy driver are covered once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "AudioTestUtil.h"
#include "platform/audio/AudioEqualizer.h"
#include "support/TestSupport.h"

using namespace audiotest;
using testsupport::MakeTone;
using testsupport::TempDir;

class AudioPlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        ASSERT_TRUE(MakeTone(dir->file("tone.wav"), 1000, 5.0, -6.0));
        ASSERT_TRUE(MakeTone(dir->file("tone.mp3"), 1000, 5.0, -6.0, {"-c:a", "libmp3lame", "-q:a", "2"}));
        ASSERT_TRUE(MakeTone(dir->file("tone.flac"), 1000, 5.0, -6.0));
        ASSERT_TRUE(MakeTone(dir->file("quiet.wav"), 1000, 3.0, -30.0));
        ASSERT_TRUE(MakeTone(dir->file("short.wav"), 440, 1.0, -6.0));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string File(const char* name) { return dir->file(name); }
    static TempDir* dir;
};
TempDir* AudioPlaybackTest::dir = nullptr;

TEST_F(AudioPlaybackTest, SpectrumLevelAndSamplesOfWhatIsHeard) {
    LayerSession layer(Stepped());
    ASSERT_TRUE(layer.ok());
    auto s = AudioStream::OpenFile(File("tone.wav"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetLevel(), 0u);  // not playing yet
    ASSERT_TRUE(s->Play());
    EXPECT_NEAR(AudioLibrary::Advance(0.5), 0.5, 1e-4);

    std::vector<float> bins(2048);
    ASSERT_TRUE(s->GetFft(bins.data()));
    int peak = static_cast<int>(std::max_element(bins.begin(), bins.end()) - bins.begin());
    EXPECT_EQ(peak, 93);
    EXPECT_NEAR(bins[peak], 0.25, 0.03);  // half of the amplitude (Hann window)

    uint32_t level = s->GetLevel();
    EXPECT_NEAR(static_cast<int>(level & 0xFFFF), 16384, 300);
    EXPECT_NEAR(static_cast<int>(level >> 16), 16384, 300);

    std::vector<float> samples(2048);
    EXPECT_EQ(s->GetSamples(samples.data(), samples.size()), samples.size());
    EXPECT_NEAR(Rms(samples.data(), samples.size()), 0.5 / std::sqrt(2.0), 0.01);

    EXPECT_NEAR(s->GetPosition(), 0.5, 0.001);
    EXPECT_NEAR(AudioLibrary::Now(), 0.5, 0.001);
    s->Pause();
    EXPECT_EQ(s->GetLevel(), 0u);
    EXPECT_EQ(s->GetState(), AudioChannelState::Paused);
}

TEST_F(AudioPlaybackTest, SeekReadsBackThePosition) {
    for (const char* name : {"tone.wav", "tone.mp3", "tone.flac"}) {
        SCOPED_TRACE(name);
        LayerSession layer(Stepped());
        auto s = AudioStream::OpenFile(File(name));
        ASSERT_TRUE(s);
        EXPECT_NEAR(s->GetLength(), 5.0, 0.06);
        ASSERT_TRUE(s->Play());
        AudioLibrary::Advance(0.3);
        ASSERT_TRUE(s->SetPosition(2.0));
        EXPECT_NEAR(s->GetPosition(), 2.0, 0.05);
        AudioLibrary::Advance(0.5);
        EXPECT_NEAR(s->GetPosition(), 2.5, 0.05);
        // Stop keeps the position; Play goes on from there.
        s->Stop();
        AudioLibrary::Advance(0.2);
        EXPECT_NEAR(s->GetPosition(), 2.5, 0.05);
    }
}

TEST_F(AudioPlaybackTest, VolumeSlideRunsOnTheOutputClock) {
    LayerSession layer(Stepped());
    auto s = AudioStream::OpenFile(File("tone.wav"));
    ASSERT_TRUE(s);
    s->Play();
    AudioLibrary::Advance(0.2);
    ASSERT_TRUE(s->SlideVolume(0.0f, 3000));
    EXPECT_TRUE(s->IsSliding());
    AudioLibrary::Advance(1.0);
    EXPECT_TRUE(s->IsSliding());
    EXPECT_NEAR(s->GetVolume(), 2.0 / 3.0, 0.01);
    EXPECT_NEAR((s->GetLevel() & 0xFFFF) / 16384.0, 2.0 / 3.0, 0.02);
    AudioLibrary::Advance(2.05);
    EXPECT_FALSE(s->IsSliding());
    EXPECT_EQ(s->GetVolume(), 0.0f);
    EXPECT_EQ(s->GetLevel(), 0u);  // silent

    // A slide ends while the stream is paused.
    ASSERT_TRUE(s->SetVolume(1.0f));
    EXPECT_EQ(s->GetVolume(), 1.0f);
    s->Pause();
    s->SlideVolume(0.0f, 500);
    AudioLibrary::Advance(0.6);
    EXPECT_FALSE(s->IsSliding());
    EXPECT_EQ(s->GetVolume(), 0.0f);
}

// The 1000 Hz band of the ten-band layout at 100 lifts a 1 kHz tone by 15 dB; at 50 it
// leaves it exactly as it was.
TEST_F(AudioPlaybackTest, EqualizerOnAStream) {
    auto rmsWith = [&](int value) {
        LayerSession layer(Stepped());
        auto s = AudioStream::OpenFile(File("quiet.wav"));
        for (int b = 0; b < 10; ++b)
            s->SetEqualizerBand(b, {AudioEqualizer::kTenBandCentres[b], AudioEqualizer::kTenBandWidth,
                                    AudioEqualizer::BandGainDb(b == 5 ? value : 50)});
        s->Play();
        AudioLibrary::Advance(1.0);
        std::vector<float> samples(8192);
        s->GetSamples(samples.data(), samples.size());
        return Rms(samples.data(), samples.size());
    };
    double flat = 0.0316227766 / std::sqrt(2.0);  // -30 dBFS sine
    EXPECT_NEAR(Db(rmsWith(100) / flat), 15.0, 0.5);
    EXPECT_NEAR(Db(rmsWith(50) / flat), 0.0, 0.05);

    // Bands can be read back, changed in place and removed.
    LayerSession layer(Stepped());
    auto s = AudioStream::OpenFile(File("quiet.wav"));
    EXPECT_FALSE(s->HasEqualizer());
    ASSERT_TRUE(s->SetEqualizerBand(2, {8000.0f, 2.5f, 6.0f}));
    AudioEqBand band;
    ASSERT_TRUE(s->GetEqualizerBand(2, &band));
    EXPECT_EQ(band.centreHz, 8000.0f);
    EXPECT_EQ(band.gainDb, 6.0f);
    EXPECT_FALSE(s->GetEqualizerBand(3, &band));
    EXPECT_FALSE(s->SetEqualizerBand(10, band));
    s->RemoveEqualizer();
    EXPECT_FALSE(s->HasEqualizer());
}

TEST_F(AudioPlaybackTest, EndCallbackFiresOnceWithTheGeneration) {
    LayerSession layer(Stepped());
    auto s = AudioStream::OpenFile(File("short.wav"));
    ASSERT_TRUE(s);
    std::atomic<int> calls{0};
    std::atomic<uint64_t> got{0};
    s->SetEndCallback([&](uint64_t generation) {
        ++calls;
        got = generation;
    });
    s->Play();
    AudioLibrary::Advance(0.9);
    EXPECT_EQ(calls, 0);
    AudioLibrary::Advance(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, s->Generation());
    EXPECT_EQ(s->GetState(), AudioChannelState::Stopped);
    EXPECT_NEAR(s->GetPosition(), 1.0, 0.001);
    AudioLibrary::Advance(1.0);
    EXPECT_EQ(calls, 1);

    // Playing again after the end starts over, and ends again.
    s->Play();
    AudioLibrary::Advance(0.1);
    EXPECT_NEAR(s->GetPosition(), 0.1, 0.001);
    AudioLibrary::Advance(1.0);
    EXPECT_EQ(calls, 2);
}

// The end of a closed stream never reaches anyone; generations are never reused.
TEST_F(AudioPlaybackTest, ClosedStreamSendsNoEnd) {
    LayerSession layer(Stepped());
    std::atomic<int> calls{0};
    uint64_t first;
    {
        auto s = AudioStream::OpenFile(File("short.wav"));
        first = s->Generation();
        s->SetEndCallback([&](uint64_t) { ++calls; });
        s->Play();
        AudioLibrary::Advance(0.95);
    }
    AudioLibrary::Advance(1.0);
    EXPECT_EQ(calls, 0);
    auto next = AudioStream::OpenFile(File("short.wav"));
    EXPECT_GT(next->Generation(), first);
    // Stopped before its end: no end either.
    next->SetEndCallback([&](uint64_t) { ++calls; });
    next->Play();
    AudioLibrary::Advance(0.5);
    next->Stop();
    AudioLibrary::Advance(1.0);
    EXPECT_EQ(calls, 0);
}

namespace {
// Samples of a float WAV file written by the sink (header checked on the way).
std::vector<float> ReadFloatWav(const std::string& path) {
    std::string wav = testsupport::ReadFile(path);
    std::vector<float> out;
    EXPECT_GT(wav.size(), 58u);
    if (wav.size() <= 58) return out;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(50, 4), "data");
    uint32_t dataBytes;
    std::memcpy(&dataBytes, &wav[54], 4);
    EXPECT_EQ(dataBytes, wav.size() - 58);
    out.resize(dataBytes / 4);
    std::memcpy(out.data(), wav.data() + 58, out.size() * 4);
    return out;
}
}  // namespace

TEST_F(AudioPlaybackTest, SeveralStreamsMixIntoOneOutput) {
    TempDir out;
    AudioOutputConfig config;
    config.kind = AudioOutputKind::WavFile;
    config.wavPath = out.file("mix.wav");
    config.stepped = true;
    {
        LayerSession layer(config);
        ASSERT_TRUE(layer.ok());
        auto a = AudioStream::OpenFile(File("short.wav"));
        auto b = AudioStream::OpenFile(File("short.wav"));
        std::atomic<int> ends{0};
        a->SetEndCallback([&](uint64_t) { ++ends; });
        b->SetEndCallback([&](uint64_t) { ++ends; });
        b->SetVolume(0.5f);
        a->Play();
        b->Play();
        AudioLibrary::Advance(1.25);
        EXPECT_EQ(ends, 2);
        EXPECT_NEAR(AudioLibrary::GetRenderedSeconds(), 1.25, 1e-4);
        EXPECT_FALSE(testsupport::ReadFile(config.wavPath).size());  // not there before it is complete
    }
    // 1.25 s: both tones at once (0.5 + 0.25 peak), then silence.
    auto f = ReadFloatWav(config.wavPath);
    EXPECT_EQ(f.size(), size_t(std::llround(1.25 * 44100)) * 2);
    float peak = 0, tail = 0;
    for (size_t i = 0; i < f.size(); ++i) (i < 88200 ? peak : tail) = std::max(i < 88200 ? peak : tail, std::fabs(f[i]));
    EXPECT_NEAR(peak, 0.75, 0.01);
    EXPECT_EQ(tail, 0.0f);
}

// Not stepped, the WAV sink renders whenever something plays, as fast as it decodes.
TEST_F(AudioPlaybackTest, WavSinkRendersAsFastAsItDecodes) {
    TempDir out;
    AudioOutputConfig config;
    config.kind = AudioOutputKind::WavFile;
    config.wavPath = out.file("fast.wav");
    auto start = std::chrono::steady_clock::now();
    {
        LayerSession layer(config);
        ASSERT_TRUE(layer.ok());
        auto s = AudioStream::OpenFile(File("tone.wav"));
        std::atomic<int> ends{0};
        s->SetEndCallback([&](uint64_t) { ++ends; });
        s->Play();
        for (int i = 0; i < 1000 && ends == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(ends, 1);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));  // 5 s of audio
    auto f = ReadFloatWav(config.wavPath);
    EXPECT_EQ(f.size(), 5u * 44100 * 2);
}

// The paced null sink follows a virtual clock; the end arrives on the layer's thread.
TEST_F(AudioPlaybackTest, PacedNullSinkPlaysInTime) {
    AudioOutputConfig config;
    config.kind = AudioOutputKind::Null;
    config.nullSpeed = 4.0;
    LayerSession layer(config);
    ASSERT_TRUE(layer.ok());
    auto s = AudioStream::OpenFile(File("short.wav"));
    std::atomic<int> calls{0};
    std::thread::id callbackThread;
    s->SetEndCallback([&](uint64_t) {
        callbackThread = std::this_thread::get_id();
        ++calls;
    });
    auto start = std::chrono::steady_clock::now();
    s->Play();
    while (calls == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(calls, 1);
    EXPECT_NE(callbackThread, std::this_thread::get_id());
    EXPECT_GT(took, 0.2);  // 1 s at four times the speed, not instantly
    EXPECT_GE(AudioLibrary::Now(), 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 1);
}

// Without a sound device the SDL output falls back to the dummy driver: the player runs.
TEST_F(AudioPlaybackTest, SdlFallsBackToTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioOutputConfig config;  // SDL
    {
        LayerSession layer(config);
        ASSERT_TRUE(layer.ok());
        auto s = AudioStream::OpenFile(File("short.wav"));
        ASSERT_TRUE(s);
        s->Play();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_GT(s->GetPosition(), 0.1);
        EXPECT_EQ(s->GetState(), AudioChannelState::Playing);
    }
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioPlaybackTest, ReferenceCount) {
    ASSERT_EQ(AudioLibrary::GetRefCount(), 0);
    AudioLibrary::SetOutputConfig(Stepped());
    ASSERT_TRUE(AudioLibrary::Init());
    ASSERT_TRUE(AudioLibrary::Init());
    EXPECT_EQ(AudioLibrary::GetRefCount(), 2);
    auto s = AudioStream::OpenFile(File("short.wav"));
    AudioLibrary::Free();
    EXPECT_TRUE(AudioLibrary::IsInitialised());
    EXPECT_TRUE(s->Play());
    AudioLibrary::Free();
    EXPECT_FALSE(AudioLibrary::IsInitialised());
    // Streams outlive the layer safely; they just can't play.
    EXPECT_FALSE(s->Play());
    EXPECT_EQ(AudioLibrary::GetLastError(), AE_INIT);
    AudioLibrary::Free();  // no reference held: nothing happens
    EXPECT_EQ(AudioLibrary::GetRefCount(), 0);
}

// A failed initialisation takes no reference, so its holder's release can't close the
// output another holder opened afterwards.
TEST_F(AudioPlaybackTest, FailedInitTakesNoReference) {
    AudioOutputConfig bad;
    bad.kind = AudioOutputKind::WavFile;
    bad.wavPath = "/nonexistent-folder/out.wav";
    AudioLibrary::SetOutputConfig(bad);
    auto failed = std::make_unique<AudioLibraryRef>();
    EXPECT_FALSE(failed->ok());
    EXPECT_EQ(AudioLibrary::GetLastError(), AE_DRIVER);
    EXPECT_EQ(AudioLibrary::GetRefCount(), 0);
    AudioLibrary::SetOutputConfig(Stepped());
    AudioLibraryRef good;
    ASSERT_TRUE(good.ok());
    failed.reset();
    EXPECT_TRUE(AudioLibrary::IsInitialised());
}
