// XML export of the four collection types and import of track collections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "QueryTestLibrary.h"
#include "core/TextEncoding.h"
#include "library/DataRecordsXmlSerializer.h"

using namespace querytest;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Its texts need escaping: an ampersand, double quotes and angle brackets in the title, an
// ampersand in the location and an apostrophe in the artist name, plus a multi-byte album name. No
// ID or count is set.
FullTrackRecordSP SampleTrack() {
    auto r = std::make_shared<FullTrackRecord>();
    r->track.name = "Tom & \"Jerry\" <live>";
    r->track.dateAdded = At(2008, 3, 7, 21, 5, 0);
    r->track.location = "/music/tom & jerry.mp3";
    r->track.bitrate = 192;
    r->track.duration = 245;
    r->track.size = 5120;
    r->track.trackNo = 3;
    r->track.year = 1999;
    r->track.rating = 150;
    r->album.name = "Caf\xc3\xa9";
    r->album.rating = 50;
    r->album.year = 1998;
    r->artist.name = "O'Neil";
    r->artist.rating = 100;
    r->genre.name = "Rock";
    r->collection.name = "Main";
    r->collection.location = "/music";
    r->collection.dateAdded = At(2008, 1, 2, 3, 4, 5);
    r->collection.serial = 1234;
    r->collection.type = 1;
    return r;
}

// The exact export of SampleTrack, with no declaration or whitespace. Ampersand and angle brackets
// become entities while quotes and apostrophes stay literal; dates are
// year-month-day-hour-minute-second without zero padding, so At(2008, 3, 7, 21, 5, 0) becomes
// 2008-3-7-21-5-0, and the unset collection update date is still written, as 0-0-0-0-0-0.
const char* const SampleXml =
    "<fulltrackcollection><fulltrackrecord><trackname>Tom &amp; \"Jerry\" &lt;live&gt;</trackname>"
    "<trackdateadded>2008-3-7-21-5-0</trackdateadded><tracklocation>/music/tom &amp; jerry.mp3</tracklocation>"
    "<trackbitrate>192</trackbitrate><trackduration>245</trackduration><tracksize>5120</tracksize>"
    "<tracktrackNo>3</tracktrackNo><trackyear>1999</trackyear><trackrating>150</trackrating>"
    "<albumname>Caf\xc3\xa9</albumname><albumrating>50</albumrating><albumyear>1998</albumyear>"
    "<artistname>O'Neil</artistname><artistrating>100</artistrating><genrename>Rock</genrename>"
    "<collectionname>Main</collectionname><collectionlocation>/music</collectionlocation>"
    "<collectiondateadded>2008-1-2-3-4-5</collectiondateadded><collectiondateupdated>0-0-0-0-0-0"
    "</collectiondateupdated><collectionserial>1234</collectionserial><collectiontype>1</collectiontype>"
    "</fulltrackrecord></fulltrackcollection>";

// <trackname>a</trackname> becomes <TRACKNAME>a</TRACKNAME>; entities such as &amp; sit outside
// any tag, so they keep their lower case and still read as entities.
std::string Upper(std::string s) {
    // Only the markup: element names, not the values.
    bool inTag = false;
    for (char& c : s) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (inTag) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// Compares only the values an import gives back; IDs, dates, counts and collection fields are left
// out because RoundTripFromTheLibrary expects them reset after an import.
void ExpectSameTexts(const FullTrackRecord& a, const FullTrackRecord& b) {
    EXPECT_EQ(a.track.name, b.track.name);
    EXPECT_EQ(a.track.location, b.track.location);
    EXPECT_EQ(a.track.bitrate, b.track.bitrate);
    EXPECT_EQ(a.track.duration, b.track.duration);
    EXPECT_EQ(a.track.size, b.track.size);
    EXPECT_EQ(a.track.trackNo, b.track.trackNo);
    EXPECT_EQ(a.track.year, b.track.year);
    EXPECT_EQ(a.track.rating, b.track.rating);
    EXPECT_EQ(a.album.name, b.album.name);
    EXPECT_EQ(a.album.rating, b.album.rating);
    EXPECT_EQ(a.album.year, b.album.year);
    EXPECT_EQ(a.artist.name, b.artist.name);
    EXPECT_EQ(a.artist.rating, b.artist.rating);
    EXPECT_EQ(a.genre.name, b.genre.name);
}

class XmlRecords : public LibraryTest {};

}  // namespace

