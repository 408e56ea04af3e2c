/*
 * Tests for EnhTagLibTagger's Read and Write, and for how the file size, the TagLib tags, the
 * file-name parser and two injectable length readers combine into a TagInfo and its mask of valid
 * fields. SetOption(0, depth) sets which sources Read consults, and the tables here pin the
 * thresholds. At 20 and below the name's title and artist win over the tags. From 51 the
 * audio-layer length reader runs, and at higher depths a probe reader follows when no length was
 * found yet. Fixtures are copied into a TempDir before any Write.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "support/TestSupport.h"
#include "tagging/EnhTagLibTagger.h"
#include "tagging/TaggerTestSupport.h"

using taggingtest::CopyFile;
using taggingtest::Fixture;

namespace {

// Writes an empty file and then extends it with truncate, so it has the given length in zero bytes
// without writing them; the content is never audio.
bool MakeSizedFile(const std::string& path, off_t bytes) {
    if (!testsupport::WriteFile(path, "")) return false;
    return truncate(path.c_str(), bytes) == 0;
}

TEST(EnhTagLibTagger, SmallAndMissingFilesYieldNothing) {
    testsupport::TempDir dir;
    struct Row {
        off_t bytes;
        unsigned int mask;
    };
    // Sizes straddle 1 KiB: 1023 bytes gives no Size bit and Size 0, 1024 gives TIF_Size with Size
    // 1, and 4096 gives Size 4; the mask shows that nothing else is found.
    for (Row r : {Row{0, 0u}, Row{1023, 0u}, Row{1024, TIF_Size}, Row{4096, TIF_Size}}) {
        SCOPED_TRACE(r.bytes);
        const std::string path = dir.file("blob" + std::to_string(r.bytes));  // no "." : the name gives nothing
        ASSERT_TRUE(MakeSizedFile(path, r.bytes));
        EnhTagLibTagger tagger;
        // Even at depth 100, zero bytes give no title or length.
        tagger.SetOption(0, 100);
        TagInfo info;
        // A stale title shows that Read clears the TagInfo it is given rather than merging into
        // it.
        info.Title = "stale";
        EXPECT_EQ(tagger.Read(path, info), r.mask);
        EXPECT_TRUE(info.Title.empty());
        EXPECT_EQ(info.Size, static_cast<unsigned int>(r.bytes / 1024));
    }
    EnhTagLibTagger tagger;
    TagInfo info;
    EXPECT_EQ(tagger.Read(dir.file("missing.mp3"), info), 0u);
    // A folder path also gives an empty mask.
    EXPECT_EQ(tagger.Read(dir.path(), info), 0u);
    EXPECT_EQ(EnhTagLibTagger::GetFileSize(dir.file("missing.mp3")), 0u);
}

TEST(EnhTagLibTagger, DepthDecidesWhereTheTitleComesFrom) {
    const std::string& fixture = Fixture("mp3");
    ASSERT_FALSE(fixture.empty());
    testsupport::TempDir dir;
    const std::string path = dir.file("Name Artist-Name Title.mp3");
    ASSERT_TRUE(CopyFile(fixture, path));
    TagInfo w;
    w.Title = "Tag Title";
    w.Artist = "Tag Artist";
    w.ValidFields = TIF_Title | TIF_Artist;
    EnhTagLibTagger tagger;
    // Write returns the mask of the fields it stored, so equality means both tags were written.
    ASSERT_EQ(tagger.Write(path, w), w.ValidFields);

    struct Row {
        int depth;
        const char* title;
        const char* artist;
    };
    // Depths 21 and 50 read the tags; 20 and 0 take the fields from the name 'Name Artist-Name
    // Title', which the parser splits at the dash.
    for (Row r : {Row{21, "Tag Title", "Tag Artist"}, Row{20, "Name Title", "Name Artist"},
                  Row{0, "Name Title", "Name Artist"}, Row{50, "Tag Title", "Tag Artist"}}) {
        SCOPED_TRACE(r.depth);
        tagger.SetOption(0, r.depth);
        TagInfo info;
        unsigned int mask = tagger.Read(path, info);
        EXPECT_EQ(info.Title, r.title);
        EXPECT_EQ(info.Artist, r.artist);
        EXPECT_TRUE(mask & TIF_Title);
        EXPECT_TRUE(mask & TIF_Artist);
        EXPECT_EQ((mask & TIF_Duration) != 0, r.depth > 20);  // only TagLib gives a length below 51
    }
}

// The name fills only what the tags left empty: a tagged artist stays.
TEST(EnhTagLibTagger, NameFallbackKeepsTaggedFields) {
    const std::string& fixture = Fixture("ogg");
    ASSERT_FALSE(fixture.empty());
    testsupport::TempDir dir;
    // The name matches '$a-$l-$n-$t' and offers Other Artist, Album, 3 and Song; only the album,
    // track and title are used, because the tag already holds an artist.
    const std::string path = dir.file("Other Artist-Album-03-Song.ogg");
    ASSERT_TRUE(CopyFile(fixture, path));
    TagInfo w;
    w.Artist = "Tagged Artist";
    w.Year = 2004;
    w.ValidFields = TIF_Artist | TIF_Year;
    EnhTagLibTagger tagger;
    ASSERT_EQ(tagger.Write(path, w), w.ValidFields);
    TagInfo info;
    unsigned int mask = tagger.Read(path, info);
    EXPECT_EQ(info.Artist, "Tagged Artist");
    EXPECT_EQ(info.Album, "Album");
    EXPECT_EQ(info.TrackNo, 3);
    EXPECT_EQ(info.Title, "Song");
    EXPECT_EQ(info.Year, 2004);
    const unsigned int expected = TIF_Artist | TIF_Album | TIF_TrackNo | TIF_Title | TIF_Year;
    EXPECT_EQ(mask & expected, expected);

    // A name that leaves the artist empty ("$n $t") never clears the tagged one.
    const std::string path2 = dir.file("07 Intro.ogg");
    // The copy carries the tags written above, so only the name differs.
    ASSERT_TRUE(CopyFile(path, path2));
    info = TagInfo();
    mask = tagger.Read(path2, info);
    EXPECT_EQ(info.Artist, "Tagged Artist");
    EXPECT_TRUE(mask & TIF_Artist);
    EXPECT_EQ(info.Title, "Intro");
    EXPECT_EQ(info.TrackNo, 7);
    // Neither the tags nor this name hold an album, so the bit stays clear.
    EXPECT_FALSE(mask & TIF_Album);
}

TEST(EnhTagLibTagger, TaglessFileNamedArtistAlbumTrackTitle) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Artist-Album-03-Title.mp3");
    ASSERT_TRUE(MakeSizedFile(path, 5000));  // not audio: TagLib gives nothing
    EnhTagLibTagger tagger;
    TagInfo info;
    unsigned int mask = tagger.Read(path, info);
    // The mask is exactly the four name fields plus Size: 5000 bytes is 4 KiB by integer division.
    EXPECT_EQ(mask, static_cast<unsigned int>(TIF_Artist | TIF_Album | TIF_TrackNo | TIF_Title | TIF_Size));
    EXPECT_EQ(info.Artist, "Artist");
    EXPECT_EQ(info.Album, "Album");
    EXPECT_EQ(info.TrackNo, 3);
    EXPECT_EQ(info.Title, "Title");
    EXPECT_EQ(info.Size, 4u);
}

TEST(EnhTagLibTagger, LengthReadersByDepthAndDerivedBitrate) {
    testsupport::TempDir dir;
    const std::string flac = dir.file("big.flac");
    ASSERT_TRUE(MakeSizedFile(flac, 4000 * 1024));
    std::atomic<int> audioCalls{0};
    std::atomic<int> probeCalls{0};
    double audioLength = 0;
    // Both readers count their calls; the audio one returns whatever audioLength holds for the
    // current row, and the probe always returns 200 s.
    EnhTagLibTagger tagger([&](const std::string&) { ++audioCalls; return audioLength; },
                           [&](const std::string&) { ++probeCalls; return 200.0; });
    struct Row {
        int depth;
        double audio;
        int audioCalls;
        int probeCalls;
        unsigned int duration;
    };
    const Row rows[] = {
        {50, 200.5, 0, 0, 0},   // no length reader at 50
        {51, 200.5, 1, 0, 200}, // the audio layer
        {85, 0, 1, 0, 0},       // "flac" is not in the probe's list below 90
        {95, 0, 1, 1, 200},     // any file at 90 and above
        {95, 200.0, 1, 0, 200}, // probe only when there is no length yet
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.depth);
        // Counters and the audio result are reset for each row, because one tagger and its lambdas
        // serve every row.
        audioCalls = 0;
        probeCalls = 0;
        audioLength = r.audio;
        tagger.SetOption(0, r.depth);
        TagInfo info;
        unsigned int mask = tagger.Read(flac, info);
        EXPECT_EQ(audioCalls, r.audioCalls);
        EXPECT_EQ(probeCalls, r.probeCalls);
        EXPECT_EQ(info.Duration, r.duration);
        if (r.duration) {
            EXPECT_EQ(info.Bitrate, 160u);  // 4000 KiB * 8 / 200 s
            EXPECT_TRUE(mask & TIF_Bitrate);
            EXPECT_TRUE(mask & TIF_Duration);
        } else {
            EXPECT_FALSE(mask & (TIF_Bitrate | TIF_Duration));
        }
    }
    // The probe list is matched on the last four characters at 81-89.
    const std::string mp3 = dir.file("big.mp3");
    ASSERT_TRUE(MakeSizedFile(mp3, 4000 * 1024));
    tagger.SetOption(0, 85);
    audioLength = 0;
    probeCalls = 0;
    TagInfo info;
    tagger.Read(mp3, info);
    // At 85 the ending of 'big.mp3' is in the probe's list, unlike the '.flac' file above, so the
    // probe runs once.
    EXPECT_EQ(probeCalls, 1);
}

TEST(EnhTagLibTagger, RealLengthReadersOnGeneratedFiles) {
    // Real encoded fixtures exercise the tagger's default readers instead of injected ones.
    for (const char* ext : {"mp3", "ogg", "wma"}) {
        const std::string& f = Fixture(ext);
        ASSERT_FALSE(f.empty());
        EnhTagLibTagger tagger;
        tagger.SetOption(0, 100);
        TagInfo info;
        unsigned int mask = tagger.Read(f, info);
        EXPECT_TRUE(mask & TIF_Duration) << ext;
        // The audio layer's length drops the encoder delay, so 2.97 s may read as 2.
        EXPECT_NEAR(static_cast<double>(info.Duration), 3.0, 1.0) << ext;
    }
}

// Two scan threads read through one facade at once and get the same answers.
TEST(EnhTagLibTagger, ConcurrentReads) {
    std::vector<std::string> files;
    for (const char* ext : {"mp3", "ogg", "flac", "wma"}) files.push_back(Fixture(ext));
    EnhTagLibTagger tagger;
    // At depth 50 no length reader runs, as the table in the test above shows.
    tagger.SetOption(0, 50);
    std::vector<TagInfo> expected(files.size());
    std::vector<unsigned int> masks(files.size());
    // Single-threaded answers are the reference that both threads compare against.
    for (size_t i = 0; i < files.size(); ++i) masks[i] = tagger.Read(files[i], expected[i]);
    std::atomic<int> mismatches{0};
    auto work = [&] {
        for (int round = 0; round < 40; ++round) {
            for (size_t i = 0; i < files.size(); ++i) {
                TagInfo info;
                // Mismatches go into one atomic counter shared by both threads, and it is checked
                // once after both threads have joined.
                if (tagger.Read(files[i], info) != masks[i] || info.Duration != expected[i].Duration ||
                    info.Bitrate != expected[i].Bitrate || info.Title != expected[i].Title)
                    ++mismatches;
            }
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace

// A name that is not UTF-8 ("caf\xe9", Latin-1) gives display texts that are: its
// bytes are read as CP1252; the path itself is never changed.
TEST(EnhTagLibTagger, NameThatIsNotUtf8GivesUtf8Texts) {
    testsupport::TempDir dir;
    // \xe9, \xe8 and \x80 are single bytes that CP1252 reads as é, è and €; the name still matches
    // '$a-$l-$n-$t'.
    const std::string path = dir.file("Caf\xe9-Cr\xe8me-03-\x80uro.mp3");
    ASSERT_TRUE(MakeSizedFile(path, 5000));
    EnhTagLibTagger tagger;
    TagInfo info;
    tagger.Read(path, info);
    // The expected texts are the UTF-8 encodings of those three characters.
    EXPECT_EQ(info.Artist, "Caf\xc3\xa9");
    EXPECT_EQ(info.Album, "Cr\xc3\xa8me");
    EXPECT_EQ(info.Title, "\xe2\x82\xacuro");
}
