/*
 * Converts between tick counts from 1601-01-01, calendar fields and Unix seconds, with some
 * arithmetic on such times. Both calendar directions go through a day number and count years from
 * March, which puts the leap day at the end of a year and lets one formula give the month lengths.
 * Validation sits in the two calendar conversions, which return false and leave their output
 * untouched; the plain arithmetic does not check its range.
 */
#include "util/filetime.h"

#include <cmath>
#include <limits>

namespace uledger {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysTo1970 = kUnixEpochSeconds / kSecondsPerDay;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days before the month, counted from March: 1 May gives (153 * 2 + 2) / 5 = 61, the 31 of
    // March plus the 30 of April.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. For 1970-01-01 the sum is 4 * 146097 + 135080 - 719468
    // = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes the table; SystemTimeToFileTime tests it before calling.
unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::int64_t SecondsBetween(FileTime later, FileTime earlier) {
    // The unsigned difference turns negative through the cast when later is the smaller one.
    // Division cuts toward zero, so a gap under a second gives 0 either way.
    return static_cast<std::int64_t>(later - earlier) / static_cast<std::int64_t>(kTicksPerSecond);
}

FileTime AddSeconds(FileTime time, std::int32_t seconds) {
    // Multiplied in 64 bits, as the ticks soon exceed 32. A negative product wraps as unsigned,
    // and the addition then subtracts it.
    return time + static_cast<FileTime>(static_cast<std::int64_t>(seconds) *
                                        static_cast<std::int64_t>(kTicksPerSecond));
}

std::int32_t TruncateToInt(double value) {
    constexpr double kLimit = 2147483648.0;  // 2^31
    // Written as a negation so that NaN, which fails every comparison, is caught too. Values just
    // above -2^31 - 1 pass, because cutting the fraction brings them into range.
    if (!(value > -kLimit - 1.0 && value < kLimit)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

int CompareFileTime(FileTime a, FileTime b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool FileTimeToSystemTime(FileTime time, SystemTime& fields) {
    if (time >= 0x8000000000000000ULL) {
        return false;
    }
    const std::uint64_t totalSeconds = time / kTicksPerSecond;
    const std::int64_t days = static_cast<std::int64_t>(totalSeconds / kSecondsPerDay);
    const std::uint64_t secondOfDay = totalSeconds % kSecondsPerDay;

    // Civil date from days since 1970 (Howard Hinnant's algorithm).
    const std::int64_t z = days - kDaysTo1970 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. Day 1460, the leap day ending the fourth
    // year, gives 1459 / 365 = 3; undivided by this correction it would count as year 4.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);

    fields.Year = static_cast<std::uint16_t>(year);
    fields.Month = static_cast<std::uint16_t>(month);
    fields.Day = static_cast<std::uint16_t>(day);
    // 1601-01-01 was a Monday.
    fields.DayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);
    fields.Hour = static_cast<std::uint16_t>(secondOfDay / 3600);
    fields.Minute = static_cast<std::uint16_t>(secondOfDay / 60 % 60);
    fields.Second = static_cast<std::uint16_t>(secondOfDay % 60);
    fields.Milliseconds = static_cast<std::uint16_t>(time % kTicksPerSecond / 10'000);
    return true;
}

bool SystemTimeToFileTime(const SystemTime& fields, FileTime& time) {
    // DayOfWeek is not looked at, and a second of 60 is refused.
    if (fields.Year < 1601 || fields.Year > 30827 || fields.Month < 1 || fields.Month > 12 ||
        fields.Day < 1 || fields.Day > DaysInMonth(fields.Year, fields.Month) || fields.Hour > 23 ||
        fields.Minute > 59 || fields.Second > 59 || fields.Milliseconds > 999) {
        return false;
    }
    const std::int64_t days = DaysFromCivil(fields.Year, fields.Month, fields.Day) + kDaysTo1970;
    const std::int64_t seconds =
        days * kSecondsPerDay + fields.Hour * 3600 + fields.Minute * 60 + fields.Second;
    time = static_cast<FileTime>(seconds) * kTicksPerSecond +
           static_cast<FileTime>(fields.Milliseconds) * 10'000;
    return true;
}

FileTime UnixSecondsToFileTime(std::int64_t seconds) {
    return static_cast<FileTime>(seconds + kUnixEpochSeconds) * kTicksPerSecond;
}

std::int64_t FileTimeToUnixSeconds(FileTime time) {
    // The ticks are divided before the epoch is subtracted, which rounds down: half a second
    // before 1970 gives -1, not 0.
    return static_cast<std::int64_t>(time / kTicksPerSecond) - kUnixEpochSeconds;
}

}  // namespace uledger