TEST_F(XmlRecords, ExactTrackDocument) {
    FullTrackRecordCollection col{SampleTrack()};
    std::string file = dir.file("out.xml");
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, col));
    EXPECT_EQ(ReadFile(file), SampleXml);
}

TEST_F(XmlRecords, CountsOnlyWhenCounted) {
    auto r = SampleTrack();
    // Album count 4 follows albumyear and the collection's count, size and duration follow
    // collectiontype, but a genre count of 0 yields no element, and neither does the artist count,
    // which is never set here.
    r->album.trackCount = 4;
    r->genre.trackCount = 0;
    r->collection.trackCount = 2;
    r->collection.sumSize = 10;
    r->collection.sumDuration = 20;
    std::string file = dir.file("c.xml");
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, FullTrackRecordCollection{r}));
    std::string xml = ReadFile(file);
    EXPECT_NE(xml.find("<albumyear>1998</albumyear><albumtrackcount>4</albumtrackcount><artistname>"),
              std::string::npos);
    EXPECT_EQ(xml.find("artisttrackcount"), std::string::npos);
    EXPECT_EQ(xml.find("genretrackcount"), std::string::npos);
    EXPECT_NE(xml.find("<collectiontype>1</collectiontype><collectiontrackcount>2</collectiontrackcount>"
                       "<collectionsumsize>10</collectionsumsize><collectionsumduration>20</collectionsumduration>"
                       "</fulltrackrecord>"),
              std::string::npos);

    // The same file is reused: an empty collection must replace the earlier document with a bare
    // root, self-closed or as an empty pair.
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, FullTrackRecordCollection{}));
    std::string empty = ReadFile(file);
    EXPECT_TRUE(empty == "<fulltrackcollection/>" || empty == "<fulltrackcollection></fulltrackcollection>")
        << empty;
}

TEST_F(XmlRecords, HistoryDocuments) {
    auto log = std::make_shared<FullHistLogRecord>();
    log->log.dateAdded = At(2021, 12, 31, 23, 59, 58);
    log->log.actID = 2;
    log->track.name = "T";
    log->artist.name = "A";
    std::string file = dir.file("h.xml");
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, FullHistLogRecordCollection{log}));
    EXPECT_EQ(ReadFile(file),
              "<fullhistlogrecordcollection><fullhistlogrecord><dateadded>2021-12-31-23-59-58</dateadded>"
              "<actiontype>2</actiontype><title>T</title><artist>A</artist></fullhistlogrecord>"
              "</fullhistlogrecordcollection>");

    // In this pair the second record sets only title and artist, and its element holds only those
    // two, so hits and the times appear only where set.
    auto played = std::make_shared<FullHistTrackRecord>();
    played->track.name = "T";
    played->artist.name = "A";
    played->hits = 3;
    played->firstTime = At(2020, 1, 1);
    played->lastTime = At(2020, 2, 1, 1, 2, 3);
    auto never = std::make_shared<FullHistTrackRecord>();
    never->track.name = "U";
    never->artist.name = "B";
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, FullHistTrackRecordCollection{played, never}));
    EXPECT_EQ(ReadFile(file),
              "<fullhisttrackrecordcollection><fullhisttrackrecord><title>T</title><artist>A</artist><hits>3</hits>"
              "<firsttime>2020-1-1-0-0-0</firsttime><lasttime>2020-2-1-1-2-3</lasttime></fullhisttrackrecord>"
              "<fullhisttrackrecord><title>U</title><artist>B</artist></fullhisttrackrecord>"
              "</fullhisttrackrecordcollection>");

    auto artist = std::make_shared<FullHistArtistRecord>();
    artist->artist.name = "A";
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, FullHistArtistRecordCollection{artist}));
    EXPECT_EQ(ReadFile(file),
              "<fullhistartistrecordcollection><fullhistartistrecord><artist>A</artist></fullhistartistrecord>"
              "</fullhistartistrecordcollection>");
}

