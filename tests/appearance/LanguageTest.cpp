/*
 * Exercises the language layer end to end: the built-in English texts looked up by number, the
 * reader that turns a .lng file into a MappedLanguage, and the LanguageManager that layers a
 * loaded translation over the built-in texts, lists the files it finds and writes templates. Each
 * test builds its files in a TempDir and loads them through LanguageSerialization or
 * LanguageManager. It then checks the texts looked up, the LanguageInfo header fields and, where
 * errors are expected, the lines LogCapture collected. Templates are checked by reading them back
 * through the same loader, so writer and reader must agree on the format.
 */
#include "appearance/BuiltInStrings.h"
#include "appearance/LanguageManager.h"
#include "appearance/LanguageSerialization.h"
#include "core/OptionTable.h"
#include "core/Qlog.h"
#include "core/TextEncoding.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sys/stat.h>
#include <vector>

using testsupport::LogCapture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds the bytes of a UTF-16LE language file: the FF FE byte order mark followed by the
// converted text, the same two leading bytes the template test finds in files the manager writes.
std::string Utf16File(const std::string& utf8) {
    return "\xFF\xFE" + TextEncoding::Utf8ToUtf16LE(utf8);
}

// Turns a possibly null lookup into a string so EXPECT_EQ can compare it, and a missing text shows
// as <null> in the failure message instead of being dereferenced.
std::string Str(const std::string* s) { return s ? *s : std::string("<null>"); }

}  // namespace

TEST(BuiltInStrings, HoldsTheQuotedTexts) {
    // Pairs of text number and exact English text.
    const std::pair<int, const char*> cases[] = {
        {144, "[Unknown]"}, {253, "Yes"}, {254, "No"}, {514, "OK"}, {236, "Artist Biography"},
        {296, "Name"}, {117, "Number of Tracks"}, {393, "Empty playlist. Drag Drop some tracks here"},
        {465, "I don't know"}, {516, "Debugging"}, {383, "Automatically update database after (sec)"}};
    for (const auto& [id, text] : cases) {
        // Asserting non-null first stops the loop before EXPECT_STREQ could receive a null
        // pointer.
        ASSERT_NE(BuiltInStrings::Get(id), nullptr) << id;
        EXPECT_STREQ(BuiltInStrings::Get(id), text) << id;
    }
    // Zero, a negative number and 1000 all give null rather than text.
    EXPECT_EQ(BuiltInStrings::Get(0), nullptr);
    EXPECT_EQ(BuiltInStrings::Get(-1), nullptr);
    EXPECT_EQ(BuiltInStrings::Get(1000), nullptr);
}

// The option keys are the built-in texts of these numbers (0 = a fixed key).
TEST(BuiltInStrings, OptionKeysAreBuiltInTexts) {
    // One entry per OptionTable row, in row order; a 0 entry is skipped by the loop. A number may
    // appear more than once, since several rows share the same key text.
    const int ids[OptionTable::Count] = {
        516, 448, 451, 150, 449, 352, 193, 0,   258, 0,   383, 455, 318, 394, 526, 297, 232, 228,
        115, 445, 322, 313, 429, 444, 311, 0,   312, 0,   310, 468, 358, 470, 510, 236, 221, 228,
        452, 453, 455, 517, 236, 221, 232, 228, 233, 522, 452, 453, 445, 435, 446, 482, 449, 481,
        291, 483, 117, 274, 292, 298, 435, 286, 103, 112, 377, 274, 275, 437, 497};
    for (int i = 0; i < OptionTable::Count; ++i) {
        if (ids[i] == 0) continue;
        const OptionRow* row = OptionTable::Row(i);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(BuiltInStrings::Get(ids[i]), nullptr) << ids[i];
        // Compared as strings, so a change to either the English text or the row key breaks this
        // row.
        EXPECT_STREQ(row->key, BuiltInStrings::Get(ids[i])) << "row " << i;
    }
}

