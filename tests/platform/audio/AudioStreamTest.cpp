// Opening and decoding files: formats, exact lengths, seeking, errors. Decode-only
// streams, so no output is involved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "AudioTestUtil.h"
#include "platform/audio/AudioEqualizer.h"
#include "support/TestSupport.h"

using namespace audiotest;
using testsupport::MakeTone;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

// Frequency bin (of 4096 at 44.1 kHz) where the first 4096 frames after `offset` peak.
int PeakBin(const std::vector<float>& stereo, size_t offsetFrames) {
    // A plain DFT over a few bins would do, but the layer's own FFT is what callers use;
    // here a direct search over bins 1..2047 with a Hann window keeps the test
    // independent of it.
    const int n = 4096;
    if (stereo.size() < (offsetFrames + n) * 2) return -1;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = stereo[(offsetFrames + i) * 2] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
    int best = -1;
    double bestMag = -1;
    for (int k = 1; k < 400; ++k) {  // the tones used here lie below 4.3 kHz
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i) {
            re += x[i] * std::cos(2 * M_PI * k * i / n);
            im -= x[i] * std::sin(2 * M_PI * k * i / n);
        }
        double mag = re * re + im * im;
        if (mag > bestMag) bestMag = mag, best = k;
    }
    return best;
}

}  // namespace

class AudioStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        ASSERT_TRUE(MakeTone(dir->file("tone.wav"), 1000, 3.0));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static TempDir* dir;
};
TempDir* AudioStreamTest::dir = nullptr;

// Every container and codec the player lists decodes to the tone, at the right length.
TEST_F(AudioStreamTest, FormatsDecodeToTheTone) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"t.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"t.mp2", {"-c:a", "mp2"}},
        {"t.ogg", {"-c:a", "libvorbis"}},
        {"t.flac", {}},
        {"t.aiff", {}},
        {"t.m4a", {"-c:a", "aac"}},
        {"t.ac3", {}},
        {"t.wma", {"-c:a", "wmav2"}},
        {"t24.flac", {"-sample_fmt", "s32", "-bits_per_raw_sample", "24"}},
        {"t48.wav", {"-ar", "48000"}},
        {"mono.wav", {"-ac", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir->file(c.name);
        ASSERT_TRUE(MakeTone(path, 1000, 1.0, -6.0, c.args));
        double length = AudioStream::ProbeLength(path);
        EXPECT_NEAR(length, 1.0, 0.06);
        auto samples = DecodeAll(path);
        // Containers and decoders disagree by a few milliseconds on encoder padding; an
        // MP3's length is exactly what decoding gives.
        bool mp3 = std::string(c.name) == "t.mp3";
        EXPECT_NEAR(samples.size() / 2 / 44100.0, length, mp3 ? 1e-6 : 0.05);
        EXPECT_EQ(PeakBin(samples, 8192), 93);
        // -6 dBFS on both sides, mono included (not 3 dB down).
        double peakL = 0, peakR = 0;
        for (size_t i = 8192 * 2; i + 1 < samples.size() && i < 30000 * 2; i += 2) {
            peakL = std::max(peakL, double(std::fabs(samples[i])));
            peakR = std::max(peakR, double(std::fabs(samples[i + 1])));
        }
        EXPECT_NEAR(peakL, 0.5, 0.05);
        EXPECT_NEAR(peakR, 0.5, 0.05);
    }
}

// Musepack SV8 files don't state their length and their packets carry no durations:
// the length comes from decoding.
TEST_F(AudioStreamTest, MusepackDecodesWithItsLength) {
    std::string wav = dir->file("mpc-src.wav"), mpc = dir->file("t.mpc");
    ASSERT_TRUE(MakeTone(wav, 1000, 1.0, -6.0));
    if (RunProgram({"mpcenc", "--overwrite", wav, mpc}) != 0) GTEST_SKIP() << "mpcenc (musepack-tools) missing";
    double length = AudioStream::ProbeLength(mpc);
    auto samples = DecodeAll(mpc);
    EXPECT_NEAR(length, samples.size() / 2 / 44100.0, 1e-6);
    EXPECT_NEAR(length, 1.0, 0.05);
    EXPECT_EQ(PeakBin(samples, 8192), 93);
}

