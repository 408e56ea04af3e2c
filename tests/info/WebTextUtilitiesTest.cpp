/*
 * Tests the text helpers used around web content: HTML entity decoding, tag stripping, URL
 * encoding, trimming, in-place removal and replacement, Base64 encoding with optional zlib
 * compression, MD5 hex digests, and decoding of pages declared as UTF-8. Each test calls a helper
 * on literal inputs and compares the result byte for byte. The table-driven tests stream the input
 * into each failure message, so the failing case is named. The compressed Base64 test decodes and
 * inflates its own output, so it checks the round trip rather than fixed bytes.
 */
#include <gtest/gtest.h>

#include "platform/iconv/CodePageText.h"
#include "info/Base64Text.h"
#include "info/WebTextUtilities.h"
#include "platform/openssl/cMD5.h"
#include "platform/zlib/ZlibCompress.h"

namespace {

// One decoding case: the input text, the text expected after the in-place decode, and the count of
// references the call reports as replaced.
struct EntityCase {
    const char* in;
    const char* out;
    int count;
};

TEST(WebTextUtilities, DecodeHtmlEntities) {
    // The count is of replacements, not of references seen. In the &#x27; case only &#65533; is
    // replaced, so the count is 1, while the hex, zero, 65534 and surrogate references are left as
    // written. Names are case-sensitive, so &AMP; stays, and a reference without its ';' stays
    // too.
    const EntityCase cases[] = {
        {"no references", "no references", 0},
        {"Tom &amp; Jerry", "Tom & Jerry", 1},
        // What a replacement forms is not decoded again in the same pass.
        {"&amp;lt;", "&lt;", 1},
        {"a & b;", "a & b;", 0},
        {"&#39;quoted&#39;", "'quoted'", 2},
        {"&#x27; &#0; &#65534; &#65533;", "&#x27; &#0; &#65534; \xEF\xBF\xBD", 1},
        {"&#233;t&eacute; &Eacute;", "\xC3\xA9t\xC3\xA9 \xC3\x89", 3},
        {"&nbsp;&yuml;&iexcl;", "\xC2\xA0\xC3\xBF\xC2\xA1", 3},
        {"&quot;&apos;&gt;&mdash;&rsquo;", "\"'>\xE2\x80\x94\xE2\x80\x99", 5},
        {"&unknown; &toolongname; &AMP;", "&unknown; &toolongname; &AMP;", 0},
        {"& &amp;", "& &", 1},
        {"&#55357; stays", "&#55357; stays", 0},
        {"trailing &amp", "trailing &amp", 0},
    };
    for (const EntityCase& c : cases) {
        std::string text = c.in;
        // The return value is checked first, since the call rewrites text in place and returns how
        // many references it replaced.
        EXPECT_EQ(DecodeHtmlEntities(text), c.count) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(WebTextUtilities, HtmlToTextDropsTagsDecodesAndTrims) {
    std::string out;
    // The leading spaces and the trailing CR LF go, the tags vanish without leaving a gap, and the
    // entity becomes its UTF-8 form.
    HtmlToText(out, "  <p class=\"x\">Caf&eacute; <b>au</b> lait</p>\r\n");
    EXPECT_EQ(out, "Caf\xC3\xA9 au lait");
    // The length is given explicitly so the view keeps the embedded NUL. Output stops at that NUL,
    // so the text after it is never kept.
    HtmlToText(out, std::string_view("<i>kept</i>\0<b>cut</b>", 23));
    EXPECT_EQ(out, "kept");
    // Input made only of tags gives an empty string, which also shows that out is overwritten, not
    // appended to.
    HtmlToText(out, "<br/><br/>");
    EXPECT_EQ(out, "");
}

TEST(WebTextUtilities, UrlEncode) {
    // UrlEncode appends, so the existing prefix must survive in front of the encoded text.
    std::string out = "q=";
    // Letters and digits pass through and a space becomes '+'. Every other byte, including '-',
    // '_', '.' and '~', becomes %XX in uppercase hex, and each byte of a multi-byte UTF-8
    // character is escaped on its own.
    EXPECT_EQ(UrlEncode(out, "AC/DC rock 2-go_x.y~z&=+%\xC3\xA9"), 1);
    EXPECT_EQ(out, "q=AC%2FDC+rock+2%2Dgo%5Fx%2Ey%7Ez%26%3D%2B%25%C3%A9");
}

TEST(WebTextUtilities, TrimRemoveReplace) {
    // The trim set is matched by whole characters, so the two-byte no-break space at either end
    // goes along with the spaces and the tab.
    std::string text = "\xC2\xA0 x y \xC2\xA0\t";
    TrimChars(text, " \t\xC2\xA0");
    EXPECT_EQ(text, "x y");
    text = "\xC3\xA9" "abc" "\xC3\xA9";
    TrimChars(text, "\xC3\xA8");  // shares its first byte with the text's ends: nothing goes
    EXPECT_EQ(text, "\xC3\xA9" "abc" "\xC3\xA9");

    text = "a<!--1-->b<!--2-->c<!--open";
    // Each complete opener-closer pair is removed with its contents and counted. The last opener
    // has no closer, so it stays and is not counted.
    EXPECT_EQ(RemoveBetween(text, "<!--", "-->"), 2);
    EXPECT_EQ(text, "abc<!--open");

    text = "aaaa";
    // Replaced text is not searched again, so each of the four 'a's is replaced once: the text
    // doubles instead of growing without end.
    EXPECT_EQ(ReplaceAll(text, "a", "aa", 0), 4);
    EXPECT_EQ(text, "aaaaaaaa");
    text = "x.x.x";
    // Here the last argument caps the replacements at one, so only the first '.' goes. The earlier
    // call's 0 set no cap.
    EXPECT_EQ(ReplaceAll(text, ".", "", 1), 1);
    EXPECT_EQ(text, "xx.x");
    // An empty search text replaces nothing and returns 0, rather than matching at every position.
    EXPECT_EQ(ReplaceAll(text, "", "y", 0), 0);
}

TEST(Base64Text, EncodesPlainUrlSafeAndCompressed) {
    const std::string bytes = "\xFB\xFF\xBF" "ab";
    size_t length = bytes.size();
    // The length argument is in and out: it comes back as the encoded size, 8 for five input
    // bytes.
    EXPECT_EQ(EncodeBase64Text(bytes.data(), length, false, false).value(), "+/+/YWI=");
    EXPECT_EQ(length, 8u);
    length = bytes.size();
    // URL-safe mode swaps '+' for '-' and '/' for '_', but keeps the '=' padding.
    EXPECT_EQ(EncodeBase64Text(bytes.data(), length, true, false).value(), "-_-_YWI=");
    length = 0;
    // Empty input gives an engaged optional holding an empty text, not an empty optional.
    EXPECT_EQ(EncodeBase64Text("", length, false, false).value(), "");

    // Compressed: a one-byte input grows past twice its size and must still encode.
    for (const std::string& input : {std::string("x"), std::string(5000, 'z')}) {
        length = input.size();
        const auto text = EncodeBase64Text(input.data(), length, false, true);
        ASSERT_TRUE(text.has_value());
        // As in the plain case, length returns holding the size of the encoded text.
        EXPECT_EQ(length, text->size());
        // Decode with a tiny Base64 reader, then inflate.
        std::string packed;
        // acc gathers the 6-bit groups and bits counts those not yet emitted. Whenever 8 or more
        // are waiting, the top 8 of them form the next byte.
        unsigned acc = 0;
        int bits = 0;
        for (char c : *text) {
            // Padding ends the data. Any bits left in acc are the encoder's zero fill and are
            // dropped.
            if (c == '=') break;
            const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            // The position in the standard alphabet is the character's 6-bit value. The URL-safe
            // flag was false, so '-' and '_' never appear.
            acc = (acc << 6) | static_cast<unsigned>(std::string(alphabet).find(c));
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                packed += static_cast<char>((acc >> bits) & 0xFF);
            }
        }
        std::string back;
        ASSERT_TRUE(ZlibCompress::Uncompress(packed, 1 << 20, back));
        // Inflating the recovered bytes must give back the exact input, which shows the text
        // carries a complete zlib stream.
        EXPECT_EQ(back, input);
    }
}

TEST(cMD5, KnownDigests) {
    // CalcMD5FromString returns uppercase hex, and LowerHex gives the same digest in lowercase.
    EXPECT_EQ(cMD5::CalcMD5FromString(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(cMD5::CalcMD5FromString("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(cMD5::LowerHex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace

// Pages declared as UTF-8 come out as valid UTF-8 whatever bytes they hold.
TEST(CodePageText, Utf8PagesReplaceEveryMalformedByte) {
    // R is the UTF-8 form of the U+FFFD replacement character. Each case uses one R for every byte
    // that cannot start or continue a valid sequence.
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFD\x96\x96\x96\x96\x96z", "a" + R + R + R + R + R + R + "z"},  // old six-byte form
        {"\xC0\xAF", R + R},                                               // overlong '/'
        {"\xED\xA0\x80", R + R + R},                                       // a surrogate
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
        {"x\xE2\x82", "x" + R + R},                                         // cut at the end
    };
    for (const auto& c : cases) {
        std::string got;
        // 65001 is the UTF-8 code page number. The call returns true even when bytes are replaced,
        // so malformed input never makes it fail.
        EXPECT_TRUE(CodePageText::Decode(c.in, 65001, got));
        EXPECT_EQ(got, c.out) << c.in;
    }
}
