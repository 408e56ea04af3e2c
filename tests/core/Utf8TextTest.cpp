/*
 * Checks Utf8Text's character-aware helpers on a string mixing one- to four-byte characters:
 * counting and cutting by characters or by bytes, decoding that keeps raw bytes, and case
 * mappings.
 */
#include <gtest/gtest.h>

#include "core/Utf8Text.h"

namespace {
// "Ä" (2 bytes), "€" (3 bytes), "𝄞" (4 bytes).
const std::string kMixed = "a\xC3\x84\xE2\x82\xAC\xF0\x9D\x84\x9E" "b";
}

TEST(Utf8Text, CountsAndCutsWholeCharacters) {
    EXPECT_EQ(Utf8Text::Length(""), 0u);
    EXPECT_EQ(Utf8Text::Length(kMixed), 5u);
    struct Case { size_t chars; std::string cut; };
    // kMixed holds 1 + 2 + 3 + 4 + 1 = 11 bytes and 5 characters, so any count from 5 up returns
    // the whole string.
    const Case cases[] = {
        {0, ""},
        {1, "a"},
        {2, "a\xC3\x84"},
        {4, "a\xC3\x84\xE2\x82\xAC\xF0\x9D\x84\x9E"},
        {5, kMixed},
        {99, kMixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        EXPECT_EQ(Utf8Text::Cut(kMixed, c.chars), c.cut);
    }
}

TEST(Utf8Text, CutBytesNeverSplitsACharacter) {
    struct Case { size_t bytes; std::string cut; };
    // A byte limit that ends inside a character drops that character: 2 bytes reach only the first
    // byte of the two-byte character, so only "a" remains, while 3 bytes take it whole.
    const Case cases[] = {
        {0, ""}, {1, "a"}, {2, "a"}, {3, "a\xC3\x84"}, {5, "a\xC3\x84"}, {6, "a\xC3\x84\xE2\x82\xAC"},
        {9, "a\xC3\x84\xE2\x82\xAC"}, {10, "a\xC3\x84\xE2\x82\xAC\xF0\x9D\x84\x9E"}, {11, kMixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Utf8Text::CutBytes(kMixed, c.bytes), c.cut);
    }
    // A lead byte whose sequence is cut short counts as one stray byte.
    EXPECT_EQ(Utf8Text::CharLength("\xE2\x82", 0), 1u);
    // Byte 3 starts the three-byte character; an index past the end yields 0.
    EXPECT_EQ(Utf8Text::CharLength(kMixed, 3), 3u);
    EXPECT_EQ(Utf8Text::CharLength(kMixed, 99), 0u);
}

TEST(Utf8Text, RawBytesSurviveARoundTrip) {
    const std::string raw = "x\xFF\xC3(\xED\xA0\x80y";  // stray, cut-short and surrogate bytes
    EXPECT_EQ(Utf8Text::Encode(Utf8Text::Decode(raw)), raw);
    EXPECT_EQ(Utf8Text::Decode(kMixed), std::u32string(U"a\u00C4\u20AC\U0001D11Eb"));
    size_t i = 1;
    char32_t cp = 0;
    // i = 0 is assigned inside the call; a rejected sequence leaves i where it was.
    EXPECT_FALSE(Utf8Text::DecodeNext("\xC0\x80", i = 0, cp));  // overlong
    EXPECT_EQ(i, 0u);
    EXPECT_TRUE(Utf8Text::DecodeNext(kMixed, i = 1, cp));
    EXPECT_EQ(cp, U'\u00C4');
    // From i = 1 the two-byte character is read and i moves past it to 3.
    EXPECT_EQ(i, 3u);
}

TEST(Utf8Text, CaseMappings) {
    EXPECT_EQ(Utf8Text::Lower("\xC3\x84\xC3\x96 \xD0\x96 ABC"), "\xC3\xA4\xC3\xB6 \xD0\xB6 abc");
    EXPECT_EQ(Utf8Text::Lower("A\xFF"), "a\xFF");
    EXPECT_EQ(Utf8Text::ToUpper(U'\u00E4'), U'\u00C4');
    EXPECT_EQ(Utf8Text::AsciiLower("Song.MP3 \xC3\x84"), "song.mp3 \xC3\x84");
    EXPECT_TRUE(Utf8Text::StartsWithNoCase("HTTP://host", "http://"));
    EXPECT_FALSE(Utf8Text::StartsWithNoCase("htt", "http"));
    EXPECT_TRUE(Utf8Text::EqualsNoCase("Front.JPG", "front.jpg"));
    EXPECT_FALSE(Utf8Text::EqualsNoCase("front.jpg", "front.jpeg"));
}