TEST_F(XmlRecords, RoundTripFromTheLibrary) {
    int c = AddCollection("Main", "/music");
    AddTrack(c, "/music/1.mp3", {"Ann & Bob", "First <One>", "It's \"here\"", "Jazz", 2001, 150, 123});
    AddTrack(c, "/music/2.flac", {"\xc3\x84rzte", "Zweite", "Lied", "Punk", 1990, 0, 5});
    FullTrackRecordCollection col;
    // Reads both tracks back through the store, so the export works on records joined from real
    // rows.
    ASSERT_TRUE(store->GetFullTrackRecordCollection(col, TracksFilter()));
    ASSERT_EQ(col.size(), 2u);
    std::string file = dir.file("lib.xtc");
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, col));

    FullTrackRecordCollection back;
    std::string error;
    ASSERT_TRUE(DataRecordsXmlSerializer::Import(file, back, &error)) << error;
    ASSERT_EQ(back.size(), col.size());
    for (size_t i = 0; i < col.size(); ++i) {
        ExpectSameTexts(*col[i], *back[i]);
        // An import restores texts and numbers only: ID stays 0, album count stays -1, dates stay
        // zero and the collection name stays empty.
        EXPECT_EQ(back[i]->track.ID, 0);
        EXPECT_EQ(back[i]->album.trackCount, -1);
        EXPECT_TRUE(back[i]->track.dateAdded.IsZero());  // dates are not read back
        EXPECT_EQ(back[i]->collection.name, "");
    }

    // The same file with upper-case names, a byte-order mark and a namespace prefix.
    std::string upper = "\xEF\xBB\xBF" + Upper(ReadFile(file));
    std::string file2 = dir.file("upper.xml");
    ASSERT_TRUE(WriteFile(file2, upper));
    FullTrackRecordCollection again;
    ASSERT_TRUE(DataRecordsXmlSerializer::Import(file2, again, &error)) << error;
    ASSERT_EQ(again.size(), col.size());
    // Compared with the first import rather than the library, so only the changed case and the
    // leading mark are under test.
    for (size_t i = 0; i < col.size(); ++i) ExpectSameTexts(*back[i], *again[i]);
}

