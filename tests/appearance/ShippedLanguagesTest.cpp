// The language files shipped in data/Langs: each loads, translates every built-in text,
// and keeps what the program fills in or acts on (printf fields, {names}, accelerators,
// line breaks, tags) exactly as the English text has them.
#include "appearance/BuiltInStrings.h"
#include "appearance/LanguageManager.h"
#include "appearance/LanguageSerialization.h"
#include "appearance/MappedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string kLangs = HARMORIA_SOURCE_DIR "/data/Langs";

struct Shipped {
    const char* file;
    const char* name;
    const char* localizedName;
    int id;
    const char* text;  // the translation of text id, to see the right file was read
};
const Shipped kShipped[] = {
    {"German.lng", "German", "Deutsch", 142, "Beenden"},
    {"French.lng", "French", "Français", 142, "Quitter"},
    {"Spanish.lng", "Spanish", "Español", 142, "Salir"},
};

// What a translation must carry over unchanged, in order of appearance: printf fields,
// {named} fields, "&" accelerators ("&&" is a literal ampersand), line breaks and tabs,
// and markup tags.
std::vector<std::string> Placeholders(const std::string& text) {
    static const std::regex kToken(R"(%[-+ #0]*[0-9*]*(\.[0-9*]+)?(hh|h|ll|l|z|j|t|L)?[a-zA-Z%]|\{[^{}]*\}|&&|&.|\r|\n|\t|<[^<>]*>)");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kToken); it != std::sregex_iterator(); ++it) {
        std::string token = it->str();
        // An accelerator moves to another letter in a translation; only its presence counts.
        if (token.size() == 2 && token[0] == '&' && token[1] != '&') token = "&";
        out.push_back(token);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool EdgeSpace(const std::string& s) {
    return !s.empty() && (s.front() == ' ' || s.back() == ' ');
}

}  // namespace

TEST(ShippedLanguages, PlaceholderReadingSeesEveryKind) {
    const std::vector<std::string> want = {"\n", "%-5.2f", "%d", "%s", "&", "&&", "</b>", "<b>", "{count}"};
    EXPECT_EQ(Placeholders("<b>%d</b> of %s: {count} && &Files\n%-5.2f"), want);
    EXPECT_EQ(Placeholders("50%% done, plain text"), std::vector<std::string>{"%%"});
}

TEST(ShippedLanguages, EachFileLoadsAndTranslatesEveryBuiltInText) {
    int builtIn = 0;
    for (int id = 0; id <= BuiltInStrings::kMaxId; ++id) builtIn += BuiltInStrings::Get(id) != nullptr;
    ASSERT_GT(builtIn, 200);

    LanguageManager lm({kLangs});
    lm.ScanLanguagesFolder();
    for (const Shipped& s : kShipped) {
        SCOPED_TRACE(s.file);
        const std::string path = kLangs + "/" + s.file;
        // Written the way the program writes language files: UTF-16LE with its mark, CR LF.
        const std::string bytes = testsupport::ReadFile(path);
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        EXPECT_NE(bytes.find(std::string("\r\0\n\0", 4)), std::string::npos);

        int index = -1;
        for (int i = 1; i < lm.GetLanguageCount(); ++i)
            if (lm.GetLanguageInfo(i)->path == path) index = i;
        ASSERT_GT(index, 0) << "not listed";
        const LanguageInfo* info = lm.GetLanguageInfo(index);
        EXPECT_EQ(info->name, s.name);
        EXPECT_EQ(info->localizedName, s.localizedName);
        EXPECT_FALSE(info->author.empty());
        EXPECT_FALSE(info->version.empty());

        // What the languages page shows as the translated share: all of it, nothing unused.
        const LanguageStatistics* stats = lm.GetLanguageStatistics(index);
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(stats->total, builtIn);
        EXPECT_EQ(stats->translated, builtIn);
        EXPECT_EQ(stats->unused, 0);
        // Words that stay the same in a language ("Album", "Genre") are fine; a file that
        // mostly kept the English would not be a translation.
        EXPECT_LT(stats->same, builtIn / 5);

        ASSERT_TRUE(lm.SetLanguageByName(s.name));
        ASSERT_NE(lm.GetString(s.id), nullptr);
        EXPECT_EQ(*lm.GetString(s.id), s.text);
    }
}

TEST(ShippedLanguages, TranslationsKeepWhatTheProgramFillsIn) {
    for (const Shipped& s : kShipped) {
        SCOPED_TRACE(s.file);
        MappedLanguage lang;
        ASSERT_TRUE(LanguageSerialization::LoadLanguageFile(kLangs + "/" + s.file, lang, false));
        for (int id = 0; id <= BuiltInStrings::kMaxId; ++id) {
            const char* english = BuiltInStrings::Get(id);
            const std::string* text = lang.GetString(id);
            if (!english || !text) continue;
            EXPECT_FALSE(text->empty()) << id;
            EXPECT_EQ(Placeholders(*text), Placeholders(english)) << id << "=" << *text;
            EXPECT_EQ(EdgeSpace(*text), EdgeSpace(english)) << id << "=" << *text;
            // A menu entry gains "..." from the program; the text must not bring its own.
            EXPECT_EQ(text->size() >= 3 && text->compare(text->size() - 3, 3, "...") == 0,
                      std::string(english).ends_with("...")) << id << "=" << *text;
        }
    }
}
