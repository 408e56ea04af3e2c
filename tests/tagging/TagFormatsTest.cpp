// Every container beyond the first six: what each stores, read back by our reader and by
// mutagen (ffprobe for tracker modules), and lengths from TagLib or the audio layer.
#include <gtest/gtest.h>

#include <map>

#include "platform/taglib/TagLibTagger.h"
#include "support/MediaFixtures.h"
#include "support/TestSupport.h"
#include "tagging/EnhTagLibTagger.h"
#include "tagging/TaggerTestSupport.h"

using taggingtest::ExpectCommonFields;
using taggingtest::FullRecord;
using taggingtest::MutagenRead;

namespace {

constexpr unsigned int kAll = TIF_WritableMask;
constexpr unsigned int kNoSpecial = TIF_WritableMask & ~static_cast<unsigned int>(TIF_Lyrics | TIF_Rating);

struct FormatRow {
    const char* ext;
    unsigned int writable;  // what a write of every field stores
    unsigned int seconds;   // whole seconds read at the scan depth
};

// Tones are 3.5 s long; modules play 64 rows at speed 6 and 125 BPM (7.68 s).
const FormatRow kFormats[] = {
    {"m4a", kAll, 3},  {"m4b", kAll, 3},  {"m4p", kAll, 3},  {"m4r", kAll, 3},  {"mp4", kAll, 3},
    {"3g2", kAll, 3},  {"opus", kAll, 3}, {"spx", kAll, 3},  {"oga", kAll, 3},  {"wv", kAll, 3},
    {"ape", kAll, 3},  {"tta", kAll, 3},  {"aiff", kAll, 3}, {"aif", kAll, 3},  {"wav", kAll, 3},
    {"mp2", kAll, 3},  {"mod", TIF_Title, 7}, {"s3m", TIF_Title, 7}, {"it", TIF_Title, 7}, {"xm", TIF_Title, 7},
    // No tags that TagLib reads: names come from the file name, the length from the audio layer.
    {"dsf", 0, 3},     {"dff", 0, 3},     {"ac3", 0, 3},     {"eac3", 0, 3},    {"shn", 0, 3},
};

// One fixture per format for the whole program; tests change copies only.
const std::string& Fixture(const std::string& ext) {
    static testsupport::TempDir dir;
    static std::map<std::string, std::string> made;
    auto it = made.find(ext);
    if (it != made.end()) return it->second;
    const std::string path = dir.file("Fixture Artist - Fixture Title." + ext);
    return made[ext] = testsupport::MakeMedia(path) == testsupport::MediaResult::Made ? path : std::string();
}

class TagFormats : public ::testing::TestWithParam<FormatRow> {};

TEST_P(TagFormats, WriteReadBackAndLength) {
    const FormatRow row = GetParam();
    const std::string& fixture = Fixture(row.ext);
    ASSERT_FALSE(fixture.empty()) << "could not make ." << row.ext;
    testsupport::TempDir dir;
    const std::string path = dir.file("Name Artist - Name Title." + std::string(row.ext));
    ASSERT_TRUE(taggingtest::CopyFile(fixture, path));
    EXPECT_EQ(TagLibTagger::WritableFields(TagLibTagger::FormatOf(path)), row.writable);

    TagInfo in = FullRecord();
    // A module's song name is a short field of 8-bit characters.
    if (row.writable == TIF_Title) in.Title = "Tagged Song";
    EnhTagLibTagger tagger;
    const std::string before = testsupport::ReadFile(path);
    EXPECT_EQ(tagger.Write(path, in), row.writable);
    if (row.writable == 0) {
        EXPECT_TRUE(testsupport::ReadFile(path) == before) << "a refused write changed the file";
    }

    tagger.SetOption(0, 50);  // the scan depth
    TagInfo out;
    const unsigned int mask = tagger.Read(path, out);
    EXPECT_EQ(out.Duration, row.seconds);
    EXPECT_TRUE(mask & TIF_Duration);
    EXPECT_TRUE(mask & TIF_Bitrate);
    EXPECT_GT(out.Bitrate, 0u);
    if (row.writable == 0) {
        EXPECT_EQ(out.Title, "Name Title");
        EXPECT_EQ(out.Artist, "Name Artist");
        return;
    }
    EXPECT_EQ(mask & row.writable, row.writable);
    EXPECT_EQ(out.Title, in.Title);
    if (row.writable == TIF_Title) {
        EXPECT_EQ(out.Artist, "");  // a module has no artist, and a title stops the name parse
    } else {
        ExpectCommonFields(out, in);
        EXPECT_EQ(out.Lyrics, in.Lyrics);
        EXPECT_EQ(out.Rating, in.Rating);
    }

    nlohmann::json m = MutagenRead(path);
    if (m.is_null()) GTEST_SKIP() << "mutagen is not installed";
    ASSERT_FALSE(m.contains("error")) << m.dump();
    EXPECT_EQ(m["title"], in.Title);
    if (row.writable == TIF_Title) return;
    ExpectCommonFields(m, in);
    EXPECT_EQ(m["lyrics"], in.Lyrics);  // ©lyr, UNSYNCEDLYRICS, APE "Lyrics", USLT
    EXPECT_EQ(m["rating"], std::to_string(in.Rating));

    // An empty text removes the lyrics and rating 0 is stored as "0" (unrated); the rest stays.
    TagInfo clear;
    clear.ValidFields = TIF_Lyrics | TIF_Rating;
    EXPECT_EQ(tagger.Write(path, clear), clear.ValidFields);
    TagInfo again;
    const unsigned int mask2 = tagger.Read(path, again);
    EXPECT_FALSE(mask2 & (TIF_Lyrics | TIF_Rating));
    EXPECT_EQ(again.Title, in.Title);
    m = MutagenRead(path);
    EXPECT_EQ(m["lyrics"], "");
    EXPECT_EQ(m["rating"], "0");
    EXPECT_EQ(m["title"], in.Title);
}

std::string RowName(const ::testing::TestParamInfo<FormatRow>& info) {
    std::string name = info.param.ext;
    return name == "3g2" ? "threeg2" : name;
}

INSTANTIATE_TEST_SUITE_P(Formats, TagFormats, ::testing::ValuesIn(kFormats), RowName);

// Ogg files are told apart by their first packet, whatever their extension says.
TEST(TagFormatsOgg, CodecDecidesNotTheExtension) {
    for (const char* source : {"opus", "oga", "spx"}) {
        SCOPED_TRACE(source);
        const std::string& fixture = Fixture(source);
        ASSERT_FALSE(fixture.empty());
        testsupport::TempDir dir;
        const std::string path = dir.file("x.ogg");
        ASSERT_TRUE(taggingtest::CopyFile(fixture, path));
        TagInfo in = FullRecord();
        EnhTagLibTagger tagger;
        EXPECT_EQ(tagger.Write(path, in), kAll);
        TagInfo out;
        tagger.Read(path, out);
        EXPECT_EQ(out.Title, in.Title);
        EXPECT_EQ(out.Lyrics, in.Lyrics);
        EXPECT_EQ(out.Duration, 3u);
    }
}

// Other tools keep Xiph lyrics in "LYRICS": read when "UNSYNCEDLYRICS" is missing, and
// a write leaves one copy only.
TEST(TagFormatsOgg, LyricsFieldOfOtherTools) {
    testsupport::TempDir dir;
    const std::string path = dir.file("l.opus");
    ASSERT_EQ(0, testsupport::RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                          "sine=duration=2", "-c:a", "libopus", "-metadata", "LYRICS=Old words",
                                          "-f", "ogg", path}));
    TagLibTagger tagger;
    TagInfo got;
    EXPECT_TRUE(tagger.Read(path, got) & TIF_Lyrics);
    EXPECT_EQ(got.Lyrics, "Old words");
    TagInfo in;
    in.Lyrics = "New words";
    in.ValidFields = TIF_Lyrics;
    ASSERT_EQ(tagger.Write(path, in), static_cast<unsigned int>(TIF_Lyrics));
    nlohmann::json m = MutagenRead(path);
    if (m.is_null()) GTEST_SKIP() << "mutagen is not installed";
    EXPECT_EQ(m["lyrics"], "New words");
    EXPECT_EQ(m["lyrics_fields"], 1);
    in.Lyrics = "";
    ASSERT_EQ(tagger.Write(path, in), static_cast<unsigned int>(TIF_Lyrics));
    EXPECT_FALSE(tagger.Read(path, got) & TIF_Lyrics);
}

