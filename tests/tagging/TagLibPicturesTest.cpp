// Pictures embedded in tags, read from every container that carries them: the right bytes,
// front covers first, and nothing (without a crash) from damaged picture blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/taglib/TagLibPictures.h"
#include "support/PictureFixtures.h"
#include "support/TestSupport.h"

namespace {

class EmbeddedPictures : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        // The front cover is the bigger one: some writers store smaller frames first, and
        // the back cover must come first in the file.
        ASSERT_TRUE(picturetest::MakeCover(dir->file("front.png"), "pattern"));
        ASSERT_TRUE(picturetest::MakeCover(dir->file("back.jpg"), "blue"));
        front = testsupport::ReadFile(dir->file("front.png"));
        back = testsupport::ReadFile(dir->file("back.jpg"));
        ASSERT_GT(front.size(), back.size());
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    // A fresh tone of the test's format, named `name`.
    std::string Audio(const std::string& name) {
        static std::map<std::string, std::string> made;
        const std::string& ext = GetParam();
        auto it = made.find(ext);
        if (it == made.end()) {
            std::string tone = dir->file("tone." + ext);
            it = made.emplace(ext, picturetest::MakeAudio(tone) ? tone : std::string()).first;
        }
        if (it->second.empty()) return {};
        std::string path = dir->file(name + "." + ext);
        std::filesystem::copy_file(it->second, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    static testsupport::TempDir* dir;
    static std::string front, back;
};
testsupport::TempDir* EmbeddedPictures::dir = nullptr;
std::string EmbeddedPictures::front;
std::string EmbeddedPictures::back;

#define NEED(rc)                                                    \
    do {                                                            \
        int r = (rc);                                               \
        if (r == 77) GTEST_SKIP() << "mutagen is not installed";   \
        ASSERT_EQ(r, 0);                                            \
    } while (0)

TEST_P(EmbeddedPictures, FrontCoverComesFirstWithItsBytes) {
    std::string file = Audio("covers");
    ASSERT_FALSE(file.empty()) << "cannot make a ." << GetParam() << " file";
    // The back cover is stored first: the reader must still put the front cover first.
    NEED(picturetest::Embed(file, dir->file("back.jpg"), 4, "image/jpeg"));
    NEED(picturetest::Embed(file, dir->file("front.png"), 3, "image/png"));

    std::vector<TagLibPictures::Picture> pictures = TagLibPictures::Read(file);
    ASSERT_EQ(pictures.size(), 2u);
    if (GetParam() == "m4a") {
        // MP4 covers have no types: every one counts as a front cover, in the file's order.
        EXPECT_EQ(pictures[0].data, back);
        EXPECT_EQ(pictures[0].mimeType, "image/jpeg");
        EXPECT_EQ(pictures[1].data, front);
        EXPECT_EQ(pictures[1].mimeType, "image/png");
        return;
    }
    EXPECT_EQ(pictures[0].data, front);
    EXPECT_EQ(pictures[0].type, TagLibPictures::PT_FrontCover);
    EXPECT_EQ(pictures[1].data, back);
    EXPECT_EQ(pictures[1].type, TagLibPictures::PT_BackCover);
    // APE items carry a file name instead of a MIME type.
    bool apeTag = GetParam() == "wv" || GetParam() == "mpc";
    EXPECT_EQ(pictures[0].mimeType, apeTag ? "" : "image/png");
}

TEST_P(EmbeddedPictures, NoPictureAndDamagedPicturesGiveNone) {
    std::string file = Audio("plain");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(TagLibPictures::Read(file).empty());

    NEED(picturetest::Damage(file));
    // A block whose structure is broken yields nothing; one whose frame is sound but holds
    // no picture data of any format comes through as bytes (it is the caller who checks
    // that they are a picture).
    for (const auto& p : TagLibPictures::Read(file)) EXPECT_EQ(p.data, "this is not a picture");
}

INSTANTIATE_TEST_SUITE_P(Formats, EmbeddedPictures, ::testing::ValuesIn(picturetest::Extensions()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(EmbeddedPictureFiles, CoverAttachedByFfmpegIsFound) {
    testsupport::TempDir dir;
    ASSERT_TRUE(picturetest::MakeCover(dir.file("cover.jpg"), "green"));
    ASSERT_TRUE(picturetest::MakeAudio(dir.file("in.mp3")));
    ASSERT_TRUE(picturetest::AttachWithFfmpeg(dir.file("in.mp3"), dir.file("cover.jpg"), dir.file("out.mp3")));
    std::vector<TagLibPictures::Picture> pictures = TagLibPictures::Read(dir.file("out.mp3"));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].data, testsupport::ReadFile(dir.file("cover.jpg")));
    EXPECT_EQ(pictures[0].mimeType, "image/jpeg");
}

TEST(EmbeddedPictureFiles, CutFilesMissingFilesAndNonMediaGiveNone) {
    testsupport::TempDir dir;
    ASSERT_TRUE(picturetest::MakeCover(dir.file("cover.png"), "white"));
    ASSERT_TRUE(picturetest::MakeAudio(dir.file("a.mp3")));
    ASSERT_TRUE(picturetest::AttachWithFfmpeg(dir.file("a.mp3"), dir.file("cover.png"), dir.file("cover.mp3")));
    const std::string whole = testsupport::ReadFile(dir.file("cover.mp3"));
    const std::string picture = testsupport::ReadFile(dir.file("cover.png"));
    size_t at = whole.find(picture.substr(0, 16));
    ASSERT_NE(at, std::string::npos);
    // The file ends in the middle of the picture frame (a download cut short).
    for (size_t cut : {at - 4, at + picture.size() / 2}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(testsupport::WriteFile(dir.file("cut.mp3"), whole.substr(0, cut)));
        for (const auto& p : TagLibPictures::Read(dir.file("cut.mp3"))) EXPECT_NE(p.data, picture);
    }
    EXPECT_TRUE(TagLibPictures::Read(dir.file("missing.mp3")).empty());
    ASSERT_TRUE(testsupport::WriteFile(dir.file("text.flac"), std::string(4096, 'x')));
    EXPECT_TRUE(TagLibPictures::Read(dir.file("text.flac")).empty());
    EXPECT_TRUE(TagLibPictures::Read(dir.path()).empty());
}

}  // namespace