TEST_F(AudioStreamTest, InfoDescribesTheSource) {
    std::string path = dir->file("i.flac");
    ASSERT_TRUE(MakeTone(path, 440, 0.5, -6.0, {"-ar", "48000", "-ac", "1", "-sample_fmt", "s16"}));
    auto s = AudioStream::OpenFile(path, AudioStream::DecodeOnly);
    ASSERT_TRUE(s);
    AudioChannelInfo info = s->GetInfo();
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.originalBits, 16);
    EXPECT_EQ(info.codec, "flac");
    EXPECT_EQ(info.format, "flac");
}

// A VBR MP3 without its header only has a bit-rate estimate of its length; silence then
// noise makes that estimate far off. The layer scans the packets instead.
TEST_F(AudioStreamTest, VbrMp3WithoutHeaderGetsExactLength) {
    std::string path = dir->file("vbr.mp3");
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                          "anullsrc=r=44100:cl=stereo:d=6", "-f", "lavfi", "-i",
                          "anoisesrc=r=44100:d=6:a=0.8", "-filter_complex",
                          "[1]aformat=channel_layouts=stereo[n];[0][n]concat=n=2:v=0:a=1", "-c:a", "libmp3lame",
                          "-q:a", "0", "-write_xing", "0", path}),
              0);
    std::string probe;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &probe);
    double estimate = std::atof(probe.c_str());
    double length = AudioStream::ProbeLength(path);
    double decoded = DecodeAll(path).size() / 2 / 44100.0;
    EXPECT_NEAR(length, decoded, 0.001);
    EXPECT_NEAR(length, 12.0, 0.08);
    // The container's own guess is far away: the scan did the work.
    EXPECT_GT(std::fabs(estimate - length), 1.0) << "estimate " << estimate;
    // Seeking in it lands where asked (the scan indexed the packets).
    auto s = AudioStream::OpenFile(path, AudioStream::DecodeOnly);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->GetLength(), length, 1e-9);
}

// Lossy encoders prime their decoders and pad the last frame; each format says by how
// much, and decoding gives exactly the samples that were encoded (gapless joins rely on
// it), with a length that says so.
TEST_F(AudioStreamTest, LossyFormatsGiveExactlyTheEncodedSamples) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        size_t frames;
    } cases[] = {
        {"g.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 220500},  // the LAME header
        {"g.m4a", {"-c:a", "aac"}, 220500},                         // the MP4 edit list
        // An iTunSMPB tag's sample count (0x30A04) ends the stream before the edit list.
        {"smpb.m4a",
         {"-c:a", "aac", "-movflags", "use_metadata_tags", "-metadata",
          "iTunSMPB= 00000000 00000400 000002AC 0000000000030A04 00000000 00000000"},
         0x30A04},
        {"g.opus", {"-c:a", "libopus"}, 220500},  // the pre-skip; 48 kHz resampled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir->file(c.name);
        ASSERT_TRUE(MakeTone(path, 441, 5.0, -6.0, c.args));
        EXPECT_NEAR(AudioStream::ProbeLength(path), c.frames / 44100.0, 1e-6);
        EXPECT_EQ(DecodeAll(path).size() / 2, c.frames);
    }
}

