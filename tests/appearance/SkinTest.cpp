/*
 * Tests the skin system through googletest: reading and writing "#RRGGBB" colour texts, the
 * built-in default skin text, and SkinManager's loading, fallback, writing, export and picture
 * lookup against throwaway home and installed skin folders. SkinFolders makes both folders inside
 * a TempDir per test, and ListFolder returns sorted folder contents so a test can prove that
 * exactly one colours file exists. Windows are stood in for by CtrlColorSet, whose callback
 * records which colour indexes were set. SkinnableRegistry keeps them in registration order for
 * ApplySkinToAll, ExportSkin and the skins page. A manager reads skins from disk only after
 * SetSkinsFolder, and optionally SetInstalledSkinsFolder, has succeeded; without a folder it
 * serves the built-in colours.
 */
#include "appearance/CtrlColorSet.h"
#include "appearance/DefaultSkin.h"
#include "appearance/SkinColor.h"
#include "appearance/SkinManager.h"
#include "appearance/SkinnableRegistry.h"
#include "appearance/SkinsPageModel.h"
#include "core/IniAppSettings.h"
#include "core/IniFile.h"
#include "core/Qlog.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::LogCapture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A home skins folder and an installed one, with helpers to make skins in either.
class SkinFolders {
public:
    // tmp is declared before home and installed, so it is constructed first and tmp.file can be
    // used in their initialisers. Moving its declaration below them would call into an unbuilt
    // TempDir.
    SkinFolders() : home(tmp.file("home")), installed(tmp.file("installed")) {
        mkdir(home.c_str(), 0755);
        mkdir(installed.c_str(), 0755);
    }
    // mkdir on an existing folder fails without effect, so calling this twice for one folder just
    // rewrites its file; the skins page test relies on that to change a skin in place. fileName
    // lets a test vary the case of the colours file name.
    static std::string MakeSkin(const std::string& root, const std::string& folder, const std::string& colors,
                                const std::string& fileName = "colors.ini") {
        const std::string dir = root + "/" + folder;
        mkdir(dir.c_str(), 0755);
        WriteFile(dir + "/" + fileName, colors);
        return dir;
    }
    TempDir tmp;
    std::string home, installed;
};

// The "." and ".." entries are dropped and the names sorted, so the result compares equal to a
// literal vector. A folder that cannot be opened gives an empty list.
std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// From the "#010203" to 0x030201 case in the parse test, Make puts red in the low byte, so kRed is
// 0x0000FF and kBlue is 0xFF0000.
constexpr CtrlColor kRed = SkinColor::Make(0xFF, 0, 0);
constexpr CtrlColor kBlue = SkinColor::Make(0, 0, 0xFF);

}  // namespace

TEST(SkinColor, ParsesOnlyHashAndSixHexDigits) {
    const std::pair<const char*, CtrlColor> good[] = {
        {"#FA9632", SkinColor::Make(0xFA, 0x96, 0x32)}, {"#fa9632", SkinColor::Make(0xFA, 0x96, 0x32)},
        {"#000000", 0}, {"#FFFFFF", 0xFFFFFF}, {"#010203", 0x030201}};
    for (const auto& [text, color] : good) {
        // The value 1234 is a sentinel: it must be overwritten on success and must still be there
        // after a rejected text.
        CtrlColor c = 1234;
        EXPECT_TRUE(SkinColor::Parse(text, c)) << text;
        EXPECT_EQ(c, color) << text;
    }
    EXPECT_EQ(SkinColor::Format(SkinColor::Make(0xFA, 0x96, 0x32)), "#FA9632");
    EXPECT_EQ(SkinColor::Format(SkinColor::Make(1, 2, 3)), "#010203");
    // Bits above the three colour bytes are ignored when formatting, so a value with a high byte
    // set still prints as six digits.
    EXPECT_EQ(SkinColor::Format(0xFF000000u | SkinColor::Make(1, 2, 3)), "#010203");
    // Forms a lenient number reader would take: signs, blanks, prefixes, non-hex letters.
    const char* bad[] = {"", "#", "#FA963", "#FA96320", "FA96320", "#GG0000", "#-12345", "#+1F2F3",
                         "# FA963", "#0xFFFF", "#12345\n", "red"};
    for (const char* text : bad) {
        CtrlColor c = 1234;
        EXPECT_FALSE(SkinColor::Parse(text, c)) << text;
        EXPECT_EQ(c, 1234u) << text;
    }
}