// The same translation in each encoding the reader accepts.
TEST(LanguageFile, ReadsEachEncoding) {
    TempDir dir;
    // Each case holds a file's raw bytes and the text that number 285 must decode to in UTF-8.
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected285;
    } cases[] = {
        {"utf16", Utf16File("@NAME=Ελληνικά\r\n@AUTH=Νίκος\r\n285=Τίτλος\r\n286=Καλλιτέχνης\r\n"), "Τίτλος"},
        {"utf8", "@NAME=Ελληνικά\r\n@AUTH=Νίκος\r\n285=Τίτλος\r\n286=Καλλιτέχνης\r\n", "Τίτλος"},
        {"utf8bom", "\xEF\xBB\xBF@NAME=Ελληνικά\n@AUTH=Νίκος\n285=Τίτλος\n286=Καλλιτέχνης\n", "Τίτλος"},
        // Windows-1252: 0xE9 = é, 0x80 = euro sign, 0x92 = right single quote.
        {"cp1252", "@NAME=Fran\xE7" "ais\r\n@AUTH=Ren\xE9\r\n285=Titre \x80 l\x92" "album\r\n286=Artiste\r\n",
         "Titre € l’album"},
    };
    for (const Case& c : cases) {
        // Tags every failure with the case name, since all four cases check the same fields.
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".lng");
        ASSERT_TRUE(WriteFile(path, c.bytes));
        MappedLanguage lang;
        // false asks for the texts as well as the header; HeaderOnlyAndInfoDefaults passes true
        // and gets no texts.
        ASSERT_TRUE(LanguageSerialization::LoadLanguageFile(path, lang, false));
        EXPECT_EQ(Str(lang.GetString(285)), c.expected285);
        EXPECT_NE(lang.GetString(286), nullptr);
        EXPECT_EQ(lang.GetInfo().path, path);
        // Only the cp1252 case carries Latin names; the other three share one Greek header, so the
        // decoded header must match whatever the encoding.
        if (std::string(c.name) == "cp1252") {
            EXPECT_EQ(lang.GetInfo().name, "Français");
            EXPECT_EQ(lang.GetInfo().author, "René");
        } else {
            EXPECT_EQ(lang.GetInfo().name, "Ελληνικά");
            EXPECT_EQ(lang.GetInfo().author, "Νίκος");
        }
    }
}

TEST(LanguageFile, HeaderOnlyAndInfoDefaults) {
    TempDir dir;
    const std::string path = dir.file("Deutsch.lng");
    // No @NAME line; @DESC holds an escaped \n that must come back as a real line break, and
    // @BUILD must be parsed as a number.
    ASSERT_TRUE(WriteFile(path, "@DESC=Zeile\\neins\r\n@BUILD=812\r\n@VERSION=1.2\r\n285=Titel\r\n"));
    MappedLanguage lang;
    // Header only: the 285 line is in the file yet must not be loaded.
    ASSERT_TRUE(LanguageSerialization::LoadLanguageFile(path, lang, true));
    EXPECT_EQ(lang.GetString(285), nullptr);
    EXPECT_EQ(lang.GetInfo().name, "Deutsch");  // no NAME: the file title
    EXPECT_EQ(lang.GetInfo().description, "Zeile\neins");
    EXPECT_EQ(lang.GetInfo().build, 812);
    EXPECT_EQ(lang.GetInfo().version, "1.2");
}

