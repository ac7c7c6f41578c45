// ParseEventTime (its shortcut for the canonical form against the general
// reading, invalid dates, rounding as the C library rounds) and
// ParseLenientDecimal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "printable_text.h"
#include "util/event_xml_text.h"
#include "util/filetime.h"
#include "util/text.h"

namespace uledger {
namespace {

using testing::PrintableText;

// 2024-03-01 08:15:00 UTC.
constexpr FileTime kMarch1At0815 = 133537545000000000;

TEST(ParseEventTimeTest, ConvertsToHundredNanosecondUnits) {
    struct Case {
        std::u16string_view text;
        FileTime expected;
    };
    const Case cases[] = {
        {u"2024-03-01T08:15:42.1234567Z", kMarch1At0815 + 421234567},
        {u"2024-03-01T08:15:42.5000000Z", kMarch1At0815 + 425000000},
        {u"2024-03-01T08:15:42.5", kMarch1At0815 + 425000000},  // no 'Z'
        {u"2024-03-01T08:15:42Z", kMarch1At0815 + 420000000},
        {u"2024-03-01T08:15:42.Z", kMarch1At0815 + 420000000},
        {u"2024-03-01T08:15:00.0000001Z", kMarch1At0815 + 1},
        {u"2024-03-01T08:15:59.9999999Z", kMarch1At0815 + 599999999},
        // Digits past the seventh are cut off...
        {u"2024-03-01T08:15:42.12345678999Z", kMarch1At0815 + 421234567},
        // ...after the product is taken to six decimal places.
        {u"2024-03-01T08:15:00.00000009999996Z", kMarch1At0815 + 1},
        {u"2024-03-01T08:15:00.00000009999994Z", kMarch1At0815},
        // The separators are not checked; the fields stand at fixed places.
        {u"2024/03/01 08.15.42.5Z", kMarch1At0815 + 425000000},
        {u"2017-07-12 17:16:28.214161", 131443533882141610},
        // The seconds are read as the C library reads a number.
        {u"2024-03-01T08:15: 4.2e1Z", kMarch1At0815 + 420000000},
        {u"2024-03-01T08:15:+42Z", kMarch1At0815 + 420000000},
        {u"2024-03-01T08:15:.5Z", kMarch1At0815 + 5000000},
        {u"2024-03-01T08:15:-1.5Z", kMarch1At0815 - 15000000},
        {u"2024-03-01T08:15:42,5Z", kMarch1At0815 + 420000000},  // '.' is the point
        {u"2024-03-01T08:15:xyZ", kMarch1At0815},
        {u"2024-03-01T08:15:1e999Z", kMarch1At0815},
        {u"2024-03-01T08:15:7e-999Z", kMarch1At0815},
        // Short texts: the missing fields read as zero.
        {u"2024-03-01T08:15", kMarch1At0815},
        {u"2024-03-01T08:15Z", kMarch1At0815},
        {u"2024-03-01T08:15:4", kMarch1At0815 + 40000000},
        {u"2024-03-01", kMarch1At0815 - (8 * 60 + 15) * 60 * kTicksPerSecond},
        {u"1601-01-01T00:00:00Z", 0},
    };
    for (const Case& c : cases) {
        FileTime time = 0;
        const std::u16string text(c.text);
        ParseEventTime(text.c_str(), time);
        EXPECT_EQ(time, c.expected) << PrintableText(c.text);
    }
}

TEST(ParseEventTimeTest, TimesAsEventsGiveThemReadLikeAnyOtherText) {
    // Rendered events give «YYYY-MM-DDThh:mm:ss.fffffffZ»; the same time
    // without its 'Z', or with an eighth digit 0, takes the general reading.
    std::mt19937 random(2024);
    const auto number = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 100000; ++round) {
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07d", number(1500, 9999),
                      number(0, 13), number(0, 32), number(0, 25), number(0, 61), number(0, 99),
                      number(0, 9999999));
        const std::u16string plain = WidenAscii(text);
        const FileTime previous = static_cast<FileTime>(number(0, 1000000));
        FileTime canonical = previous;
        FileTime withoutZ = previous;
        FileTime eightDigits = previous;
        ParseEventTime((plain + u"Z").c_str(), canonical);
        ParseEventTime(plain.c_str(), withoutZ);
        ParseEventTime((plain + u"0Z").c_str(), eightDigits);
        ASSERT_EQ(canonical, withoutZ) << text;
        ASSERT_EQ(canonical, eightDigits) << text;
    }
}