TEST(DefaultSkin, IsTheShippedSkinAndHoldsTheTableValues) {
    // The built-in text must match the shipped file in the source tree byte for byte, so editing
    // one without the other fails here.
    EXPECT_EQ(ReadFile(HARMORIA_SOURCE_DIR "/data/Skins/Default/colors.ini"), DefaultSkin::Text());
    const std::string text = DefaultSkin::Text();
    EXPECT_EQ(text.rfind("[SkinDetails]\n", 0), 0u);
    EXPECT_NE(text.find("\n\n[Toolbar]\n"), std::string::npos);

    IniFile ini;
    ini.Parse(text);
    const char* sections[] = {"Toolbar",  "StatusBar", "PlayList",    "TrackList", "TrackListTitle",
                              "Splitters", "Panes",    "TreeCtrl",    "InfoControl", "Volume",
                              "PlaySlider", "ToolbarButtons", "MiniPlayer", "WebBrowserControl"};
    // Each section must be found at a position strictly after the one before it. SkinDetails sits
    // at offset 0, so starting at 0 also forces Toolbar to come after it.
    size_t last = 0;
    for (const char* s : sections) {
        const size_t at = text.find(std::string("[") + s + "]\n");
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_GT(at, last) << s;
        last = at;
    }
    const std::tuple<const char*, const char*, const char*> values[] = {
        {"SkinDetails", "Name", "Default"},   {"SkinDetails", "Version", "0.5"},
        {"SkinDetails", "Description", "Black - Orange"}, {"PlayList", "TextSelCur", "#F0D20A"},
        {"TrackList", "TextAltBk", "#252121"}, {"TrackListTitle", "TextTitleSh", "#646464"},
        {"Splitters", "Tracking", "#FFDD32"}, {"ToolbarButtons", "BkBottomGradHot", "#FFDD32"},
        {"MiniPlayer", "Text", "#F08C50"},    {"WebBrowserControl", "Bk", "#FFFFFF"}};
    for (const auto& [section, key, value] : values) {
        std::string got;
        EXPECT_TRUE(ini.GetValue(section, key, got)) << section << "/" << key;
        EXPECT_EQ(got, value) << section << "/" << key;
    }
}

TEST(SkinManager, SkinsFolderMustExist) {
    SkinFolders f;
    SkinManager m;
    // A missing folder is refused and leaves the stored folder empty; a good one is stored with a
    // trailing slash added.
    EXPECT_FALSE(m.SetSkinsFolder(f.tmp.file("missing")));
    EXPECT_EQ(m.GetSkinsFolder(), "");
    EXPECT_TRUE(m.SetSkinsFolder(f.home));
    EXPECT_EQ(m.GetSkinsFolder(), f.home + "/");
    EXPECT_FALSE(m.HasSkin());
    EXPECT_EQ(m.GetColor("TrackList", "Bk", kRed), kRed);  // no skin: the caller's default
}

TEST(SkinManager, MissingDefaultIsRecreatedAtStart) {
    SkinFolders f;
    {
        SkinManager m;
        ASSERT_TRUE(m.SetSkinsFolder(f.home));
        // With no Default in the home folder, LoadStartSkin writes the built-in text there as
        // "Colors.ini" and loads it. Track list Bk is then 0x15,0x11,0x11 from that text.
        m.LoadStartSkin("Default");
        ASSERT_TRUE(m.HasSkin());
        EXPECT_EQ(m.GetCurrentSkinName(), "Default");
        EXPECT_EQ(m.GetSkinPath(), f.home + "/Default");
        EXPECT_EQ(ReadFile(f.home + "/Default/Colors.ini"), DefaultSkin::Text());
        EXPECT_EQ(m.GetColor("TrackList", "Bk", kRed), SkinColor::Make(0x15, 0x11, 0x11));
    }
    // The user deletes it; the next start brings it back. A chosen skin that is gone falls
    // back to it too.
    std::filesystem::remove_all(f.home + "/Default");
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    // An unknown start skin name falls back to Default, and the deleted Default folder is written
    // again.
    m.LoadStartSkin("Vanished");
    EXPECT_EQ(m.GetCurrentSkinName(), "Default");
    EXPECT_EQ(ReadFile(f.home + "/Default/Colors.ini"), DefaultSkin::Text());
}