TEST(LanguageFile, LinesEscapesAndErrors) {
    TempDir dir;
    LogCapture log;
    const std::string path = dir.file("x.lng");
    // Each line tests one rule: a # line is a comment even with '=', blank lines are skipped, 100
    // checks the \n \t \r escapes and that an unknown \x stays as written, letters, six digits,
    // zero and an empty number are not loaded, an @ key is warned about when unknown or when @NAME
    // has no value, 101 keeps everything after its first '=', and the line without '=' stops
    // reading.
    ASSERT_TRUE(WriteFile(path,
                          "# a comment=with equals\r\n"
                          "\r\n\r\n"
                          "100=Line\\none\\ttab\\rcr\\x\n"
                          "abc=letters\r\n"
                          "123456=too long\r\n"
                          "0=zero\r\n"
                          "=empty number\r\n"
                          "@UNKNOWNKEY=1\r\n"
                          "@\r\n"
                          "@NAME=\r\n"
                          "@THISKEYISFARLONGERTHANTWENTY=1\r\n"
                          "101=a=b\r\n"
                          "no equals sign here\r\n"
                          "102=after the end\r\n"));
    MappedLanguage lang;
    ASSERT_TRUE(LanguageSerialization::LoadLanguageFile(path, lang, false));
    EXPECT_EQ(Str(lang.GetString(100)), "Line\none\ttab\rcr\\x");
    EXPECT_EQ(Str(lang.GetString(101)), "a=b");
    EXPECT_EQ(lang.GetString(102), nullptr);  // reading ended at the line without "="
    EXPECT_EQ(lang.GetString(0), nullptr);
    // Only 100 and 101 survive: every bad number and the line after the stop are dropped.
    EXPECT_EQ(lang.Strings().size(), 2u);
    EXPECT_EQ(lang.GetInfo().name, "x");
    // The expected text stops before the closing quote, so only the start of the quoted context is
    // pinned down.
    EXPECT_TRUE(log.Contains("LanguageSerialization::GetLanguageStrings. LngFile error. Near:'abc=letters"));
    EXPECT_TRUE(log.Contains("LngFile error. Near:'123456=too long"));
    EXPECT_TRUE(log.Contains("LngFile error. Near:'0=zero"));
    EXPECT_TRUE(log.Contains("LanguageManager::LoadLanguageInfoPriv. Unknown Key: 'UNKNOWNKEY'"));
    EXPECT_TRUE(log.Contains("CLanguage::LoadLanguageFile War: (Unknown info field). Near:'@NAME='"));
    // An @ key this long gives no log line at all, not even a shortened one.
    EXPECT_FALSE(log.Contains("THISKEYISFARLONGER"));
}

TEST(LanguageFile, RejectsMissingAndTinyFilesButNotReadOnlyOnes) {
    TempDir dir;
    MappedLanguage lang;
    // A missing path, a four-byte file and a directory all fail; the eleven-byte ro.lng below
    // loads.
    EXPECT_FALSE(LanguageSerialization::LoadLanguageFile(dir.file("none.lng"), lang, false));
    ASSERT_TRUE(WriteFile(dir.file("tiny.lng"), "1=a\n"));
    EXPECT_FALSE(LanguageSerialization::LoadLanguageFile(dir.file("tiny.lng"), lang, false));
    EXPECT_FALSE(LanguageSerialization::LoadLanguageFile(dir.path(), lang, false));
    // An installed language file is read only for the user: it must still load.
    ASSERT_TRUE(WriteFile(dir.file("ro.lng"), "285=Titel\r\n"));
    // 0444 removes write permission for everyone, so the load must not need write access.
    ASSERT_EQ(chmod(dir.file("ro.lng").c_str(), 0444), 0);
    EXPECT_TRUE(LanguageSerialization::LoadLanguageFile(dir.file("ro.lng"), lang, false));
    EXPECT_EQ(Str(lang.GetString(285)), "Titel");
}

TEST(LanguageManager, FallsBackToBuiltInTexts) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("German.lng"), Utf16File("285=Titel\r\n162=Alle\r\n")));
    // The manager loads nothing until a file is set, so lookups answer from the built-in English
    // texts and the current path is empty.
    LanguageManager lm({dir.path()});
    EXPECT_EQ(Str(lm.GetString(285)), "Title");
    EXPECT_EQ(lm.GetFallBackLanguage().GetInfo().name, "English");
    EXPECT_EQ(lm.GetFallBackLanguage().GetInfo().description, "Default Language");
    EXPECT_EQ(lm.GetCurrentLanguagePath(), "");

    ASSERT_TRUE(lm.SetLanguageFile(dir.file("German.lng")));
    EXPECT_EQ(Str(lm.GetString(285)), "Titel");
    EXPECT_EQ(Str(lm.GetString(286)), "Artist");  // not translated: built-in text
    // 999 exists in neither the file nor the built-in texts, so the result is null.
    EXPECT_EQ(lm.GetString(999), nullptr);
    // Once a file is set, GetFallBackLanguage reports that file's info, its name taken from the
    // file title because the file has no @NAME.
    EXPECT_EQ(lm.GetFallBackLanguage().GetInfo().name, "German");
    EXPECT_EQ(lm.GetCurrentLanguagePath(), dir.file("German.lng"));

    // A failed load keeps the current translation.
    EXPECT_FALSE(lm.SetLanguageFile(dir.file("Missing.lng")));
    EXPECT_FALSE(lm.SetLanguageFile("@RES@"));
    EXPECT_EQ(Str(lm.GetString(285)), "Titel");

    // Drops the translation; lookups go back to English.
    lm.ClearLanguage();
    EXPECT_EQ(Str(lm.GetString(285)), "Title");
}

