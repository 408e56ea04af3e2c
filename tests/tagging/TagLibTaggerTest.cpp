/*
 * Tests the TagLib tagger end to end on copies of generated fixtures. It checks full round trips
 * read back by EnhTagLibTagger and by mutagen, and partial writes that clear some fields and keep
 * the rest. It also covers ID3 popularimeter and unsynced-lyrics frames, including hand-built POPM
 * bodies. Writes it must refuse have to leave files byte for byte unchanged, and writes through a
 * symlink reach the target. The remaining checks cover the extension-to-format table and
 * MediaProbe lengths. Each test copies a shared fixture into its own TempDir, and mutagen checks
 * are skipped when MutagenRead returns null.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/ffmpeg/MediaProbe.h"
#include "platform/taglib/TagLibTagger.h"
#include "support/TestSupport.h"
#include "tagging/EnhTagLibTagger.h"
#include "tagging/TaggerTestSupport.h"

using taggingtest::CopyFile;
using taggingtest::ExpectCommonFields;
using taggingtest::Fixture;
using taggingtest::FullRecord;
using taggingtest::MutagenRead;

namespace {

// Passes Fixture's path through unchanged. An empty path means no encoder could make that format,
// and the caller skips the test.
std::string FixtureOrSkip(const std::string& ext) {
    const std::string& f = Fixture(ext);
    return f;
}

class TagRoundTrip : public ::testing::TestWithParam<const char*> {};

// Every field this program writes reads back the same through our reader and through mutagen.
TEST_P(TagRoundTrip, WritesReadBackInBothReaders) {
    const std::string ext = GetParam();
    const std::string fixture = FixtureOrSkip(ext);
    if (fixture.empty()) GTEST_SKIP() << "no encoder for ." << ext;
    testsupport::TempDir dir;
    const std::string path = dir.file("song." + ext);
    ASSERT_TRUE(CopyFile(fixture, path));

    const TagInfo in = FullRecord();
    // Whether the format stores lyrics and rating decides the expected write mask and what the
    // readers should report.
    const bool special = TagLibTagger::HasLyricsAndRating(TagLibTagger::FormatOf(path));
    EnhTagLibTagger tagger;
    const unsigned int written = tagger.Write(path, in);
    // FullRecord is written completely, so the mask is 0x1FF, with the lyrics and rating bits
    // cleared for formats that lack those fields.
    EXPECT_EQ(written, special ? 0x1FFu : 0x1FFu & ~(TIF_Lyrics | TIF_Rating));

    tagger.SetOption(0, 50);
    TagInfo out;
    unsigned int mask = tagger.Read(path, out);
    // Read also sets bits that are never written (bitrate, size, duration), so only the written
    // bits are compared.
    EXPECT_EQ(mask & written, written);
    ExpectCommonFields(out, in);
    EXPECT_EQ(out.Lyrics, special ? in.Lyrics : "");
    EXPECT_EQ(out.Rating, special ? in.Rating : 0);
    // Length is reported in whole seconds.
    EXPECT_EQ(out.Duration, 3u);
    EXPECT_TRUE(mask & TIF_Bitrate);
    EXPECT_TRUE(mask & TIF_Size);

    nlohmann::json m = MutagenRead(path);
    if (m.is_null()) GTEST_SKIP() << "mutagen is not installed";
    ASSERT_FALSE(m.contains("error")) << m.dump();
    ExpectCommonFields(m, in);
    if (special) {
        EXPECT_EQ(m["lyrics"], in.Lyrics);  // USLT, UNSYNCEDLYRICS, WM/Lyrics
        EXPECT_EQ(m["rating"], std::to_string(in.Rating));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TagRoundTrip, ::testing::Values("mp3", "ogg", "flac", "wma", "mpc"));

// The first write stores every field, including the rating that mutagen later reports as "150".
// The second write names only lyrics and title: the empty lyrics are removed, the title is
// replaced, and the artist and rating stay.
TEST(TagLibTagger, ClearsFieldsWithEmptyTextsAndKeepsOthers) {
    const std::string& fixture = Fixture("ogg");
    ASSERT_FALSE(fixture.empty());
    testsupport::TempDir dir;
    const std::string path = dir.file("a.ogg");
    ASSERT_TRUE(CopyFile(fixture, path));
    TagLibTagger tagger;
    ASSERT_EQ(tagger.Write(path, FullRecord()), 0x1FFu);
    TagInfo change;
    change.Lyrics = "";
    change.Title = "New";
    change.ValidFields = TIF_Lyrics | TIF_Title;
    EXPECT_EQ(tagger.Write(path, change), static_cast<unsigned int>(TIF_Lyrics | TIF_Title));
    TagInfo out;
    unsigned int mask = tagger.Read(path, out);
    EXPECT_FALSE(mask & TIF_Lyrics);
    EXPECT_EQ(out.Title, "New");
    EXPECT_EQ(out.Artist, FullRecord().Artist);
    nlohmann::json m = MutagenRead(path);
    if (!m.is_null()) {
        EXPECT_EQ(m["lyrics"], "");
        EXPECT_EQ(m["rating"], "150");  // "RATING" untouched
    }
}

TEST(TagLibTagger, Id3LyricsAndPopularimeter) {
    const std::string& fixture = Fixture("mp3");
    ASSERT_FALSE(fixture.empty());
    testsupport::TempDir dir;
    const std::string path = dir.file("p.mp3");
    ASSERT_TRUE(CopyFile(fixture, path));
    // Plants a POPM frame with an owner, rating 128 and play counter 42. A false result means
    // mutagen is missing.
    if (!taggingtest::MutagenAddPopm(path, "someone@example.org", 128, 42)) GTEST_SKIP() << "mutagen missing";

    TagLibTagger tagger;
    TagInfo got;
    EXPECT_TRUE(tagger.Read(path, got) & TIF_Rating);
    EXPECT_EQ(got.Rating, 128);

    // A new rating keeps the frame's owner and counter.
    TagInfo w;
    w.Rating = 200;
    w.Lyrics = "la la";
    w.ValidFields = TIF_Rating | TIF_Lyrics;
    ASSERT_EQ(tagger.Write(path, w), static_cast<unsigned int>(TIF_Rating | TIF_Lyrics));
    nlohmann::json m = MutagenRead(path);
    // Exactly one POPM frame with the old owner and counter shows that the tagger changed the
    // existing frame in place instead of adding its own.
    ASSERT_EQ(m["popm"].size(), 1u) << m.dump();
    EXPECT_EQ(m["popm"][0]["owner"], "someone@example.org");
    EXPECT_EQ(m["popm"][0]["count"], 42);
    EXPECT_EQ(m["popm"][0]["rating"], 200);
    EXPECT_EQ(m["uslt_count"], 1);

    // Writing the title alone leaves the frame as it is.
    TagInfo t;
    t.Title = "Only title";
    t.ValidFields = TIF_Title;
    ASSERT_EQ(tagger.Write(path, t), static_cast<unsigned int>(TIF_Title));
    m = MutagenRead(path);
    ASSERT_EQ(m["popm"].size(), 1u);
    EXPECT_EQ(m["popm"][0]["count"], 42);

    // Empty lyrics remove the frame.
    TagInfo e;
    // Lyrics is left at its default empty value, and naming TIF_Lyrics makes the write delete the
    // USLT frame.
    e.ValidFields = TIF_Lyrics;
    ASSERT_EQ(tagger.Write(path, e), static_cast<unsigned int>(TIF_Lyrics));
    m = MutagenRead(path);
    EXPECT_EQ(m["uslt_count"], 0);
}

// Rating 0 is still written as a frame, with the tagger's own owner and a zero counter. It is not
// treated as "no rating".
TEST(TagLibTagger, RatingZeroCreatesPopularimeter) {
    const std::string& fixture = Fixture("mp3");
    ASSERT_FALSE(fixture.empty());
    testsupport::TempDir dir;
    const std::string path = dir.file("z.mp3");
    ASSERT_TRUE(CopyFile(fixture, path));
    TagInfo w;
    w.Rating = 0;
    w.ValidFields = TIF_Rating;
    ASSERT_EQ(TagLibTagger().Write(path, w), static_cast<unsigned int>(TIF_Rating));
    nlohmann::json m = MutagenRead(path);
    if (m.is_null()) GTEST_SKIP();
    ASSERT_EQ(m["popm"].size(), 1u);
    EXPECT_EQ(m["popm"][0]["rating"], 0);
    EXPECT_EQ(m["popm"][0]["owner"], TagLibTagger::PopmOwner);
    EXPECT_EQ(m["popm"][0]["count"], 0);
}

// An ID3v2.3 tag by hand: a title frame and a "POPM" frame with the given body.
std::string Id3v23Tag(const std::string& popmBody) {
    // An ID3v2.3 frame header is the 4-byte id, then the body size as a plain big-endian 32-bit
    // number, then two zero flag bytes. A 10-byte body gets 00 00 00 0A.
    auto frame = [](const std::string& id, const std::string& body) {
        std::string f = id;
        uint32_t n = static_cast<uint32_t>(body.size());
        f += static_cast<char>(n >> 24);
        f += static_cast<char>(n >> 16);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n);
        f += std::string(2, '\0');
        return f + body;
    };
    // The TIT2 body is an encoding byte of 0 (ISO-8859-1) followed by the 9 characters "Hand
    // made", 10 bytes in all.
    std::string frames = frame("TIT2", std::string("\0Hand made", 10)) + frame("POPM", popmBody);
    // The header is "ID3", version 3.0, no flags, then the tag size in syncsafe form with 7 bits
    // per byte. For example, 200 bytes becomes 00 00 01 48.
    std::string h = "ID3";
    h += '\x03';
    h += '\0';
    h += '\0';
    uint32_t n = static_cast<uint32_t>(frames.size());
    h += static_cast<char>((n >> 21) & 0x7F);
    h += static_cast<char>((n >> 14) & 0x7F);
    h += static_cast<char>((n >> 7) & 0x7F);
    h += static_cast<char>(n & 0x7F);
    return h + frames;
}

// A POPM body is the owner text, a zero byte, the rating byte, then the play counter. Bodies of 9
// and 7 bytes give ratings 0x40 and 0x21. Bodies of 4, 8 (no zero byte) and 2 bytes are ignored,
// leaving rating 0 and no TIF_Rating bit.
TEST(TagLibTagger, PopularimeterValidityRule) {
    const std::string& fixture = Fixture("mp3");
    ASSERT_FALSE(fixture.empty());
    const std::string audio = testsupport::ReadFile(fixture);
    testsupport::TempDir dir;
    struct Row {
        std::string body;
        int rating;  // 0 = ignored
    };
    const std::vector<Row> rows = {
        {std::string("a@b\0\x40\0\0\0\x05", 9), 0x40},
        {std::string("x\0\x21\0\0\0\x01", 7), 0x21},
        {std::string("abcd", 4), 0},                  // shorter than 6 bytes
        {std::string("abcdefgh", 8), 0},              // no zero byte
        {std::string("\0\x10", 2), 0},                // too short even with a zero byte
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = dir.file("v" + std::to_string(i) + ".mp3");
        ASSERT_TRUE(testsupport::WriteFile(path, Id3v23Tag(rows[i].body) + audio));
        TagLibTagger tagger;
        TagInfo got;
        unsigned int mask = tagger.Read(path, got);
        EXPECT_EQ(got.Title, "Hand made");
        EXPECT_EQ(got.Rating, rows[i].rating);
        EXPECT_EQ((mask & TIF_Rating) != 0, rows[i].rating != 0);
        // A rewrite of another field keeps an ignored frame byte for byte.
        TagInfo t;
        t.Comment = "c";
        t.ValidFields = TIF_Comment;
        ASSERT_EQ(tagger.Write(path, t), static_cast<unsigned int>(TIF_Comment));
        const std::string after = testsupport::ReadFile(path);
        if (rows[i].rating == 0) {
            // The expected header is the body size in one byte (every body here is under 128)
            // after three zero bytes, then two zero flag bytes. Finding header and body together
            // shows the ignored frame was carried over untouched.
            const std::string size = {'\0', '\0', '\0', static_cast<char>(rows[i].body.size()), '\0', '\0'};
            EXPECT_NE(after.find("POPM" + size + rows[i].body), std::string::npos);
        }
        TagInfo again;
        tagger.Read(path, again);
        EXPECT_EQ(again.Rating, rows[i].rating);
        EXPECT_EQ(again.Title, "Hand made");
    }
}

// Writes naming only Size, or naming nothing, return 0 without touching the file. A file of 'x'
// bytes named .ogg, an MP3 named .wav, and missing files are also refused, and reads of missing or
// garbage files return 0.
TEST(TagLibTagger, RefusesWhatItCannotWrite) {
    testsupport::TempDir dir;
    const std::string& fixture = Fixture("mp3");
    ASSERT_FALSE(fixture.empty());
    const std::string path = dir.file("s.mp3");
    ASSERT_TRUE(CopyFile(fixture, path));
    const std::string before = testsupport::ReadFile(path);
    TagLibTagger tagger;

    TagInfo sizeOnly;
    sizeOnly.Size = 5;
    sizeOnly.ValidFields = TIF_Size;
    EXPECT_EQ(tagger.Write(path, sizeOnly), 0u);
    TagInfo none;
    EXPECT_EQ(tagger.Write(path, none), 0u);
    EXPECT_TRUE(testsupport::ReadFile(path) == before);

    TagInfo title;
    title.Title = "T";
    title.ValidFields = TIF_Title;
    const std::string garbage = dir.file("garbage.ogg");  // TagLib takes almost anything as MPEG
    ASSERT_TRUE(testsupport::WriteFile(garbage, std::string(5000, 'x')));
    EXPECT_EQ(tagger.Write(garbage, title), 0u);
    EXPECT_TRUE(testsupport::ReadFile(garbage) == std::string(5000, 'x'));
    const std::string other = dir.file("x.wav");
    ASSERT_TRUE(CopyFile(fixture, other));
    EXPECT_EQ(tagger.Write(other, title), 0u);
    EXPECT_EQ(tagger.Write(dir.file("missing.mp3"), title), 0u);
    TagInfo got;
    EXPECT_EQ(tagger.Read(dir.file("missing.ogg"), got), 0u);
    EXPECT_EQ(tagger.Read(garbage, got), 0u);

    // No temporary file is left behind.
    int entries = 0;
    // Counts names starting with '.'. The directory should hold only s.mp3, garbage.ogg and x.wav.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);
}

TEST(TagLibTagger, WritesThroughSymlinkToTheTarget) {
    const std::string& fixture = Fixture("ogg");
    ASSERT_FALSE(fixture.empty());
    testsupport::TempDir dir;
    const std::string real = dir.file("real.ogg");
    const std::string link = dir.file("link.ogg");
    ASSERT_TRUE(CopyFile(fixture, real));
    // After the write, the link must still be a symlink, and the new title must be readable from
    // the real file.
    std::filesystem::create_symlink(real, link);
    TagInfo t;
    t.Title = "Via link";
    t.ValidFields = TIF_Title;
    ASSERT_EQ(TagLibTagger().Write(link, t), static_cast<unsigned int>(TIF_Title));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    TagInfo got;
    TagLibTagger().Read(real, got);
    EXPECT_EQ(got.Title, "Via link");
}

// Both values of ProbeDuration's second argument must give about 3 s within 0.1. A text file and a
// missing file must give no positive length.
TEST(MediaProbe, LengthOfGeneratedFiles) {
    for (const char* ext : {"mp3", "ogg", "flac", "wma"}) {
        const std::string& f = Fixture(ext);
        ASSERT_FALSE(f.empty()) << ext;
        EXPECT_NEAR(MediaProbe::ProbeDuration(f, true), 3.0, 0.1) << ext;
        EXPECT_NEAR(MediaProbe::ProbeDuration(f, false), 3.0, 0.1) << ext;
    }
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.file("text.mp3"), "not audio at all"));
    EXPECT_LE(MediaProbe::ProbeDuration(dir.file("text.mp3"), true), 0.0);
    EXPECT_LE(MediaProbe::ProbeDuration(dir.file("none.mp3"), false), 0.0);
}

}  // namespace

namespace {

// The format comes from the last path component's extension, in any letter case. "/m.mp3/file" and
// "/m/mp3" therefore give FMT_None, as do the dsf and tak extensions, which have no TagLib format
// here.
TEST(TagLibTagger, FormatByExtension) {
    const std::vector<std::pair<const char*, TagLibTagger::Format>> rows = {
        {"/m/a.mp3", TagLibTagger::FMT_Mpeg}, {"/m/a.MP3", TagLibTagger::FMT_Mpeg},
        {"/m/a.Ogg", TagLibTagger::FMT_Ogg},  {"/m/a.flac", TagLibTagger::FMT_Flac},
        {"/m/a.mpc", TagLibTagger::FMT_Mpc},  {"/m/a.WMA", TagLibTagger::FMT_Asf},
        {"/m/a.aac", TagLibTagger::FMT_Aac},  {"/m/a.m4a", TagLibTagger::FMT_Mp4},
        {"/m/a.3G2", TagLibTagger::FMT_Mp4},  {"/m/a.opus", TagLibTagger::FMT_Opus},
        {"/m/a.spx", TagLibTagger::FMT_Speex}, {"/m/a.oga", TagLibTagger::FMT_OggFlac},
        {"/m/a.wv", TagLibTagger::FMT_WavPack}, {"/m/a.ape", TagLibTagger::FMT_Ape},
        {"/m/a.tta", TagLibTagger::FMT_TrueAudio}, {"/m/a.aif", TagLibTagger::FMT_Aiff},
        {"/m/a.wav", TagLibTagger::FMT_Wav},  {"/m/a.xm", TagLibTagger::FMT_Xm},
        {"/m/a.dsf", TagLibTagger::FMT_None}, {"/m/a.tak", TagLibTagger::FMT_None},
        {"/m.mp3/file", TagLibTagger::FMT_None}, {"/m/mp3", TagLibTagger::FMT_None},
    };
    for (const auto& [path, format] : rows) EXPECT_EQ(TagLibTagger::FormatOf(path), format) << path;
}

}  // namespace