// A WAV file with only a RIFF INFO list is read from it; a write adds the ID3v2 chunk
// and keeps the INFO list in step.
TEST(TagFormatsWav, InfoListWithoutId3) {
    testsupport::TempDir dir;
    const std::string path = dir.file("i.wav");
    ASSERT_EQ(testsupport::MakeMedia(path, 2.0, "Info Title", "Info Artist"), testsupport::MediaResult::Made);
    nlohmann::json m = MutagenRead(path);
    if (!m.is_null()) {
        EXPECT_EQ(m["id3"], false);
    }
    TagLibTagger tagger;
    TagInfo got;
    tagger.Read(path, got);
    EXPECT_EQ(got.Title, "Info Title");
    EXPECT_EQ(got.Artist, "Info Artist");
    EXPECT_EQ(got.Duration, 2u);

    TagInfo in;
    in.Title = "Both Title";
    in.Rating = 100;
    in.ValidFields = TIF_Title | TIF_Rating;
    ASSERT_EQ(tagger.Write(path, in), in.ValidFields);
    const std::string bytes = testsupport::ReadFile(path);
    size_t copies = 0;
    for (size_t at = bytes.find("Both Title"); at != std::string::npos; at = bytes.find("Both Title", at + 1)) ++copies;
    EXPECT_EQ(copies, 2u) << "one in the ID3v2 chunk, one in the INFO list";
    EXPECT_EQ(bytes.find("Info Title"), std::string::npos) << "the INFO list kept the old title";
    got = TagInfo();
    tagger.Read(path, got);
    EXPECT_EQ(got.Title, "Both Title");
    EXPECT_EQ(got.Artist, "Info Artist");
    EXPECT_EQ(got.Rating, 100);
    m = MutagenRead(path);
    if (m.is_null()) GTEST_SKIP() << "mutagen is not installed";
    EXPECT_EQ(m["title"], "Both Title");
    EXPECT_EQ(m["rating"], "100");
}

// The audio layer's length covers every format it plays; two-letter extensions (".xm",
// ".it", ".wv") match their padded slots, which a plain four-character look-up missed.
TEST(TagFormats, AudioLayerLengthByExtension) {
    for (const char* path : {"/m/a.xm", "/m/a.IT", "/m/a.wv", "/m/a.opus", "/m/a.m4b", "/m/a.dsf", "/m/a.dff",
                             "/m/a.eac3", "/m/a.tak", "/m/a.shn", "/m/a.aifc", "/m/a.mp3"})
        EXPECT_TRUE(BassTagger::IsPlayableExtension(path)) << path;
    for (const char* path : {"/m/a.txt", "/m/a.w", "/m/xm", "/m/a.jpg"})
        EXPECT_FALSE(BassTagger::IsPlayableExtension(path)) << path;
}

}  // namespace
