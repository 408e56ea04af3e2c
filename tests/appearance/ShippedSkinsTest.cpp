// The skins shipped in data/Skins beside "Default", and the skin a first start takes for the
// desktop it finds.
#include "appearance/DefaultSkin.h"
#include "appearance/SkinColor.h"
#include "appearance/SkinManager.h"
#include "core/IniAppSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// HARMORIA_SOURCE_DIR is a string literal joined to the suffix at compile time.
const std::string kSkins = HARMORIA_SOURCE_DIR "/data/Skins";

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Luminance(CtrlColor c) {
    // Converts one 8-bit channel to linear light: at or below 0.03928 of full scale the straight
    // segment applies, above it the 2.4 power curve. 255 gives 1, 0 gives 0.
    const auto channel = [](unsigned v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The coefficients put red in the low byte, green in the next and blue in bits 16 to 23; white
    // 0xFFFFFF gives 1.0 and black 0.
    const unsigned u = static_cast<unsigned>(c);
    return 0.2126 * channel(u & 0xFF) + 0.7152 * channel((u >> 8) & 0xFF) + 0.0722 * channel((u >> 16) & 0xFF);
}

double Contrast(CtrlColor a, CtrlColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The 0.05 offset keeps the ratio finite for black: black on white gives 1.05 / 0.05 = 21, the
    // largest possible, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

TEST(DarkSkin, HasEveryColourOfTheDefaultSkinReadably) {
    SkinManager m;
    ASSERT_TRUE(m.SetSkinsFolder(HARMORIA_SOURCE_DIR "/data/Skins"));
    ASSERT_TRUE(m.LoadSkin(SkinManager::DarkDesktopSkinName));
    EXPECT_FALSE(m.GetCurrentSkin().name.empty());
    EXPECT_FALSE(m.GetCurrentSkin().description.empty());

    // Every colour the default skin gives, the dark skin gives too, as a valid colour.
    int colours = 0;
    // The default skin is read as INI text: a '[' line sets the section, any other non-empty line
    // gives a key before '='.
    std::istringstream defaults(DefaultSkin::Text());
    std::string line, section;
    while (std::getline(defaults, line)) {
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        // SkinDetails holds the skin's name and description, not colours, so it is not counted.
        if (section == "SkinDetails") continue;
        const std::string key = line.substr(0, line.find('='));
        ++colours;
        // With kNoColor as the fallback, a missing or unreadable entry comes back equal to it and
        // fails.
        EXPECT_NE(m.GetColor(section, key, kNoColor), kNoColor) << section << "/" << key;
    }
    // The floor of 60 catches a parse that finds too few keys, which would let the loop pass with
    // little checked.
    EXPECT_GE(colours, 60);

    // Text on the backgrounds it is drawn on reads at the guidelines' normal-text contrast.
    struct Pair {
        const char* section;
        const char* text;
        const char* background;
    };
    // Text colours and the backgrounds they sit on within one section; several texts are checked
    // against more than one background, such as alternating rows or both ends of a gradient.
    const Pair pairs[] = {
        {"StatusBar", "Text", "Bk"},           {"PlayList", "Text", "TextBk"},
        {"PlayList", "TextCur", "TextBk"},     {"PlayList", "TextSel", "TextSelBk"},
        {"PlayList", "TextSelCur", "TextSelBk"}, {"TrackList", "Text", "TextBk"},
        {"TrackList", "TextAlt", "TextAltBk"}, {"TrackList", "TextSel", "TextSelBk"},
        {"TrackListTitle", "Text", "Bk"},      {"TrackListTitle", "TextTitle", "Bk"},
        {"Panes", "CaptionText", "CaptionBk"}, {"Panes", "CaptionText", "Bk"},
        {"TreeCtrl", "Text", "TextBk1"},       {"TreeCtrl", "Text", "TextBk2"},
        {"TreeCtrl", "TextSub", "TextSubBk1"}, {"TreeCtrl", "TextSub", "TextSubBk2"},
        {"TreeCtrl", "TextSel", "TextSelBk1"}, {"TreeCtrl", "TextSel", "TextSelBk2"},
        {"InfoControl", "Text", "BkText"},     {"InfoControl", "TextTitle", "BkTitle"},
        {"InfoControl", "Text", "Bk"},         {"Volume", "Text", "Bk"},
        {"Volume", "Text", "BkAlt"},           {"PlaySlider", "Text", "Bk1"},
        {"PlaySlider", "Text", "Bk2"},         {"PlaySlider", "Text", "BkAlt"},
        {"ToolbarButtons", "Text", "Bk"},      {"ToolbarButtons", "Text", "BkTopGrad"},
        {"ToolbarButtons", "Text", "BkBottomGrad"}, {"ToolbarButtons", "Text", "BkTopGradHot"},
        {"ToolbarButtons", "Text", "BkBottomGradHot"}, {"MiniPlayer", "Text", "Bk"},
        {"WebBrowserControl", "Text", "Bk"},
    };
    for (const Pair& p : pairs) {
        const CtrlColor text = m.GetColor(p.section, p.text, kNoColor), back = m.GetColor(p.section, p.background, kNoColor);
        EXPECT_GE(Contrast(text, back), 4.5) << p.section << ": " << p.text << " on " << p.background;
    }
    // And it is a dark skin: its window backgrounds are dark and its texts light.
    const std::pair<const char*, const char*> backgrounds[] = {
        {"Toolbar", "Bk"}, {"StatusBar", "Bk"}, {"PlayList", "TextBk"}, {"TrackList", "TextBk"},
        {"Panes", "Bk"}, {"TreeCtrl", "TextBk1"}, {"InfoControl", "BkText"}, {"WebBrowserControl", "Bk"}};
    // Below 0.05 is near black; above 0.4 is well into the light half.
    for (const auto& [section, key] : backgrounds)
        EXPECT_LT(Luminance(m.GetColor(section, key, kNoColor)), 0.05) << section << "/" << key;
    for (const char* section : {"StatusBar", "PlayList", "TrackList", "TreeCtrl", "InfoControl", "WebBrowserControl"})
        EXPECT_GT(Luminance(m.GetColor(section, "Text", kNoColor)), 0.4) << section;
}

TEST(SkinManager, FirstStartTakesTheSkinForTheDesktopAndAChoiceStays) {
    struct Case {
        const char* settings;  // harmoria.ini before the start
        bool darkDesktop;
        bool darkSkinInstalled;
        const char* skin;
    };
    // settings is harmoria.ini before the start, skin the name the start must load; an empty Skin=
    // counts as no choice.
    const Case cases[] = {
        // First start: the desktop decides.
        {"", true, true, SkinManager::DarkDesktopSkinName},
        {"", false, true, "Default"},
        {"[General]\nSkin=\n", true, true, SkinManager::DarkDesktopSkinName},
        // A dark desktop without the dark skin installed still gets a skin.
        {"", true, false, "Default"},
        // A choice once made wins over the desktop, either way.
        {"[General]\nSkin=Default\n", true, true, "Default"},
        {"[General]\nSkin=Midnight\n", false, true, SkinManager::DarkDesktopSkinName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + (c.darkDesktop ? " dark" : " light"));
        // A fresh home with an empty Skins folder each time, so only the installed folder can
        // supply the dark skin.
        TempDir home;
        const std::string skins = home.file("Skins");
        ASSERT_TRUE(std::filesystem::create_directories(skins));
        const std::string ini = home.file("harmoria.ini");
        ASSERT_TRUE(WriteFile(ini, c.settings));
        IniAppSettings settings;
        settings.Open(ini);
        SkinManager m;
        ASSERT_TRUE(m.SetSkinsFolder(skins));
        if (c.darkSkinInstalled) {
            ASSERT_TRUE(m.SetInstalledSkinsFolder(kSkins));
        }
        // In the cases expecting "Default", it is reached even though the Skins folder is empty.
        m.LoadStartSkin(settings, c.darkDesktop);
        EXPECT_EQ(m.GetCurrentSkinName(), c.skin);
        ASSERT_TRUE(m.HasSkin());
        // What the start took is what the next start finds chosen.
        ASSERT_TRUE(m.SaveSkinSetting(settings));
        SkinManager next;
        ASSERT_TRUE(next.SetSkinsFolder(skins));
        if (c.darkSkinInstalled) {
            ASSERT_TRUE(next.SetInstalledSkinsFolder(kSkins));
        }
        // The second manager sees the opposite desktop; getting the same skin shows the saved
        // setting, not the desktop, decided.
        next.LoadStartSkin(settings, !c.darkDesktop);
        EXPECT_EQ(next.GetCurrentSkinName(), c.skin);
    }
}
