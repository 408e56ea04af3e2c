/*
 * Checks the conversions between UTF-8 and UTF-16, UTF-8 validation, and how DecodeFile picks an
 * encoding from a byte-order mark or, failing one, from the bytes themselves.
 */
#include <gtest/gtest.h>

#include "core/TextEncoding.h"

TEST(TextEncoding, Utf16SurrogatesAndBadBytes) {
    const std::string s = "a\xF0\x9F\x8E\xB5z";  // U+1F3B5
    const std::string u16 = TextEncoding::Utf8ToUtf16LE(s);
    // Two bytes each for 'a' and 'z' plus four for the surrogate pair: 2 + 4 + 2 = 8.
    EXPECT_EQ(u16.size(), 8u);
    EXPECT_EQ(TextEncoding::Utf16ToUtf8(u16.data(), u16.size(), false), s);
    EXPECT_TRUE(TextEncoding::IsValidUtf8(s));
    EXPECT_FALSE(TextEncoding::IsValidUtf8("caf\xE9"));
    EXPECT_FALSE(TextEncoding::IsValidUtf8("\xC0\xAF"));  // overlong
    const std::string lone("\x00\xD8", 2);                // lone high surrogate
    EXPECT_EQ(TextEncoding::Utf16ToUtf8(lone.data(), 2, false), "\xEF\xBF\xBD");
}

TEST(TextEncoding, DecodeFileByMarkAndContent) {
    const std::string cafe = "caf\xC3\xA9";
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {std::string("\xFF\xFE" "c\0a\0f\0\xE9\0", 10), cafe},
        {std::string("\xFE\xFF" "\0c\0a\0f\0\xE9", 10), cafe},
        {"\xEF\xBB\xBF" + cafe, cafe},
        {cafe, cafe},
        {"caf\xE9 \x80", cafe + " \xE2\x82\xAC"},  // Windows-1252, euro sign
        {"", ""},
        {"\xFF", "\xC3\xBF"},
    };
    // Streaming c.bytes names the failing input in the report.
    for (const auto& c : cases) EXPECT_EQ(TextEncoding::DecodeFile(c.bytes), c.text) << c.bytes;
}