TEST(SkinManager, BrokenDefaultIsReplacedWithoutHanging) {
    SkinFolders f;
    mkdir((f.home + "/Default").c_str(), 0755);
    // A FIFO would block a plain open for ever.
    ASSERT_EQ(mkfifo((f.home + "/Default/colors.ini").c_str(), 0600), 0);
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    m.LoadStartSkin("Default");
    ASSERT_TRUE(m.HasSkin());
    EXPECT_EQ(m.GetColor("MiniPlayer", "Text", kRed), SkinColor::Make(0xF0, 0x8C, 0x50));
    // The rewritten file keeps the existing lower-case name instead of adding a second
    // "Colors.ini" beside it.
    EXPECT_EQ(ListFolder(f.home + "/Default"), std::vector<std::string>{"colors.ini"});  // replaced, not doubled
}

TEST(SkinManager, UnwritableHomeFallsBackToBuiltInColours) {
    // Without a skins folder, the built-in colours still load, but there is no path to save to or
    // take pictures from, so SetColor fails and picture paths are empty.
    SkinManager m;  // no skins folder at all
    m.LoadStartSkin("Default");
    ASSERT_TRUE(m.HasSkin());
    EXPECT_EQ(m.GetSkinPath(), "");
    EXPECT_EQ(m.GetColor("Panes", "Bk", kRed), SkinColor::Make(0x25, 0x21, 0x21));
    EXPECT_FALSE(m.SetColor("Panes", "Bk", kBlue));
    EXPECT_EQ(m.GetPicturePath("Logo"), "");
}

TEST(SkinManager, InstalledSkinsAndHomeOverride) {
    SkinFolders f;
    SkinFolders::MakeSkin(f.installed, "Default", DefaultSkin::Text());
    SkinFolders::MakeSkin(f.installed, "Ocean", "[SkinDetails]\nName=Ocean\n[TrackList]\nBk=#0000FF\n");
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.SetInstalledSkinsFolder(f.installed));
    m.LoadStartSkin("Default");
    // Default is served from the installed folder, and the home folder gets no copy.
    EXPECT_EQ(m.GetSkinPath(), f.installed + "/Default");
    EXPECT_TRUE(ListFolder(f.home).empty());  // nothing written when the installed one serves

    ASSERT_TRUE(m.LoadSkin("Ocean"));
    EXPECT_EQ(m.GetColor("TrackList", "Bk", kRed), kBlue);
    // The same folder name in the home folder wins, whatever the case of its colours file.
    SkinFolders::MakeSkin(f.home, "Ocean", "[SkinDetails]\nName=My Ocean\n[TrackList]\nBk=#FF0000\n", "COLORS.INI");
    ASSERT_TRUE(m.LoadSkin("Ocean"));
    EXPECT_EQ(m.GetCurrentSkin().name, "My Ocean");
    EXPECT_EQ(m.GetColor("trACKlist", "BK", 0), kRed);  // sections and keys ignore case
}

TEST(SkinManager, FailedLoadKeepsCurrentSkin) {
    SkinFolders f;
    SkinFolders::MakeSkin(f.home, "Good", "[SkinDetails]\nName=Good\n[Toolbar]\nBk=#FF0000\n");
    mkdir((f.home + "/NoColors").c_str(), 0755);
    WriteFile(f.home + "/NoColors/readme.txt", "not a skin");
    // The file is the 21 bytes of real content plus MaxColorsFileBytes padding bytes, so it is
    // over the limit whatever that limit is.
    SkinFolders::MakeSkin(f.home, "Huge", "[Toolbar]\nBk=#0000FF\n" + std::string(SkinManager::MaxColorsFileBytes, ';'));
    mkdir((f.home + "/Linked").c_str(), 0755);
    // A link to an endless device must be refused rather than read.
    ASSERT_EQ(symlink("/dev/zero", (f.home + "/Linked/colors.ini").c_str()), 0);
    SkinFolders::MakeSkin(f.tmp.path(), "Outside", "[Toolbar]\nBk=#0000FF\n");

    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.LoadSkin("Good"));
    // Empty names, dot names, parent steps with either slash, and absolute paths are all refused.
    // Each refusal must leave the loaded skin and its colours as they were.
    for (const char* name : {"Missing", "NoColors", "Huge", "Linked", "", ".", "..", "../Outside", "Good/..",
                             "..\\Outside", "/etc"}) {
        EXPECT_FALSE(m.LoadSkin(name)) << name;
        EXPECT_EQ(m.GetCurrentSkin().name, "Good") << name;
        EXPECT_EQ(m.GetColor("Toolbar", "Bk", 0), kRed) << name;
    }
}

