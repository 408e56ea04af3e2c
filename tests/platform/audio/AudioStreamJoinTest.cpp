// Joins in the mixer: a follower starts on the output frame right after its
// predecessor's last one, inside the same block, also a follower shorter than a block;
// one dropped before the join never sounds.
#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "support/TestSupport.h"

using namespace audiotest;
using testsupport::MakeTone;
using testsupport::TempDir;

namespace {

// Fixture: the tone files are made once per suite in a temporary folder that all tests share and
// that is removed after the last one.
class AudioStreamJoinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        // Lengths that end in the middle of a 4096-frame block; "tiny" is shorter than a
        // block, so three streams meet inside one.
        ASSERT_TRUE(MakeTone(dir->file("x.wav"), 1000, 13301.0 / 44100));
        // x.wav is 13301 frames, which is three 4096-frame blocks plus 1013 frames. tiny.wav then
        // fills frames 1013 to 1112 of that fourth block, so z.wav must start at frame 1113 of the
        // same block.
        ASSERT_TRUE(MakeTone(dir->file("tiny.wav"), 3000, 100.0 / 44100));
        ASSERT_TRUE(MakeTone(dir->file("z.wav"), 500, 9001.0 / 44100));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string File(const char* name) { return dir->file(name); }
    // A stepped WAV sink writes exactly what the mixer renders as Advance moves it on, so timing
    // is frame-exact. The tests read the file only after the session holding it has closed.
    static AudioOutputConfig Wav(const std::string& path) {
        AudioOutputConfig c;
        c.kind = AudioOutputKind::WavFile;
        c.wavPath = path;
        c.stepped = true;
        return c;
    }
    // The samples of each file decoded back to back: what a gapless chain of those files should
    // render.
    static std::vector<float> Concat(std::initializer_list<const char*> names) {
        std::vector<float> all;
        for (const char* n : names) {
            std::vector<float> part = DecodeAll(File(n));
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }
    // The rendered file up to its last sound, against `expected` frame by frame.
    static void ExpectHeard(const std::string& wav, const std::vector<float>& expected) {
        // The zeros at the end are the silence rendered after the chain ended.
        std::vector<float> heard = DecodeAll(wav);
        while (!heard.empty() && heard.back() == 0.0f) heard.pop_back();
        // Trimming can leave half a frame when the last right sample was zero; rounding up
        // restores it, e.g. 7 samples left become 8.
        heard.resize((heard.size() + 1) / 2 * 2);
        // Exact equality, sample by sample: a gap or overlap of one frame at a join shifts
        // everything after it, and the failure names that frame.
        ASSERT_EQ(expected.size(), heard.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            ASSERT_EQ(expected[i], heard[i]) << "frame " << i / 2;
        }
    }
    static TempDir* dir;
};
TempDir* AudioStreamJoinTest::dir = nullptr;

TEST_F(AudioStreamJoinTest, FollowersStartOnTheNextFrame) {
    const std::string out = dir->file("chain.wav");
    {
        LayerSession layer(Wav(out));
        ASSERT_TRUE(layer.ok());
        auto x = AudioStream::OpenFile(File("x.wav"));
        auto tiny = AudioStream::OpenFile(File("tiny.wav"));
        auto z = AudioStream::OpenFile(File("z.wav"));
        ASSERT_TRUE(x && tiny && z);
        // Builds the chain x, then tiny, then z. Only x is played; the mixer starts each follower
        // at its predecessor's end.
        ASSERT_TRUE(tiny->SetFollower(z.get()));
        ASSERT_TRUE(x->SetFollower(tiny.get()));
        ASSERT_TRUE(x->Play());
        // The whole chain is about 0.51 s, so one second covers all of it plus silence.
        AudioLibrary::Advance(1.0);
        // HasJoined is false for x, which was started by Play, and true for the streams started by
        // a join.
        EXPECT_FALSE(x->HasJoined());
        EXPECT_TRUE(tiny->HasJoined());
        EXPECT_TRUE(z->HasJoined());
        EXPECT_EQ(AudioChannelState::Stopped, x->GetState());
        EXPECT_EQ(AudioChannelState::Stopped, tiny->GetState());
        EXPECT_EQ(AudioChannelState::Stopped, z->GetState());
    }
    ExpectHeard(out, Concat({"x.wav", "tiny.wav", "z.wav"}));
}

TEST_F(AudioStreamJoinTest, DroppedFollowerNeverStarts) {
    struct Case {
        const char* name;
        bool destroy;  // destroy it, or only unlink it
    } cases[] = {{"unlinked", false}, {"destroyed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir->file(std::string(c.name) + ".wav");
        {
            LayerSession layer(Wav(out));
            ASSERT_TRUE(layer.ok());
            auto x = AudioStream::OpenFile(File("x.wav"));
            auto z = AudioStream::OpenFile(File("z.wav"));
            ASSERT_TRUE(x && z);
            ASSERT_TRUE(x->SetFollower(z.get()));
            ASSERT_TRUE(x->Play());
            AudioLibrary::Advance(0.1);
            // Dropped after 0.1 s, before x ends at about 0.30 s; the next 0.4 s passes that end.
            if (c.destroy) z.reset();
            else EXPECT_TRUE(x->SetFollower(nullptr));
            AudioLibrary::Advance(0.4);
            if (z) {
                EXPECT_FALSE(z->HasJoined());
                EXPECT_EQ(AudioChannelState::Stopped, z->GetState());
            }
        }
        ExpectHeard(out, Concat({"x.wav"}));
    }
}

TEST_F(AudioStreamJoinTest, RefusedFollowers) {
    LayerSession layer(Stepped());
    ASSERT_TRUE(layer.ok());
    auto x = AudioStream::OpenFile(File("x.wav"));
    auto z = AudioStream::OpenFile(File("z.wav"));
    // A decode-only stream cannot be a follower, so it is refused below, as is a stream following
    // itself.
    auto decoded = AudioStream::OpenFile(File("z.wav"), AudioStream::DecodeOnly);
    ASSERT_TRUE(x && z && decoded);
    EXPECT_FALSE(x->SetFollower(x.get()));
    EXPECT_FALSE(x->SetFollower(decoded.get()));
    ASSERT_TRUE(z->Play());
    // A stream that is already playing can't become a follower; the refusal sets AE_ALREADY.
    EXPECT_FALSE(x->SetFollower(z.get()));  // already playing
    EXPECT_EQ(AE_ALREADY, AudioLibrary::GetLastError());
}

}  // namespace
