#include <gtest/gtest.h>

#include <string>

#include "core/IniFile.h"

// What a store holds must read back the same from the text it writes, whatever the file
// began with (found by fuzzing: a file starting with two byte-order marks).
TEST(IniFile, RewrittenTextReadsBackTheSameValues) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain", "[General]\nA=1\n"},
        {"one mark", "\xEF\xBB\xBF[General]\nA=1\n"},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF[General]\nA=1\n"},
        {"three marks, CRLF", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[General]\r\nA=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini;
        ini.Parse(c.text);
        std::string value;
        ASSERT_TRUE(ini.GetValue("General", "A", value));
        EXPECT_EQ(value, "1");
        EXPECT_TRUE(ini.SetValue("General", "Skin", "Dark"));

        IniFile again;
        again.Parse(ini.Text());
        EXPECT_EQ(again.Text(), ini.Text());
        ASSERT_TRUE(again.GetValue("General", "Skin", value));
        EXPECT_EQ(value, "Dark");
        ASSERT_TRUE(again.GetValue("General", "A", value));
        EXPECT_EQ(value, "1");
    }
}