TEST(SkinManager, BadColourTextsAreLoggedAndLeaveTheWindowAlone) {
    SkinFolders f;
    SkinFolders::MakeSkin(f.home, "Odd",
                          "[SkinDetails]\n[TrackList]\nBk=#FA963\nText=#GGHHII\nTextBk=#00FF00\nTextAlt=\n"
                          "TextSel=#-FFFFF\n\x01\xFF garbage line\n[\n=\n");
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.LoadSkin("Odd"));
    // With no Name key, the skin's name is its folder name.
    EXPECT_EQ(m.GetCurrentSkin().name, "Odd");  // no "Name": the folder name

    CtrlColorSet trackList({{"Bk", kRed}, {"Text", kRed}, {"TextBk", kRed}, {"TextAlt", kRed}, {"TextSel", kRed}});
    CtrlColorSet pane({{"Bk", kRed}});
    LogCapture log;
    m.ApplySkin(&trackList, "TrackList");
    m.ApplySkin(&pane, "Panes");  // a section the skin lacks
    EXPECT_TRUE(log.Contains("Invalid Color Value: '#FA963'"));
    EXPECT_TRUE(log.Contains("Invalid Color Value: '#GGHHII'"));
    EXPECT_TRUE(log.Contains("Invalid Color Value: '#-FFFFF'"));
    // Only TextBk holds a valid colour, so only index 2 changes, to green. Malformed or empty
    // values keep the window's own colour.
    const CtrlColor expected[] = {kRed, kRed, SkinColor::Make(0, 0xFF, 0), kRed, kRed};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(trackList.GetCtrlColor(i), expected[i]) << i;
    // A section missing from the skin leaves the window's colours alone.
    EXPECT_EQ(pane.GetCtrlColor(0), kRed);
}

TEST(SkinManager, ApplySkinToAllInRegistrationOrder) {
    SkinFolders f;
    SkinFolders::MakeSkin(f.home, "S", "[A]\nBk=#0000FF\n[B]\nBk=#0000FF\nSlider=#00FF00\n");
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.LoadSkin("S"));

    std::vector<std::string> order;
    SkinnableRegistry windows;
    // b is declared before a so that a's callback can refer to it. Its Slider name appears twice
    // to test duplicate names.
    CtrlColorSet b({{"Bk", kRed}, {"Slider", kRed}, {"Slider", kRed}}, [&](int i) { order.push_back("b" + std::to_string(i)); });
    CtrlColorSet a({{"Bk", kRed}}, [&](int) {
        order.push_back("a");
        // Removing b from the registry while ApplySkinToAll is still running must make the loop
        // skip b. Hence only "a" is recorded, and b keeps its red Bk.
        windows.Unregister(&b);  // a window going away while the skin is applied
    });
    windows.Register(&a, "A");
    windows.Register(&b, "B");
    m.ApplySkinToAll(windows);
    EXPECT_EQ(order, std::vector<std::string>{"a"});
    EXPECT_EQ(b.GetCtrlColor(0), kRed);

    order.clear();
    windows.Register(&b, "B");
    m.ApplySkin(&b, "B");
    // A name listed twice takes the skin's colour at its first index only.
    EXPECT_EQ(order, (std::vector<std::string>{"b0", "b1"}));
    EXPECT_EQ(b.GetCtrlColor(1), SkinColor::Make(0, 0xFF, 0));
    EXPECT_EQ(b.GetCtrlColor(2), kRed);
}

