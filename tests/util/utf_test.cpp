/*
 * Checks ToUtf8 and FromUtf8 against fixed byte strings and against each other. Well-formed text
 * is converted in both directions. Ill-formed input is checked in one direction only, because the
 * U+FFFD that replaces it cannot be turned back into what it replaced. The table tests label each
 * case with its UTF-8 bytes in hex, so a failure can be read even when the text is unprintable.
 */
#include "util/utf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace uledger {
namespace {

std::string Hex(std::string_view bytes) {
    std::string text;
    char buffer[4];
    for (char c : bytes) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xC3
        // would become FFFFFFC3 and be cut to "FFF". Two digits, a space and the terminator fill
        // the buffer exactly.
        std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(c));
        text += buffer;
    }
    return text;
}

TEST(UtfTest, RoundTripsEveryEncodingLength) {
    struct Case {
        std::u16string_view wide;
        std::string_view utf8;
    };
    // The characters sit on both sides of each change in length: U+007F and U+0080, U+07FF and
    // U+0800, U+FFFF and U+10000. U+D7FF and U+E000 enclose the surrogates. The case with a NUL
    // gives its length, as a view made from the bare literal would end there.
    const Case cases[] = {
        {u"", ""},
        {u"A z~", "A z~"},
        {std::u16string_view(u"\0x", 2), std::string_view("\0x", 2)},
        {u"\u007F\u0080", "\x7F\xC2\x80"},
        {u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
        {u"\u0800\u20AC\uD7FF", "\xE0\xA0\x80\xE2\x82\xAC\xED\x9F\xBF"},
        {u"\uE000\uFFFD\uFFFF", "\xEE\x80\x80\xEF\xBF\xBD\xEF\xBF\xBF"},
        {u"\U00010000", "\xF0\x90\x80\x80"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {u"C:\\Windows\\\u65E5\u672C", "C:\\Windows\\\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.utf8));
        EXPECT_EQ(ToUtf8(c.wide), c.utf8);
        EXPECT_EQ(FromUtf8(c.utf8), c.wide);
    }
}

TEST(UtfTest, UnpairedSurrogatesBecomeReplacement) {
    struct Case {
        std::u16string wide;
        std::string_view utf8;
    };
    // Literals are split before a letter such as 'b' because a hex escape takes in every hex digit
    // that follows it.
    const Case cases[] = {
        {std::u16string{u'a', char16_t(0xD800), u'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {std::u16string(1, 0xDC00), "\xEF\xBF\xBD"},
        // A low surrogate before a high one is no pair.
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // A high surrogate at the end.
        {std::u16string{u'x', char16_t(0xDBFF)}, "x\xEF\xBF\xBD"},
        // Two highs then a low: the second pairs.
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.utf8));
        EXPECT_EQ(ToUtf8(c.wide), c.utf8);
    }
}

// Each maximal ill-formed subpart gives one U+FFFD (Python's "replace" error
// handler gives the same results for these inputs).
TEST(UtfTest, IllFormedUtf8BecomesReplacement) {
    const std::u16string r(1, 0xFFFD);
    struct Case {
        std::string_view utf8;
        std::u16string wide;
    };
    // The number of replacements depends on how far a sequence could still be valid. After E0 the
    // next byte must be A0 to BF, so in E0 80 AF each byte is replaced alone, giving three. E2 82
    // is a valid beginning and gives one.
    const Case cases[] = {
        {"\x80", r},
        {"a\xBF"
         "b",
         u"a" + r + u"b"},
        {"\xFF\xFE", r + r},
        // Overlong forms.
        {"\xC0\xAF", r + r},
        {"\xC1\xBF", r + r},
        {"\xE0\x80\xAF", r + r + r},
        {"\xF0\x80\x80\xAF", r + r + r + r},
        // Surrogates encoded.
        {"\xED\xA0\x80", r + r + r},
        {"\xED\xBF\xBF"
         "x",
         r + r + r + u"x"},
        // Beyond U+10FFFF.
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xF5\x80\x80\x80", r + r + r + r},
        {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
        // Truncated sequences: one replacement for the well-begun part.
        {"\xE2\x82", r},
        {"\xE2\x82"
         "A",
         r + u"A"},
        {"\xF0\x9F\x98", r},
        {"\xF0\x9F\x98\xE2\x82\xAC", r + u"\u20AC"},
        {"\xC3", r},
        {"\xC3\xC3\xA9", r + u"\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.utf8));
        EXPECT_EQ(FromUtf8(c.utf8), c.wide);
    }
}

TEST(UtfTest, EveryBmpCharacterRoundTrips) {
    std::u16string all;
    // The counter is wider than char16_t, which would wrap to 0 after 0xFFFF and never end the
    // loop.
    for (char32_t c = 0; c < 0x10000; ++c) {
        // Surrogates are left out because a lone one comes back as U+FFFD, and DBFF followed by
        // DC00 would join into a pair.
        if (c < 0xD800 || c > 0xDFFF) {
            all += static_cast<char16_t>(c);
        }
    }
    EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
}

}  // namespace
}  // namespace uledger
