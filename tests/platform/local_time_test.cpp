/*
 * Checks the conversion from UTC to local time and the text made from a time. Expected values are
 * built with the Utc helper from calendar fields, so the cases read as dates. Outside Windows the
 * locale and the zone are fixed and results are compared exactly; on Windows both belong to the
 * machine, so only looser properties are checked.
 */
#include <gtest/gtest.h>

#include "environment_scope.h"
#include "utc_time.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/local_time.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::Utc;

TEST(FormatDateTime, NothingBefore1986) {
    EXPECT_EQ(FormatDateTime(0), u"");
    EXPECT_EQ(FormatDateTime(Utc(1985, 12, 31, 23, 59, 59)), u"");
    // File times count 100-nanosecond steps from the start of 1601, so this is the smallest time
    // after zero.
    EXPECT_EQ(FormatDateTime(Utc(1601, 1, 1, 0, 0, 0) + 1), u"");
    EXPECT_EQ(FormatDateTime(0x8000000000000000ULL), u"");
    // The limit is inclusive: the first second of 1986 is already shown.
    EXPECT_NE(FormatDateTime(Utc(1986, 1, 1, 0, 0, 0)), u"");
}

TEST(FormatDateTime, ShowsDateAndTimeWithFourDigitYear) {
    const std::u16string text = FormatDateTime(Utc(2024, 3, 1, 8, 15, 42));
#ifdef _WIN32
    EXPECT_NE(text.find(u"2024"), std::u16string::npos) << ToUtf8(text);
    EXPECT_NE(text.find(u"15"), std::u16string::npos) << ToUtf8(text);
#else
    // The tests run in the C locale, whose form is fixed.
    EXPECT_EQ(text, u"2024-03-01 08:15:42");
#endif
}

#ifndef _WIN32
// The plain locale's form is written without the C library; it must be the
// C library's to the character.
TEST(FormatDateTime, WritesWhatStrftimeWritesInThePlainLocale) {
    struct Case {
        std::uint16_t Year, Month, Day, Hour, Minute, Second;
    } const cases[] = {
        {1986, 1, 1, 0, 0, 0},      {1999, 12, 31, 23, 59, 59}, {2024, 2, 29, 9, 5, 7},
        {9999, 12, 31, 23, 59, 59}, {10000, 1, 1, 0, 0, 0},     {30827, 12, 31, 23, 59, 59},
    };
    for (const Case& c : cases) {
        std::tm calendar{};
        // The C library counts years from 1900 and months from 0, so March 2024 is year 124 and
        // month 2.
        calendar.tm_year = c.Year - 1900;
        calendar.tm_mon = c.Month - 1;
        calendar.tm_mday = c.Day;
        calendar.tm_hour = c.Hour;
        calendar.tm_min = c.Minute;
        calendar.tm_sec = c.Second;
        char expected[64];
        const std::size_t length =
            std::strftime(expected, sizeof(expected), "%Y-%m-%d %H:%M:%S", &calendar);
        // The length from strftime is used because years from 10000 on take five digits and
        // lengthen the text.
        EXPECT_EQ(ToUtf8(FormatDateTime(Utc(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second))),
                  std::string(expected, length));
    }
}

using testing::ZoneScope;

TEST(UtcToLocal, UsesTheOffsetOfTheDateConverted) {
    // Set before the first conversion, since the expected times hold for this zone only.
    ZoneScope zone("Europe/Berlin");
    struct Case {
        FileTime Utc;
        FileTime Local;
    } const cases[] = {
        {Utc(2024, 7, 1, 12, 0, 0), Utc(2024, 7, 1, 14, 0, 0)},    // summer
        {Utc(2024, 1, 15, 12, 0, 0), Utc(2024, 1, 15, 13, 0, 0)},  // winter
        // The last second of summer time, then the first of winter time.
        {Utc(2024, 10, 27, 0, 59, 59), Utc(2024, 10, 27, 2, 59, 59)},
        {Utc(2024, 10, 27, 1, 0, 0), Utc(2024, 10, 27, 2, 0, 0)},
    };
    for (const Case& c : cases) {
        FileTime local = 0;
        // The 1234 steps are 123.4 microseconds. They must come through unchanged, so a conversion
        // that rounds to whole seconds fails. In the last two cases UTC advances one second while
        // local time falls back from 02:59:59 to 02:00:00.
        ASSERT_TRUE(UtcToLocal(c.Utc + 1234, local));
        EXPECT_EQ(local, c.Local + 1234) << ToUtf8(FormatDateTime(c.Utc));
    }
}

TEST(UtcToLocal, HonoursTheZoneOfTheEnvironment) {
    ZoneScope zone("America/New_York");
    FileTime local = 0;
    ASSERT_TRUE(UtcToLocal(Utc(2024, 7, 1, 12, 0, 0), local));
    // New York is four hours behind UTC in July, so 12:00 becomes 08:00.
    EXPECT_EQ(FormatDateTime(local), u"2024-07-01 08:00:00");
}
#else
TEST(UtcToLocal, ConvertsSummerAndWinterDates) {
    for (const FileTime utc : {Utc(2024, 7, 1, 12, 0, 0), Utc(2024, 1, 15, 12, 0, 0)}) {
        FileTime local = 0;
        ASSERT_TRUE(UtcToLocal(utc, local));
        const std::int64_t offset = SecondsBetween(local, utc);
        // The machine's zone is unknown here, so only the size of the offset is checked, in either
        // direction: no zone is more than 14 hours from UTC.
        EXPECT_LE(offset < 0 ? -offset : offset, 14 * 3600);
    }
}
#endif

}  // namespace
}  // namespace uledger