TEST(SkinManager, EnumeratesSkinsOfBothFolders) {
    SkinFolders f;
    SkinFolders::MakeSkin(f.installed, "Default", DefaultSkin::Text());
    SkinFolders::MakeSkin(f.installed, "Zed", "[SkinDetails]\nName=Zed Installed\n");
    SkinFolders::MakeSkin(f.home, "Zed", "[SkinDetails]\nName=Zed Mine\nAuthor=Me\n", "Colors.ini");
    SkinFolders::MakeSkin(f.home, "Anon", "[SkinDetails]\nAuthor=Nobody\n");
    mkdir((f.home + "/Empty").c_str(), 0755);
    // A folder with no colours file and a colours file lying directly in the skins folder are not
    // skins and must not be listed.
    WriteFile(f.home + "/colors.ini", "[SkinDetails]\nName=Stray file\n");
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.SetInstalledSkinsFolder(f.installed));
    std::vector<SkinDetails> skins;
    m.EnumerateSkins(skins);
    // The two Zed folders merge into one entry taken from the home folder, giving three skins
    // ordered Anon, Default, Zed. Anon has no Name, so its folder name is used.
    ASSERT_EQ(skins.size(), 3u);
    EXPECT_EQ(skins[0].folderName, "Anon");
    EXPECT_EQ(skins[0].name, "Anon");
    EXPECT_EQ(skins[0].author, "Nobody");
    EXPECT_EQ(skins[1].name, "Default");
    EXPECT_EQ(skins[1].description, "Black - Orange");
    EXPECT_EQ(skins[1].path, f.installed + "/Default");
    EXPECT_EQ(skins[2].name, "Zed Mine");
    EXPECT_EQ(skins[2].path, f.home + "/Zed");
    EXPECT_FALSE(m.HasSkin());  // listing loads nothing
}

TEST(SkinManager, WriteSkinFileKeepsOneColoursFile) {
    SkinFolders f;
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    EXPECT_TRUE(m.WriteSkinFile("New", "[A]\nBk=#000001\n", false));
    // A new skin folder gets its file as "Colors.ini".
    EXPECT_EQ(ReadFile(f.home + "/New/Colors.ini"), "[A]\nBk=#000001\n");
    // Without the overwrite flag, an existing file is left untouched and the call fails.
    EXPECT_FALSE(m.WriteSkinFile("New", "x", false));
    EXPECT_EQ(ReadFile(f.home + "/New/Colors.ini"), "[A]\nBk=#000001\n");

    SkinFolders::MakeSkin(f.home, "Old", "old", "colors.ini");
    // An existing "colors.ini" counts as the colours file whatever its case. With overwrite it is
    // rewritten under its own name, so the folder still holds one file.
    EXPECT_FALSE(m.WriteSkinFile("Old", "new", false));  // "Colors.ini" would be the same file to a reader
    EXPECT_TRUE(m.WriteSkinFile("Old", "new", true));
    EXPECT_EQ(ListFolder(f.home + "/Old"), std::vector<std::string>{"colors.ini"});
    EXPECT_EQ(ReadFile(f.home + "/Old/colors.ini"), "new");

    // Names that are empty, dots, hold a separator of either kind or hold a line break are
    // refused. The listing afterwards proves nothing was created beside the home folder.
    for (const char* bad : {"", ".", "..", "../Escape", "a/b", "a\\b", "line\nbreak"})
        EXPECT_FALSE(m.WriteSkinFile(bad, "x", true)) << bad;
    EXPECT_EQ(ListFolder(f.tmp.path()), (std::vector<std::string>{"home", "installed"}));
}

