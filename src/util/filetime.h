// FILETIME values and the arithmetic the period rules rely on.
#pragma once

#include <cstdint>

namespace uledger {

// 100-nanosecond units since 1601-01-01 00:00 UTC.
using FileTime = std::uint64_t;

inline constexpr FileTime kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;

// A time whose upper 32 bits are zero counts as absent everywhere.
constexpr bool IsTimePresent(FileTime time) {
    return (time >> 32) != 0;
}

// (later - earlier) / 10,000,000 in signed 64-bit arithmetic, cut toward zero.
std::int64_t SecondsBetween(FileTime later, FileTime earlier);

// Adds seconds x 10,000,000; seconds is a signed 32-bit value.
FileTime AddSeconds(FileTime time, std::int32_t seconds);

// The integer part of value, cut toward zero. A value outside the 32-bit
// range (or not a number) gives INT32_MIN, as the processor's conversion does.
std::int32_t TruncateToInt(double value);

// -1, 0 or 1, comparing the times as unsigned 64-bit counts.
int CompareFileTime(FileTime a, FileTime b);

// Calendar fields of a FILETIME, as Windows' SYSTEMTIME holds them.
struct SystemTime {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;      // 1..12
    std::uint16_t DayOfWeek = 0;  // 0 = Sunday
    std::uint16_t Day = 0;        // 1..31
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t Milliseconds = 0;
};

// Fails for times at or beyond 0x8000000000000000, as FileTimeToSystemTime does.
bool FileTimeToSystemTime(FileTime time, SystemTime& fields);
// Fails for fields out of their ranges or a year outside 1601..30827.
bool SystemTimeToFileTime(const SystemTime& fields, FileTime& time);

FileTime UnixSecondsToFileTime(std::int64_t seconds);
std::int64_t FileTimeToUnixSeconds(FileTime time);

}  // namespace uledger