TEST_F(XmlRecords, ImportEdgeCases) {
    struct Case {
        const char* what;
        std::string xml;
        bool ok;
        size_t records;
    };
    // On a parse error Import returns false but keeps the records already begun: three full
    // records before a stray <trackname> give three; one full record and a second cut short by the
    // bare & in 19&99 give two. A document with no fulltrackcollection is no error and yields
    // nothing, while a prefixed, mixed-case root nested in another element is still found.
    std::vector<Case> cases = {
        {"no collection element", "<other><fulltrackrecord/></other>", true, 0},
        {"nested root, pretty printed", "<wrap>\n  <x:FullTrackCollection xmlns:x='urn:x'>\n    <x:fulltrackrecord>"
         "<TrackName> spaced </TrackName></x:fulltrackrecord>\n  </x:FullTrackCollection>\n</wrap>", true, 1},
        {"record without location", "<fulltrackcollection><fulltrackrecord><trackname>a</trackname>"
         "</fulltrackrecord></fulltrackcollection>", true, 1},
        {"malformed after two records", "<fulltrackcollection><fulltrackrecord><trackname>a</trackname>"
         "</fulltrackrecord><fulltrackrecord><trackname>b</trackname></fulltrackrecord><fulltrackrecord>"
         "<trackname>c</trackname></fulltrackrecord><trackname>", false, 3},
        {"broken inside the second record", "<fulltrackcollection><fulltrackrecord><trackname>a</trackname>"
         "</fulltrackrecord><fulltrackrecord><trackname>b</trackname><trackyear>19&99</trackyear>", false, 2},
        {"not XML at all", "just text", false, 0},
        {"empty file", "", false, 0},
    };
    for (const Case& c : cases) {
        std::string file = dir.file("in.xml");
        ASSERT_TRUE(WriteFile(file, c.xml));
        FullTrackRecordCollection col;
        std::string error;
        EXPECT_EQ(DataRecordsXmlSerializer::Import(file, col, &error), c.ok) << c.what;
        EXPECT_EQ(col.size(), c.records) << c.what;
        if (!c.ok) {
            EXPECT_NE(error.find("in.xml"), std::string::npos) << c.what << ": " << error;
            EXPECT_NE(error.find("line 1"), std::string::npos) << c.what << ": " << error;
        }
    }

    std::string file = dir.file("loc.xml");
    // Numbers take their leading digits or fall back to 0: 12ab reads as 12, x as 0, the empty
    // tracksize as 0; with no tracklocation the location stays empty.
    ASSERT_TRUE(WriteFile(file, "<fulltrackcollection><fulltrackrecord><trackname>a</trackname><trackyear>12ab"
                                "</trackyear><trackrating>x</trackrating><tracksize/></fulltrackrecord>"
                                "</fulltrackcollection>"));
    FullTrackRecordCollection col;
    ASSERT_TRUE(DataRecordsXmlSerializer::Import(file, col));
    ASSERT_EQ(col.size(), 1u);
    EXPECT_EQ(col[0]->track.location, "");
    EXPECT_EQ(col[0]->track.year, 12);
    EXPECT_EQ(col[0]->track.rating, 0);
    EXPECT_EQ(col[0]->track.size, 0);
}

TEST_F(XmlRecords, NoEntityIsEverExpanded) {
    std::string file = dir.file("dtd.xml");
    // Declares one internal entity and one external entity pointing at a local system file;
    // neither may be substituted into the record.
    ASSERT_TRUE(WriteFile(file, "<!DOCTYPE fulltrackcollection [<!ENTITY boom \"BOOM\"><!ENTITY pw SYSTEM "
                                "\"file:///etc/hostname\">]><fulltrackcollection><fulltrackrecord><trackname>&boom;"
                                "</trackname><tracklocation>&pw;</tracklocation><albumname>&amp;&#65;</albumname>"
                                "</fulltrackrecord></fulltrackcollection>"));
    FullTrackRecordCollection col;
    // The result is not checked: only the absence of expanded text is tested.
    DataRecordsXmlSerializer::Import(file, col);
    ASSERT_EQ(col.size(), 1u);
    EXPECT_EQ(col[0]->track.name.find("BOOM"), std::string::npos);
    // Searching for the first three characters of that system file catches its contents reaching
    // the location without depending on what it holds.
    EXPECT_EQ(col[0]->track.location.find(ReadFile("/etc/hostname").substr(0, 3)), std::string::npos);
    EXPECT_EQ(col[0]->album.name, "&A");  // predefined and character references only
}

TEST_F(XmlRecords, ControlCharactersAreLeftOut) {
    auto r = SampleTrack();
    // The literal is split after each hex escape so the letters that follow are not read as more
    // hex digits.
    r->track.name = std::string("a\x01" "b\x1f" "c\td\ne", 9);
    // Built from the pointer alone the string would end at the NUL; the explicit length 3 keeps
    // the NUL and the y.
    r->artist.name = std::string("x\0y", 3);
    std::string file = dir.file("ctl.xml");
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, FullTrackRecordCollection{r}));
    FullTrackRecordCollection back;
    std::string error;
    ASSERT_TRUE(DataRecordsXmlSerializer::Import(file, back, &error)) << error;
    ASSERT_EQ(back.size(), 1u);
    // Tab and newline survive both ways, while the bytes 0x01 and 0x1F and the NUL are dropped
    // without failing the export or the import.
    EXPECT_EQ(back[0]->track.name, "abc\td\ne");
    EXPECT_EQ(back[0]->artist.name, "xy");
}