TEST(SkinManager, SetColorWritesTheColourText) {
    SkinFolders f;
    // The file uses CRLF line ends and holds a comment, which a rewrite must keep.
    SkinFolders::MakeSkin(f.home, "S", "[SkinDetails]\r\nName=S\r\n; a comment the user wrote\r\n[Volume]\r\nBk=#000000\r\n");
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.LoadSkin("S"));
    // Make(0x12,0xAB,0x0F) is written as "#12AB0F". Text is absent from the section and gets
    // added, while kNoColor is refused and writes nothing.
    EXPECT_TRUE(m.SetColor("Volume", "Bk", SkinColor::Make(0x12, 0xAB, 0x0F)));
    EXPECT_TRUE(m.SetColor("Volume", "Text", kBlue));
    EXPECT_FALSE(m.SetColor("Volume", "BkAlt", kNoColor));
    const std::string text = ReadFile(f.home + "/S/colors.ini");
    // The searches end in a bare LF, so the rewritten lines for these keys end in LF, not CRLF.
    EXPECT_NE(text.find("Bk=#12AB0F\n"), std::string::npos);
    EXPECT_NE(text.find("Text=#0000FF\n"), std::string::npos);
    EXPECT_NE(text.find("; a comment the user wrote"), std::string::npos);
    EXPECT_EQ(text.find("BkAlt"), std::string::npos);

    // A fresh manager reloads the file, proving the new colour was saved and not just held in
    // memory.
    SkinManager again;
    ASSERT_TRUE(again.SetSkinsFolder(f.home));
    ASSERT_TRUE(again.LoadSkin("S"));
    EXPECT_EQ(again.GetColor("Volume", "Bk", 0), SkinColor::Make(0x12, 0xAB, 0x0F));
}

TEST(SkinManager, PicturesStayInsideTheSkin) {
    SkinFolders f;
    const std::string skin = SkinFolders::MakeSkin(
        f.home, "Pics",
        "[Pictures]\nBg=bg.png\nDeep=img\\deep.JPG\nUp=../outside.png\nUp2=img/../../outside.png\n"
        "Abs=" + f.tmp.file("outside.png") + "\nText=notes.txt\nGone=gone.png\nLink=link.png\nDir=img.png\n");
    mkdir((skin + "/img").c_str(), 0755);
    mkdir((skin + "/img.png").c_str(), 0755);
    // bg.png holds three letters of text and is still accepted, so the check does not read the
    // picture data.
    WriteFile(skin + "/bg.png", "png");
    WriteFile(skin + "/img/deep.JPG", "jpg");
    WriteFile(skin + "/notes.txt", "txt");
    WriteFile(f.tmp.file("outside.png"), "secret");
    ASSERT_EQ(symlink(f.tmp.file("outside.png").c_str(), (skin + "/link.png").c_str()), 0);

    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.LoadSkin("Pics"));
    // The expected path is canonicalised, because GetPicturePath returns the resolved path and the
    // temp folder itself may sit behind links.
    const std::string real = std::filesystem::canonical(skin).string();
    EXPECT_EQ(m.GetPicturePath("Bg"), real + "/bg.png");
    // The backslash in "img\deep.JPG" comes back as "/", and the upper-case extension is accepted.
    EXPECT_EQ(m.GetPicturePath("Deep"), real + "/img/deep.JPG");
    for (const char* name : {"Up", "Up2", "Abs", "Text", "Gone", "Link", "Dir", "NotListed"})
        EXPECT_EQ(m.GetPicturePath(name), "") << name;
}

