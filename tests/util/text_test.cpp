#include "util/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace uledger {
namespace {

TEST(CopyBoundedTest, CopiesAtMostCapacityLessOneAndTerminates) {
    char16_t field[6];
    std::fill(std::begin(field), std::end(field), u'#');
    EXPECT_EQ(CopyBounded(field, u"abcdefgh"), field);
    EXPECT_EQ(FieldText(field), u"abcde");
    EXPECT_EQ(field[5], u'\0');

    CopyBounded(field, u"ab");
    EXPECT_EQ(FieldText(field), u"ab");

    char16_t untouched = u'#';
    EXPECT_EQ(CopyBounded(0, &untouched, u"abc"), &untouched);
    EXPECT_EQ(untouched, u'#');

    CopyBounded(1, field, u"abc");
    EXPECT_EQ(field[0], u'\0');
}

TEST(FieldTextTest, StopsAtTerminatorOrFieldEnd) {
    const char16_t full[3] = {u'a', u'b', u'c'};
    EXPECT_EQ(FieldText(full), u"abc");
    const char16_t terminated[4] = {u'a', u'\0', u'c', u'd'};
    EXPECT_EQ(FieldText(terminated), u"a");
    // Fields of record size, read a block at a time.
    char16_t wide[260];
    std::fill(std::begin(wide), std::end(wide), u'w');
    EXPECT_EQ(FieldText(wide), std::u16string(260, u'w'));
    wide[100] = u'\0';
    EXPECT_EQ(FieldText(wide), std::u16string(100, u'w'));
}

TEST(AppendBoundedTest, StopsAt260Characters) {
    std::u16string text(250, u'a');
    AppendBounded(text, u"0123456789");  // makes exactly 260
    EXPECT_EQ(text.size(), 260u);
    EXPECT_EQ(text.substr(250), u"0123456789");

    text.assign(255, u'a');
    AppendBounded(text, u"0123456789");
    EXPECT_EQ(text.size(), 260u);
    EXPECT_EQ(text.substr(255), u"01234");

    AppendBounded(text, u"x");
    EXPECT_EQ(text.size(), 260u);

    text = u"ab";
    AppendBounded(text, u"cd");
    EXPECT_EQ(text, u"abcd");

    text.assign(300, u'a');  // already past the bound: nothing more
    AppendBounded(text, u"x");
    EXPECT_EQ(text.size(), 300u);
}

TEST(TrimSpacesCopyTest, RemovesOnlySpacesAtBothEnds) {
    EXPECT_EQ(TrimSpacesCopy(u"  a b  "), u"a b");
    EXPECT_EQ(TrimSpacesCopy(u"\ta\t "), u"\ta\t");
    EXPECT_EQ(TrimSpacesCopy(u"    "), u"");
    EXPECT_EQ(TrimSpacesCopy(u""), u"");
    EXPECT_EQ(TrimSpacesCopy(u"x"), u"x");
}

TEST(FindTextTest, ExactAndNoCase) {
    struct Case {
        std::u16string_view text;
        std::u16string_view part;
        std::ptrdiff_t exact;
        std::ptrdiff_t noCase;
    };
    const Case cases[] = {
        {u"Event Log", u"Log", 6, 6},
        {u"Event Log", u"log", -1, 6},
        {u"Event Log", u"", 0, 0},
        {u"", u"", 0, 0},
        {u"", u"a", -1, -1},
        {u"ab", u"abc", -1, -1},
        {u"aXbxc", u"XC", -1, 3},
        {u"aaab", u"aab", 1, 1},
        // Only ASCII letters fold: U+00C4 and U+00E4 stay different.
        {u"\u00C4x", u"\u00E4X", -1, -1},
        // '@' (0x40) and '`' (0x60) are not letters.
        {u"@", u"`", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " / " +
                     std::string(c.part.begin(), c.part.end()));
        EXPECT_EQ(FindText(c.text, c.part), c.exact);
        EXPECT_EQ(FindTextNoCase(c.text, c.part), c.noCase);
    }
}

TEST(ReplaceCharTest, ReplacesEveryOccurrence) {
    std::u16string text = u"a/b/c//";
    ReplaceChar(text, u'/');
    EXPECT_EQ(text, u"a_b_c__");
    ReplaceChar(text, u'z');
    EXPECT_EQ(text, u"a_b_c__");
}

std::vector<std::u16string> AllItems(std::u16string_view list, std::u16string_view quotes,
                                     std::size_t capacity = 260) {
    std::vector<std::u16string> items;
    std::size_t position = 0;
    std::u16string item;
    // Each call consumes at least one character, so the list bounds the loop.
    for (std::size_t guard = 0; guard <= list.size() + 1; ++guard) {
        if (!NextListItem(position, item, capacity, list, quotes)) {
            return items;
        }
        items.push_back(item);
    }
    ADD_FAILURE() << "NextListItem did not reach the end";
    return items;
}

TEST(NextListItemTest, SplitsCommaSeparatedItems) {
    using Items = std::vector<std::u16string>;
    struct Case {
        std::u16string_view list;
        std::u16string_view quotes;
        Items items;
    };
    const Case cases[] = {
        {u"pc1, \" pc 2 \" ,pc3", u"\"", {u"pc1", u"pc 2", u"pc3"}},
        {u"a,,b", u"\"", {u"a", u"", u"b"}},
        {u"a,b,", u"\"", {u"a", u"b"}},
        {u"", u"\"", {}},
        {u" , x", u"\"", {u"", u"x"}},
        {u",", u"", {u""}},
        // Commas inside quotes do not split.
        {u"\"a,b\",c", u"\"", {u"a,b", u"c"}},
        // Without a quote set quotes are ordinary characters.
        {u"\"a,b\",c", u"", {u"\"a", u"b\"", u"c"}},
        // Text outside the quotes is dropped when a quote opened and closed.
        {u"x\"in\"y,z", u"\"", {u"in", u"z"}},
        // From the first opening to the last closing quote.
        {u"\"a\" \"b\",c", u"\"", {u"a\" \"b", u"c"}},
        // An unclosed quote runs to the end of the list, quote included.
        {u"a,\"b,c", u"\"", {u"a", u"\"b,c"}},
        // Opened and closed, then one more that never closes.
        {u"\"a\"\"b,c", u"\"", {u"a"}},
        // Any character of the set toggles the state.
        {u"'a,b\",c", u"'\"", {u"a,b", u"c"}},
        // Tabs are not trimmed.
        {u"\ta\t,b", u"", {u"\ta\t", u"b"}},
        // Spaces inside quotes are trimmed too.
        {u"\"  \"", u"\"", {u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list.begin(), c.list.end()));
        EXPECT_EQ(AllItems(c.list, c.quotes), c.items);
    }
}

TEST(NextListItemTest, CutsToCapacityBeforeTrimming) {
    // Cut to capacity - 1 = 3 characters first (" ab"), then trimmed.
    EXPECT_EQ(AllItems(u" abcd,e", u"", 4), (std::vector<std::u16string>{u"ab", u"e"}));
    // "ab  x" cut to "ab " then trimmed.
    EXPECT_EQ(AllItems(u"ab  x", u"", 4), (std::vector<std::u16string>{u"ab"}));
    // Capacity 0 and 1 give empty items, still one per list entry.
    EXPECT_EQ(AllItems(u"a,b", u"", 1), (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(AllItems(u"a,b", u"", 0), (std::vector<std::u16string>{u"", u""}));
}

TEST(NextListItemTest, AdvancesPositionPastTheComma) {
    std::size_t position = 0;
    std::u16string item;
    const std::u16string_view list = u"ab,cd";
    ASSERT_TRUE(NextListItem(position, item, 260, list, u""));
    EXPECT_EQ(position, 3u);
    ASSERT_TRUE(NextListItem(position, item, 260, list, u""));
    EXPECT_EQ(item, u"cd");
    EXPECT_EQ(position, 5u);
    EXPECT_FALSE(NextListItem(position, item, 260, list, u""));
    EXPECT_EQ(position, 5u);

    position = 99;  // past the end reports no item and stays in bounds
    EXPECT_FALSE(NextListItem(position, item, 260, list, u""));
    EXPECT_LE(position, list.size());
}

std::array<std::uint8_t, 128> CountingBytes() {
    std::array<std::uint8_t, 128> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 2 + 0xA0);
    }
    return bytes;
}

TEST(AppendDigitsTest, WritesAsPrintfWithPrecision) {
    struct Case {
        std::uint64_t Value;
        std::size_t Width;
        unsigned Base;
        std::u16string_view Text;
    } const cases[] = {
        {0, 0, 10, u"0"},
        {0, 2, 10, u"00"},
        {7, 2, 10, u"07"},
        {59, 2, 10, u"59"},
        {123, 2, 10, u"123"},  // a width is a least, not a most
        {2024, 4, 10, u"2024"},
        {30827, 4, 10, u"30827"},
        {UINT64_MAX, 1, 10, u"18446744073709551615"},
        {0, 8, 16, u"00000000"},
        {0xABCDEF12, 8, 16, u"abcdef12"},
        {0x80040001, 8, 16, u"80040001"},
        {UINT64_MAX, 0, 16, u"ffffffffffffffff"},
    };
    for (const Case& c : cases) {
        std::u16string text = u">";
        AppendDigits(text, c.Value, c.Width, c.Base);
        EXPECT_EQ(text, u">" + std::u16string(c.Text)) << c.Value << " width " << c.Width;
    }
}

TEST(HexDump128Test, UngroupedIsSpaceSeparated) {
    const auto bytes = CountingBytes();
    const std::u16string text = HexDump128(bytes, 0);
    EXPECT_EQ(text.size(), 128u * 3 - 1);
    EXPECT_EQ(text.substr(0, 12), u"A0 A2 A4 A6 ");
    // Byte 48 is 0xA0 + 96 = 0x100 -> 00; byte 127 is 0x19E -> 9E.
    EXPECT_EQ(text.substr(48 * 3, 2), u"00");
    EXPECT_EQ(text.substr(text.size() - 5), u"9C 9E");
}

TEST(HexDump128Test, GroupsGetTwoMoreSpaces) {
    const auto bytes = CountingBytes();
    const std::u16string text = HexDump128(bytes, 16);
    // Eight groups of 16: two leading spaces, three between groups.
    EXPECT_EQ(text.size(), 128u * 3 - 1 + 8 * 2);
    EXPECT_EQ(text.substr(0, 8), u"  A0 A2 ");
    const std::size_t endOfGroup = 2 + 16 * 3 - 1;
    EXPECT_EQ(text.substr(endOfGroup - 2, 7), u"BE   C0");
    EXPECT_EQ(text.substr(text.size() - 2), u"9E");

    const std::u16string byThree = HexDump128(bytes, 3);
    EXPECT_EQ(byThree.substr(0, 17), u"  A0 A2 A4   A6 A");
    // 128 bytes with a group at 0, 3, ..., 126: 43 groups.
    EXPECT_EQ(byThree.size(), 128u * 3 - 1 + 43 * 2);

    EXPECT_EQ(HexDump128(bytes, -4), HexDump128(bytes, 0));
}

TEST(BytesToHexTest, WritesUpperCasePairs) {
    std::u16string text = u"old";
    const std::uint8_t bytes[] = {0x1A, 0x2B, 0x3C, 0x00, 0xFF};
    EXPECT_TRUE(BytesToHex(std::span(bytes, 3), text));
    EXPECT_EQ(text, u"1A 2B 3C");
    EXPECT_TRUE(BytesToHex(bytes, text));
    EXPECT_EQ(text, u"1A 2B 3C 00 FF");
    EXPECT_TRUE(BytesToHex(std::span(bytes + 4, 1), text));
    EXPECT_EQ(text, u"FF");
}

TEST(BytesToHexTest, EmptyFails) {
    std::u16string text = u"old";
    EXPECT_FALSE(BytesToHex({}, text));
    EXPECT_EQ(text, u"");
}

TEST(BytesToHexTest, StopsAt2731Bytes) {
    std::vector<std::uint8_t> bytes(3000, 0xAB);
    std::u16string text;
    ASSERT_TRUE(BytesToHex(bytes, text));
    EXPECT_EQ(text.size(), 8192u);
    EXPECT_EQ(text.substr(text.size() - 3), u" AB");

    bytes.resize(2731);
    std::u16string exact;
    ASSERT_TRUE(BytesToHex(bytes, exact));
    EXPECT_EQ(exact, text);
}

TEST(HexToBytesTest, ReadsPairsSkippingSpaces) {
    struct Case {
        std::u16string_view text;
        std::size_t capacity;
        bool ok;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {u"0a 0B", 8, true, {0x0A, 0x0B}},
        {u"1A2B3C", 8, true, {0x1A, 0x2B, 0x3C}},
        {u"  ff   00  ", 8, true, {0xFF, 0x00}},
        // A lone last digit is a byte of its own.
        {u"1A 2B 3", 8, true, {0x1A, 0x2B, 0x03}},
        {u"1A2", 8, true, {0x1A, 0x02}},
        // At most the capacity.
        {u"01 02 03 04", 2, true, {0x01, 0x02}},
        {u"01", 0, false, {}},
        {u"", 8, false, {}},
        {u"    ", 8, false, {}},
        // Pairs go through ParseHex: it stops at the first non-digit.
        {u"zz 1g", 8, true, {0x00, 0x01}},
        {u"a b", 8, true, {0x0A, 0x0B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        std::array<std::uint8_t, 8> bytes{};
        std::size_t count = c.capacity;
        EXPECT_EQ(HexToBytes(c.text, count, bytes.data()), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + count), c.bytes);
        }
        // Nothing is written past the capacity.
        for (std::size_t i = c.capacity; i < bytes.size(); ++i) {
            EXPECT_EQ(bytes[i], 0) << i;
        }
    }
}

TEST(HexToBytesTest, RoundTripsBytesToHex) {
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(255 - i);
    }
    std::u16string text;
    ASSERT_TRUE(BytesToHex(bytes, text));
    std::vector<std::uint8_t> back(300);
    std::size_t count = back.size();
    ASSERT_TRUE(HexToBytes(text, count, back.data()));
    back.resize(count);
    EXPECT_EQ(back, bytes);
}

