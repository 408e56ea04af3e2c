// A first start (nothing chosen yet) takes its language from the desktop's locale and its
// skin from the desktop's look, with the files shipped in data/; what it took is saved, so
// later starts keep it whatever the desktop says then.
#include "AppTestSupport.h"

#include "appearance/SkinManager.h"
#include "app/PrgAPI.h"
#include "core/IniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using apptest::FakeUi;
using testsupport::TempDir;

namespace {

class DesktopUi : public FakeUi {
public:
    bool DesktopIsDark() const override { return dark; }
    bool dark = false;
};

// The locale variables as a desktop session sets them; nullptr = unset.
struct Locale {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
};

void SetLocale(const Locale& l) {
    const std::pair<const char*, const char*> vars[] = {{"LC_ALL", l.lcAll}, {"LC_MESSAGES", l.lcMessages}, {"LANG", l.lang}};
    for (const auto& [name, value] : vars) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
}

std::string IniValue(const std::string& path, const char* section, const char* key) {
    IniFile ini(path);
    ini.Load();
    std::string v;
    return ini.GetValue(section, key, v) ? v : std::string("<none>");
}

class FirstStartAppearance : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HARMORIA_DATA_DIR", HARMORIA_SOURCE_DIR "/data", 1);
        PrgAPI::SetUserInterface(&ui);
    }
    void TearDown() override {
        PrgAPI::DeleteInstance();
        PrgAPI::SetUserInterface(nullptr);
        unsetenv("HARMORIA_DATA_DIR");
        SetLocale({nullptr, nullptr, "C"});
    }
    // One run of the program in home: start, read what the user sees, end (which saves).
    template <class Look>
    void Run(const std::string& home, Look look) {
        PrgAPI::SetHomeFolder(home);
        PrgAPI* api = PrgAPI::Instance();
        look(*api);
        PrgAPI::DeleteInstance();
    }
    DesktopUi ui;
};

}  // namespace

TEST_F(FirstStartAppearance, LanguageComesFromTheLocaleThenStays) {
    struct Case {
        Locale locale;
        const char* exitText;  // text 142 in the language chosen
    };
    const Case cases[] = {
        {{nullptr, nullptr, "de_DE.UTF-8"}, "Beenden"},
        {{nullptr, nullptr, "de_AT.UTF-8@euro"}, "Beenden"},
        {{nullptr, nullptr, "fr_CA.UTF-8"}, "Quitter"},
        {{nullptr, nullptr, "fr"}, "Quitter"},
        {{nullptr, nullptr, "es_MX"}, "Salir"},
        // LC_ALL before LC_MESSAGES before LANG; empty ones do not count.
        {{"es_ES.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8"}, "Salir"},
        {{"", "fr_FR.UTF-8", "de_DE.UTF-8"}, "Quitter"},
        {{"C.UTF-8", nullptr, "de_DE.UTF-8"}, "Exit"},
        // English, a language without a file, or no language at all: the built-in texts.
        {{nullptr, nullptr, "en_US.UTF-8"}, "Exit"},
        {{nullptr, nullptr, "pt_BR.UTF-8"}, "Exit"},
        {{nullptr, nullptr, "C"}, "Exit"},
        {{nullptr, nullptr, nullptr}, "Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale.lcAll ? c.locale.lcAll : "-") + " " +
                     (c.locale.lcMessages ? c.locale.lcMessages : "-") + " " + (c.locale.lang ? c.locale.lang : "-"));
        TempDir home;
        SetLocale(c.locale);
        Run(home.path(), [&](PrgAPI& api) { EXPECT_EQ(api.GetString(142), c.exitText); });
        EXPECT_NE(IniValue(home.file("harmoria.ini"), "General", "Language"), "<none>");
        // The desktop changes its language; the program keeps the one it took.
        SetLocale({"fr_FR.UTF-8", nullptr, nullptr});
        Run(home.path(), [&](PrgAPI& api) { EXPECT_EQ(api.GetString(142), c.exitText); });
    }
}

TEST_F(FirstStartAppearance, SkinComesFromTheDesktopsLookThenStays) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark desktop" : "light desktop");
        const std::string skin = dark ? SkinManager::DarkDesktopSkinName : "Default";
        TempDir home;
        ui.dark = dark;
        Run(home.path(), [&](PrgAPI& api) { EXPECT_EQ(api.GetSkinManager()->GetCurrentSkinName(), skin); });
        EXPECT_EQ(IniValue(home.file("harmoria.ini"), "General", "Skin"), skin);
        ui.dark = !dark;
        Run(home.path(), [&](PrgAPI& api) { EXPECT_EQ(api.GetSkinManager()->GetCurrentSkinName(), skin); });
    }
}