TEST(SkinManager, ExportCopiesTheCurrentLookIntoAFreshFolder) {
    SkinFolders f;
    const std::string skin = SkinFolders::MakeSkin(
        f.home, "Mine", "[SkinDetails]\nName=Mine\nAuthor=Me\n[Pictures]\nBg=bg.png\n[A]\nBk=#0000FF\nText=#BAD\n",
        "COLORS.INI");
    // The length 9 is passed so the bytes after the embedded zero are written too. The later
    // comparison then checks that the export copies the file byte for byte.
    WriteFile(skin + "/bg.png", std::string("\x89PNG\0data", 9));
    // An empty subfolder in the skin is not copied; the export listing shows only the colours file
    // and the picture.
    mkdir((skin + "/sub").c_str(), 0755);
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.LoadSkin("Mine"));

    // Window A: Bk from the skin, Text invalid in the skin so the window's own colour,
    // Sel absent from the skin. Window B: a section the skin does not have.
    CtrlColorSet a({{"Bk", kRed}, {"Text", SkinColor::Make(1, 2, 3)}, {"Sel", SkinColor::Make(4, 5, 6)}});
    CtrlColorSet b({{"Bk", SkinColor::Make(7, 8, 9)}, {"Slider", kNoColor}});
    SkinnableRegistry windows;
    windows.Register(&a, "A");
    windows.Register(&b, "B");
    m.ApplySkinToAll(windows);

    const std::string out = f.tmp.file("export");
    mkdir(out.c_str(), 0755);
    std::string created;
    ASSERT_TRUE(m.ExportSkin(out, windows, &created));
    // The first export goes into a new "newskin" folder inside the target, with its colours file
    // named "Colors.ini".
    EXPECT_EQ(created, out + "/newskin");
    EXPECT_EQ(ListFolder(created), (std::vector<std::string>{"Colors.ini", "bg.png"}));
    EXPECT_EQ(ReadFile(created + "/bg.png"), ReadFile(skin + "/bg.png"));

    SkinManager check;
    ASSERT_TRUE(check.SetSkinsFolder(out));
    ASSERT_TRUE(check.LoadSkin("newskin"));
    EXPECT_EQ(check.GetCurrentSkin().author, "Me");
    // Exported colours use the skin's value where it is valid (A Bk blue), otherwise the window's
    // current colour (A Text, A Sel, B Bk). A kNoColor entry is not written, so the caller's
    // default comes back.
    EXPECT_EQ(check.GetColor("A", "Bk", 0), kBlue);
    EXPECT_EQ(check.GetColor("A", "Text", 0), SkinColor::Make(1, 2, 3));
    EXPECT_EQ(check.GetColor("A", "Sel", 0), SkinColor::Make(4, 5, 6));
    EXPECT_EQ(check.GetColor("B", "Bk", 0), SkinColor::Make(7, 8, 9));
    EXPECT_EQ(check.GetColor("B", "Slider", kRed), kRed);
    EXPECT_NE(check.GetPicturePath("Bg"), "");

    // A second export leaves the first one alone.
    WriteFile(created + "/edited.txt", "user's work");
    std::string second;
    // An existing "newskin" is never reused; the next free name, "newskin2", is taken, so the
    // user's edits stay. A target folder that does not exist fails.
    ASSERT_TRUE(m.ExportSkin(out, windows, &second));
    EXPECT_EQ(second, out + "/newskin2");
    EXPECT_EQ(ReadFile(created + "/edited.txt"), "user's work");
    EXPECT_FALSE(m.ExportSkin(f.tmp.file("no-such-folder"), windows));
}

TEST(SkinManager, DetailsTextEscapesTheSkinsValues) {
    SkinDetails d;
    d.name = "Dark <script>";
    d.author = "A & B";
    d.webSite = "\"x\"";
    // Each set field is HTML-escaped and shown as a bold label followed by the value and a break.
    // Description is empty here and gets no line.
    EXPECT_EQ(SkinManager::FormatDetails(d),
              "<b>Name</b>: Dark &lt;script&gt;<br><b>Author</b>: A &amp; B<br><b>WebSite</b>: &quot;x&quot;<br>");
}

TEST(SkinnableWindows, ColourSetAndRegistry) {
    int changed = -1;
    CtrlColorSet set({{"Bk", 1}, {"Text", 2}}, [&](int i) { changed = i; });
    EXPECT_STREQ(set.GetCtrlColorName(1), "Text");
    EXPECT_EQ(set.GetCtrlColorName(2), nullptr);
    EXPECT_EQ(set.GetCtrlColorName(-1), nullptr);
    // Indexes outside the set are ignored without calling the callback, and reading one gives 0.
    set.SetCtrlColor(5, 9);
    set.SetCtrlColor(-1, 9);
    EXPECT_EQ(changed, -1);
    EXPECT_EQ(set.GetCtrlColor(5), 0u);
    set.SetCtrlColor(1, 9);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(set.GetCtrlColor(1), 9u);
    // ResetToDefaults brings back the colours given to the constructor, undoing SetCtrlColor.
    set.ResetToDefaults();
    EXPECT_EQ(set.GetCtrlColor(1), 2u);

    CtrlColorSet other({});
    SkinnableRegistry r;
    r.Register(&set, "One");
    r.Register(&other, "Two");
    // Registering a window again only renames it; it keeps its first place. A null window is not
    // added, so two entries remain.
    r.Register(&set, "Renamed");
    r.Register(nullptr, "Null");
    ASSERT_EQ(r.Entries().size(), 2u);
    EXPECT_EQ(r.Entries()[0].window, &set);
    EXPECT_EQ(*r.GetName(&set), "Renamed");
    // Unregister reports whether the window was there, so a second call returns false.
    EXPECT_TRUE(r.Unregister(&set));
    EXPECT_FALSE(r.Unregister(&set));
    EXPECT_FALSE(r.Contains(&set));
    EXPECT_EQ(r.GetName(&set), nullptr);
}