TEST_F(XmlRecords, FileErrors) {
    std::string error;
    // A missing folder makes Export fail with the full path in the error; below, a missing input
    // makes Import fail with the file's name.
    EXPECT_FALSE(DataRecordsXmlSerializer::Export(dir.file("no/such/folder/x.xml"), FullTrackRecordCollection{},
                                                  &error));
    EXPECT_NE(error.find("no/such/folder/x.xml"), std::string::npos) << error;
    FullTrackRecordCollection col;
    EXPECT_FALSE(DataRecordsXmlSerializer::Import(dir.file("missing.xml"), col, &error));
    EXPECT_NE(error.find("missing.xml"), std::string::npos) << error;

    // An export replaces an existing file.
    std::string file = dir.file("keep.xml");
    ASSERT_TRUE(WriteFile(file, "old"));
    // Existing content is replaced rather than appended to.
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, FullTrackRecordCollection{SampleTrack()}));
    EXPECT_EQ(ReadFile(file), SampleXml);
}

// A hostile file nests elements far deeper than any stack allows recursion for: the
// import walks it without recursing and still finds what it holds.
TEST_F(XmlRecords, DeeplyNestedDocumentsImportWithoutOverflow) {
    const int depth = 200000;
    auto nest = [depth](const std::string& inner) {
        std::string s;
        // Seven bytes per level, three for <a> and four for </a>, so 200000 levels reserve 1400000
        // bytes plus the inner text.
        s.reserve(static_cast<size_t>(depth) * 7 + inner.size());
        for (int i = 0; i < depth; ++i) s += "<a>";
        s += inner;
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    };
    struct Case {
        const char* what;
        std::string xml;
        size_t records;
        const char* title;
    };
    const std::string record = "<fulltrackrecord><trackname>deep</trackname></fulltrackrecord>";
    // The depth sits at each stage of the walk in turn: above the collection, between collection
    // and record, inside a record, and in a file with no collection, which must still import
    // successfully with no records.
    const std::vector<Case> cases = {
        {"deep above the collection", nest("<fulltrackcollection>" + record + "</fulltrackcollection>"), 1, "deep"},
        {"deep between collection and record", "<fulltrackcollection>" + nest(record) + "</fulltrackcollection>", 1,
         "deep"},
        {"deep inside a record",
         "<fulltrackcollection><fulltrackrecord>" + nest("<trackname>deep</trackname>") +
             "</fulltrackrecord></fulltrackcollection>",
         1, "deep"},
        {"deep without any collection", nest(""), 0, ""},
    };
    for (const Case& c : cases) {
        std::string file = dir.file("deep.xml");
        ASSERT_TRUE(WriteFile(file, c.xml));
        FullTrackRecordCollection col;
        std::string error;
        EXPECT_TRUE(DataRecordsXmlSerializer::Import(file, col, &error)) << c.what << ": " << error;
        ASSERT_EQ(col.size(), c.records) << c.what;
        if (c.records > 0) {
            EXPECT_EQ(col[0]->track.name, c.title) << c.what;
        }
    }
}