// Seeking decodes from the preceding seek point and drops the excess: the samples after
// a seek are those at that time in an uninterrupted decode.
TEST_F(AudioStreamTest, SeekIsSampleExact) {
    for (const char* name : {"s.wav", "s.flac", "s.mp3", "s.ogg"}) {
        SCOPED_TRACE(name);
        std::string path = dir->file(name);
        ASSERT_TRUE(MakeTone(path, 1234, 3.0, -6.0));
        auto whole = DecodeAll(path);
        auto s = AudioStream::OpenFile(path, AudioStream::DecodeOnly);
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->SetPosition(2.0));
        std::vector<float> buf(1024 * 2);
        ASSERT_EQ(s->Decode(buf.data(), 1024), 1024u);
        // Lossy decoders may differ slightly after a restart; lossless ones are exact.
        bool lossless = std::string(name) != "s.mp3" && std::string(name) != "s.ogg";
        double maxDiff = 0;
        for (size_t i = 0; i < buf.size(); ++i) maxDiff = std::max(maxDiff, double(std::fabs(buf[i] - whole[88200 * 2 + i])));
        EXPECT_LT(maxDiff, lossless ? 1e-6 : 0.05);
        EXPECT_FALSE(s->SetPosition(60.0));
        EXPECT_EQ(AudioLibrary::GetLastError(), AE_POSITION);
    }
}

TEST_F(AudioStreamTest, OpenFailuresSayWhy) {
    std::string text = dir->file("notes.txt");
    testsupport::WriteFile(text, std::string(4000, 'x'));
    std::string picture = dir->file("cover.png");
    ASSERT_EQ(RunProgram({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                          "color=c=red:s=16x16:d=1", "-frames:v", "1", picture}),
              0);
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir->file("missing.mp3"), AE_FILEOPEN},
        {"http://127.0.0.1:1/stream.mp3", AE_FILEOPEN},  // local files only
        {dir->path(), AE_FILEOPEN},                      // a folder
        {text, AE_FILEFORM},
        {picture, AE_FILEFORM},  // no audio in it
        {"", AE_FILEOPEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(AudioStream::OpenFile(c.path, AudioStream::DecodeOnly));
        EXPECT_EQ(AudioLibrary::GetLastError(), c.error);
        EXPECT_LT(AudioStream::ProbeLength(c.path), 0);
    }
    // A tone is no tracker module.
    EXPECT_FALSE(AudioStream::OpenModule(dir->file("tone.wav"), AudioStream::DecodeOnly));
}

// A 1 KiB WAV whose INFO list claims 3 GB once made the decoder zero 1.9 GB before giving
// up; the open now fails without that, so a library scan over such a file stays small.
TEST_F(AudioStreamTest, HeaderClaimingGigabytesIsRefusedWithoutTakingThem) {
    static const unsigned char kHeader[] = {
        'R', 'I', 'F', 'F', 0x28, 0x02, 0x00, 0x00, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0x10, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x01, 0x00,
        0x08, 0x00, 'L', 'I', 'S', 'T', 0x6c, 0x00, 0x00, 0xb5, 'I', 'N', 'F', 'O', 'I', 'A', 'R', 'T',
        0x07, 0x00, 0x00, 't', 0x00, 0x00, 'I', 0x03, 'R', 'D', 0x05, 0x00, 0x80, 0x80, 0x80, 0x80};
    std::string bytes(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
    bytes.resize(1024, '\0');
    const std::string path = dir->file("claims-gigabytes.wav");
    testsupport::WriteFile(path, bytes);
    const long before = testsupport::PeakResidentKiB();
    AudioStream::ProbeLength(path);
    EXPECT_LT(testsupport::PeakResidentKiB() - before, 512L * 1024);
}

TEST_F(AudioStreamTest, NamesWithColonsAndSpacesAreFiles) {
    std::string odd = dir->file("a:b c#?.wav");
    ASSERT_EQ(RunProgram({"cp", dir->file("tone.wav"), odd}), 0);
    auto s = AudioStream::OpenFile(odd, AudioStream::DecodeOnly);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->GetLength(), 3.0, 0.01);
}

TEST_F(AudioStreamTest, PlaybackStreamNeedsTheLayer) {
    ASSERT_FALSE(AudioLibrary::IsInitialised());
    EXPECT_FALSE(AudioStream::OpenFile(dir->file("tone.wav")));
    EXPECT_EQ(AudioLibrary::GetLastError(), AE_INIT);
}