TEST(SkinManager, ChosenSkinComesFromAndGoesToTheSettings) {
    SkinFolders f;
    SkinFolders::MakeSkin(f.home, "Dark", "[SkinDetails]\nName=Dark\n");
    const std::string ini = f.tmp.file("harmoria.ini");
    WriteFile(ini, "[General]\nSkin=Dark\n");
    IniAppSettings settings;
    settings.Open(ini);
    {
        SkinManager m;
        ASSERT_TRUE(m.SetSkinsFolder(f.home));
        m.LoadStartSkin(settings);
        EXPECT_EQ(m.GetCurrentSkin().name, "Dark");
    }
    // A setting that would lead out of the skins folder is not followed.
    WriteFile(ini, "[General]\nSkin=../../etc\n");
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    m.LoadStartSkin(settings);
    EXPECT_EQ(m.GetCurrentSkinName(), "Default");
    ASSERT_TRUE(m.LoadSkin("Dark"));
    // SaveSkinSetting stores the current skin's folder name under General/Skin.
    EXPECT_TRUE(m.SaveSkinSetting(settings));
    std::string saved;
    settings.ReadString("General", "Skin", saved, "");
    EXPECT_EQ(saved, "Dark");
}

TEST(SkinsPage, SelectsTheCurrentSkinAndSwitchesOnOk) {
    SkinFolders f;
    SkinFolders::MakeSkin(f.home, "Blue", "[SkinDetails]\nName=Blue <b>\nAuthor=Me\n[A]\nBk=#0000FF\n");
    SkinFolders::MakeSkin(f.installed, "Default", DefaultSkin::Text());
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(f.home));
    ASSERT_TRUE(m.SetInstalledSkinsFolder(f.installed));
    m.LoadStartSkin("Default");

    SkinsPageModel page(&m);
    // The page lists Blue at 0 and Default at 1, and preselects the current skin.
    ASSERT_EQ(page.GetSkins().size(), 2u);
    EXPECT_EQ(page.GetSelected(), 1);
    SkinnableRegistry windows;
    CtrlColorSet a({{"Bk", kRed}});
    windows.Register(&a, "A");
    // Apply on the current skin reloads it and applies it to the registered windows again.
    EXPECT_TRUE(page.Apply(windows));  // the current skin again: re-applied
    EXPECT_EQ(m.GetCurrentSkinName(), "Default");

    page.Select(0);
    // Name and Author come escaped from the skin file; Blue has no other details.
    EXPECT_EQ(page.GetSelectedDetails(), "<b>Name</b>: Blue &lt;b&gt;<br><b>Author</b>: Me<br>");
    EXPECT_TRUE(page.Apply(windows));
    EXPECT_EQ(m.GetCurrentSkinName(), "Blue");
    EXPECT_EQ(a.GetCtrlColor(0), kBlue);
    // Chosen again after its file changed and the window was recoloured: read and applied anew.
    SkinFolders::MakeSkin(f.home, "Blue", "[SkinDetails]\nName=Blue <b>\nAuthor=Me\n[A]\nBk=#00FF00\n");
    a.SetCtrlColor(0, kRed);
    EXPECT_TRUE(page.Apply(windows));
    EXPECT_EQ(a.GetCtrlColor(0), 0x00FF00u);

    // An out-of-range index clears the selection, leaving no details and making Apply fail.
    page.Select(7);
    EXPECT_EQ(page.GetSelected(), -1);
    EXPECT_EQ(page.GetSelectedDetails(), "");
    EXPECT_FALSE(page.Apply(windows));
}
