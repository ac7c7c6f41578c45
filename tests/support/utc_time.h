// A UTC time from its calendar fields, for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "util/filetime.h"

namespace uledger::testing {

// Fields that do not convert fail the calling test without stopping it, and time is still
// returned, as 0 unless the conversion changed it. Milliseconds cannot be given here.
inline FileTime Utc(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                    std::uint16_t minute, std::uint16_t second) {
    SystemTime fields;
    fields.Year = year;
    fields.Month = month;
    fields.Day = day;
    fields.Hour = hour;
    fields.Minute = minute;
    fields.Second = second;
    FileTime time = 0;
    EXPECT_TRUE(SystemTimeToFileTime(fields, time));
    return time;
}

}  // namespace uledger::testing