TEST(ParseHexTest, ReadsAsWcstoulBase16) {
    struct Case {
        std::u16string_view text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {u"1a", 0x1A},
        {u"1A", 0x1A},
        {u"0x1F", 0x1F},
        {u"0X1f", 0x1F},
        {u"  \t\r\n0x10", 0x10},
        {u"+ff", 0xFF},
        {u"-1", 0xFFFFFFFF},
        {u"-0x10", 0xFFFFFFF0},
        {u"12g4", 0x12},
        {u"", 0},
        {u"g", 0},
        {u"0x", 0},
        {u"0xg", 0},
        {u"- 1", 0},
        {u"ffffffff", 0xFFFFFFFF},
        // Beyond 32 bits the value wraps.
        {u"123456789", 0x23456789},
        {u"0x0x5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ParseHex(c.text), c.value);
    }
}

TEST(GradientColourTest, InterpolatesEachChannel) {
    const std::uint32_t two[] = {0x000000, 0xFF80FF};
    EXPECT_EQ(GradientColour(0, 100, two), 0x000000u);
    EXPECT_EQ(GradientColour(100, 100, two), 0xFF80FFu);
    // t = 0.5: 127.5 -> 127, 64 -> 64.
    EXPECT_EQ(GradientColour(50, 100, two), 0x7F407Fu);

    // Channels fall as well as rise, cut toward zero.
    const std::uint32_t falling[] = {0x0A14C8, 0x000000};
    // t = 0.25: red 200 - 50 = 150, green 20 - 5 = 15, blue 10 - 2.5 = 7.5 -> 7.
    EXPECT_EQ(GradientColour(1, 4, falling), 0x070F96u);

    // Three colours: the upper half interpolates between the second and third.
    const std::uint32_t three[] = {0x0000FF, 0x00FF00, 0xFF0000};
    EXPECT_EQ(GradientColour(0, 4, three), 0x0000FFu);
    EXPECT_EQ(GradientColour(2, 4, three), 0x00FF00u);
    EXPECT_EQ(GradientColour(3, 4, three), 0x7F7F00u);
    EXPECT_EQ(GradientColour(4, 4, three), 0xFF0000u);
}

TEST(GradientColourTest, EdgeCases) {
    const std::uint32_t one[] = {0x123456};
    EXPECT_EQ(GradientColour(5, 10, one), 0x123456u);
    EXPECT_EQ(GradientColour(5, 0, one), 0x123456u);
    EXPECT_EQ(GradientColour(5, 10, {}), 0u);

    const std::uint32_t two[] = {0x102030, 0x405060};
    EXPECT_EQ(GradientColour(7, 0, two), 0x102030u);
    // Past the range the last pair extrapolates; each channel keeps its byte.
    // t = 2: 0x30 + 2 * 0x30 = 0x90, 0x20 + 0x60 = 0x80, 0x10 + 0x60 = 0x70.
    EXPECT_EQ(GradientColour(20, 10, two), 0x708090u);
    // A negative position stays on the first pair: t = -1 gives 0x40 - 0x40.
    const std::uint32_t grey[] = {0x404040, 0x808080};
    EXPECT_EQ(GradientColour(-10, 10, grey), 0x000000u);
    EXPECT_EQ(GradientColour(-5, 10, grey), 0x202020u);
    // The upper byte of the colours is ignored.
    const std::uint32_t flagged[] = {0xFF000000, 0xFF000000};
    EXPECT_EQ(GradientColour(1, 2, flagged), 0u);
}

TEST(CompareNoCaseTest, FoldsAsciiThenComparesUnsigned) {
    EXPECT_EQ(CompareNoCase(u"System", u"SYSTEM"), 0);
    EXPECT_TRUE(EqualsNoCase(u"Security", u"sECURITY"));
    EXPECT_FALSE(EqualsNoCase(u"Security", u"Securit"));
    EXPECT_LT(CompareNoCase(u"abc", u"abd"), 0);
    EXPECT_GT(CompareNoCase(u"abd", u"ABC"), 0);
    EXPECT_LT(CompareNoCase(u"ab", u"abc"), 0);
    EXPECT_GT(CompareNoCase(u"abc", u"AB"), 0);
    // '_' (0x5F) lies between 'Z' and 'a': after folding 'Z' is 'z' (0x7A).
    EXPECT_LT(CompareNoCase(u"_", u"Z"), 0);
    // Code units above 0x7FFF compare as unsigned.
    EXPECT_GT(CompareNoCase(u"\uFF00", u"a"), 0);
    EXPECT_FALSE(EqualsNoCase(u"\u00C4", u"\u00E4"));
    // Exact, folded, differing after a folded prefix, and empty without data.
    EXPECT_TRUE(EqualsNoCase(u"EventRecordID", u"EventRecordID"));
    EXPECT_TRUE(EqualsNoCase(u"EVENTRecordid", u"EventRecordID"));
    EXPECT_FALSE(EqualsNoCase(u"EVENTRecordIE", u"EventRecordID"));
    EXPECT_FALSE(EqualsNoCase(u"@", u"`"));
    EXPECT_TRUE(EqualsNoCase(std::u16string_view(), u""));
}

TEST(WidenAsciiTest, KeepsEveryByteValue) {
    EXPECT_EQ(WidenAscii("Ab 1"), u"Ab 1");
    EXPECT_EQ(WidenAscii(""), u"");
    EXPECT_EQ(WidenAscii("\xE9"), u"\u00E9");
}

}  // namespace
}  // namespace uledger