TEST(LanguageManager, ScansHomeBeforeInstalledFolder) {
    TempDir home, installed;
    ASSERT_TRUE(WriteFile(installed.file("German.lng"), "@NAME=German (installed)\r\n285=Titel\r\n"));
    ASSERT_TRUE(WriteFile(installed.file("Greek.lng"), "@NAME=Greek\r\n285=Τίτλος\r\n"));
    ASSERT_TRUE(WriteFile(home.file("German.lng"), "@NAME=German (mine)\r\n285=Überschrift\r\n"));
    ASSERT_TRUE(WriteFile(home.file("Broken.lng"), "abc"));
    ASSERT_TRUE(WriteFile(home.file("notes.txt"), "285=ignored\r\n"));
    LogCapture log;
    // Home first, then the installed folder with a trailing slash, then a folder that does not
    // exist; the scan must cope with all three.
    LanguageManager lm({home.path(), installed.path() + "/", home.file("missing")});
    lm.ScanLanguagesFolder();
    // Built-in English at index 0, then one entry per file title: home's German.lng hides the
    // installed one, Broken.lng is rejected and notes.txt is not listed.
    ASSERT_EQ(lm.GetLanguageCount(), 3);
    EXPECT_EQ(lm.GetLanguageInfo(0)->name, "English");
    EXPECT_EQ(lm.GetLanguageInfo(1)->name, "German (mine)");
    EXPECT_EQ(lm.GetLanguageInfo(1)->path, home.file("German.lng"));
    EXPECT_EQ(lm.GetLanguageInfo(2)->name, "Greek");
    EXPECT_EQ(lm.GetLanguageInfo(3), nullptr);
    // The rejected file is named in the log with its full path.
    EXPECT_TRUE(log.Contains("LanguageManager::ScanLanguagesFolder. Invalide lng File '" + home.file("Broken.lng")));
    lm.ScanLanguagesFolder();  // a rescan keeps the built-in entry once
    EXPECT_EQ(lm.GetLanguageCount(), 3);

    ASSERT_TRUE(lm.SetLanguageByName("Greek"));
    EXPECT_EQ(Str(lm.GetString(285)), "Τίτλος");
    // An empty name selects the built-in English; an unknown name fails.
    ASSERT_TRUE(lm.SetLanguageByName(""));
    EXPECT_EQ(Str(lm.GetString(285)), "Title");
    EXPECT_FALSE(lm.SetLanguageByName("Klingon"));
    // The reported folder is the first one given, with a separator appended.
    EXPECT_EQ(lm.GetLanguagesFolder(), home.path() + "/");
}

