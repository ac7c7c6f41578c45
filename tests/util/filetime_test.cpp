/*
 * Checks conversions between 64-bit tick counts, ten million to the second from the start of 1601,
 * and seconds, Unix time and calendar fields. Fixed cases pin the edges, and a long sweep runs an
 * independent calendar beside the conversions and sends each day there and back. Fields builds
 * calendar input and ExpectFields checks calendar output, with the weekday passed apart because
 * the way back ignores it. The two directions differ in range: ticks convert into year 30828,
 * while fields are accepted only through 30827.
 */
#include "util/filetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace uledger {
namespace {

constexpr FileTime kUnixEpoch = 116'444'736'000'000'000;  // 1970-01-01 00:00 UTC
// Stands for two things in the TruncateToInt table: the true result for -2147483648 and the answer
// for NaN, infinities and values out of range. A caller cannot tell these apart from the result
// alone.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

TEST(FileTimeTest, SecondsBetweenCutsTowardZero) {
    const FileTime earlier = kUnixEpoch;
    const FileTime later = earlier + 19'000'000;  // 1.9 s
    EXPECT_EQ(SecondsBetween(later, earlier), 1);
    // Rounding down would give -2 here, since the difference is -1.9 s. Cutting toward zero keeps
    // the count symmetric when the arguments are swapped.
    EXPECT_EQ(SecondsBetween(earlier, later), -1);
    EXPECT_EQ(SecondsBetween(earlier, earlier), 0);
    EXPECT_EQ(SecondsBetween(earlier + 9'999'999, earlier), 0);
    EXPECT_EQ(SecondsBetween(earlier + 10'000'000, earlier), 1);
    // Signed arithmetic: an absent (zero) time far before gives a large positive count.
    EXPECT_EQ(SecondsBetween(kUnixEpoch, 0), 11'644'473'600);
    // The count does not fit 32 bits, so the result has to be a 64-bit signed value.
    EXPECT_EQ(SecondsBetween(0, kUnixEpoch), -11'644'473'600);
}

TEST(FileTimeTest, AddSecondsTakesSignedSeconds) {
    EXPECT_EQ(AddSeconds(kUnixEpoch, 1), kUnixEpoch + kTicksPerSecond);
    EXPECT_EQ(AddSeconds(kUnixEpoch, -1), kUnixEpoch - kTicksPerSecond);
    // The seconds must be widened before they are scaled or negated: the minimum has no positive
    // 32-bit counterpart. The step of about 68 years still lands after 1601, so the unsigned tick
    // count does not wrap.
    EXPECT_EQ(AddSeconds(kUnixEpoch, std::numeric_limits<std::int32_t>::min()),
              kUnixEpoch - 2147483648ULL * kTicksPerSecond);
    EXPECT_EQ(AddSeconds(kUnixEpoch, std::numeric_limits<std::int32_t>::max()),
              kUnixEpoch + 2147483647ULL * kTicksPerSecond);
}

// The range test applies to the value after the cut: 2147483647.99 becomes 2147483647 and is kept,
// while 2147483648.0 is one too large and gives kIntMin.
TEST(FileTimeTest, TruncateToInt) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {2147483647.99, 2147483647},
        {2147483648.0, kIntMin},
        {-2147483648.0, kIntMin},
        {-2147483648.99, kIntMin},  // cut toward zero: in range
        {-2147483649.0, kIntMin},
        {1e300, kIntMin},
        {-1e300, kIntMin},
        {std::numeric_limits<double>::infinity(), kIntMin},
        {-std::numeric_limits<double>::infinity(), kIntMin},
        {std::numeric_limits<double>::quiet_NaN(), kIntMin},
    };
    for (const Case& c : cases) {
        // The value is printed because every row fails at this same line.
        EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
    }
}

TEST(FileTimeTest, CompareAndPresence) {
    EXPECT_EQ(CompareFileTime(1, 2), -1);
    EXPECT_EQ(CompareFileTime(2, 1), 1);
    EXPECT_EQ(CompareFileTime(5, 5), 0);
    // Read as signed, the top-bit value would be negative and sort before 1.
    EXPECT_EQ(CompareFileTime(0x8000000000000000ULL, 1), 1);  // unsigned
    EXPECT_FALSE(IsTimePresent(0));
    // Presence depends on the upper 32 bits, not on the whole value being nonzero. Any count below
    // 2^32 ticks, about 429 seconds after the start of 1601, is taken as absent.
    EXPECT_FALSE(IsTimePresent(0xFFFFFFFFULL));
    EXPECT_TRUE(IsTimePresent(0x100000000ULL));
    EXPECT_TRUE(IsTimePresent(kUnixEpoch));
}

// Takes int so that calls need no casts, then narrows each value to the 16-bit field. DayOfWeek is
// not set here, so comparisons take the expected weekday separately.
SystemTime Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int milliseconds = 0) {
    SystemTime fields;
    fields.Year = static_cast<std::uint16_t>(year);
    fields.Month = static_cast<std::uint16_t>(month);
    fields.Day = static_cast<std::uint16_t>(day);
    fields.Hour = static_cast<std::uint16_t>(hour);
    fields.Minute = static_cast<std::uint16_t>(minute);
    fields.Second = static_cast<std::uint16_t>(second);
    fields.Milliseconds = static_cast<std::uint16_t>(milliseconds);
    return fields;
}

