/*
 * Tests for FileNameParser and TextCase. FileNameParser splits a path into artist, album, track,
 * title and year using patterns of $-codes and dividers, and it builds and renames file names from
 * such values. ParseFileName tries the automatic pattern list in order and keeps the first match,
 * DecodeAs applies one given pattern, and LastError explains a failure. BuildName fills a pattern
 * from NameValues, and Rename moves a file to the built name in the same folder. Further tests
 * cover the case modes, logging through a Qlog viewer and bytes that are not UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagging/FileNameParser.h"
#include "tagging/TextCase.h"

namespace {

// One row per path, holding the pattern ParseFileName should report and the fields it should fill.
struct AutoCase {
    const char* path;
    const char* pattern;  // expected match; nullptr = no match
    const char* artist;
    const char* album;
    int trackNo;
    const char* title;
};

TEST(FileNameParser, AutomaticPatternTable) {
    // Rows follow the automatic list's order: a path that earlier patterns reject falls to later,
    // looser ones. For example, 'Artist - Title - with - dashes' under '$a-$l-$t' gives artist
    // 'Artist' and album 'Title', and the last code takes all that is left, trimmed.
    const std::vector<AutoCase> cases = {
        {"/m/Artist-Album-03-Title.mp3", "$a-$l-$n-$t", "Artist", "Album", 3, "Title"},
        // Track 0 fails the three track patterns; the album pattern takes "00-Title" as the title.
        {"/m/Artist-Album-00-Title.mp3", "$a-$l-$t", "Artist", "Album", 0, "00-Title"},
        {"/m/Artist-Album-07.Intro.mp3", "$a-$l-$n.$t", "Artist", "Album", 7, "Intro"},
        {"/m/12-Artist-Album-Song.ogg", "$n-$a-$l-$t", "", "", 0, ""},  // "$a-$l-$n-$t" fails first: n=Album
        {"/m/Artist-5-Song.mp3", "$a-$l-$t", "Artist", "5", 0, "Song"},
        {"/m/Some Song.mp3", "$t", "", "", 0, "Some Song"},
        {"/m/Artist/Album/07 - Intro.mp3", "$a-$t", "07", "", 0, "Intro"},
        {"/m/Artist/Album/07 Intro.mp3", "$n $t", "", "", 7, "Intro"},
        {"/m/Artist/Album/07.Intro.mp3", "$l\\$n.$t", "", "Album", 7, "Intro"},
        {"/m/Artist - Album/05 Song.flac", "$n $t", "", "", 5, "Song"},
        {"/m/Band/Record/03-Song.mp3", "$a-$t", "03", "", 0, "Song"},  // a "-" always makes "$a-$t" match
        {"/m/Artist - Title - with - dashes.mp3", "$a-$l-$t", "Artist", "Title", 0, "with - dashes"},
        {"/m/noextension", nullptr, "", "", 0, ""},
        {"Song.mp3", nullptr, "", "", 0, ""},  // no folder at all: even "$t" needs one "/"
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.path);
        FileNameParser p;
        int ok = p.ParseFileName(c.path);
        if (!c.pattern) {
            EXPECT_EQ(ok, 0);
            continue;
        }
        // LastError is printed when a match was expected but none was made.
        ASSERT_EQ(ok, 1) << p.LastError();
        EXPECT_EQ(p.MatchedPattern(), c.pattern);
        // This row's fields are checked here rather than through the table, whose entries for it
        // are empty.
        if (std::string(c.pattern) == "$n-$a-$l-$t") {
            EXPECT_EQ(p.TrackNo, 12);
            EXPECT_EQ(p.Artist, "Artist");
            EXPECT_EQ(p.Album, "Album");
            EXPECT_EQ(p.Title, "Song");
            continue;
        }
        EXPECT_EQ(p.Artist, c.artist);
        EXPECT_EQ(p.Album, c.album);
        EXPECT_EQ(p.TrackNo, c.trackNo);
        EXPECT_EQ(p.Title, c.title);
    }
}

TEST(FileNameParser, FolderPatternsUseTheLastComponents) {
    FileNameParser p;
    // Each '\' in the pattern steps up one folder: the last component is the file name, the one
    // before it the album and the one before that the artist.
    ASSERT_EQ(p.DecodeAs("/music/The Band/Best Of/04-Opening.mp3", "$a\\$l\\$n-$t"), 1) << p.LastError();
    EXPECT_EQ(p.Artist, "The Band");
    EXPECT_EQ(p.Album, "Best Of");
    EXPECT_EQ(p.TrackNo, 4);
    EXPECT_EQ(p.Title, "Opening");
    // "/" works as the folder divider too.
    ASSERT_EQ(p.DecodeAs("/music/Band-Record/2 Song.mp3", "$a-$l/$n $t"), 1);
    EXPECT_EQ(p.Artist, "Band");
    EXPECT_EQ(p.Album, "Record");
    // Fewer folders in the path than the pattern needs.
    EXPECT_EQ(p.DecodeAs("/Record/2 Song.mp3", "$a\\$l\\$n $t"), 0);
    // A failed decode leaves the fields empty rather than half-filled.
    EXPECT_TRUE(p.Artist.empty());
}

TEST(FileNameParser, ErrorTexts) {
    struct ErrCase {
        const char* path;
        const char* pattern;
        const char* error;
    };
    // An artist of 150 characters is too long for the divider to be found, and the error text
    // names the divider.
    const std::string longArtist(150, 'A');
    const std::string longPath = "/m/" + longArtist + "-Title.mp3";
    // Each row pairs a bad pattern, or a path that does not fit its pattern, with the exact
    // LastError text.
    const std::vector<ErrCase> cases = {
        {"/m/Artist - Title.mp3", "$a - $t", "missing $"},
        {"/m/Artist - Album - 01 - Title.mp3", "$a - $l - $n - $t", "missing $"},
        {"/m/a-b.mp3", "$x-$t", "Invalid code 'x'"},
        {longPath.c_str(), "$a-$t", "Divider '-' not found"},
        {"/m/NoDash.mp3", "$a-$l", "Divider '-' not found"},
        {"/m/a-b.mp3", "$a-", "pattern is not valid"},
        {"/m/a-b.mp3", "$a-$", "missing id"},
    };
    for (const ErrCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        FileNameParser p;
        EXPECT_EQ(p.DecodeAs(c.path, c.pattern), 0);
        EXPECT_EQ(p.LastError(), c.error);
        // Every failure leaves artist and title empty.
        EXPECT_TRUE(p.Artist.empty() && p.Title.empty());
    }
}

TEST(FileNameParser, ExtractAttributeCountsCharactersAndTrims) {
    FileNameParser p;
    // The count is in characters, not bytes: space, Ärtist, space and the divider make 9, with Ä
    // as one character; the stored value is trimmed UTF-8.
    EXPECT_EQ(p.ExtractAttribute('a', '-', U" Ärtist -x"), 9);
    EXPECT_EQ(p.Artist, "Ärtist");
    EXPECT_EQ(p.ExtractAttribute('n', 0, U"0"), 0);  // track 0 fails
    // The year takes the leading digits; the return of 14 is one more than the 13 characters, as
    // if an end-of-text divider were counted.
    EXPECT_EQ(p.ExtractAttribute('y', 0, U"1999 remaster"), 14);
    EXPECT_EQ(p.Year, 1999);
    EXPECT_EQ(p.ExtractAttribute('t', 0, std::u32string(150, U'é')), 100);  // cut to 99
    // Each é is two bytes in UTF-8, so 99 characters are 198 bytes.
    EXPECT_EQ(p.Title.size(), 99u * 2);
    EXPECT_EQ(p.ExtractAttribute('t', '-', U""), 0);
    // A multi-byte divider is one character.
    ASSERT_EQ(p.DecodeAs("/m/Künstler–Lied.mp3", "$a–$t"), 1);
    EXPECT_EQ(p.Artist, "Künstler");
    EXPECT_EQ(p.Title, "Lied");
}

TEST(FileNameParser, BuildNameReplacesCodesInOnePass) {
    FileNameParser::NameValues v;
    // '$' codes inside values stay as text, because codes are replaced only in the pattern; the
    // '/' in the album becomes '_'.
    v.artist = "Art $t";
    v.album = "Al/bum";
    v.title = "Has $a inside";
    v.trackNo = 7;
    v.year = 1999;
    EXPECT_EQ(FileNameParser::BuildName("$a - $l - $n - $t ($y)", v), "Art $t - Al_bum - 07 - Has $a inside (1999)");
    // Line breaks and control characters also become '_'.
    v.title = "Line\nbreak\x01";
    EXPECT_EQ(FileNameParser::BuildName("$t", v), "Line_break_");

    FileNameParser::NameValues none;
    // Missing values print as placeholders in angle brackets.
    EXPECT_EQ(FileNameParser::BuildName("$a - $l - $n - $t - $y - $d", none),
              "<artist> - <album> - <track no> - <title> - <year> - <discard>");
    // Track number and year count only with a title.
    none.trackNo = 3;
    none.year = 2001;
    EXPECT_EQ(FileNameParser::BuildName("$n $y", none), "<track no> <year>");
    // A value that does not fit is left out.
    v.title = "Title";
    // '07 ' uses 3 of the 5 characters and 'Title' would need 5 more, so '$t' stays unreplaced.
    EXPECT_EQ(FileNameParser::BuildName("$n $t", v, 5), "07 $t");
}

TEST(FileNameParser, PatternListsInOrder) {
    // 16 automatic patterns end with the bare '$t', the loosest one, tried last; there are 8
    // renamer patterns.
    ASSERT_EQ(FileNameParser::AutomaticPatterns().size(), 16u);
    EXPECT_EQ(FileNameParser::AutomaticPatterns()[7], "$a-$l\\$n-$t");
    EXPECT_EQ(FileNameParser::AutomaticPatterns()[15], "$t");
    ASSERT_EQ(FileNameParser::RenamerPatterns().size(), 8u);
    EXPECT_EQ(FileNameParser::RenamerPatterns()[0], "$a - $l - $n - $t");
    EXPECT_EQ(FileNameParser::RenamerPatterns()[7], "$n $t");
}

TEST(TextCase, FourModes) {
    struct CaseRow {
        int mode;
        const char* in;
        const char* out;
    };
    // Modes handle letters beyond ASCII, and ß stays as it is in all caps. Proper Case capitalises
    // after spaces and after '(', '!', ';', ',' and '.', but not after an apostrophe. An unknown
    // mode such as 7 leaves the text alone.
    const std::vector<CaseRow> rows = {
        {CM_AllCaps, "élan vital ßx", "ÉLAN VITAL ßX"},
        {CM_NoCaps, "ÉCOLE ΑΒΓ Ünd", "école αβγ ünd"},
        {CM_FirstCap, "éCOLE de MUSIQUE", "École de musique"},
        {CM_ProperCase, "hello WORLD (live)!yes;no,ok.end o'neil", "Hello World (Live)!Yes;No,Ok.End O'neil"},
        {CM_ProperCase, "ñandú ñu", "Ñandú Ñu"},
        {CM_ProperCase, "", ""},
        {7, "Unchanged", "Unchanged"},
    };
    for (const CaseRow& r : rows) {
        std::string s = r.in;
        TextCase::Apply(s, r.mode);
        EXPECT_EQ(s, r.out) << "mode " << r.mode;
    }
    // MenuText has a label for mode 3 and none for 4.
    EXPECT_STREQ(TextCase::MenuText(3), "Proper Case");
    EXPECT_EQ(TextCase::MenuText(4), nullptr);
}

}  // namespace

#include <filesystem>

#include "support/TestSupport.h"

namespace {

TEST(FileNameParser, RenameKeepsExtensionAndNeverOverwrites) {
    testsupport::TempDir dir;
    // The upper-case extension must survive the rename exactly.
    const std::string first = dir.file("old name.MP3");
    ASSERT_TRUE(testsupport::WriteFile(first, "first"));
    FileNameParser::NameValues v;
    v.artist = "AC/DC";
    v.title = "$a Song";
    v.trackNo = 1;
    std::string to;
    std::string error;
    // The '/' in AC/DC becomes '_' and the title's '$a' stays literal.
    ASSERT_TRUE(FileNameParser::Rename(first, "$n - $a - $t", v, to, &error)) << error;
    EXPECT_EQ(to, dir.file("01 - AC_DC - $a Song.MP3"));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(testsupport::ReadFile(to), "first");

    // The same name for a second file is refused; both files stay as they were.
    const std::string second = dir.file("second.MP3");
    ASSERT_TRUE(testsupport::WriteFile(second, "second"));
    std::string to2;
    // A second file that would get the same name is refused instead of overwriting the first.
    EXPECT_FALSE(FileNameParser::Rename(second, "$n - $a - $t", v, to2, &error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadFile(to), "first");
    EXPECT_EQ(testsupport::ReadFile(second), "second");

    // Renaming to its own name is no change.
    EXPECT_TRUE(FileNameParser::Rename(to, "$n - $a - $t", v, to2, &error));
    EXPECT_EQ(to2, to);

    struct Refusal {
        std::string path;
        std::string pattern;
        std::string title;
    };
    // Each row must be refused with out left empty: the names '.' and '..', patterns that would
    // create a folder, a path with no extension, a relative path and a 300-character name.
    const std::vector<Refusal> refusals = {
        {second, "$t", "."},
        {second, "$t", ".."},
        {second, "$a\\$t", "x"},
        {second, "$a/$t", "x"},
        {dir.file("noext"), "$t", "x"},
        {"relative.mp3", "$t", "x"},
        {second, "$t", std::string(300, 'y')},  // too long for the file system: refused, not cut
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.pattern + " " + r.title.substr(0, 10));
        FileNameParser::NameValues rv;
        rv.title = r.title;
        std::string out;
        EXPECT_FALSE(FileNameParser::Rename(r.path, r.pattern, rv, out, &error));
        EXPECT_TRUE(out.empty());
    }
    EXPECT_EQ(testsupport::ReadFile(second), "second");
}

}  // namespace

#include <memory>
#include <mutex>

#include "core/Qlog.h"

namespace {

// A log viewer that appends each line to a vector shared through shared_ptr, so the test can read
// the lines while Qlog holds the viewer.
class LineCollector : public AViewer {
public:
    explicit LineCollector(std::shared_ptr<std::vector<std::string>> lines) : m_lines(std::move(lines)) {}
    bool Write(const std::string& line) override {
        m_lines->push_back(line);
        return true;
    }
    const char* GetType() const override { return "collector"; }

private:
    std::shared_ptr<std::vector<std::string>> m_lines;
};

TEST(FileNameParser, LogsTheAutomaticMatchAndNothingForAPathWithoutDot) {
    auto lines = std::make_shared<std::vector<std::string>>();
    Qlog::Instance()->AddViewer(new LineCollector(lines));
    FileNameParser p;
    ASSERT_EQ(p.ParseFileName("/m/Artist-Album-00-Title.mp3"), 1);
    bool logged = false;
    for (const std::string& l : *lines)
        logged |= l.find("FileNameParser::ParseFileName [Automatic matched pattern: $a-$l-$t] "
                         "/m/Artist-Album-00-Title.mp3") != std::string::npos;
    EXPECT_TRUE(logged);
    lines->clear();
    // A failed parse of a path without a '.' adds no log line.
    EXPECT_EQ(p.ParseFileName("/m/no-dot-here"), 0);
    EXPECT_TRUE(lines->empty());
    Qlog::Instance()->Reset();
}

}  // namespace

namespace {

// Names that are not UTF-8 keep their bytes through a parse.
TEST(FileNameParser, RawBytesOfNonUtf8NamesSurvive) {
    FileNameParser p;
    // \xe9 and \xff are not valid UTF-8 here; the single dash still splits the name into artist
    // and title.
    ASSERT_EQ(p.ParseFileName("/m/Caf\xe9-Song \xff.mp3"), 1);
    // The fields hold the original bytes, unconverted.
    EXPECT_EQ(p.Artist, "Caf\xe9");
    EXPECT_EQ(p.Title, "Song \xff");
}

}  // namespace

// The library follows a renamed file; when it cannot, the file gets its old name back
// so file and library agree.
TEST(FileNameParser, RenameWhoseStoreFailsMovesTheFileBack) {
    // One round with a store callback that accepts the new path and one with a callback that
    // refuses it.
    for (bool stored : {true, false}) {
        testsupport::TempDir dir;
        const std::string from = dir.file("old.mp3");
        ASSERT_TRUE(testsupport::WriteFile(from, "data"));
        FileNameParser::NameValues v;
        v.title = "New";
        std::string asked, to, error;
        // The callback records the path Rename hands to the library and returns this round's
        // result.
        auto store = [&](const std::string& path) {
            asked = path;
            return stored;
        };
        // Rename's result follows the store's answer, even though the move itself succeeded in
        // both rounds.
        EXPECT_EQ(FileNameParser::Rename(from, "$t", v, store, to, &error), stored) << error;
        EXPECT_EQ(asked, dir.file("New.mp3"));
        EXPECT_EQ(std::filesystem::exists(from), !stored);
        EXPECT_EQ(std::filesystem::exists(dir.file("New.mp3")), stored);
        // On refusal the file is back at its old path, and 'to' reports that path.
        EXPECT_EQ(to, stored ? dir.file("New.mp3") : from);
        if (!stored) {
            EXPECT_NE(error.find("library could not be updated"), std::string::npos) << error;
        }
    }
}