// File names need not be UTF-8: the export stays well-formed UTF-8, names read as
// CP1252, and the import gets the exact bytes of the path back.
TEST_F(XmlRecords, PathsThatAreNotUtf8RoundTripExactly) {
    struct Case {
        const char* what;
        std::string location;
        std::string name;
        std::string shownName;
    };
    // location holds raw bytes that must come back byte for byte: a lone high byte, a stray byte
    // after valid UTF-8, a literal % and %41, and a control byte. name is stored as the title;
    // shownName is what the import is expected to return for it, converted when not valid UTF-8
    // and with the control byte gone.
    const std::vector<Case> cases = {
        {"Latin-1 name", "/music/caf\xe9.mp3", "caf\xe9", "caf\xc3\xa9"},
        {"UTF-8 with a percent sign", "/music/100% caf\xc3\xa9.mp3", "100%", "100%"},
        {"stray byte in UTF-8", "/music/\xc3\xa9t\xe9 %41\x80.mp3", "\x80uro", "\xe2\x82\xacuro"},
        {"control character", std::string("/music/a\x01" "b.mp3"), "ab", "ab"},
    };
    for (const Case& c : cases) {
        auto r = SampleTrack();
        r->track.location = c.location;
        // Every location here is a file directly in /music, e.g. /music/a\x01b.mp3, so this is
        // always /music.
        r->collection.location = c.location.substr(0, c.location.rfind('/'));
        r->track.name = c.name;
        std::string file = dir.file("paths.xml");
        ASSERT_TRUE(DataRecordsXmlSerializer::Export(file, FullTrackRecordCollection{r})) << c.what;
        const std::string xml = ReadFile(file);
        EXPECT_TRUE(TextEncoding::IsValidUtf8(xml)) << c.what;
        // No byte below 0x20 other than tab, newline and carriage return may appear, yet the
        // control byte in the last location must still come back, so locations cannot be copied
        // into the file raw.
        for (unsigned char ch : xml) EXPECT_TRUE(ch >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r') << c.what;
        FullTrackRecordCollection back;
        std::string error;
        ASSERT_TRUE(DataRecordsXmlSerializer::Import(file, back, &error)) << c.what << ": " << error;
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0]->track.location, c.location) << c.what;
        EXPECT_EQ(back[0]->track.name, c.shownName) << c.what;
    }
}

// The export streamed from the library writes what the collection export writes; a
// source that fails half way leaves the file that was there before.
TEST_F(XmlRecords, StreamedExportFromTheLibrary) {
    int c = AddCollection("Main", "/music");
    AddTrack(c, "/music/1.mp3", {"Ann & Bob", "First <One>", "It's \"here\"", "Jazz", 2001, 150, 123});
    // This location is not valid UTF-8, so the streamed writer must encode paths exactly as the
    // collection export does.
    AddTrack(c, "/music/caf\xe9.flac", {"\xc3\x84rzte", "Zweite", "Lied", "Punk", 1990, 0, 5});
    FullTrackRecordCollection col;
    ASSERT_TRUE(store->GetFullTrackRecordCollection(col, TracksFilter()));
    const std::string whole = dir.file("whole.xml"), streamed = dir.file("streamed.xml");
    ASSERT_TRUE(DataRecordsXmlSerializer::Export(whole, col));
    size_t written = 0;
    // ExportTracks hands the callback a write function and takes the callback's return value as
    // the source's success; ForEachFullTrackRecord calls write once per matching track, counted in
    // written.
    ASSERT_TRUE(DataRecordsXmlSerializer::ExportTracks(streamed, [&](const auto& write) {
        return store->ForEachFullTrackRecord(TracksFilter(), [&](const FullTrackRecord& r) {
            write(r);
            ++written;
        });
    }));
    EXPECT_EQ(written, 2u);
    // Streaming must produce the same bytes as exporting the collected records.
    EXPECT_EQ(ReadFile(streamed), ReadFile(whole));

    std::string error;
    // The source writes one record, then reports failure: the export must fail, name the target,
    // and leave streamed.xml holding the earlier complete document.
    EXPECT_FALSE(DataRecordsXmlSerializer::ExportTracks(
        streamed,
        [&](const auto& write) {
            write(*col[0]);
            return false;
        },
        &error));
    EXPECT_NE(error.find("streamed.xml"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(streamed), ReadFile(whole));
    // No file whose name starts with streamed.xml. may remain after the failed export, so its
    // partial output must be gone.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("streamed.xml.", 0), std::string::npos)
            << "temporary file left behind: " << entry.path();
}