TEST(LanguageManager, ChoosesFileBySystemLanguage) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("Greek.lng"), "285=Τίτλος\r\n"));
    LanguageManager lm({dir.path()});
    EXPECT_FALSE(lm.SetLanguageByLangId(0x0407));  // German: no file
    EXPECT_FALSE(lm.SetLanguageByLangId(23));      // no name for 23
    EXPECT_FALSE(lm.SetLanguageByLangId(40));      // 32 and above: none
    EXPECT_EQ(Str(lm.GetString(285)), "Title");
    EXPECT_TRUE(lm.SetLanguageByLangId(0x0408));  // Greek (Greece)
    EXPECT_EQ(Str(lm.GetString(285)), "Τίτλος");

    // GetLanguageFileName maps the short numbers to file titles.
    EXPECT_STREQ(LanguageManager::GetLanguageFileName(9), "English");
    EXPECT_STREQ(LanguageManager::GetLanguageFileName(31), "Turkish");
    // A full locale with country and encoding and a bare language code both give a number; "C"
    // gives -1.
    EXPECT_EQ(LanguageManager::LangIdFromLocale("el_GR.UTF-8"), 8);
    EXPECT_EQ(LanguageManager::LangIdFromLocale("de"), 7);
    EXPECT_EQ(LanguageManager::LangIdFromLocale("nb_NO"), 20);
    EXPECT_EQ(LanguageManager::LangIdFromLocale("C"), -1);
}

TEST(LanguageManager, Statistics) {
    TempDir dir;
    // 285 translated, 286 same as built-in, 7 and 998 unknown to the program.
    ASSERT_TRUE(WriteFile(dir.file("A.lng"), "285=Titel\r\n286=Artist\r\n7=x\r\n998=y\r\n"));
    LanguageManager lm({dir.path()});
    lm.ScanLanguagesFolder();
    ASSERT_EQ(lm.GetLanguageCount(), 2);
    // Index 0 is the built-in language, which has no statistics, and 5 is past the end.
    EXPECT_EQ(lm.GetLanguageStatistics(0), nullptr);
    EXPECT_EQ(lm.GetLanguageStatistics(5), nullptr);
    const LanguageStatistics* s = lm.GetLanguageStatistics(1);
    ASSERT_NE(s, nullptr);
    int builtIn = 0;
    for (int i = 0; i <= BuiltInStrings::kMaxId; ++i) builtIn += BuiltInStrings::Get(i) != nullptr;
    // total counts every number from 0 to kMaxId with a built-in text. For A.lng: translated 2
    // (285 and 286, as a text equal to English still counts), same 1 (286), unused 2 (7 and 998).
    EXPECT_EQ(s->total, builtIn);
    EXPECT_EQ(s->translated, 2);
    EXPECT_EQ(s->same, 1);
    EXPECT_EQ(s->unused, 2);
    EXPECT_TRUE(lm.GetLanguageInfo(1)->statisticsComputed);
}

TEST(LanguageTemplate, EmptyTemplateHasOneCommentPerBuiltInText) {
    TempDir dir;
    LanguageManager lm({dir.path()});
    const std::string path = dir.file("NewLanguage.lng");
    // -1 includes no language, so every text line stays commented out.
    ASSERT_TRUE(lm.CreateTemplate(path, -1));
    const std::string bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 2u);
    // The template starts with the UTF-16LE mark, so Decode turns it back to UTF-8 before lines
    // are searched.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::string text;
    ASSERT_TRUE(LanguageSerialization::Decode(bytes, text));
    // rfind from position 0 only matches at the very start, making this a prefix check.
    EXPECT_EQ(text.rfind("#**************How To Translate**************\r\n#1. All the lines", 0), 0u);
    EXPECT_NE(text.find("#   Watch for special characters like '\\r\\n' or '\\n' which means new line.\r\n"
                        "#   Take care of the HTML Tags.\r\n\r\n@NAME=\r\n@LOCALIZEDNAME=\r\n@AUTH=\r\n@EMAIL=\r\n"
                        "@DESC=\r\n@WWW=\r\n@VERSION=\r\n@BUILD=\r\n@AUTOUPDATEURL=\r\n\r\n#"),
              std::string::npos);
    // Each built-in text appears as a commented line such as "#144=[Unknown]", giving the
    // translator the English.
    EXPECT_NE(text.find("\r\n#144=[Unknown]\r\n"), std::string::npos);
    int comments = 0, texts = 0;
    for (const std::string& line : LanguageSerialization::SplitLines(text)) {
        // A commented text is '#', a digit, then '=' by index 4, which admits "#144=" and keeps
        // out numbered instruction lines like "#1. All the lines".
        if (line.size() > 1 && line[0] == '#' && line[1] >= '0' && line[1] <= '9' && line.find('=') < 5) ++comments;
        if (line[0] >= '0' && line[0] <= '9') ++texts;
    }
    int builtIn = 0;
    for (int i = 0; i <= BuiltInStrings::kMaxId; ++i) builtIn += BuiltInStrings::Get(i) != nullptr;
    EXPECT_EQ(comments, builtIn);
    EXPECT_EQ(texts, 0);

    // Read back: no texts, empty information.
    MappedLanguage back;
    // Read back, the commented texts load nothing and the empty @NAME= leaves the name to the file
    // title.
    ASSERT_TRUE(LanguageSerialization::LoadLanguageFile(path, back, false));
    EXPECT_TRUE(back.Strings().empty());
    EXPECT_EQ(back.GetInfo().name, "NewLanguage");
}