void ExpectFields(FileTime time, const SystemTime& expected, int dayOfWeek) {
    SystemTime fields;
    // A failed ASSERT returns from this helper only, so the fields are not compared after a failed
    // conversion, but the calling test carries on. The time is printed to show which call failed.
    ASSERT_TRUE(FileTimeToSystemTime(time, fields)) << time;
    EXPECT_EQ(fields.Year, expected.Year) << time;
    EXPECT_EQ(fields.Month, expected.Month) << time;
    EXPECT_EQ(fields.Day, expected.Day) << time;
    EXPECT_EQ(fields.Hour, expected.Hour) << time;
    EXPECT_EQ(fields.Minute, expected.Minute) << time;
    EXPECT_EQ(fields.Second, expected.Second) << time;
    EXPECT_EQ(fields.Milliseconds, expected.Milliseconds) << time;
    EXPECT_EQ(fields.DayOfWeek, dayOfWeek) << time;
}

TEST(FileTimeTest, KnownDates) {
    struct Case {
        FileTime time;
        SystemTime fields;
        // Counted from Sunday as 0, so the first day of 1601 is 1, a Monday.
        int dayOfWeek;
    };
    const Case cases[] = {
        {0, Fields(1601, 1, 1), 1},
        {kUnixEpoch, Fields(1970, 1, 1), 4},
        {kUnixEpoch + 9'999'999, Fields(1970, 1, 1, 0, 0, 0, 999), 4},
        // 2000-02-29 12:34:56.789, a Tuesday.
        {125'963'012'967'890'000, Fields(2000, 2, 29, 12, 34, 56, 789), 2},
        // 2024-01-01, a Monday; 2038-01-19 03:14:08 (2^31 Unix seconds).
        {133'485'408'000'000'000, Fields(2024, 1, 1), 1},
        {kUnixEpoch + 2147483648ULL * kTicksPerSecond, Fields(2038, 1, 19, 3, 14, 8), 2},
        {2'650'467'743'999'990'000, Fields(9999, 12, 31, 23, 59, 59, 999), 5},
        // The last time the conversion accepts.
        {0x7FFFFFFFFFFFFFFFULL, Fields(30828, 9, 14, 2, 48, 5, 477), 4},
    };
    for (const Case& c : cases) {
        ExpectFields(c.time, c.fields, c.dayOfWeek);
        // The last row falls in year 30828, which the conversion from fields refuses, so it is
        // checked in one direction only. For the others a millisecond is 10,000 ticks: the epoch
        // plus 9,999,999 ticks comes back as the epoch plus 9,990,000.
        if (c.fields.Year <= 30827) {
            FileTime back = 0;
            ASSERT_TRUE(SystemTimeToFileTime(c.fields, back));
            // Milliseconds keep only whole milliseconds.
            EXPECT_EQ(back, c.time - c.time % 10'000);
        }
    }
}

TEST(FileTimeTest, TimesFromTheTopBitOnFail) {
    SystemTime fields;
    // One tick above the last accepted time in KnownDates, so the two tests together fix the limit
    // exactly.
    EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000ULL, fields));
    EXPECT_FALSE(FileTimeToSystemTime(0xFFFFFFFFFFFFFFFFULL, fields));
}

TEST(FileTimeTest, LastAcceptedFields) {
    FileTime time = 0;
    ASSERT_TRUE(SystemTimeToFileTime(Fields(30827, 12, 31, 23, 59, 59, 999), time));
    ExpectFields(time, Fields(30827, 12, 31, 23, 59, 59, 999), 5);
    ASSERT_TRUE(SystemTimeToFileTime(Fields(1601, 1, 1), time));
    // Zero is a proper result for the first accepted date, so success has to be read from the
    // returned bool and not from the time.
    EXPECT_EQ(time, 0u);
}

TEST(FileTimeTest, InvalidFieldsAreRejected) {
    const SystemTime cases[] = {
        Fields(1600, 12, 31),
        Fields(30828, 1, 1),
        Fields(0, 1, 1),
        Fields(2001, 0, 1),
        Fields(2001, 13, 1),
        Fields(2001, 1, 0),
        Fields(2001, 1, 32),
        Fields(2001, 4, 31),
        Fields(2001, 2, 29),
        Fields(1900, 2, 29),  // not a leap year
        Fields(2100, 2, 29),
        Fields(2000, 2, 30),
        Fields(2001, 1, 1, 24),
        Fields(2001, 1, 1, 0, 60),
        Fields(2001, 1, 1, 0, 0, 60),
        Fields(2001, 1, 1, 0, 0, 0, 1000),
        Fields(65535, 65535, 65535, 65535, 65535, 65535, 65535),
    };
    for (const SystemTime& fields : cases) {
        // An arbitrary nonzero mark: a refused conversion must leave the output as it was, which
        // the check after the call confirms.
        FileTime time = 12345;
        EXPECT_FALSE(SystemTimeToFileTime(fields, time))
            << fields.Year << "-" << fields.Month << "-" << fields.Day << " " << fields.Hour << ":"
            << fields.Minute << ":" << fields.Second << "." << fields.Milliseconds;
        EXPECT_EQ(time, 12345u);
    }
    FileTime time = 0;
    EXPECT_TRUE(SystemTimeToFileTime(Fields(2000, 2, 29), time));
    // 1604 is the first leap year in the accepted range, and 2000 is a leap year because it
    // divides by 400, unlike 1900 and 2100 above.
    EXPECT_TRUE(SystemTimeToFileTime(Fields(1604, 2, 29), time));
    // The day of the week is not read.
    SystemTime withDay = Fields(2024, 1, 1);
    // The date is a Monday, so 6 contradicts it; the conversion must still succeed with the same
    // ticks.
    withDay.DayOfWeek = 6;
    ASSERT_TRUE(SystemTimeToFileTime(withDay, time));
    EXPECT_EQ(time, 133'485'408'000'000'000u);
}

// Every day from 1601 to 30827 against a calendar counted day by day.
TEST(FileTimeTest, EveryDayRoundTrips) {
    // These four describe day 0 and must advance in step with the loop counter, since they are the
    // reference for the conversion.
    int year = 1601;
    int month = 1;
    int day = 1;
    int dayOfWeek = 1;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    constexpr FileTime kTicksPerDay = 86'400 * kTicksPerSecond;
    int failures = 0;
    // The sweep covers more than ten million days, so it stops after about ten failures instead of
    // printing a message for each day.
    for (FileTime days = 0; year <= 30827 && failures < 10; ++days) {
        // A time inside the day, so that the time fields are checked too.
        const FileTime time =
            days * kTicksPerDay + (days % 86'400) * kTicksPerSecond + (days % 1000) * 10'000;
        SystemTime fields;
        // The expected clock comes from the day number. Day 90,061 leaves 3,661 seconds, so it
        // expects 01:01:01 and 61 ms. Minutes may use the remainder by 3600 directly because
        // 86,400 is a multiple of it.
        if (!FileTimeToSystemTime(time, fields) || fields.Year != year || fields.Month != month ||
            fields.Day != day || fields.DayOfWeek != dayOfWeek ||
            fields.Hour != days % 86'400 / 3600 || fields.Minute != days % 3600 / 60 ||
            fields.Second != days % 60 || fields.Milliseconds != days % 1000) {
            ADD_FAILURE() << "day " << days << ": " << year << "-" << month << "-" << day;
            ++failures;
        }
        FileTime back = 0;
        // Equality is exact here, without the rounding in KnownDates, because the time was built
        // from whole milliseconds.
        if (!SystemTimeToFileTime(fields, back) || back != time) {
            ADD_FAILURE() << "back from day " << days;
            ++failures;
        }

        dayOfWeek = (dayOfWeek + 1) % 7;
        // Must be worked out before the day and year advance below, as it belongs to the day just
        // checked.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int monthLength = month == 2 && leap ? 29 : kDays[month - 1];
        if (++day > monthLength) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(FileTimeTest, UnixSeconds) {
    EXPECT_EQ(UnixSecondsToFileTime(0), kUnixEpoch);
    EXPECT_EQ(UnixSecondsToFileTime(1), kUnixEpoch + kTicksPerSecond);
    EXPECT_EQ(UnixSecondsToFileTime(-kUnixEpochSeconds), 0u);
    // 1,700,000,000 seconds are 17,000,000,000,000,000 ticks, added to the epoch's
    // 116,444,736,000,000,000.
    EXPECT_EQ(UnixSecondsToFileTime(1'700'000'000), 133'444'736'000'000'000u);
    EXPECT_EQ(FileTimeToUnixSeconds(kUnixEpoch), 0);
    EXPECT_EQ(FileTimeToUnixSeconds(0), -kUnixEpochSeconds);
    EXPECT_EQ(FileTimeToUnixSeconds(133'444'736'009'999'999), 1'700'000'000);
    // Before 1970 a part second counts toward the earlier second.
    EXPECT_EQ(FileTimeToUnixSeconds(kUnixEpoch - 5'000'000), -1);
    // The ends are tick 0 and the start of 2100, which lies beyond signed 32-bit seconds; -1 and 0
    // straddle the epoch, where the rounding direction matters.
    for (std::int64_t seconds : {std::int64_t{-11'644'473'600}, std::int64_t{-1}, std::int64_t{0},
                                 std::int64_t{4'102'444'800}}) {
        EXPECT_EQ(FileTimeToUnixSeconds(UnixSecondsToFileTime(seconds)), seconds);
    }
}

}  // namespace
}  // namespace uledger