TEST(ParseEventTimeTest, RunsOfTheSameDateReadLikeAnyOtherText) {
    // Events come in runs of one day, valid or not, with times of any hour
    // and minute (some out of range): each reads as the general reading
    // (the same text without its 'Z') reads it.
    const char* const dates[] = {"2024-03-01", "2024-03-02", "2023-02-29",
                                 "2024-13-01", "1601-01-01", "0000-00-00"};
    std::mt19937 random(14);
    const auto number = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const char* date = dates[0];
    for (int round = 0; round < 20000; ++round) {
        if (number(0, 7) == 0) {
            date = dates[number(0, std::size(dates) - 1)];
        }
        char text[40];
        std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d.%07d", date, number(0, 25),
                      number(0, 61), number(0, 99), number(0, 9999999));
        const std::u16string plain = WidenAscii(text);
        const FileTime previous = static_cast<FileTime>(number(0, 1000000));
        FileTime canonical = previous;
        FileTime general = previous;
        ParseEventTime((plain + u"Z").c_str(), canonical);
        ParseEventTime(plain.c_str(), general);
        ASSERT_EQ(canonical, general) << text;
    }
}

TEST(ParseEventTimeTest, InvalidDateKeepsThePreviousValuePlusTheSeconds) {
    struct Case {
        std::u16string_view text;
        FileTime added;
    };
    const Case cases[] = {
        {u"2024-02-30T00:00:00Z", 0},
        {u"2023-02-29T00:00:07Z", 70000000},
        {u"2024-13-01T00:00:00Z", 0},
        {u"2024-00-01T00:00:00Z", 0},
        {u"2024-03-01T24:00:00Z", 0},
        {u"2024-03-01T08:60:00Z", 0},
        {u"1600-12-31T23:59:59Z", 590000000},
        {u"-024-03-01T08:15:42Z", 420000000},
        {u"", 0},
        {u"Z", 0},
        {u"2024", 0},
        {u"garbage", 0},
        // A five-digit year moves every field: the month reads "-1".
        {u"30827-12-31T23:59:59Z", 0},
    };
    for (const Case& c : cases) {
        const std::u16string text(c.text);
        FileTime none = 0;
        ParseEventTime(text.c_str(), none);
        EXPECT_EQ(none, c.added) << PrintableText(c.text);
        EXPECT_FALSE(IsTimePresent(none)) << PrintableText(c.text);

        FileTime previous = 0x123456789ABull;
        ParseEventTime(text.c_str(), previous);
        EXPECT_EQ(previous, 0x123456789ABull + c.added) << PrintableText(c.text);
    }
    FileTime time = 5;
    ParseEventTime(nullptr, time);
    EXPECT_EQ(time, 5u);
}

TEST(ParseEventTimeTest, ReadsAtMost254CharactersAndNothingPastTheText) {
    // 17 + 236 zeros: the copy ends with "4", before the "2Z".
    const std::u16string longText = u"2024-03-01T08:15:" + std::u16string(236, u'0') + u"42Z";
    FileTime time = 0;
    ParseEventTime(longText.c_str(), time);
    EXPECT_EQ(time, kMarch1At0815 + 40000000);

    // Every prefix of a full time, in a block of exactly its length plus the
    // terminator, so that a read past it shows.
    const std::u16string_view full = u"2024-03-01T08:15:42.1234567Z";
    for (std::size_t length = 0; length <= full.size(); ++length) {
        const auto block = std::make_unique<char16_t[]>(length + 1);
        std::copy_n(full.begin(), length, block.get());
        block[length] = u'\0';
        FileTime prefix = 0;
        ParseEventTime(block.get(), prefix);
        if (length >= 16) {
            EXPECT_GE(prefix, kMarch1At0815) << length;
        }
    }
}

TEST(ParseEventTimeTest, SecondsRoundLikePrintingSixDecimals) {
    // Against the C library: the seconds times 10^7 printed with "%.6f",
    // whole part read back.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 2000; ++i) {
        char seconds[40];
        // Fractions that sit near a whole unit: ...9999 followed by noise.
        std::snprintf(seconds, sizeof seconds, "%u.%07u%s%u", next() % 60, next() % 10000000,
                      i % 2 == 0 ? "99999" : "", next() % 100);
        const double value = std::strtod(seconds, nullptr);
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.6f", value * 1e7);
        const FileTime expected = kMarch1At0815 + std::strtoull(printed, nullptr, 10);

        const std::u16string text = u"2024-03-01T08:15:" + WidenAscii(seconds) + u"Z";
        FileTime time = 0;
        ParseEventTime(text.c_str(), time);
        ASSERT_EQ(time, expected) << seconds;
    }
}

TEST(ParseLenientDecimalTest, ReadsDigitsUpToTheFirstOther) {
    struct Case {
        std::u16string_view text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {u"6005", 6005},
        {u"  \t 42", 42},
        {u"-12abc", -12},
        {u"+7", 7},
        {u"12 34", 12},
        {u"", 0},
        {u"abc", 0},
        {u"-", 0},
        {u"- 5", 0},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        // Beyond 32 bits the value wraps around.
        {u"2147483648", INT32_MIN},
        {u"4294967297", 1},
        {u"-4294967295", 1},
        {u"00000000000000000000000000012", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLenientDecimal(c.text), c.expected) << PrintableText(c.text);
    }
}

}  // namespace
}  // namespace uledger