TEST(LanguageTemplate, RoundTripsAnIncludedLanguage) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("Greek.lng"),
                          "@NAME=Greek\r\n@LOCALIZEDNAME=Ελληνικά\r\n@AUTH=Νίκος\r\n@EMAIL=n@example.org\r\n"
                          "@DESC=Two\\nlines\r\n@WWW=http://example.org\r\n@VERSION=3\r\n@BUILD=77\r\n"
                          "@AUTOUPDATEURL=http://example.org/u\r\n"
                          "285=Τίτλος\r\n515=Πατήστε OK\\r\\nγια\\tπροσθήκη\r\n998=not a program text\r\n"));
    LanguageManager lm({dir.path()});
    lm.ScanLanguagesFolder();
    ASSERT_EQ(lm.GetLanguageCount(), 2);
    const std::string path = dir.file("out.lng");
    // Index 1 is Greek.lng; 7 is past the end of the list, so that call fails.
    ASSERT_TRUE(lm.CreateTemplate(path, 1));
    EXPECT_FALSE(lm.CreateTemplate(dir.file("bad.lng"), 7));

    MappedLanguage back;
    ASSERT_TRUE(LanguageSerialization::LoadLanguageFile(path, back, false));
    EXPECT_EQ(Str(back.GetString(285)), "Τίτλος");
    EXPECT_EQ(Str(back.GetString(515)), "Πατήστε OK\r\nγια\tπροσθήκη");
    EXPECT_EQ(back.GetString(998), nullptr);  // only numbers with a built-in text
    // Exactly the two texts whose numbers have built-in English.
    EXPECT_EQ(back.Strings().size(), 2u);
    // Every header field survives the write and read, including @DESC's line break, which must be
    // escaped again on writing.
    const LanguageInfo& info = back.GetInfo();
    EXPECT_EQ(info.name, "Greek");
    EXPECT_EQ(info.localizedName, "Ελληνικά");
    EXPECT_EQ(info.author, "Νίκος");
    EXPECT_EQ(info.email, "n@example.org");
    EXPECT_EQ(info.description, "Two\nlines");
    EXPECT_EQ(info.www, "http://example.org");
    EXPECT_EQ(info.version, "3");
    EXPECT_EQ(info.build, 77);
    EXPECT_EQ(info.autoUpdateURL, "http://example.org/u");

    // The built-in language included: every text round-trips unchanged.
    ASSERT_TRUE(lm.CreateTemplate(path, 0));
    MappedLanguage english;
    ASSERT_TRUE(LanguageSerialization::LoadLanguageFile(path, english, false));
    for (int i = 0; i <= BuiltInStrings::kMaxId; ++i) {
        const char* b = BuiltInStrings::Get(i);
        if (b) {
            EXPECT_EQ(Str(english.GetString(i)), b) << i;
        } else {
            EXPECT_EQ(english.GetString(i), nullptr) << i;
        }
    }
    // No "0=" line is written; the search uses UTF-16LE because the file bytes are not decoded.
    EXPECT_EQ(ReadFile(path).find(TextEncoding::Utf8ToUtf16LE("\r\n0=")), std::string::npos);
}