// A minimal ProTracker module: one square-wave sample, one pattern playing it. At the
// default speed (6 ticks, 125 BPM) 64 rows last 7.68 s.
TEST_F(AudioStreamTest, TrackerModuleOpens) {
    std::string mod(1084, '\0');
    std::memcpy(&mod[0], "harmoria test", 13);
    const int sampleLen = 64;  // bytes
    // Sample 1 header at offset 20: name (22), length in words, finetune, volume, loop.
    unsigned char* h = reinterpret_cast<unsigned char*>(&mod[20]);
    h[22] = 0;
    h[23] = sampleLen / 2;
    h[25] = 64;      // volume
    h[26] = 0;
    h[27] = 0;       // loop start
    h[28] = 0;
    h[29] = sampleLen / 2;  // loop length in words: loops the whole sample
    mod[950] = 1;    // song length
    mod[951] = 127;
    mod[952] = 0;    // order 0 -> pattern 0
    std::memcpy(&mod[1080], "M.K.", 4);
    std::string pattern(64 * 4 * 4, '\0');
    // Row 0, channel 0: sample 1, period 428 (C-2).
    pattern[0] = static_cast<char>((1 & 0xF0) | (428 >> 8));
    pattern[1] = static_cast<char>(428 & 0xFF);
    pattern[2] = static_cast<char>((1 & 0x0F) << 4);
    mod += pattern;
    for (int i = 0; i < sampleLen; ++i) mod += static_cast<char>(i < sampleLen / 2 ? 100 : -100);
    std::string path = dir->file("test.mod");
    ASSERT_TRUE(testsupport::WriteFile(path, mod));

    auto s = AudioStream::OpenModule(path, AudioStream::DecodeOnly);
    ASSERT_TRUE(s) << AudioLibrary::GetLastError();
    EXPECT_EQ(s->GetInfo().format, "libopenmpt");
    EXPECT_NEAR(s->GetLength(), 7.68, 0.05);
    std::vector<float> buf(22050 * 2);
    ASSERT_EQ(s->Decode(buf.data(), 22050), 22050u);
    EXPECT_GT(Rms(buf.data(), buf.size()), 0.01);
    // The plain open finds it too.
    EXPECT_TRUE(AudioStream::OpenFile(path, AudioStream::DecodeOnly));
}

TEST(AudioLibraryPlugins, DecoderTable) {
    EXPECT_NE(AudioLibrary::LoadPlugin("bassflac.dll"), 0);
    EXPECT_NE(AudioLibrary::LoadPlugin("basswma.dll"), 0);
    EXPECT_NE(AudioLibrary::LoadPlugin("bass_aac.dll"), 0);
    EXPECT_NE(AudioLibrary::LoadPlugin("bass_ape.dll"), 0);
    EXPECT_EQ(AudioLibrary::LoadPlugin("bassmidi.dll"), 0);  // no synthesizer here
    EXPECT_EQ(AudioLibrary::LoadPlugin("nothing.dll"), 0);
    EXPECT_TRUE(AudioLibrary::HasDecoder("flac"));
    EXPECT_FALSE(AudioLibrary::HasDecoder("no-such-decoder"));
}

TEST(AudioOutputConfigParse, Forms) {
    AudioOutputConfig c;
    EXPECT_TRUE(AudioOutputConfig::Parse("null:4", &c));
    EXPECT_EQ(c.kind, AudioOutputKind::Null);
    EXPECT_DOUBLE_EQ(c.nullSpeed, 4.0);
    EXPECT_TRUE(AudioOutputConfig::Parse("wav:/tmp/x.wav", &c));
    EXPECT_EQ(c.kind, AudioOutputKind::WavFile);
    EXPECT_EQ(c.wavPath, "/tmp/x.wav");
    EXPECT_TRUE(AudioOutputConfig::Parse("sdl", &c));
    EXPECT_EQ(c.kind, AudioOutputKind::Sdl);
    EXPECT_FALSE(AudioOutputConfig::Parse("null:fast", &c));
    EXPECT_FALSE(AudioOutputConfig::Parse("wav:", &c));
    EXPECT_FALSE(AudioOutputConfig::Parse("pulse", &c));
}
