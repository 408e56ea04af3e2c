/*
 * Creates and caches one tone file per format for the tagging tests, and runs an external Python
 * script as a second reader and writer of tags. Fixture builds each format's file at most once per
 * process. MutagenRead and MutagenAddPopm shell out to the same script. FullRecord and the two
 * ExpectCommonFields overloads give the tests one input record and one way to compare it with what
 * our reader and the script report.
 */
#include "tagging/TaggerTestSupport.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace taggingtest {
namespace {
// Uses the interpreter at the fixed path when it is executable, and otherwise falls back to the
// bare name.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }
std::string Script() { return std::string(HARMORIA_SOURCE_DIR) + "/tests/tagging/mutagen_check.py"; }
}  // namespace

// The three statics live until the program ends, so the returned reference into the map and the
// files in the directory stay valid for every test. std::map nodes do not move when later keys are
// inserted. The mutex serialises creation when tests call this from several threads.
const std::string& Fixture(const std::string& ext) {
    static testsupport::TempDir dir;
    static std::map<std::string, std::string> made;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = made.find(ext);
    if (it != made.end()) return it->second;
    const std::string path = dir.file("tone." + ext);
    bool ok = false;
    // An mpc file is made in two steps: a WAV tone first, which the external encoder then turns
    // into the target. The result counts only if both steps succeed.
    if (ext == "mpc") {
        const std::string wav = dir.file("tone-for-mpc.wav");
        ok = testsupport::MakeTone(wav, 440, 3.0) &&
             testsupport::RunProgram({"mpcenc", "--silent", "--overwrite", wav, path}) == 0;
    } else if (ext == "wma") {
        ok = testsupport::MakeTone(path, 440, 3.0, -6.0, {"-c:a", "wmav2", "-b:a", "128k"});
    } else if (ext == "mp3") {
        ok = testsupport::MakeTone(path, 440, 3.0, -6.0, {"-c:a", "libmp3lame", "-b:a", "128k"});
    } else {
        ok = testsupport::MakeTone(path, 440, 3.0);
    }
    // A failure is stored as an empty path, so a missing tool is tried only once and later calls
    // return the cached empty string.
    return made[ext] = ok ? path : std::string();
}

// The error_code overload reports failure as false instead of throwing, and an existing target is
// overwritten.
bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
}

// Exit code 77 maps to null, and any other non-zero exit becomes an object holding that code under
// "error". Output that cannot be parsed yields nlohmann's discarded value, because exceptions are
// turned off.
nlohmann::json MutagenRead(const std::string& path) {
    std::string out;
    int rc = testsupport::RunProgram({Python(), Script(), "read", path}, &out);
    if (rc == 77) return nullptr;
    if (rc != 0) return nlohmann::json{{"error", rc}};
    return nlohmann::json::parse(out, nullptr, false);
}

bool MutagenAddPopm(const std::string& path, const std::string& owner, int rating, int count) {
    return testsupport::RunProgram(
               {Python(), Script(), "add-popm", path, owner, std::to_string(rating), std::to_string(count)}) == 0;
}

TagInfo FullRecord() {
    TagInfo t;
    t.Title = "Tïtle — 日本語 😀";
    t.Album = "Älbum";
    t.Artist = "Ärtist ß";
    t.Genre = "Rock";
    t.Comment = "Cömment";
    t.Lyrics = "Line one\nLine twö";
    t.Year = 1997;
    t.TrackNo = 7;
    t.Rating = 150;
    // Marks every writable field as valid, so a writer stores all of them.
    t.ValidFields = TIF_WritableMask;
    return t;
}

void ExpectCommonFields(const TagInfo& out, const TagInfo& in) {
    EXPECT_EQ(out.Title, in.Title);
    EXPECT_EQ(out.Album, in.Album);
    EXPECT_EQ(out.Artist, in.Artist);
    EXPECT_EQ(out.Genre, in.Genre);
    EXPECT_EQ(out.Comment, in.Comment);
    EXPECT_EQ(out.Year, in.Year);
    EXPECT_EQ(out.TrackNo, in.TrackNo);
}

void ExpectCommonFields(const nlohmann::json& m, const TagInfo& in) {
    EXPECT_EQ(m["title"], in.Title);
    EXPECT_EQ(m["album"], in.Album);
    EXPECT_EQ(m["artist"], in.Artist);
    EXPECT_EQ(m["genre"], in.Genre);
    EXPECT_EQ(m["comment"], in.Comment);
    EXPECT_EQ(m["year"], in.Year);
    EXPECT_EQ(m["track"], in.TrackNo);
}

}  // namespace taggingtest
